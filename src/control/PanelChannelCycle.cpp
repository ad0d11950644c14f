// A channel's runtime cycle: its stages from preparation through ready and analysis, the prelaunch holds,
// and the start requests it answers.
#include <cmath>

#include "instrument/Panel.h"
#include "control/AutoLoad.h"
#include "control/ChannelCycle.h"
#include "control/FlameSupervision.h"
#include "files/MethodFiles.h"
#include "files/UnitSaves.h"
#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "model/Channel.h"
#include "model/ChannelParts.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Dtp.h"
#include "regulation/GasChannel.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "bus/ExtSignals.h"

using namespace channel_parts;

namespace {

// Change notices and panel messages of the cycle.
constexpr uint32_t kPressStart = 1405;
constexpr uint32_t kStarted = 1406;
constexpr uint32_t kStopped = 1407;
constexpr uint32_t kPrelaunchHed = 1409;
constexpr uint32_t kCnt = 1429;
constexpr uint32_t kErrorPossLowPress = 1570;

// A column this close to its set point lets the held prelaunch go on.
constexpr float kPrelaunchColumnWindow = 5.0f;
// A column counts as cooled back below set point plus this.
constexpr float kCooledMargin = 0.5f;
// The injector carrier counts as settled this close to its target.
constexpr float kCarrierSettled = 0.5f;
// A flame-ionisation detector counts as heated at this temperature.
constexpr float kFidHeated = 150.0f;
// A thermal-conductivity detector waits this long after its set point before its filament may heat.
constexpr uint32_t kBridgeHeatWait = 899;
// An overheated filament rests this long.
constexpr uint32_t kSpiralOverheatPause = 300;
// Waiting or ready falls back to preparation after this long not ready.
constexpr uint32_t kFallBackWait = 10;
// A prelaunched channel that is still not ready after this long in preparation loses its prelaunch.
constexpr uint32_t kPrelaunchedNotReady = 179;

constexpr uint8_t kInjectorCarrier = 0;
constexpr uint8_t kInjectorSplit = 1;

bool HoldsForPrelaunch(const CBaseTemp* programme) {
    return programme != nullptr && programme->GetPrelaunch(0) != 0 && programme->GetIsoThermsCount(0) > 1;
}

bool IsCryoPrelaunch(const CThermOwner& owner) {
    const CThermostat* thermostat = owner.GetThermostat();
    return thermostat != nullptr && thermostat->GetCryoPrelaunch() == 1;
}

// A manual external device whose ready input is inactive keeps the channel not ready.
bool ManualInputsNotReady(CChannel& channel, uint8_t input0, uint8_t input1) {
    bool notReady = false;
    for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
        CExtDev& device = *channel.GetExtDev(i);
        if (!device.IsManualExtDev()) {
            continue;
        }
        if ((device.GetExtPort() == 1 && input0 == 0) || (device.GetExtPort() == 2 && input1 == 0)) {
            notReady = true;
        }
    }
    return notReady;
}

void SwitchSpiralOff(CDTP& bridge) {
    if (bridge.IsSpiralOn() != 0) {
        bridge.SpiralOff();
        bridge.SetSpiralMode(CDTP::SPIRAL_OFF);
    }
}

void SpiralOn(CDTP& bridge, int line, uint8_t mode) {
    platform::Con().Printf("SpiralOn %d\n", line);
    bridge.SpiralOn(mode);
}

// Filament control of the thermal-conductivity detectors while the channel prepares.
void PreparationSpirals(CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        CDTP* bridge = Bridge(detector);
        if (bridge == nullptr) {
            continue;
        }
        bool heatOk = true;
        if (detector.GetSubType() == DET_TCD) {
            heatOk = !(detector.GetHeatWait() != 0 &&
                       (detector.GetTempReached() == 0 ||
                        SecondsElapsed(detector.GetTempReachedTime(), now) <= kBridgeHeatWait));
            if (bridge->GetSpiralHoldOff() != 0) {
                bridge->DecSpiralHoldOff();
                heatOk = false;
            }
            if (bridge->GetBalanceControl() == 0) {
                detector.SetHeatWait(0);
            }
        }
        if (bridge->GetBalanceControl() == 0 || bridge->GetSpiral() == 0 || !heatOk) {
            SwitchSpiralOff(*bridge);
        } else if (channel.IsGasReady() != 0 && detector.IsReady()) {
            if (bridge->GetOverheat() == 0) {
                if (bridge->GetSpiralMode() == CDTP::SPIRAL_OFF) {
                    SpiralOn(*bridge, 1, CDTP::SPIRAL_PREPARING);
                }
                if (detector.GetOverload() != 0) {
                    SpiralOn(*bridge, 2, CDTP::SPIRAL_PREPARING);
                }
            } else {
                SwitchSpiralOff(*bridge);
                if (SecondsElapsed(bridge->GetOverheatTime(), now) > kSpiralOverheatPause) {
                    SpiralOn(*bridge, 3, CDTP::SPIRAL_PREPARING);
                }
            }
        } else {
            SwitchSpiralOff(*bridge);
        }
    }
}

