// The flame and lamp supervision of a channel: ignition and its checks, flames lost, lamps relit.
#include <array>

#include "control/FlameSupervision.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/ChannelParts.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/GasChannel.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"

using namespace channel_parts;

namespace {

// The event code LampProcessing posts, with the detector's unique number, once a lamp's relight
// attempts are spent.
constexpr uint32_t kErrorLampBroken = 1545;

// Lamp supervision.
constexpr uint32_t kLampRestartWait = 4;
// Seconds, counted strictly beyond, between switching a lamp on and judging its signal rise.
constexpr uint32_t kLampCheckWait = 9;
// Minimum rise of the signal over the saved level, inclusive, that counts a lamp as lit.
constexpr float kLampLitRise = 5.0f;
// Relights allowed from the waiting state: with attempts already at 8, the next wait ends in the
// failed state.
constexpr uint8_t kLampAttempts = 8;

// Flame supervision.
constexpr uint8_t kFlameAttempts = 7;
// Each of the flame-photometric detector's two checks waits more than this many seconds in its
// step.
constexpr uint32_t kFpdCheckStep = 5;
// Added to the method's air flow as the burning air once the flame-photometric flame is found.
constexpr float kFpdAirRaise = 20.0f;
// The ignition pulse ends more than 1 s after it began; the signal level saved then is the
// baseline the flame checks compare against.
constexpr uint32_t kIgnitionPulseEnd = 1;
// Gas-off ends more than this many seconds after the pulse start time.
constexpr uint32_t kCoolingGasEnd = 9;

// Gas channel indexes on the detector; regulator slots 0 to kFlameRegulators-1 are the ones
// searched for burning mode.
constexpr uint8_t kHydrogen = 1;
constexpr uint8_t kAir = 2;
constexpr uint8_t kFlameRegulators = 3;

// Steps of the slow change from burning to method flows: until `upTo` seconds the flows stand at
// numerator / 8 of the way from the method to the burning flow.
struct SlowChangeStep {
    // Compared with the whole seconds since the slow change began; the first step with t <= upTo
    // applies.
    uint32_t upTo;
    // At t = 10 the step {12, 6} applies: k = 0.75, so the flow is method + (burning - method) *
    // 0.75.
    uint8_t numerator;
};
// Must stay ascending in upTo because the search takes the first match; beyond 42 s no step
// matches and the slow change ends.
constexpr std::array<SlowChangeStep, 7> kSlowChangeSteps{{
    {6, 7},
    {12, 6},
    {18, 5},
    {24, 4},
    {30, 3},
    {36, 2},
    {42, 1},
}};

// The flame part of a flame detector whose ignition is automatic and has an igniter.
CPID* IgnitedFlame(CDetector& detector) {
    // Null when there is no flame part, the flame control is off (0) or there is no igniter.
    CPID* flame = Flame(detector);
    return flame != nullptr && detector.GetFlameControl() != 0 && flame->HasCandle() ? flame : nullptr;
}

// Keeps moving the ignition gas time forward to now for as long as hydrogen or air is not ready.
void NoteGasNotReady(CDetector& detector, uint32_t now) {
    if (!detector.IsGasReady(kHydrogen) || !detector.IsGasReady(kAir)) {
        detector.SetIgnitionGasTime(now);
    }
}

// True when any of the first three regulator slots is in burning mode; empty slots are skipped.
bool RegulatorsInBurningMode(const CDetector& detector) {
    for (uint8_t slot = 0; slot < kFlameRegulators; ++slot) {
        const CRegulator* regulator = detector.GetRegulator(slot);
        if (regulator != nullptr && regulator->IsBurningMode() != 0) {
            return true;
        }
    }
    return false;
}

void FailBurning(CPID& flame) {
    platform::Con().Print("ERROR: Burning failed\n");
    flame.EndBurning(1, 1, 0);
}

// Besides ending burning, counts an attempt on the flame part, not on the detector.
void FlameFound(CPID& flame) {
    platform::Con().Print("ExitBurning\n");
    flame.EndBurning(0, 1, 1);
    flame.IncIgnitionAttempts();
}

void SetAirBoost(CDetector& detector, uint8_t on) {
    if (CGasChannel* air = detector.GetGasChannel(kAir)) {
        air->SetBoostMode(on);
    }
}

// The flame-photometric detector's two checks after its ignition.
void FpdChecks(CDetector& detector, CPID& flame, float threshold, uint32_t now) {
    // First check: after the step's wait, the baseline is saved with the air boost on, and the
    // second check begins.
    if (flame.GetFlameStep() == CPID::FLAME_STARTED && SecondsElapsed(flame.GetFlameStepTime(), now) > kFpdCheckStep) {
        detector.SaveSignalLevel();
        SetAirBoost(detector, 1);
        flame.SetFlameStep(CPID::FLAME_SECOND_CHECK);
        flame.SetFlameStepTime(now);
        return;
    }
    // Returns until the second check has waited its time.
    if (flame.GetFlameStep() != CPID::FLAME_SECOND_CHECK ||
        SecondsElapsed(flame.GetFlameStepTime(), now) <= kFpdCheckStep) {
        return;
    }
    SetAirBoost(detector, 0);
    // The threshold already includes the zero background, so a lit flame must rise above both.
    if (detector.GetCurrentValue() - detector.GetSavedSignalLevel() > threshold) {
        flame.SetFlameStep(CPID::FLAME_BURNING);
        FlameFound(flame);
        // The burning flows become method hydrogen and method air plus 20, and the slow change
        // then leads from them to the method flows.
        detector.SetCurrBurningH2(detector.GetDesiredH2FromMethod());
        detector.SetCurrBurningO2(detector.GetDesiredAirFromMethod() + kFpdAirRaise);
        detector.StartSlowChange(now);
    } else {
        // Not lit: a pending start ignition restarts burning mode; otherwise an attempt is
        // counted, and past 7 the flame fails.
        flame.SetFlameStep(CPID::FLAME_NOT_LIT);
        if (flame.GetStartIgnition() != 0) {
            detector.StartBurningMode(0);
        } else {
            detector.IncIgnitionAttempts();
        }
        if (detector.GetIgnitionAttempts() > kFlameAttempts) {
            FailBurning(flame);
            flame.SetFlameStep(CPID::FLAME_FAILED);
        }
    }
    // Cleared after either outcome, so only the first second check after an ignition restarts
    // burning mode without counting.
    flame.SetStartIgnition(0);
}

}  // namespace

