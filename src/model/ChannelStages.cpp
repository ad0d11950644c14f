// The stage moves of a channel: running a method, switching off, cooling, blowing, the burning mode of its
// regulators, the moves between preparation, waiting and ready, and the prelaunch. Each move brings every
// element of the channel into the state of the stage; the runtime cycle decides when a move is due.

#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/ChannelParts.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using namespace channel_parts;

namespace {

// A valve programme back at its start.
void RestartValve(CSwitcher& valve) {
    // When GetNotRetToStartPos is zero the valve goes back to its start position. Otherwise it
    // keeps the position it has. Its switchings restart in both cases.
    if (valve.GetNotRetToStartPos() == 0) {
        valve.SetCurrentPosition(valve.GetStartPosition());
    }
    valve.RestartSwitchings();
}

// A zone with cryogenic cooling starts cooling at once when the method begins colder than both its limit and
// the zone itself.
void RestartZone(const CThermOwner& owner, uint32_t t) {
    // A zone without a thermostat is left as it is. Otherwise the cryo state and hold are cleared
    // after RestartThermostat. For example, with a limit of -10, a zone at 25 and a first set
    // point of -20, both tests pass, so cooling starts with time t. A first set point of 0 is not
    // below the limit, and cooling waits.
    CThermostat* thermostat = owner.GetThermostat();
    if (thermostat == nullptr) {
        return;
    }
    RestartThermostat(owner);
    thermostat->SetCryoState(0);
    thermostat->SetCryoHold(0);
    if (thermostat->GetCryo() != 0) {
        float start = thermostat->GetDesiredTemp(1);
        if (start < thermostat->GetLimitTemp() && start < thermostat->GetTemperature()) {
            thermostat->SetCryoTime(t);
            thermostat->SetCryoState(1);
        }
        thermostat->SetCryoError(0);
    }
}

// A programme with a prelaunch holds its end value until the prelaunch releases it.
bool HoldsForPrelaunch(const CBaseTemp& programme) {
    // Both a prelaunch flag on programme 0 and at least two isotherms are needed, so a one-step
    // programme never holds.
    return programme.GetPrelaunch(0) != 0 && programme.GetIsoThermsCount(0) >= 2;
}

// The gas-channel form of the same rule counts programme points instead of isotherms.
bool HoldsForPrelaunch(const CGasChannel& channel) {
    return channel.GetPrelaunch(0) != 0 && channel.GetProgramPointCount(0) >= 2;
}

// Each detector: its zone, its own parts (flame, bridge, lamp) and its gas programmes back at their start.
void RestartDetectors(CChannel& channel, uint32_t t) {
    // Each detector restarts in three steps: its zone thermostat first, then its own parts through
    // StageRestart at time t, then the regulators that ForEachRegulator yields for the arguments 0
    // and 2. Cooling asks for the same regulators with the same arguments.
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        RestartThermostat(detector);
        detector.StageRestart(t);
        ForEachRegulator(detector, 0, 2, [t](CRegulator& r) { RestartRegulator(r, t); });
    }
}

void RestartVaporizers(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        RestartZone(*channel.GetVaporizer(i), t);
    }
}

void RestartTaps(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        CTap& tap = *channel.GetTap(i);
        // Taps restart their valve programme and use RestartThermostat rather than RestartZone, so
        // a tap zone never starts cryogenic cooling here.
        RestartValve(tap);
        RestartThermostat(tap);
        ForEachRegulator(tap, 0, 1, [t](CRegulator& r) { RestartRegulator(r, t); });
    }
}

// Single thermostats restart as zones; one with a prelaunch holds its end value.
void RestartSingleTherms(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm& single = *channel.GetSingleTherm(i);
        RestartZone(single, t);
        // The hold is set only after RestartZone, on a thermostat that exists and whose programme
        // qualifies. Prelaunch later clears it.
        if (CThermostat* thermostat = single.GetThermostat(); thermostat != nullptr && HoldsForPrelaunch(*thermostat)) {
            thermostat->SetHoldEnd(1);
        }
        ForEachRegulator(single, 0, 0, [t](CRegulator& r) { RestartRegulator(r, t); });
    }
}

// An enabled valve restarts its programme; a disabled one is closed.
void RestartValves(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetClapansCount(); ++i) {
        CClapan& clapan = *channel.GetClapan(i);
        // A disabled valve is only moved to position 0. Neither its programme nor its regulators
        // restart.
        if (clapan.IsEnabled() == 0) {
            clapan.SetCurrentPosition(0);
            continue;
        }
        RestartValve(clapan);
        ForEachRegulator(clapan, 0, 0, [t](CRegulator& r) { RestartRegulator(r, t); });
    }
}

