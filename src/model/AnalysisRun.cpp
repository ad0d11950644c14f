// The analysis run of a channel: the start from ready, one step of every time programme per pass of the
// runtime cycle, whether the programmes have finished, and the end of the analysis.

#include <array>

#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/ChannelParts.h"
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
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using namespace channel_parts;

namespace {

// A hold has lasted its time; a difference, so it survives the wrap of the clock.
bool HoldElapsed(uint32_t start, uint32_t holdSeconds, uint32_t t) { return SecondsElapsed(start, t) >= holdSeconds; }

// One step of a temperature programme: a step whose hold has elapsed ramps to the next one; the last step
// ends the programme only once the analysis runs past its time, and a last step with a hold of its own sends
// the programme back to its first step.
void StepTemperatureProgramme(CBaseTemp& programme, uint32_t t, uint8_t subStage) {
    if (programme.GetIsoThermsCount(0) == 1) {
        programme.SetProgramEnd();
    }
    if (programme.IsProgramEnd() != 0) {
        return;
    }
    uint32_t hold = programme.GetCurrentIso().GetTime().GetValueInSecondsOnly();
    if (programme.GetProgramming() == CBaseTemp::kHolding) {
        if (!HoldElapsed(programme.GetStartTime(), hold, t)) {
            return;
        }
        if (!programme.IsLastIso()) {
            programme.SetProgramming(CBaseTemp::kRamping);
            programme.SetStartTime(t);
            programme.NextIso();
        } else if (subStage != 0) {
            programme.SetProgramEnd();
            if (hold != 0) {
                programme.SetIsoIndex(0);
            }
        }
    } else if (programme.IsRampDone()) {
        programme.SetProgramming(CBaseTemp::kHolding);
        programme.SetStartTime(t);
    }
}

// One step of a pressure or flow programme; a point with rate 0 is followed by a jump, not a ramp.
void StepGasProgramme(CGasChannel& gas, uint32_t t, uint8_t subStage, bool report) {
    if (gas.GetProgramPointCount(0) == 1) {
        gas.SetProgramEnd();
    }
    if (gas.IsProgramEnd()) {
        return;
    }
    uint32_t hold = gas.GetCurrentIso().GetTime().GetValueInSecondsOnly();
    if (report) {
        platform::Con().Printf("tempGasChannel->GetProgramming() = %d GetValueInSecondsOnly() %u\n",
                               gas.GetProgramming(), hold);
    }
    if (gas.GetProgramming() == 0) {
        if (report) {
            platform::Con().Printf("GetStartTime() = %u GetValueInSecondsOnly() %u\n", gas.GetStartTime(), hold);
        }
        if (!HoldElapsed(gas.GetStartTime(), hold, t)) {
            return;
        }
        if (!gas.IsLastIso()) {
            if (gas.GetCurrentIso().GetRateRaw() != 0) {
                gas.SetProgramming(1);
            }
            gas.SetStartTime(t);
            gas.NextIso();
        } else if (subStage != 0) {
            gas.SetProgramEnd();
            if (hold != 0) {
                gas.SetIsoIndex(0);
            }
        }
    } else if (gas.IsRampDone()) {
        gas.SetProgramming(0);
        gas.SetStartTime(t);
    }
}

// The gas channels of a regulator start their programmes at t.
void StartRegulatorProgrammes(CRegulator& regulator, uint32_t t) {
    for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
        regulator.SetStartTime(c, t);
        regulator.SetIsoIndex(c, 0);
        regulator.ClearProgramEnd(c);
    }
}

void StopRegulatorProgrammes(CRegulator& regulator) {
    for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
        regulator.SetProgramming(c, 0);
        regulator.SetIsoIndex(c, 0);
    }
}

// The hydrogen of the detector an injector compensates: its gas channel, or null when the injector
// compensates none of this channel's detectors or that detector has no hydrogen channel.
CGasChannel* CompensatedHydrogen(CChannel& channel, const CInjector& injector) {
    if (injector.GetCompensation() == 0 || !injector.HasGasChannel(INJ_GAS_CARRIER)) {
        return nullptr;
    }
    CDetector* detector = FindCompensatedDetector(channel, injector.GetCompensation());
    return detector != nullptr ? detector->GetGasChannel(1) : nullptr;
}

