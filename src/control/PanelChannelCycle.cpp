#include <cmath>

#include "instrument/Panel.h"
#include "files/MethodFiles.h"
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
                       (detector.GetTempReached() == 0 || now - detector.GetTempReachedTime() <= kBridgeHeatWait));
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
                if (now - bridge->GetOverheatTime() > kSpiralOverheatPause) {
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
            if (now - bridge->GetOverheatTime() > kSpiralOverheatPause) {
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

}  // namespace

void CPanel::ChannelProcessing(CChannel& channel, uint8_t startRequest) {
    const uint32_t now = globalTime->GetValueInSecondsOnly();
    const uint8_t input0 = chrom->GetExtReadyInput(0);
    const uint8_t input1 = chrom->GetExtReadyInput(1);
    const uint8_t supplyOk = chrom->IsMainSupplyVoltageOk() ? 1 : 0;
    const uint8_t workMode = chrom->GetWorkMode();
    uint32_t failWait = chrom->GetTimeFailWait().GetValueInSecondsOnly();
    const ChannelMethod& method = channel.GetMethod(0);
    const uint32_t equilibrTime = method.GetEquilibrTime().GetValueInSecondsOnly();

    ExtDevChannelProcessing(channel, now);

    // The held prelaunch goes on once the column is near its set point.
    if (channel.IsValvePrelaunchPending() != 0) {
        for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
            CSingleTherm& single = *channel.GetSingleTherm(i);
            const CThermostat* thermostat = single.GetThermostat();
            if (single.GetSubType() != CSingleTherm::kSubTypeColumn || thermostat == nullptr) {
                continue;
            }
            if (std::fabs(thermostat->GetTemperature() - thermostat->GetDesiredTemp(0)) < kPrelaunchColumnWindow) {
                channel.PrelaunchValves(now);
                channel.SetValvePrelaunchPending(0);
                break;
            }
        }
    }

    LampProcessing(channel, now);

    // After a run the injector gases return to normal control once the column has cooled back.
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
    // The split is released once the carrier has settled.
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
            carrier.GetCurrentMode() != 0 ? chrom->CalcColumnGasCurrent(carrier, 1) : carrier.GetDesiredValue();
        if (std::fabs(carrier.GetMeasuredValue() - target) < kCarrierSettled) {
            split.SetFixedMode(0);
        }
    }

    auto notify = [this, &channel](uint32_t code) { NotifyChanged(0, channel.GetUniqueNumber(), code, 0, 0, 0); };
    auto fallBack = [&channel, now](bool notReady, uint8_t immediate) {
        if (notReady) {
            channel.SetReady(0);
            if (now - channel.GetLastReadyTime() > kFallBackWait || immediate != 0) {
                channel.GoToPreparation();
                channel.SetNotReadyTime(now);
            }
        } else {
            channel.SetLastReadyTime(now);
            channel.SetReady(1);
        }
    };
    auto stopOrEndBlowingRun = [this, &channel, now, &notify]() {
        if (channel.IsBlowingRun() == 0) {
            channel.StopAnalysis(now);
            SaveCounters();
            notify(kStopped);
            return;
        }
        for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
            chrom->GetChannel(i).ClearBlowingRun();
        }
        if (fileSystem != nullptr && MethodExists(*fileSystem, chrom->GetAutoLoadMethodName())) {
            RunAutoLoadMethod();
        }
    };

    uint8_t immediate = 0;
    switch (channel.GetStage()) {
    case STAGE_PREPARATION: {
        MarkHeatedDetectors(channel, now);
        if (workMode == 0) {
            PreparationSpirals(channel, now);
        }
        if (channel.IsPrelaunched() == 0) {
            HoldForPrelaunch(*chrom, channel, now);
        }
        const bool realReady = channel.IsNotReady(input0, input1, supplyOk, compConnected, &immediate) == 0;
        bool ready = realReady;
        if (workMode == 1) {
            ready = !ManualInputsNotReady(channel, input0, input1);
            failWait = 0;
            for (uint16_t i = 0; i < channel.GetFlameDetectorsCount(); ++i) {
                if (CPID* flame = Flame(*channel.GetFlameDetector(i))) {
                    flame->EndBurning(0, 0, 0);
                }
            }
        } else {
            BurningProcessing(channel);
        }
        if (channel.IsExtReadyRequest() != 0) {
            ready = true;
            failWait = 0;
        }
        if (ready) {
            channel.SetReady(1);
            if (workMode == 1 && !realReady) {
                channel.SetReady(0);
            }
            if (workMode == 0) {
                for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
                    CDTP* bridge = Bridge(*channel.GetDetector(i));
                    if (bridge != nullptr && bridge->GetSpiralMode() != CDTP::SPIRAL_ANALYSIS && channel.IsReady() != 0) {
                        SpiralOn(*bridge, 4, CDTP::SPIRAL_ANALYSIS);
                    }
                }
            }
            const uint32_t sinceNotReady = now - channel.GetNotReadyTime();
            if (sinceNotReady >= failWait && (sinceNotReady >= equilibrTime || channel.IsPrelaunched() != 0)) {
                channel.SetLastReadyTime(now);
                const bool prelaunched = channel.IsPrelaunched() != 0;
                if (!channel.HasPrograms()) {
                    if (method.GetWaitingTime().GetValueInSecondsOnly() != 0) {
                        channel.GoToWaitStart();
                    } else {
                        channel.GoToReady();
                    }
                } else if (prelaunched) {
                    channel.GoToReady();
                } else {
                    if (!HasDeviceStart(channel)) {
                        platform::Con().Print("MESSAGE TYPE_CHAN_PRESS_START\n");
                        PostPanelMessage(0, channel.GetUniqueNumber(), kPressStart);
                    }
                    channel.GoToWaitStart();
                }
            }
        } else {
            channel.SetReady(0);
            channel.SetNotReadyTime(now);
            if (channel.IsPrelaunched() != 0 && channel.GetStageSeconds() > kPrelaunchedNotReady &&
                !HasSlowStartThermostat(channel)) {
                PostPanelMessage(0, channel.GetUniqueNumber(), kErrorPossLowPress);
                channel.ClearPrelaunched();
                channel.GoToPreparation();
            }
        }
        break;
    }
    case STAGE_WAIT_START: {
        bool notReady = workMode == 0 && channel.IsNotReady(input0, input1, supplyOk, compConnected, &immediate) != 0;
        if (workMode == 1) {
            immediate = 0;
        }
        if (ManualInputsNotReady(channel, input0, input1)) {
            notReady = true;
            immediate = 1;
        }
        fallBack(notReady, immediate);
        if (channel.GetStage() != STAGE_WAIT_START) {
            break;
        }
        if (!channel.HasPrograms()) {
            if (channel.GetStageSeconds() >= method.GetWaitingTime().GetValueInSecondsOnly()) {
                channel.GoToReady();
                channel.SetLastReadyTime(now);
            }
        } else if (channel.IsPrelaunched() == 0 && (startRequest != 0 || channel.IsBlowingRun() != 0)) {
            channel.Prelaunch(now);
            startRequest = 0;
            channel.SetPrelaunched();
            channel.GoToPreparation();
            channel.SetNotReadyTime(now);
            notify(kPrelaunchHed);
        }
        break;
    }
    case STAGE_READY: {
        const bool rawNotReady = channel.IsNotReady(input0, input1, supplyOk, compConnected, &immediate) != 0;
        bool notReady = rawNotReady;
        if (workMode == 1) {
            notReady = false;
            immediate = 0;
            ReadySpirals(channel, now);
        }
        if (ManualInputsNotReady(channel, input0, input1)) {
            notReady = true;
            immediate = 1;
        }
        if (channel.IsExtReadyRequest() != 0) {
            notReady = false;
            immediate = 0;
        }
        fallBack(notReady, immediate);
        if ((workMode == 1 || channel.IsExtReadyRequest() != 0) && rawNotReady) {
            channel.SetReady(0);
        }
        for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
            CDetector& detector = *channel.GetDetector(i);
            if (detector.IsFlameDetector() && detector.GetHeatWait() != 0) {
                detector.SetTempReachedTime(now);
                detector.SetHeatWait(0);
            }
        }
        if (channel.IsBlowingRun() != 0) {
            channel.StartAnalysis(now);
        }
        break;
    }
    case STAGE_BLOWING:
        if (channel.GetStageSeconds() > method.GetBlowingTime().GetValueInSecondsOnly()) {
            channel.RunMethod(now, 0);
        }
        break;
    case STAGE_ANALYSIS:
        channel.SetReady(channel.IsNotReady(input0, input1, supplyOk, compConnected, &immediate) == 0 ? 1 : 0);
        if (channel.GetSubStage() == 0) {
            if (channel.GetStageSeconds() >= method.GetAnalysisTime().GetValueInSecondsOnly()) {
                channel.SetSubStage(1);
                channel.MarkAnalysisStart();
                break;
            }
        } else if (channel.AreProgramsFinished() != 0 || method.GetBlowing() == 0) {
            platform::Con().Print("StopAnalysis\n");
            stopOrEndBlowingRun();
            break;
        }
        if (channel.ProcessPrograms(now) != 0) {
            SetPowerCycleRequest();
        }
        break;
    default:
        break;
    }

    if (startRequest != 0) {
        switch (channel.GetStage()) {
        case STAGE_READY: {
            channel.StartAnalysis(now);
            channel.IncCounter();
            notify(kCnt);
            notify(kStarted);
            uint32_t stamp = 0;
            if (extSignals != nullptr) {
                stamp = channel.GetStartSource() == START_SOURCE_SOFT ? extSignals->GetTapStartTime()
                                                                      : extSignals->GetStartTime(channel.GetStartSource());
            }
            channel.SetStartTime(stamp);
            platform::Con().Printf("StartTime = %u\n", stamp);
            if (channel.ProcessPrograms(now) != 0) {
                SetPowerCycleRequest();
            }
            break;
        }
        case STAGE_BLOWING:
        case STAGE_ECONOMY:
            channel.RunMethod(now, 0);
            break;
        case STAGE_ANALYSIS:
            stopOrEndBlowingRun();
            break;
        default:
            break;
        }
    }

    FlameHousekeeping(channel, now);
}