// Filament control in the ready stage when readiness is not waited for.
void ReadySpirals(CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDTP* bridge = Bridge(*channel.GetDetector(i));
        if (bridge == nullptr) {
            continue;
        }
        if (bridge->GetBalanceControl() == 0 || bridge->GetSpiral() == 0) {
            SwitchSpiralOff(*bridge);
        } else if (bridge->GetOverheat() == 0) {
            if (bridge->IsSpiralOn() == 0) {
                SpiralOn(*bridge, 1, CDTP::SPIRAL_ANALYSIS);
            }
            if (channel.GetDetector(i)->GetOverload() != 0) {
                SpiralOn(*bridge, 2, CDTP::SPIRAL_ANALYSIS);
            }
        } else {
            SwitchSpiralOff(*bridge);
            if (SecondsElapsed(bridge->GetOverheatTime(), now) > kSpiralOverheatPause) {
                SpiralOn(*bridge, 3, CDTP::SPIRAL_PREPARING);
            }
        }
    }
}

void HoldAtEnd(CGasChannel* gas) {
    if (gas != nullptr && gas->GetPrelaunch(0) != 0 && gas->GetProgramPointCount(0) > 1) {
        gas->SetHoldEnd(1);
    }
}

void HoldAtEnd(CThermostat* thermostat) {
    if (HoldsForPrelaunch(thermostat)) {
        thermostat->SetHoldEnd(1);
    }
}

void ToStartPosition(CSwitcher& switcher) {
    if (switcher.GetCurrentPosition() != switcher.GetStartPosition() && switcher.GetNotRetToStartPos() == 0) {
        switcher.SetCurrentPosition(switcher.GetStartPosition());
    }
}

// Before the prelaunch the programmes wait at their end values and the valves at their start positions.
void HoldForPrelaunch(CChromatograph& chromatograph, CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetClapansCount(); ++i) {
        ToStartPosition(*channel.GetClapan(i));
    }
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        ToStartPosition(*channel.GetTap(i));
    }
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector& injector = *channel.GetInjector(i);
        for (uint8_t kind = 0; kind < kInjectorGasKinds; ++kind) {
            // An inlet without this gas is no fault: asking for it would report one on every pass.
            if (injector.HasGasChannel(kind)) {
                HoldAtEnd(injector.GetGasChannel(kind));
            }
        }
        if (injector.GetInPort() != nullptr) {
            HoldAtEnd(injector.GetInPort()->GetThermostat());
        }
    }
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        HoldAtEnd(channel.GetSingleTherm(i)->GetThermostat());
    }
    for (uint16_t i = 0; i < channel.GetGasIndicatorsCount(); ++i) {
        CGasIndicator& indicator = *channel.GetGasIndicator(i);
        if (indicator.HasPressureProgram()) {
            HoldAtEnd(indicator.GetGasChannel(0));
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetDetectorsCount(); ++i) {
        CDetector& detector = *chromatograph.GetDetector(i);
        CPID* lamp = SupervisedLamp(detector);
        if (lamp == nullptr || lamp->GetCurrentPosition() == lamp->GetStartPosition() ||
            detector.GetIgnitionState() != CDetector::IGN_IDLE) {
            continue;
        }
        lamp->SetCurrentPosition(lamp->GetStartPosition());
        detector.SetSourceState(lamp->GetCurrentPosition());
        if (lamp->GetStartPosition() == 1) {
            detector.SaveSignalLevel();
            detector.SetIgnitionState(CDetector::IGN_CHECKING);
            detector.SetIgnitionStateTime(now);
            detector.SetIgnitionAttempts(0);
        }
    }
    auto markReady = [](const CThermOwner& owner) {
        if (IsCryoPrelaunch(owner)) {
            owner.GetThermostat()->SetReady(1);
        }
    };
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        markReady(*channel.GetSingleTherm(i));
    }
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        markReady(*channel.GetVaporizer(i));
    }
}