// The current step of a valve or lamp programme is due at the stage time in whole seconds.
bool SwitchingDue(const CSwitcher& valve, uint32_t stageSeconds) {
    return valve.GetCurrentSwitching().GetValueInSecondsOnly() <= stageSeconds;
}

// How an analysis ends, first matching row wins.
enum class StopOutcome : uint8_t {
    Blowing,          // a purge follows
    FullEnd,          // back to preparation with every programme at its start (result 1)
    PreparationOnly,  // back to preparation, the programmes left as they are (result 0)
    Unchanged,        // nothing but the end signal (result 0)
};

enum class When : uint8_t { Any, Yes, No };

struct StopRow {
    When blowingTime;     // the method's BlowingTime is not 0
    When analysing;       // the stage is STAGE_ANALYSIS
    When subStageOne;     // the sub-stage is 1 (else 0)
    When finished;        // every programme has finished
    When blowingSwitch;   // the method's Blowing switch is on
    StopOutcome outcome;
};

constexpr std::array<StopRow, 6> kStopTable = {{
    {When::Yes, When::Any, When::Any, When::Any, When::Any, StopOutcome::Blowing},
    {When::No, When::Yes, When::No, When::Any, When::Any, StopOutcome::FullEnd},
    {When::No, When::Yes, When::Yes, When::Yes, When::Any, StopOutcome::FullEnd},
    {When::No, When::Yes, When::Any, When::Any, When::No, StopOutcome::FullEnd},
    {When::No, When::Any, When::Yes, When::Any, When::Any, StopOutcome::PreparationOnly},
    {When::No, When::Any, When::Any, When::Any, When::Any, StopOutcome::Unchanged},
}};

constexpr bool Matches(When when, bool value) { return when == When::Any || (when == When::Yes) == value; }

// The temperature programmes of the channel's single thermostats and vaporizers step.
void StepZoneProgrammes(CChannel& channel, uint32_t t, uint8_t subStage) {
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        if (CThermostat* thermostat = channel.GetSingleTherm(i)->GetThermostat()) {
            StepTemperatureProgramme(*thermostat, t, subStage);
        }
    }
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        if (CThermostat* thermostat = channel.GetVaporizer(i)->GetThermostat()) {
            StepTemperatureProgramme(*thermostat, t, subStage);
        }
    }
}

// A supervised lamp switches at its times; lit while its detector is not burning, it starts the ignition.
void StepLampProgrammes(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        CPID* lamp = SupervisedLamp(detector);
        if (lamp == nullptr) {
            continue;
        }
        if (lamp->GetEnabledSwitchingsCount() == 0) {
            lamp->SetFinished();
        } else if (lamp->HasNextSwitching() && SwitchingDue(*lamp, channel.GetStageSeconds())) {
            lamp->NextSwitching();
            lamp->Rotate();
            if (lamp->GetCurrentPosition() == 1 && detector.GetIgnitionState() == 0) {
                detector.SaveSignalLevel();
                detector.SetIgnitionState(1);
                detector.SetIgnitionStateTime(t);
                detector.SetIgnitionAttempts(0);
            }
            detector.SetSourceState(lamp->GetCurrentPosition());
        }
    }
}

// The valves switch at their times in seconds. Answers whether a valve has a switching still to come.
bool StepValveProgrammes(CChannel& channel) {
    bool running = false;
    for (uint16_t i = 0; i < channel.GetClapansCount(); ++i) {
        CClapan& clapan = *channel.GetClapan(i);
        if (clapan.GetEnabledSwitchingsCount() == 0) {
            clapan.SetFinished();
        } else if (clapan.HasNextSwitching()) {
            running = true;
            if (SwitchingDue(clapan, channel.GetStageSeconds())) {
                clapan.NextSwitching();
                clapan.Rotate();
            }
        }
    }
    return running;
}