void CPanel::ExtDevChannelProcessing(CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
        auto* device = dynamic_cast<CManualExtDev*>(channel.GetExtDev(i));
        if (device == nullptr || device->IsConnected() == 0) {
            continue;
        }
        if (device->GetSeriesState() != channel.GetSeries()) {
            device->SetPurgeStart(0);
            device->SetSamplingStart(0);
            device->SetBlowingStart(0);
            if (device->GetSeriesState() == 0) {
                device->SetCycleState(MANUAL_CYCLE_IDLE);
            }
            device->SetSeriesState(channel.GetSeries());
        }
        if (device->GetSeriesState() == 0) {
            continue;
        }
        ManualMethodRecord& times = *device->GetMethod(0);
        switch (device->GetCycleState()) {
        case MANUAL_CYCLE_IDLE:
            device->SetPurgeStart(now);
            device->SetCycleState(MANUAL_CYCLE_PURGE);
            break;
        case MANUAL_CYCLE_PURGE:
            if (now - device->GetPurgeStart() > times.GetPurgeTime().GetValueInSecondsOnly()) {
                if (device->GetValve() != nullptr) {
                    device->GetValve()->Rotate();
                }
                device->SetSamplingStart(now);
                device->SetCycleState(MANUAL_CYCLE_SAMPLING);
            }
            break;
        case MANUAL_CYCLE_SAMPLING:
            if (now - device->GetSamplingStart() > times.GetSamplingTime().GetValueInSecondsOnly()) {
                if (device->GetTap() != nullptr) {
                    device->GetTap()->Rotate();
                }
                device->SetExtCommand(EXT_COMMAND_START);
                device->SetBlowingStart(now);
                device->SetCycleState(MANUAL_CYCLE_BLOWING);
            }
            break;
        case MANUAL_CYCLE_BLOWING:
            if (now - device->GetBlowingStart() > times.GetBlowingTime().GetValueInSecondsOnly()) {
                if (device->GetValve() != nullptr) {
                    device->GetValve()->Rotate();
                }
                channel.SetSeries(0);
                device->SetCycleState(MANUAL_CYCLE_IDLE);
            }
            break;
        default:
            break;
        }
    }
}