// Only a gas indicator that is a pressure regulator has a programme.
void RestartGasIndicators(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetGasIndicatorsCount(); ++i) {
        CGasIndicator& indicator = *channel.GetGasIndicator(i);
        // Gas indicators of any other subtype are skipped entirely, matching AddGasIndicator,
        // which puts only pressure regulators into channel 0.
        if (indicator.GetSubType() == CGasIndicator::kSubTypePressureRegulator) {
            ForEachRegulator(indicator, 0, 0, [t](CRegulator& r) { RestartRegulator(r, t); });
        }
    }
}

// The injectors' regulators restart (a gas channel with a prelaunch holds its end value) and the leak check
// starts over.
void RestartInjectors(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector& injector = *channel.GetInjector(i);
        // Every regulator reached through the injector's in port restarts first. Then each of its
        // kGasChannelCount gas channels is checked for a hold, which PrelaunchValves releases.
        ForEachInPortRegulator(injector, [t](CRegulator& r) {
            RestartRegulator(r, t);
            for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
                CGasChannel& gas = r.GetGasChannel(c);
                if (HoldsForPrelaunch(gas)) {
                    gas.SetHoldEnd(1);
                }
            }
        });
        // The leak alarm is cleared and the next leak check is timed from the start of the method.
        injector.SetLeakAlarm(0);
        injector.SetLeakCheckTime(t);
    }
}

}  // namespace

// A nonzero keepBlowingRun keeps the blowing run, which GetDisplayStage reads to show an analysis
// as blowing. The method always returns 1.
uint8_t CChannel::RunMethod(uint32_t t, uint8_t keepBlowingRun) {
    platform::Con().Printf("RUNNING METHOD) %d\n", keepBlowingRun);
    if (keepBlowingRun == 0) {
        ClearBlowingRun();
    }
    // A running analysis is stopped at time t before the stage fields are reset, so StopAnalysis
    // still sees STAGE_ANALYSIS.
    if (Stage == STAGE_ANALYSIS) {
        StopAnalysis(t);
    }
    Series = 0;
    SubStage = 0;
    // Clearing Prelaunched and ValvePrelaunchPending lets Prelaunch and the deferred valve switch
    // act again in the new method.
    Prelaunched = 0;
    ValvePrelaunchPending = 0;
    ExtReadyRequest = 0;
    Stage = STAGE_PREPARATION;

    RestartDetectors(*this, t);
    RestartVaporizers(*this, t);
    RestartTaps(*this, t);
    RestartSingleTherms(*this, t);
    RestartValves(*this, t);
    // Each accessory is told the method changed before its regulators and thermostat restart.
    for (uint16_t i = 0; i < GetExtDevsCount(); ++i) {
        CExtDev& device = *GetExtDev(i);
        device.SetMethodChanged();
        ForEachRegulator(device, 0, 0, [t](CRegulator& r) { RestartRegulator(r, t); });
        RestartThermostat(device);
    }
    RestartGasIndicators(*this, t);
    RestartInjectors(*this, t);

    // The stage start is marked only after every element has restarted. The not-ready timer counts
    // from t.
    MarkStageStart();
    PassportPermit = 0;
    platform::Con().Printf("CCHANNEL: = %d\n", 1);
    NotReadyTime = t;
    return 1;
}

void CChannel::SwitchOff() {
    // The stage is set before any mode is cleared. ForEachStageRegulator gets true here, as in
    // blowing, while cooling and burning pass false.
    Stage = STAGE_OFF;
    MarkStageStart();
    MarkAnalysisStart();
    ForEachStageThermostat(*this, [](CThermostat& thermostat) { thermostat.ClearModes(); });
    ForEachStageRegulator(*this, true, [](CRegulator& r) { r.ClearModes(); });
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        GetDetector(i)->StageOff();
    }
}

uint8_t CChannel::RunCooling(uint32_t t) {
    platform::Con().Printf("RUNNING COOLING\n");
    // Each detector's thermostat and regulators switch to cooling, and its gas shutdown starts at
    // t. A detector without a thermostat still cools its regulators.
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        if (CThermostat* thermostat = detector.GetThermostat()) {
            thermostat->SetCoolingMode();
        }
        ForEachRegulator(detector, 0, 2, [](CRegulator& r) { r.SetCoolingMode(); });
        detector.StartGasOff(t);
        detector.StageCooling();
    }
    for (uint16_t i = 0; i < GetVaporizersCount(); ++i) {
        if (CThermostat* thermostat = GetVaporizer(i)->GetThermostat()) {
            thermostat->SetCoolingMode();
        }
    }
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        if (CThermostat* thermostat = GetTap(i)->GetThermostat()) {
            thermostat->SetCoolingMode();
        }
    }
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        if (CThermostat* thermostat = GetSingleTherm(i)->GetThermostat()) {
            thermostat->SetCoolingMode();
        }
    }
    // Stage regulators are set to cooling after all thermostats. The stage becomes cooling only at
    // the end, and the method always returns 1.
    ForEachStageRegulator(*this, false, [](CRegulator& r) { r.SetCoolingMode(); });
    Stage = STAGE_COOLING;
    MarkStageStart();
    return 1;
}