// The taps switch at their times in hundredths: an injection valve's moment matters to the chromatogram.
// Answers whether a tap switched; `now` is the clock the console line names.
bool StepTapProgrammes(CChannel& channel, uint32_t now) {
    bool switched = false;
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        CTap& tap = *channel.GetTap(i);
        if (tap.GetEnabledSwitchingsCount() == 0) {
            tap.SetFinished();
            continue;
        }
        uint32_t stage = channel.GetStageHundredths();
        if (!tap.HasNextSwitching() || tap.GetCurrentSwitching().Get() > stage) {
            continue;
        }
        platform::Con().Printf("TapSwitch t_CurrTime = %d %d %d %d\n", now, tap.GetCurrentIndex(), stage,
                               tap.GetCurrentSwitching().Get());
        if (tap.GetVirtualType() == TAP_MPV_SERIAL) {
            tap.SetCurrentPosition(tap.GetCurrentSwitchingPosition());
            tap.NextSwitching();
        } else {
            tap.NextSwitching();
            tap.Rotate();
        }
        switched = true;
    }
    return switched;
}

// The injectors' gas programmes step, and a compensated detector's hydrogen makes up what the column flow
// lost.
void StepInjectorProgrammes(CChannel& channel, uint32_t t, uint8_t subStage) {
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector& injector = *channel.GetInjector(i);
        for (uint8_t kind = 0; kind < kInjectorGasKinds; ++kind) {
            if (injector.HasGasChannel(kind)) {
                StepGasProgramme(*injector.GetGasChannel(kind), t, subStage, true);
            }
        }
        if (CGasChannel* hydrogen = CompensatedHydrogen(channel, injector)) {
            float v = injector.GetCompensationTotal() - injector.GetGasChannel(INJ_GAS_CARRIER)->GetColumnFlow();
            hydrogen->SetTrackingValue(v < 0.0f ? 0.0f : v);
        }
    }
}

void StepIndicatorProgrammes(CChannel& channel, uint32_t t, uint8_t subStage) {
    for (uint16_t i = 0; i < channel.GetGasIndicatorsCount(); ++i) {
        if (CGasChannel* gas = channel.GetGasIndicator(i)->GetGasChannel(0)) {
            StepGasProgramme(*gas, t, subStage, false);
        }
    }
}

// The row of the stop table the channel's state matches; the programmes are asked only where a row needs
// them.
StopOutcome StopOutcomeOf(CChannel& channel, const ChannelMethod& method) {
    const bool subStageOne = channel.GetSubStage() == 1;
    for (const StopRow& row : kStopTable) {
        if (Matches(row.blowingTime, method.GetBlowingTime().Get() != 0) &&
            Matches(row.analysing, channel.GetStage() == STAGE_ANALYSIS) && Matches(row.subStageOne, subStageOne) &&
            Matches(row.blowingSwitch, method.GetBlowing() != 0) &&
            (row.finished == When::Any || Matches(row.finished, channel.AreProgramsFinished() != 0))) {
            return row.outcome;
        }
    }
    return StopOutcome::Unchanged;
}

// The single thermostats' programmes go back to their first step, held at their end where they prelaunch.
// Answers whether a column ended the run above its set point (it is marked done).
bool ReturnSingleThermProgrammes(CChannel& channel) {
    bool hotColumn = false;
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm& single = *channel.GetSingleTherm(i);
        CThermostat* thermostat = single.GetThermostat();
        if (thermostat == nullptr) {
            continue;
        }
        thermostat->SetProgramming(CBaseTemp::kHolding);
        thermostat->SetIsoIndex(0);
        if (thermostat->GetPrelaunch(0) != 0 && thermostat->GetIsoThermsCount(0) >= 2) {
            thermostat->SetHoldEnd(1);
        }
        if (single.GetSubType() == CSingleTherm::kSubTypeColumn &&
            thermostat->GetTemperature() > thermostat->GetDesiredTemp(0)) {
            thermostat->SetAnalysisDone(1);
            hotColumn = true;
        }
    }
    return hotColumn;
}

void ReturnVaporizerProgrammes(CChannel& channel) {
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        if (CThermostat* thermostat = channel.GetVaporizer(i)->GetThermostat()) {
            thermostat->SetProgramming(CBaseTemp::kHolding);
            thermostat->SetIsoIndex(0);
        }
    }
}