// A prelaunched channel may take longer when a thermostat is brought to a programme or cryogenic start.
bool HasSlowStartThermostat(CChannel& channel) {
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm& single = *channel.GetSingleTherm(i);
        if (HoldsForPrelaunch(single.GetThermostat()) || IsCryoPrelaunch(single)) {
            return true;
        }
    }
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        if (IsCryoPrelaunch(*channel.GetVaporizer(i))) {
            return true;
        }
    }
    return false;
}

void MarkHeatedDetectors(CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        const CThermostat* thermostat = detector.GetThermostat();
        if (thermostat == nullptr || detector.GetHeatWait() == 0 || detector.GetTempReached() != 0) {
            continue;
        }
        const float temperature = thermostat->GetTemperature();
        bool reached = false;
        if (detector.IsFlameDetector()) {
            if (detector.GetFlameControl() != 0) {
                reached = temperature >= (detector.GetSubType() == DET_FID ? kFidHeated : thermostat->GetDesiredTemp(0));
            }
        } else if (detector.GetSubType() == DET_TCD) {
            reached = temperature >= thermostat->GetDesiredTemp(0);
        }
        if (reached) {
            detector.SetTempReached(1);
            detector.SetTempReachedTime(now);
        }
    }
}

bool HasDeviceStart(CChannel& channel) { return channel.HasBoardTapOrExtDev(); }

// The held prelaunch goes on once the column is near its set point.
void ContinueHeldPrelaunch(CChannel& channel, uint32_t now) {
    if (channel.IsValvePrelaunchPending() == 0) {
        return;
    }
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm& single = *channel.GetSingleTherm(i);
        const CThermostat* thermostat = single.GetThermostat();
        if (single.GetSubType() != CSingleTherm::kSubTypeColumn || thermostat == nullptr) {
            continue;
        }
        if (std::fabs(thermostat->GetTemperature() - thermostat->GetDesiredTemp(0)) < kPrelaunchColumnWindow) {
            channel.PrelaunchValves(now);
            channel.SetValvePrelaunchPending(0);
            return;
        }
    }
}

// After a run the injector gases return to normal control once the column has cooled back.
void ReleaseInjectorGasesAfterRun(CChannel& channel) {
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm& single = *channel.GetSingleTherm(i);
        CThermostat* thermostat = single.GetThermostat();
        if (single.GetSubType() != CSingleTherm::kSubTypeColumn || thermostat == nullptr ||
            thermostat->GetAnalysisDone() == 0 ||
            !(thermostat->GetTemperature() < thermostat->GetDesiredTemp(0) + kCooledMargin)) {
            continue;
        }
        thermostat->SetAnalysisDone(0);
        for (uint16_t j = 0; j < channel.GetInjectorsCount(); ++j) {
            CInjector& injector = *channel.GetInjector(j);
            if (!injector.HasGasChannel(kInjectorCarrier) || !injector.HasGasChannel(kInjectorSplit) ||
                injector.GetGasChannel(kInjectorCarrier)->GetFixedMode() == 0) {
                continue;
            }
            injector.GetGasChannel(kInjectorCarrier)->SetFixedMode(0);
            injector.GetGasChannel(kInjectorSplit)->SetFixedMode(2);
        }
    }
}

// The split is released once the carrier has settled.
void ReleaseSettledSplits(CChromatograph& chromatograph, CChannel& channel) {
    for (uint16_t j = 0; j < channel.GetInjectorsCount(); ++j) {
        CInjector& injector = *channel.GetInjector(j);
        if (!injector.HasGasChannel(kInjectorCarrier) || !injector.HasGasChannel(kInjectorSplit)) {
            continue;
        }
        CGasChannel& carrier = *injector.GetGasChannel(kInjectorCarrier);
        CGasChannel& split = *injector.GetGasChannel(kInjectorSplit);
        if (carrier.GetFixedMode() != 0 || split.GetFixedMode() == 0) {
            continue;
        }
        const float target =
            carrier.GetCurrentMode() != 0 ? chromatograph.CalcColumnGasCurrent(carrier, 1) : carrier.GetDesiredValue();
        if (std::fabs(carrier.GetMeasuredValue() - target) < kCarrierSettled) {
            split.SetFixedMode(0);
        }
    }
}