// Four passes over the channel's detectors: start ignition where allowed, judge each burning
// flame, end regulators' burning mode when no flame burns, and end the heat wait of lit flames.
void BurningProcessing(CChannel& channel, uint32_t now) {
    if (channel.IsIgnitionAllowed(now) != 0) {
        for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
            CDetector& detector = *channel.GetDetector(i);
            CPID* flame = IgnitedFlame(detector);
            // Skips detectors already burning or past 7 attempts.
            if (flame == nullptr || detector.IsBurning() != 0 || detector.GetIgnitionAttempts() > kFlameAttempts) {
                continue;
            }
            const bool fpd = detector.GetSubType() == DET_FPD;
            const uint8_t step = flame->GetFlameStep();
            // A flame-photometric detector in any step other than none or not lit is mid-check and
            // is left alone.
            if (flame->IsFlameOn() || (fpd && step != CPID::FLAME_NONE && step != CPID::FLAME_NOT_LIT)) {
                continue;
            }
            NoteGasNotReady(detector, now);
            // A retry of a flame-photometric detector after not lit skips the pulse and passes 1
            // to burning mode.
            if ((!fpd || step == CPID::FLAME_NONE) && detector.HasGasChannel(kHydrogen)) {
                detector.StartIgnitionPulse(now);
            }
            detector.StartBurningMode(fpd && step == CPID::FLAME_NOT_LIT ? 1 : 0);
            detector.StartBurning();
        }
    }

    bool someBurning = false;
    bool someBurningMode = false;
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        CPID* flame = IgnitedFlame(detector);
        if (flame == nullptr) {
            continue;
        }
        const bool fpd = detector.GetSubType() == DET_FPD;
        // Example: burning level 3 and zero background 2 give a threshold of 5 for the
        // flame-photometric detector, 3 for others.
        const float threshold = flame->GetBurningLevel() + (fpd ? flame->GetZeroBackground() : 0.0f);
        if (fpd) {
            FpdChecks(detector, *flame, threshold, now);
        }
        if (detector.IsBurning() == 0) {
            someBurningMode = someBurningMode || RegulatorsInBurningMode(detector);
            continue;
        }
        someBurning = true;
        NoteGasNotReady(detector, now);
        // Only non-photometric flames are judged here; the photometric one is judged in its
        // checks.
        if (!fpd && detector.GetCurrentValue() - detector.GetSavedSignalLevel() > threshold) {
            FlameFound(*flame);
        }
        if (detector.GetIgnitionAttempts() > kFlameAttempts) {
            FailBurning(*flame);
        }
    }

    // Runs only when no flame of the channel is burning yet some regulator is still in burning
    // mode.
    if (!someBurning && someBurningMode) {
        for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
            CDetector& detector = *channel.GetDetector(i);
            if (IgnitedFlame(detector) == nullptr) {
                continue;
            }
            for (uint8_t slot = 0; slot < kFlameRegulators; ++slot) {
                if (CRegulator* regulator = detector.GetRegulator(slot)) {
                    regulator->StopBurningMode();
                }
            }
            detector.StartSlowChange(now);
        }
    }

    // Uses Flame rather than IgnitedFlame, so manually controlled flames also end their heat wait
    // once on.
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        CPID* flame = Flame(detector);
        if (flame != nullptr && flame->IsFlameOn() && detector.GetHeatWait() != 0) {
            detector.SetTempReachedTime(now);
            detector.SetHeatWait(0);
        }
    }
}

