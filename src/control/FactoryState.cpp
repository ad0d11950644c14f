// Laying down a delivered instrument's card: configuration, architecture, counters and the factory method.
#include "control/FactoryState.h"

#include <vector>

#include "files/ArchitectureFile.h"
#include "files/ConfigFile.h"
#include "files/CountersFile.h"
#include "files/ExistElementsFile.h"
#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace factory {
namespace {

// Heater kinds of the power board's map and the gas module's outputs.
constexpr uint8_t kDetectorHeaterKind = 1;
constexpr uint8_t kGasBoard = 0;
constexpr uint8_t kCarrierOutput = 0;
constexpr uint8_t kHydrogenOutput = 1;
constexpr uint8_t kAirOutput = 2;
// The flame detector's regulator slots.
constexpr uint8_t kHydrogenSlot = 1;
constexpr uint8_t kAirSlot = 2;
constexpr uint8_t kPressureChannel = 0;
constexpr uint32_t kHundredths = 100;

void SetIsotherm(CThermostat& thermostat, float value) {
    IsoTherm step;
    step.SetValue(value);
    thermostat.SetProgram(METHOD_SLOT_WORK, TempProgram{step});
    thermostat.SetAnalysisMode();
}

// Each detector of the channel on a detector heater of its own, in the board's order, the blocks' heaters
// fitted with their power; the first flame detector is held at its own temperature. Answers what is lacking.
std::string SeatDetectors(CChromatograph& chrom, CChannel& channel, CPID*& flame) {
    flame = nullptr;
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector* detector = channel.GetDetector(i);
        CThermostat* heater = chrom.GetThermostatByTypes(kDetectorHeaterKind, static_cast<uint8_t>(i));
        if (heater == nullptr) {
            return "no heater for every detector";
        }
        heater->SetHeaterPower(kBlockHeaterPower);
        heater->SetPowerLimit(kBlockHeaterPower);
        detector->SetThermostat(heater);
        if (flame == nullptr) {
            flame = dynamic_cast<CPID*>(detector);
        }
        SetIsotherm(*heater, flame != nullptr && detector == flame ? kFlameDetectorTemp : kOtherDetectorTemp);
    }
    return flame == nullptr ? "no flame detector" : "";
}

void FitVaporizerHeaters(CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
        if (CThermostat* heater = chrom.GetVaporizer(i)->GetThermostat(); heater != nullptr) {
            heater->SetHeaterPower(kBlockHeaterPower);
            heater->SetPowerLimit(kBlockHeaterPower);
        }
    }
}

// The flame's hydrogen and air from the gas module; the flame is lit when the method runs.
void ConnectFlame(CChromatograph& chrom, CPID& flame, uint8_t oldGasBoard) {
    CDetector& flameDetector = flame;
    flameDetector.SetUseOldGasBoard(oldGasBoard);
    flameDetector.SetRegulator(kHydrogenSlot, chrom.GetRegByPhysNumberWithBoard(kGasBoard, kHydrogenOutput));
    flameDetector.SetRegulator(kAirSlot, chrom.GetRegByPhysNumberWithBoard(kGasBoard, kAirOutput));
    flame.SetFlameControl(1);
    flame.SetCandle(1);
}

// The carrier feeds the inlet of the channel's injector, made as the panel makes one when there is none, at
// the method's pressure. Answers what is lacking.
std::string ConnectCarrier(CPanel& panel, CChannel& channel, CRegulator& carrier, uint8_t oldGasBoard) {
    CInjector* injector = channel.GetInjectorsCount() > 0 ? channel.GetInjector(0) : panel.CreateVirtualInjector();
    if (injector == nullptr || injector->GetInPort() == nullptr) {
        return "no injector";
    }
    injector->SetUseOldGasBoard(oldGasBoard);
    injector->GetInPort()->SetRegulator(0, &carrier);
    IsoBar pressure;
    pressure.SetValue(kCarrierPressure);
    carrier.GetGasChannel(kPressureChannel).SetProgram(METHOD_SLOT_WORK, IsoBarProgram{pressure});
    return "";
}