// What every stage of one pass works with, read once at the start of the pass.
struct CyclePass {
    CPanel& panel;
    CChromatograph& chrom;
    CChannel& channel;
    uint32_t now;
    uint8_t input0;
    uint8_t input1;
    uint8_t supplyOk;
    uint8_t workMode;
    uint32_t failWait;
    const ChannelMethod& method;
    uint32_t equilibrTime;

    // The readiness test with the pass's inputs and the PC connection of the moment.
    bool NotReady(uint8_t* immediate) const {
        return channel.IsNotReady(input0, input1, supplyOk, panel.Connections().IsConnected(), immediate) != 0;
    }
    void Notify(uint32_t code) const { panel.NotifyChanged(0, channel.GetUniqueNumber(), code, 0, 0, 0); }
};

// Waiting or ready: a channel not ready for long enough, or at once for a blocking reason, prepares again.
void FallBack(CChannel& channel, uint32_t now, bool notReady, uint8_t immediate) {
    if (notReady) {
        channel.SetReady(0);
        if (SecondsElapsed(channel.GetLastReadyTime(), now) > kFallBackWait || immediate != 0) {
            channel.GoToPreparation();
            channel.SetNotReadyTime(now);
        }
    } else {
        channel.SetLastReadyTime(now);
        channel.SetReady(1);
    }
}

// The end of an analysis: a normal run stops; a blowing run ends for every channel and the auto-load method
// runs when there is one.
void StopOrEndBlowingRun(const CyclePass& pass) {
    CChannel& channel = pass.channel;
    if (channel.IsBlowingRun() == 0) {
        channel.StopAnalysis(pass.now);
        SaveCounters(pass.panel);
        pass.Notify(kStopped);
        return;
    }
    for (uint16_t i = 0; i < pass.chrom.GetChannelsCount(); ++i) {
        pass.chrom.GetChannel(i).ClearBlowingRun();
    }
    if (MethodExists(pass.panel.GetMethodIndex(), pass.chrom.GetAutoLoadMethodName())) {
        RunAutoLoadMethod(pass.panel);
    }
}

// A ready preparation moves on once the fail wait and the equilibration (or a prelaunch) have passed: without
// programmes to wait or ready, with them to ready after the prelaunch or else to wait for the start.
void LeavePreparation(const CyclePass& pass, uint32_t failWait) {
    CChannel& channel = pass.channel;
    const uint32_t sinceNotReady = SecondsElapsed(channel.GetNotReadyTime(), pass.now);
    const bool waited =
        sinceNotReady >= failWait && (sinceNotReady >= pass.equilibrTime || channel.IsPrelaunched() != 0);
    if (!waited) {
        return;
    }
    channel.SetLastReadyTime(pass.now);
    const bool prelaunched = channel.IsPrelaunched() != 0;
    if (!channel.HasPrograms()) {
        if (pass.method.GetWaitingTime().GetValueInSecondsOnly() != 0) {
            channel.GoToWaitStart();
        } else {
            channel.GoToReady();
        }
    } else if (prelaunched) {
        channel.GoToReady();
    } else {
        if (!HasDeviceStart(channel)) {
            platform::Con().Print("MESSAGE TYPE_CHAN_PRESS_START\n");
            pass.panel.PostPanelMessage(0, channel.GetUniqueNumber(), kPressStart);
        }
        channel.GoToWaitStart();
    }
}