// Valves and taps go back to their start positions (unless told not to) and their switchings restart.
void ReturnSwitchersToStart(CChannel& channel) {
    for (uint16_t i = 0; i < channel.GetClapansCount(); ++i) {
        CClapan& clapan = *channel.GetClapan(i);
        if (clapan.GetNotRetToStartPos() == 0) {
            clapan.SetCurrentPosition(clapan.GetStartPosition());
        }
        clapan.RestartSwitchings();
    }
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        CTap& tap = *channel.GetTap(i);
        if (tap.GetNotRetToStartPos() == 0) {
            tap.SetCurrentPosition(tap.GetStartPosition());
        }
        tap.RestartSwitchings();
    }
}

// The detectors after a run: a supervised lamp back to its start (a lit one relit by the ignition), a
// controlled flame photometric flame relit, the hydrogen no longer tracking, then every bridge's spiral on.
void ReturnDetectors(CChannel& channel, uint32_t t) {
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        if (CPID* lamp = SupervisedLamp(detector)) {
            lamp->SetCurrentPosition(lamp->GetStartPosition());
            if (lamp->GetCurrentPosition() == 1 && detector.GetIgnitionState() == 0) {
                detector.SetIgnitionState(5);
                lamp->SetCurrentPosition(0);
                detector.SetIgnitionStateTime(t);
                detector.SetIgnitionAttempts(0);
            }
            lamp->RestartSwitchings();
            detector.SetSourceState(lamp->GetCurrentPosition());
        }
        if (detector.GetSubType() == DET_FPD && detector.GetFlameControl() != 0) {
            if (CPID* flame = Flame(detector)) {
                flame->SetFlameStepTime(t);
                flame->SetFlameStep(3);
                detector.ResetBurningFlows();
                detector.SetIgnitionAttempts(0);
                flame->SetStartIgnition(1);
                detector.StartBurning();
            }
        }
        if (CGasChannel* hydrogen = detector.GetGasChannel(1)) {
            hydrogen->SetTrackingMode(0);
        }
    }
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        if (CDTP* bridge = Bridge(*channel.GetDetector(i))) {
            bridge->SetSpiralMode(1);
        }
    }
}

// The pressure and flow programmes of the injectors' and gas indicators' regulators stop at their first step.
void StopGasProgrammes(CChannel& channel) {
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        ForEachInPortRegulator(*channel.GetInjector(i), [](CRegulator& r) { StopRegulatorProgrammes(r); });
    }
    for (uint16_t i = 0; i < channel.GetGasIndicatorsCount(); ++i) {
        ForEachRegulator(*channel.GetGasIndicator(i), 0, 0, [](CRegulator& r) { StopRegulatorProgrammes(r); });
    }
}

}  // namespace

uint8_t CChannel::StartAnalysis(uint32_t t) {
    platform::Con().Printf("Run: CChannel::StartAnalysis\n");
    if (Stage != STAGE_READY) {
        platform::Con().Printf("Finish: CChannel::StartAnalysis\n");
        return 0;
    }
    ExtReadyRequest = 0;
    Prelaunched = 0;
    ValvePrelaunchPending = 0;
    Stage = STAGE_ANALYSIS;
    MarkStageStart();
    AnalysisStart = StageStart;
    SubStage = 0;

    auto startTemperature = [t](const CThermOwner& owner) {
        if (CThermostat* thermostat = owner.GetThermostat()) {
            thermostat->SetStartTime(t);
            thermostat->SetIsoIndex(0);
            thermostat->ClearProgramEnd();
        }
    };
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        startTemperature(*GetSingleTherm(i));
    }
    for (uint16_t i = 0; i < GetVaporizersCount(); ++i) {
        startTemperature(*GetVaporizer(i));
    }
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        CInjector& injector = *GetInjector(i);
        ForEachInPortRegulator(injector, [t](CRegulator& r) { StartRegulatorProgrammes(r, t); });
        // The detector's hydrogen then follows the column flow, so the sum of both stays as it starts.
        if (CGasChannel* hydrogen = CompensatedHydrogen(*this, injector)) {
            float column = injector.GetGasChannel(INJ_GAS_CARRIER)->GetColumnFlow();
            injector.SetCompensationTotal(column + hydrogen->GetMeasuredValue());
            hydrogen->SetTrackingMode(1);
        }
    }
    for (uint16_t i = 0; i < GetGasIndicatorsCount(); ++i) {
        ForEachRegulator(*GetGasIndicator(i), 0, 0, [t](CRegulator& r) { StartRegulatorProgrammes(r, t); });
    }
    platform::Con().Printf("Finish: CChannel::StartAnalysis\n");
    return 1;
}