// Walks every detector of the chromatograph, not only the given channel's.
void FlameHousekeeping(CChromatograph& chromatograph, CChannel& channel, uint32_t now) {
    channel.SetBurningMode(channel.IsBurning());
    for (uint16_t i = 0; i < chromatograph.GetDetectorsCount(); ++i) {
        CDetector& detector = *chromatograph.GetDetector(i);
        if (detector.IsGasOff() != 0 && SecondsElapsed(detector.GetPulseStartTime(), now) > kCoolingGasEnd) {
            detector.StopGasOff();
        }
        CPID* flame = Flame(detector);
        if (flame == nullptr) {
            continue;
        }
        if (detector.IsBurning() != 0 && detector.IsIgnitionPulse() != 0 &&
            SecondsElapsed(detector.GetPulseStartTime(), now) > kIgnitionPulseEnd) {
            detector.StopIgnitionPulse();
            detector.SaveSignalLevel();
        }
        // The remainder only shapes the slow change's flows, step by step over time.
        if (detector.IsSlowChange() == 0) {
            continue;
        }
        const uint32_t t = SecondsElapsed(detector.GetSlowChangeStartTime(), now);
        // Nothing changes in the first second of a slow change.
        if (t == 0) {
            continue;
        }
        const SlowChangeStep* step = nullptr;
        for (const SlowChangeStep& candidate : kSlowChangeSteps) {
            if (t <= candidate.upTo) {
                step = &candidate;
                break;
            }
        }
        // After 42 s the slow change stops; a flame-photometric flame not yet burning then enters
        // the started step, which begins its two checks.
        if (step == nullptr) {
            detector.StopSlowChange();
            if (detector.GetSubType() == DET_FPD && flame->GetFlameStep() != CPID::FLAME_BURNING) {
                flame->SetFlameStep(CPID::FLAME_STARTED);
                flame->SetFlameStepTime(now);
            }
            continue;
        }
        // Example: burning hydrogen 40, method 30, t = 20 picks {24, 4}, k = 0.5, hydrogen 35.
        const float k = static_cast<float>(step->numerator) / 8.0f;
        const float h2 = detector.GetDesiredH2FromMethod();
        const float air = detector.GetDesiredAirFromMethod();
        detector.SetCurrSlowChangeH2(h2 + (detector.GetCurrBurningH2() - h2) * k);
        detector.SetCurrSlowChangeAir(air + (detector.GetCurrBurningO2() - air) * k);
    }
}

// Each supervised lamp steps restart, checking, then lit or waiting, and back to checking until
// failed; every wait is timed from the ignition state time, which each switch resets.
void LampProcessing(EventQueue* events, CChannel& channel, uint32_t now) {
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector& detector = *channel.GetDetector(i);
        CPID* lamp = SupervisedLamp(detector);
        if (lamp == nullptr) {
            continue;
        }
        const uint32_t elapsed = SecondsElapsed(detector.GetIgnitionStateTime(), now);
        auto switchLamp = [&](uint8_t position) {
            lamp->SetCurrentPosition(position);
            detector.SetSourceState(position);
            detector.SetIgnitionStateTime(now);
        };
        switch (detector.GetIgnitionState()) {
        case CDetector::IGN_RESTART:
            // The baseline is saved before the lamp goes to its start position, so the check
            // measures the lamp's own rise.
            if (elapsed > kLampRestartWait) {
                detector.SaveSignalLevel();
                switchLamp(lamp->GetStartPosition());
                detector.SetIgnitionState(CDetector::IGN_CHECKING);
            }
            break;
        case CDetector::IGN_CHECKING:
            if (elapsed > kLampCheckWait) {
                if (detector.GetCurrentValue() - detector.GetSavedSignalLevel() >= kLampLitRise) {
                    detector.SetIgnitionState(CDetector::IGN_LIT);
                } else {
                    // Position 0 turns the lamp off for the wait before the next attempt.
                    switchLamp(0);
                    detector.SetIgnitionState(CDetector::IGN_WAITING);
                }
            }
            break;
        case CDetector::IGN_WAITING:
            if (elapsed > kLampRestartWait) {
                // Without an event queue only the state changes to failed.
                if (detector.GetIgnitionAttempts() + 1 <= kLampAttempts) {
                    detector.IncIgnitionAttempts();
                    switchLamp(1);
                    detector.SetIgnitionState(CDetector::IGN_CHECKING);
                } else {
                    if (events != nullptr) {
                        events->Post(0, detector.GetUniqueNumber(), kErrorLampBroken);
                    }
                    detector.SetIgnitionState(CDetector::IGN_FAILED);
                }
            }
            break;
        default:
            break;
        }
    }
}