// Preparation: the heat and filament checks, the programmes held for a prelaunch, the flames; then the
// channel's readiness decides whether it may move on or, prelaunched and long not ready, loses its prelaunch.
void PreparationStage(const CyclePass& pass) {
    CChannel& channel = pass.channel;
    const uint32_t now = pass.now;
    MarkHeatedDetectors(channel, now);
    if (pass.workMode == 0) {
        PreparationSpirals(channel, now);
    }
    if (channel.IsPrelaunched() == 0) {
        HoldForPrelaunch(pass.chrom, channel, now);
    }
    uint8_t immediate = 0;
    const bool realReady = !pass.NotReady(&immediate);
    bool ready = realReady;
    uint32_t failWait = pass.failWait;
    if (pass.workMode == 1) {
        ready = !ManualInputsNotReady(channel, pass.input0, pass.input1);
        failWait = 0;
        for (uint16_t i = 0; i < channel.GetFlameDetectorsCount(); ++i) {
            if (CPID* flame = Flame(*channel.GetFlameDetector(i))) {
                flame->EndBurning(0, 0, 0);
            }
        }
    } else {
        BurningProcessing(channel, pass.panel.GetGlobalTime()->GetValueInSecondsOnly());
    }
    if (channel.IsExtReadyRequest() != 0) {
        ready = true;
        failWait = 0;
    }
    if (!ready) {
        channel.SetReady(0);
        channel.SetNotReadyTime(now);
        if (channel.IsPrelaunched() != 0 && channel.GetStageSeconds() > kPrelaunchedNotReady &&
            !HasSlowStartThermostat(channel)) {
            pass.panel.PostPanelMessage(0, channel.GetUniqueNumber(), kErrorPossLowPress);
            channel.ClearPrelaunched();
            channel.GoToPreparation();
        }
        return;
    }
    channel.SetReady(1);
    if (pass.workMode == 1 && !realReady) {
        channel.SetReady(0);
    }
    if (pass.workMode == 0) {
        for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
            CDTP* bridge = Bridge(*channel.GetDetector(i));
            if (bridge != nullptr && bridge->GetSpiralMode() != CDTP::SPIRAL_ANALYSIS && channel.IsReady() != 0) {
                SpiralOn(*bridge, 4, CDTP::SPIRAL_ANALYSIS);
            }
        }
    }
    LeavePreparation(pass, failWait);
}

// Waiting for the start: the channel falls back when not ready; without programmes it becomes ready after the
// waiting time, with them a start request (or a blowing run) prelaunches it. Answers whether it prelaunched:
// the prelaunch uses up the pass's start request.
bool WaitStartStage(const CyclePass& pass, uint8_t startRequest) {
    CChannel& channel = pass.channel;
    uint8_t immediate = 0;
    bool notReady = pass.workMode == 0 && pass.NotReady(&immediate);
    if (pass.workMode == 1) {
        immediate = 0;
    }
    if (ManualInputsNotReady(channel, pass.input0, pass.input1)) {
        notReady = true;
        immediate = 1;
    }
    FallBack(channel, pass.now, notReady, immediate);
    if (channel.GetStage() != STAGE_WAIT_START) {
        return false;
    }
    if (!channel.HasPrograms()) {
        if (channel.GetStageSeconds() >= pass.method.GetWaitingTime().GetValueInSecondsOnly()) {
            channel.GoToReady();
            channel.SetLastReadyTime(pass.now);
        }
        return false;
    }
    const bool prelaunch = channel.IsPrelaunched() == 0 && (startRequest != 0 || channel.IsBlowingRun() != 0);
    if (!prelaunch) {
        return false;
    }
    channel.Prelaunch(pass.now);
    channel.SetPrelaunched();
    channel.GoToPreparation();
    channel.SetNotReadyTime(pass.now);
    pass.Notify(kPrelaunchHed);
    return true;
}

// Ready: the channel falls back when not ready; a blowing run starts its analysis at once.
void ReadyStage(const CyclePass& pass) {
    CChannel& channel = pass.channel;
    uint8_t immediate = 0;
    const bool rawNotReady = pass.NotReady(&immediate);
    bool notReady = rawNotReady;
    if (pass.workMode == 1) {
        notReady = false;
        immediate = 0;
        ReadySpirals(channel, pass.now);
    }
    if (ManualInputsNotReady(channel, pass.input0, pass.input1)) {
        notReady = true;
        immediate = 1;
    }
    if (channel.IsExtReadyRequest() != 0) {
        notReady = false;
        immediate = 0;
    }
    FallBack(channel, pass.now, notReady, immediate);
    if ((pass.workMode == 1 || channel.IsExtReadyRequest() != 0) && rawNotReady) {
        channel.SetReady(0);
    }
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        if (detector.IsFlameDetector() && detector.GetHeatWait() != 0) {
            detector.SetTempReachedTime(pass.now);
            detector.SetHeatWait(0);
        }
    }
    if (channel.IsBlowingRun() != 0) {
        channel.StartAnalysis(pass.now);
    }
}

// Blowing: the method runs again once the blowing time has passed.
void BlowingStage(const CyclePass& pass) {
    if (pass.channel.GetStageSeconds() > pass.method.GetBlowingTime().GetValueInSecondsOnly()) {
        pass.channel.RunMethod(pass.now, 0);
    }
}