uint8_t CChannel::ProcessPrograms(uint32_t t) {
    StepZoneProgrammes(*this, t, SubStage);
    StepLampProgrammes(*this, t);
    const bool valvesRunning = StepValveProgrammes(*this);
    const bool tapSwitched = StepTapProgrammes(*this, Now());
    StepInjectorProgrammes(*this, t, SubStage);
    StepIndicatorProgrammes(*this, t, SubStage);
    return valvesRunning || tapSwitched ? 1 : 0;
}

uint8_t CChannel::AreProgramsFinished() {
    for (uint16_t i = 0; i < GetClapansCount(); ++i) {
        if (GetClapan(i)->HasNextSwitching()) {
            return 0;
        }
    }
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        if (GetTap(i)->HasNextSwitching()) {
            return 0;
        }
    }
    for (uint16_t i = 0; i < GetVaporizersCount(); ++i) {
        const CThermostat* thermostat = GetVaporizer(i)->GetThermostat();
        if (thermostat != nullptr && thermostat->IsProgramEnd() == 0) {
            return 0;
        }
    }
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        bool running = false;
        ForEachInPortRegulator(*GetInjector(i), [&running](CRegulator& r) {
            for (uint8_t c = 0; c < r.GetChannelCount(); ++c) {
                running = running || !r.IsProgramEnd(c);
            }
        });
        if (running) {
            return 0;
        }
    }
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        const CThermostat* thermostat = GetSingleTherm(i)->GetThermostat();
        if (thermostat != nullptr && thermostat->IsProgramEnd() == 0) {
            return 0;
        }
    }
    return 1;
}

uint8_t CChannel::StopAnalysis(uint32_t t) {
    const ChannelMethod& method = GetMethod(0);
    platform::Con().Printf("CChannel::StopAnalysis %d blow %d\n", SubStage,
                           static_cast<uint16_t>(method.GetBlowingTime().Get()));
    SetEndSignal();

    const bool subStageOne = SubStage == 1;
    switch (StopOutcomeOf(*this, method)) {
        case StopOutcome::Blowing:
            RunBlowing(t);
            return 1;
        case StopOutcome::PreparationOnly:
            Stage = STAGE_PREPARATION;
            MarkStageStart();
            return 0;
        case StopOutcome::Unchanged:
            return 0;
        case StopOutcome::FullEnd:
            break;
    }

    Stage = STAGE_PREPARATION;
    MarkStageStart();
    if (subStageOne) {
        StageStart = AnalysisStart;
    }
    if (ReturnSingleThermProgrammes(*this)) {
        FreezeSplitFlows();
    }
    ReturnVaporizerProgrammes(*this);
    ReturnSwitchersToStart(*this);
    ReturnDetectors(*this, t);
    StopGasProgrammes(*this);
    for (uint16_t i = 0; i < GetExtDevsCount(); ++i) {
        if (GetExtDev(i)->EndCycle()) {
            Series = 0;
        }
    }
    NotReadyTime = t;
    return 1;
}

void CChannel::FreezeSplitFlows() {
    // The column ended the run above its set point: a capillary split inlet run by speed or flow keeps the
    // carrier and split set points it has now.
    constexpr float kSplitFlowLimit = 100.0f;
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        CInjector& injector = *GetInjector(i);
        const CInPort* inPort = injector.GetInPort();
        if (inPort == nullptr || inPort->GetPressureSplit() != 0 || injector.GetSubType() != 1 ||
            !injector.HasGasChannel(INJ_GAS_CARRIER) || !injector.HasGasChannel(INJ_GAS_SECOND)) {
            continue;
        }
        CGasChannel& carrier = *injector.GetGasChannel(INJ_GAS_CARRIER);
        CGasChannel& split = *injector.GetGasChannel(INJ_GAS_SECOND);
        uint8_t mode = carrier.GetMode(0);
        if ((mode == 1 || mode == 2) && split.GetDesiredValue() < kSplitFlowLimit) {
            for (CGasChannel* gas : {&carrier, &split}) {
                gas->SetFixedMode(1);
                gas->FreezeSetPoint();
            }
        }
    }
}