// The column programme: the start held, one ramp, the end held.
void SetColumnProgramme(CThermostat& column) {
    IsoTherm start;
    start.SetValue(kColumnStart);
    start.GetTime().Set(kColumnStartHold * kHundredths);
    start.SetRate(kColumnRate);
    IsoTherm end;
    end.SetValue(kColumnEnd);
    end.GetTime().Set(kColumnEndHold * kHundredths);
    column.SetProgram(METHOD_SLOT_WORK, TempProgram{start, end});
    column.SetAnalysisMode();
}

void SetChannelTimes(ChannelMethod& method) {
    method.GetEquilibrTime().Set(0);
    method.GetWaitingTime().Set(0);
    method.GetAnalysisTime().Set(kAnalysisSeconds * kHundredths);
}

}  // namespace
}  // namespace factory

std::string FactoryState::Configure(CChromatograph& chrom, CPanel& panel) {
    using namespace factory;
    CSingleTherm* oven = chrom.GetColumnSingleTherm();
    if (oven == nullptr || oven->GetThermostat() == nullptr) {
        return "no column oven";
    }
    if (chrom.GetChannelsCount() <= kMethodChannel) {
        return "no first channel";
    }
    CChannel& channel = chrom.GetChannel(kMethodChannel);
    CRegulator* carrier = chrom.GetRegByPhysNumberWithBoard(kGasBoard, kCarrierOutput);
    if (carrier == nullptr) {
        return "no carrier regulator";
    }

    CPID* flame = nullptr;
    if (std::string lacking = SeatDetectors(chrom, channel, flame); !lacking.empty()) {
        return lacking;
    }
    FitVaporizerHeaters(chrom);
    // The gases come from the gas module. Beside a functional regulator the module's lines serve only elements
    // set to the older gas board generation, so the flame and the inlet are set to it there.
    const uint8_t oldGasBoard = panel.Status().IsFuncRegulatorPresent() != 0 ? 1 : 0;
    ConnectFlame(chrom, *flame, oldGasBoard);
    if (std::string lacking = ConnectCarrier(panel, channel, *carrier, oldGasBoard); !lacking.empty()) {
        return lacking;
    }
    SetColumnProgramme(*oven->GetThermostat());
    SetChannelTimes(channel.GetMethod(METHOD_SLOT_WORK));
    chrom.SetDataSaveEnable(1);
    return "";
}

std::string FactoryState::Lay(CChromatograph& chrom, CPanel& panel, const platform::FileSystem& files) {
    platform::Con().Print("Laying down the factory state...\n");
    if (std::string lacking = Configure(chrom, panel); !lacking.empty()) {
        platform::Con().Print("Factory state: " + lacking + "\n");
        return lacking;
    }
    // What the files hold must be read at the next start.
    panel.Settings().SetConfigReadingEnable(1);
    std::vector<std::string> failed;
    if (!SaveConfigReadingEnable(files, panel)) {
        failed.emplace_back("configuration-reading switch");
    }
    if (!SaveArchitecture(files, panel)) {
        failed.emplace_back("architecture file");
    }
    if (!SaveConfig(files, &chrom, panel)) {
        failed.emplace_back("configuration file");
    }
    if (!SaveExistElementsFile(files, panel)) {
        failed.emplace_back("existing-elements file");
    }
    if (!SaveCountersFile(files, panel)) {
        failed.emplace_back("counters file");
    }
    PanelMethodParams params(panel);
    std::string fileName;
    if (!SaveMethod(files, factory::kMethodName, METHOD_SLOT_WORK, panel, params, fileName) ||
        fileName != factory::kMethodFileName) {
        failed.emplace_back("method file");
    }
    std::string result;
    for (const std::string& name : failed) {
        result += (result.empty() ? "cannot write the " : ", ") + name;
    }
    platform::Con().Print(result.empty() ? std::string("Factory state laid down\n") : "Factory state: " + result + "\n");
    return result;
}