// The analysis time is the first sub-stage; then the run ends once its programmes are done (or at once
// without blowing), and until then the programmes step.
void AnalysisStage(const CyclePass& pass) {
    CChannel& channel = pass.channel;
    uint8_t immediate = 0;
    channel.SetReady(pass.NotReady(&immediate) ? 0 : 1);
    if (channel.GetSubStage() == 0) {
        if (channel.GetStageSeconds() >= pass.method.GetAnalysisTime().GetValueInSecondsOnly()) {
            channel.SetSubStage(1);
            channel.MarkAnalysisStart();
            return;
        }
    } else if (channel.AreProgramsFinished() != 0 || pass.method.GetBlowing() == 0) {
        platform::Con().Print("StopAnalysis\n");
        StopOrEndBlowingRun(pass);
        return;
    }
    if (channel.ProcessPrograms(pass.now) != 0) {
        pass.panel.Status().SetPowerCycleRequest();
    }
}

// The analysis starts: counted, announced and stamped with the start time of its source.
void StartRun(const CyclePass& pass) {
    CChannel& channel = pass.channel;
    channel.StartAnalysis(pass.now);
    channel.IncCounter();
    pass.Notify(kCnt);
    pass.Notify(kStarted);
    uint32_t stamp = 0;
    if (CExtSignals* signals = pass.panel.GetExtSignals()) {
        stamp = channel.GetStartSource() == START_SOURCE_SOFT ? signals->GetTapStartTime()
                                                               : signals->GetStartTime(channel.GetStartSource());
    }
    channel.SetStartTime(stamp);
    platform::Con().Printf("StartTime = %u\n", stamp);
    if (channel.ProcessPrograms(pass.now) != 0) {
        pass.panel.Status().SetPowerCycleRequest();
    }
}

// A start request of the pass by the stage the channel ended it in: a ready channel starts, a blowing or
// economy one runs its method again, an analysis stops.
void AnswerStartRequest(const CyclePass& pass) {
    switch (pass.channel.GetStage()) {
    case STAGE_READY:
        StartRun(pass);
        break;
    case STAGE_BLOWING:
    case STAGE_ECONOMY:
        pass.channel.RunMethod(pass.now, 0);
        break;
    case STAGE_ANALYSIS:
        StopOrEndBlowingRun(pass);
        break;
    default:
        break;
    }
}

}  // namespace

void ChannelProcessing(CPanel& panel, CChannel& channel, uint8_t startRequest) {
    CChromatograph* chrom = panel.GetChrom();
    const CyclePass pass{panel,
                         *chrom,
                         channel,
                         panel.GetGlobalTime()->GetValueInSecondsOnly(),
                         chrom->GetExtReadyInput(0),
                         chrom->GetExtReadyInput(1),
                         static_cast<uint8_t>(chrom->IsMainSupplyVoltageOk() ? 1 : 0),
                         chrom->GetWorkMode(),
                         chrom->GetTimeFailWait().GetValueInSecondsOnly(),
                         channel.GetMethod(0),
                         channel.GetMethod(0).GetEquilibrTime().GetValueInSecondsOnly()};

    ExtDevChannelProcessing(channel, pass.now);
    ContinueHeldPrelaunch(channel, pass.now);
    LampProcessing(panel.GetEventQueue(), channel, pass.now);
    ReleaseInjectorGasesAfterRun(channel);
    ReleaseSettledSplits(*chrom, channel);

    switch (channel.GetStage()) {
    case STAGE_PREPARATION:
        PreparationStage(pass);
        break;
    case STAGE_WAIT_START:
        if (WaitStartStage(pass, startRequest)) {
            startRequest = 0;
        }
        break;
    case STAGE_READY:
        ReadyStage(pass);
        break;
    case STAGE_BLOWING:
        BlowingStage(pass);
        break;
    case STAGE_ANALYSIS:
        AnalysisStage(pass);
        break;
    default:
        break;
    }

    if (startRequest != 0) {
        AnswerStartRequest(pass);
    }
    FlameHousekeeping(*chrom, channel, pass.now);
}

void ExtDevChannelProcessing(CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
        CExtDev* device = channel.GetExtDev(i);
        if (device != nullptr && device->StepSeries(channel.GetSeries(), now)) {
            channel.SetSeries(0);
        }
    }
}
