#pragma once
// The test method the scenario tests and the load program run, written into the first PC's copy as that PC
// would write it: the FID at 250 degrees on the first detector heater with the gas module's hydrogen and
// air, the TCD on the second heater, any other detector (the full instrument's ECD) at 150 degrees on the next,
// the column, the carrier and a valve programmed over an analysis of 60 s, the detectors' data saved.
// Holds no test framework, so the load program shares it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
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
// The programmes: seconds from the start of the analysis, degrees, kPa and their rates a minute.
constexpr uint8_t kCarrier = 0;
constexpr uint8_t kProgrammedValve = 2;
constexpr uint32_t kRampFrom = 10;
constexpr uint32_t kHoldFor = 20;
constexpr float kColumnStart = 60.0f;
constexpr float kColumnEnd = 70.0f;
constexpr float kColumnRate = 30.0f;
constexpr float kCarrierStart = 100.0f;
constexpr float kCarrierEnd = 120.0f;
constexpr float kCarrierRate = 60.0f;
constexpr uint32_t kValveOpenAt = 10;
constexpr uint32_t kValveCloseAt = 30;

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

// The programmes of the analysis, in the unit's method and the first PC's copy: the column holds 60 degrees
// for 10 s and climbs at 30 degrees a minute to 70, held 20 s (all within 50 s); the carrier's pressure holds
// 100 kPa for 10 s and climbs at 60 kPa a minute to 120, held 20 s; valve 2 opens at 10 s and closes at 30 s.
// A channel runs the gas programmes of its injectors' inlets: the carrier feeds the inlet of an injector,
// created as the front panel creates one when the channel has none.
inline std::string WriteProgrammes(CChromatograph& chrom, CPanel& panel) {
    CThermostat* column = chrom.GetColumnSingleTherm()->GetThermostat();
    CRegulator* carrier = chrom.GetRegByPhysNumberWithBoard(0, kCarrier);
    CClapan* valve = chrom.GetClapanByPhysNumber(kProgrammedValve);
    if (carrier == nullptr || valve == nullptr) {
        return "no carrier regulator or no valve";
    }
    CChannel& channel = chrom.GetChannel(0);
    CInjector* injector = channel.GetInjectorsCount() > 0 ? channel.GetInjector(0) : panel.CreateVirtualInjector();
    if (injector == nullptr || injector->GetInPort() == nullptr) {
        return "no injector";
    }
    injector->GetInPort()->SetRegulator(0, carrier);
    CGasChannel& pressure = carrier->GetGasChannel(0);
    for (uint8_t slot : {uint8_t{0}, uint8_t{kFromFirstPc}}) {
        IsoTherm start;
        start.SetValue(kColumnStart);
        start.GetTime().Set(kRampFrom * 100);
        start.SetRate(kColumnRate);
        IsoTherm end;
        end.SetValue(kColumnEnd);
        end.GetTime().Set(kHoldFor * 100);
        column->SetProgram(slot, TempProgram{start, end});

        IsoBar first;
        first.SetValue(kCarrierStart);
        first.GetTime().Set(kRampFrom * 100);
        first.SetRate(kCarrierRate);
        IsoBar last;
        last.SetValue(kCarrierEnd);
        last.GetTime().Set(kHoldFor * 100);
        pressure.SetProgram(slot, IsoBarProgram{first, last});

        // Each step turns the valve over: open at the first, closed again at the second.
        SwitchingProgram switchings(2);
        switchings[0].GetTime().Set(kValveOpenAt * 100);
        switchings[0].SetPosition(1);
        switchings[1].GetTime().Set(kValveCloseAt * 100);
        switchings[1].SetPosition(0);
        valve->SetProgram(slot, switchings);
    }
    valve->SetStartPosition(0);
    valve->RestartSwitchings();
    column->SetAnalysisMode();
    return "";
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
    if (std::string lacking = WriteProgrammes(chrom, panel); !lacking.empty()) {
        return lacking;
    }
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
    panel.Connections().SetConnected(1);
    return "";
}

}  // namespace test_method
