#pragma once
// The test method the scenario tests and the load program run, written into the first PC's copy as that PC
// would write it: the FID at 250 degrees on the first detector heater with the gas module's hydrogen and
// air, the TCD on the second heater, any other detector (the full instrument's ECD) at 150 degrees on the next,
// the column at 60 degrees, an analysis of 60 s, the detectors' data saved.
// Holds no test framework, so the load program shares it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "control/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace test_method {

constexpr uint32_t kFid = 0x0F1D;
constexpr uint32_t kTcd = 0x0ACD;
constexpr uint16_t kFromFirstPc = 1;
constexpr uint32_t kRunMethod = 92;
constexpr uint32_t kStart = 208;
constexpr uint8_t kDetectorHeater = 1;
constexpr uint8_t kHydrogen = 1;
constexpr uint8_t kAir = 2;
constexpr float kOtherDetectorTemp = 150.0f;

// The set point of a thermostat's first isotherm, in the unit's method and the first PC's copy.
inline void SetPoint(CThermostat& thermostat, float value) {
    for (uint8_t slot : {uint8_t{0}, uint8_t{kFromFirstPc}}) {
        if (thermostat.GetIsoThermsCount(slot) == 0) {
            thermostat.AddIsoTherm(slot, IsoTherm());
        }
        thermostat.FindIsoTherm(slot, 0)->SetValue(value);
    }
    thermostat.SetAnalysisMode();
}

// Writes the test method into channel 0; the caller holds the model. Empty when written, else what the
// instrument lacks for it.
inline std::string WriteTestMethod(CChromatograph& chrom, CPanel& panel) {
    CDetector* fid = chrom.GetDetectorByBoardUniqueNumber(kFid);
    CDetector* tcd = chrom.GetDetectorByBoardUniqueNumber(kTcd);
    if (fid == nullptr || tcd == nullptr) {
        return "no FID or no TCD";
    }
    if (chrom.GetColumnSingleTherm() == nullptr) {
        return "no column thermostat";
    }
    // The unit refuses to run a channel with a detector left unheated: every other detector of channel 0
    // (the full instrument's ECD) is heated by the next detector heater.
    std::vector<std::pair<CDetector*, float>> heated = {{fid, 250.0f}, {tcd, 100.0f}};
    CChannel& channel = chrom.GetChannel(0);
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector* other = channel.GetDetector(i);
        if (other != fid && other != tcd) {
            heated.emplace_back(other, kOtherDetectorTemp);
        }
    }
    for (size_t k = 0; k < heated.size(); ++k) {
        CThermostat* heater = chrom.GetThermostatByTypes(kDetectorHeater, static_cast<uint8_t>(k));
        if (heater == nullptr) {
            return "no detector heaters";
        }
        heater->SetHeaterPower(200);
        heater->SetPowerLimit(200);
        heater->SetMaxTemp(400.0f);
        SetPoint(*heater, heated[k].second);
        heated[k].first->SetThermostat(heater);
    }
    SetPoint(*chrom.GetColumnSingleTherm()->GetThermostat(), 60.0f);
    fid->SetRegulator(kHydrogen, chrom.GetRegByPhysNumberWithBoard(0, kHydrogen));
    fid->SetRegulator(kAir, chrom.GetRegByPhysNumberWithBoard(0, kAir));
    fid->SetFlameControl(1);
    static_cast<CPID*>(fid)->SetCandle(1);
    for (uint8_t slot : {uint8_t{0}, uint8_t{kFromFirstPc}}) {
        ChannelMethod& method = chrom.GetChannel(0).GetMethod(slot);
        method.GetEquilibrTime().Set(0);
        method.GetWaitingTime().Set(0);
        method.GetAnalysisTime().Set(6000);
    }
    chrom.SetDataSaveEnable(1);
    panel.SetCompConnected(1);
    return "";
}

}  // namespace test_method