uint8_t CChannel::RunBlowing(uint32_t) {
    platform::Con().Printf("Run Blowing\n");
    // A repeated call while already blowing returns at once, so modes are not set again and the
    // stage start keeps its first time.
    if (Stage == STAGE_BLOWING) {
        return 1;
    }
    ForEachStageThermostat(*this, [](CThermostat& thermostat) { thermostat.SetBlowingMode(); });
    ForEachStageRegulator(*this, true, [](CRegulator& r) { r.SetBlowingMode(); });
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        GetDetector(i)->StageBlowing();
    }
    Stage = STAGE_BLOWING;
    MarkStageStart();
    return 1;
}

void CChannel::SetBurningMode(uint8_t on) {
    // An unchanged value does nothing, so StartBurningMode and StopBurningMode are never sent
    // twice in a row. Any nonzero value counts as on and is stored as given.
    if (on == BurningMode) {
        return;
    }
    BurningMode = on;
    ForEachStageRegulator(*this, false, [on](CRegulator& r) {
        if (on != 0) {
            r.StartBurningMode(0);
        } else {
            r.StopBurningMode();
        }
    });
}

void CChannel::GoToReady() {
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        float threshold = detector.GetPossSignalValue();
        // A threshold of zero or below switches the check off. With a threshold of 5.0 and a
        // current value of 6.2, the detector gets its signal flag before the stage turns ready.
        if (threshold > 0.0f && detector.GetCurrentValue() > threshold) {
            detector.SetPossSignal();
        }
    }
    Stage = STAGE_READY;
    MarkStageStart();
}

void CChannel::GoToWaitStart() {
    Stage = STAGE_WAIT_START;
    MarkStageStart();
}

void CChannel::GoToPreparation() {
    // The stage start is marked before the detectors enter preparation.
    Stage = STAGE_PREPARATION;
    MarkStageStart();
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        GetDetector(i)->StagePreparation();
    }
}

void CChannel::Prelaunch(uint32_t t) {
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        if (CThermostat* thermostat = GetSingleTherm(i)->GetThermostat()) {
            thermostat->SetHoldEnd(0);
            // Any single thermostat defers the valve switch. Vaporizers release their hold without
            // deferring it. With a cryo prelaunch of 1, the zone is marked not ready so that it
            // must settle again.
            ValvePrelaunchPending = 1;
            if (thermostat->GetCryoPrelaunch() == 1) {
                thermostat->SetReady(0);
            }
        }
    }
    for (uint16_t i = 0; i < GetVaporizersCount(); ++i) {
        if (CThermostat* thermostat = GetVaporizer(i)->GetThermostat()) {
            thermostat->SetHoldEnd(0);
            if (thermostat->GetCryoPrelaunch() == 1) {
                thermostat->SetReady(0);
            }
        }
    }
    // With a column the valves wait until it is near its set point; the runtime cycle switches them then.
    if (ValvePrelaunchPending == 0) {
        // With no single thermostats, the valves switch in the same call.
        PrelaunchValves(t);
    }
}

void CChannel::PrelaunchValves(uint32_t t) {
    // Each gas kind the injector has is released from its hold, matching the holds
    // RestartInjectors set.
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        CInjector& injector = *GetInjector(i);
        for (uint8_t kind = 0; kind < kInjectorGasKinds; ++kind) {
            if (injector.HasGasChannel(kind)) {
                injector.GetGasChannel(kind)->SetHoldEnd(0);
            }
        }
    }
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        CTap& tap = *GetTap(i);
        // Only taps and valves whose programme 0 has a prelaunch flag rotate, one Rotate each per
        // call.
        if (tap.GetPrelaunch(0) != 0) {
            tap.Rotate();
        }
    }
    for (uint16_t i = 0; i < GetClapansCount(); ++i) {
        CClapan& clapan = *GetClapan(i);
        if (clapan.GetPrelaunch(0) != 0) {
            clapan.Rotate();
        }
    }
    for (uint16_t i = 0; i < GetGasIndicatorsCount(); ++i) {
        // A gas indicator without gas channel 0 is skipped. The detectors enter prelaunch last, at
        // time t.
        if (CGasChannel* gas = GetGasIndicator(i)->GetGasChannel(0)) {
            gas->SetHoldEnd(0);
        }
    }
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        GetDetector(i)->StagePrelaunch(t);
    }
}

uint8_t CChannel::GetDisplayStage() {
    // An analysis is shown as blowing while a blowing run is kept or SubStage is 1. A preparation
    // is shown as burning while the channel burns. In every other case the real stage is shown.
    if (Stage == STAGE_ANALYSIS && (BlowingRun != 0 || SubStage == 1)) {
        return STAGE_BLOWING;
    }
    if (Stage == STAGE_PREPARATION && IsBurning() != 0) {
        return STAGE_BURNING;
    }
    return Stage;
}
