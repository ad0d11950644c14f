// The power module's switched outputs brought into line with the model: taps, fans, relays and ignition.
#include "bus/PowerSwitching.h"

#include "bus/PowerModule.h"
#include "model/Channel.h"
#include "model/ChannelParts.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "platform/Console.h"
#include "regulation/Pid.h"
#include "regulation/Thermostat.h"
#include "model/ClockThread.h"

namespace {

// The event code posted for every tap whose position goes out in a command.
constexpr uint32_t kSwitchingEventCnt = 1429;
// Outputs a one-byte command mask reaches.
constexpr uint8_t kSwitchMaskOutputs = 8;
// Seconds an ignition output must rest after going off; IgnitionOn compares with <=, so more than
// 4 s must have passed.
constexpr uint32_t kIgnitionRestSeconds = 4;
// Seconds an ignition output may stay on; ControlIgnition switches it off once more than this has
// passed.
constexpr uint32_t kIgnitionOnSeconds = 7;
// A lighting detector blocks switching on until its ignition gas has flowed at least this many
// seconds.
constexpr uint32_t kIgnitionGasSettleSeconds = 3;

// Only a board tap on output 0-7 can get a bit in the one-byte mask; a shift of 8 or more would
// fall outside uint8_t.
bool IsBoardTap(const CTap& tap) { return tap.GetVirtualType() == TAP_BOARD && tap.GetPhysicalNumber() < kSwitchMaskOutputs; }

}  // namespace

// Bit k of mask marks output k, and bit k of positions carries bit 0 of its position: taps on
// outputs 1 and 3 at positions 1 and 0 give mask 0x0A and positions 0x02. The board's table is
// only read here, so a differing tap is collected again on every call until StoreTapPositions
// records it.
bool CollectTapPositions(CPowerModule& board, CChromatograph& chrom, uint8_t& positions, uint8_t& mask) {
    positions = 0;
    mask = 0;
    bool changed = false;
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        if (!IsBoardTap(*tap)) {
            continue;
        }
        const uint8_t k = tap->GetPhysicalNumber();
        const uint8_t position = tap->GetCurrentPosition();
        // A tap is skipped only when the table already holds its position and no resend is
        // pending; the resend flag forces out a tap that has not changed.
        if (board.GetTapState(k) == position && tap->GetResendFlag() == 0) {
            continue;
        }
        // Cleared as the tap is collected, so a forced resend is collected once; after that only a
        // difference from the table brings the tap back.
        tap->SetResendFlag(0);
        positions = static_cast<uint8_t>(positions | (position & 1) << k);
        mask = static_cast<uint8_t>(mask | 1u << k);
        tap->IncCounter();
        board.PostElementEvent(tap->GetUniqueNumber(), kSwitchingEventCnt);
        platform::Con().Printf("ValvesPos = %d | CurrentPos = %d | Table = %d | flValvePosMod = %d\n", positions,
                               position, board.GetTapState(k), 1);
        changed = true;
    }
    return changed;
}

// Copies every board tap's current position into the table, so the next CollectTapPositions finds
// none of them changed.
void StoreTapPositions(CPowerModule& board, CChromatograph& chrom) {
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        const CTap* tap = chrom.GetTap(i);
        // A virtual tap's number (200-254) names no entry of the board's table.
        if (IsBoardTap(*tap)) {
            board.SetTapState(tap->GetPhysicalNumber(), tap->GetCurrentPosition());
        }
    }
}

// Unlike taps, each fan's sent copy takes the request as the fan is collected, so a change is
// reported only once. The result is true exactly when some mask bit was set.
bool CollectFanOutputs(CPowerModule& board, uint8_t& values, uint8_t& mask) {
    values = 0;
    mask = 0;
    for (uint8_t i = 0; i < CPowerModule::kFans; ++i) {
        const uint8_t request = board.GetFanRequest(i);
        if (request == board.GetFanSent(i)) {
            continue;
        }
        values = static_cast<uint8_t>(values | (request & 1) << i);
        mask = static_cast<uint8_t>(mask | 1u << i);
        board.SetFanSent(i, request);
    }
    return mask != 0;
}

// Field 0 of a group is neither compared nor copied; only fields 1 up to kTapGroupFields - 1
// count.
bool IsTapGroupChanged(CPowerModule& board, uint8_t group) {
    if (group >= CPowerModule::kTapGroups) {
        return false;
    }
    // A group whose fields 1 and 3 are both zero is never reported, whatever its other fields
    // hold.
    if (board.GetTapGroupField(group, 1) == 0 && board.GetTapGroupField(group, 3) == 0) {
        return false;
    }
    bool same = true;
    for (uint8_t f = 1; f < CPowerModule::kTapGroupFields; ++f) {
        same = same && board.GetTapGroupField(group, f) == board.GetSentTapGroupField(group, f);
    }
    if (same) {
        return false;
    }
    // The sent copy takes every compared field at once, so the same difference is reported only on
    // this call.
    for (uint8_t f = 1; f < CPowerModule::kTapGroupFields; ++f) {
        board.SetSentTapGroupField(group, f, board.GetTapGroupField(group, f));
    }
    return true;
}

bool NeedRelayCommand(CPowerModule& board, CChromatograph& chrom) {
    const bool both = board.GetRelayFeedback(0) == 1 && board.GetRelayFeedback(1) == 1;
    const bool either = board.GetRelayFeedback(0) == 1 || board.GetRelayFeedback(1) == 1;
    // An active relay needs a command unless both feedbacks read 1, an inactive one when either
    // still reads 1: active with feedbacks 1 and 0 gives true.
    bool need = board.IsRelayActive() == 1 ? !both : either;
    if (board.IsRelayActive() == 0) {
        // Only the first channel not in STAGE_OFF is examined, because of the break below. The
        // relay is switched on when no thermostat raises its relay flag and the door is shut.
        for (uint16_t c = 0; c < chrom.GetChannelsCount(); ++c) {
            if (chrom.GetChannel(c).GetStage() == STAGE_OFF) {
                continue;
            }
            bool relayFlag = false;
            for (uint16_t t = 0; t < chrom.GetThermostatsCount(); ++t) {
                relayFlag = relayFlag || chrom.GetThermostat(t)->GetRelayFlag() != 0;
            }
            if (!relayFlag && board.IsDoorOpen() == 0) {
                platform::Con().Print("CPowerModule: Activate relay\n");
                board.SetRelayActive(1);
                need = true;
            }
            break;
        }
    } else {
        // An open door switches the relay off; the all-off check below may set the same state
        // again and print a second line.
        if (board.IsDoorOpen() != 0) {
            platform::Con().Print("CPowerModule: Deactivate relay\n");
            board.SetRelayActive(0);
            need = true;
        }
        bool allOff = true;
        for (uint16_t c = 0; c < chrom.GetChannelsCount(); ++c) {
            allOff = allOff && chrom.GetChannel(c).GetStage() == STAGE_OFF;
        }
        if (allOff) {
            platform::Con().Print("CPowerModule: Deactivate relay\n");
            board.SetRelayActive(0);
            need = true;
        }
    }
    // A locked-off relay suppresses the command, but any active state set above is kept.
    return need && board.IsRelayLockedOff() == 0;
}

// Some hold between levels, so the fans do not hunt; full while the programme ramps down.
uint8_t ColumnFanLevel(const CThermostat& column, uint8_t level) {
    // Level 1 is kept above 99.5. Otherwise above 150 gives 2 and above 100 gives 1; level 3
    // survives only above 199.5 and level 2 only above 149.5, and 3 is reached otherwise only by
    // the ramp-down case. T 175 at level 3 gives 2; T 120 at level 2 gives 1.
    const float T = column.GetTemperature();
    uint8_t next = 0;
    if (T <= 99.5f) {
        next = 0;
    } else if (level == 1) {
        next = 1;
    } else if (T > 150.0f) {
        next = T > 199.5f && level == 3 ? 3 : 2;
    } else if (T > 100.0f) {
        next = T > 149.5f && level == 2 ? 2 : 1;
    }
    if (column.GetProgramming() == CBaseTemp::kRamping && column.IsRampingDown()) {
        next = 3;
    }
    return next;
}

void IgnitionOn(CPowerModule& board, uint8_t output) {
    if (output >= CPowerModule::kIgnitions || board.GetIgnitionState(output) != 0) {
        return;
    }
    const uint32_t now = board.ClockSeconds();
    // With off time 10 and now 14 the elapsed 4 s is not past the limit, so the earliest second to
    // switch on is 15.
    if (SecondsElapsed(board.GetIgnitionOffTime(output), now) <= kIgnitionRestSeconds) {
        return;
    }
    const uint8_t bit = static_cast<uint8_t>(1u << output);
    board.SetIgnition(bit, bit);
    board.SetIgnitionState(output, 1);
    // The on time opens the window that ControlIgnition measures against kIgnitionOnSeconds.
    board.SetIgnitionOnTime(output, now);
}

void IgnitionOff(CPowerModule& board, uint8_t output) {
    if (output >= CPowerModule::kIgnitions || board.GetIgnitionState(output) == 0) {
        return;
    }
    board.SetIgnition(static_cast<uint8_t>(1u << output), 0);
    board.SetIgnitionState(output, 0);
    // The off time starts the rest period that IgnitionOn checks.
    board.SetIgnitionOffTime(output, board.ClockSeconds());
    // Switching an output off clears the burning state of the board's chromatograph, when it has
    // one.
    if (CChromatograph* chrom = board.Chrom()) {
        chrom->SetBurning(0);
    }
}

// Three passes over the outputs: detectors asking for ignition, a pending burning request, then
// switching off any output on longer than kIgnitionOnSeconds.
void ControlIgnition(CPowerModule& board, CChromatograph& chrom) {
    const uint32_t now = board.ClockSeconds();
    for (uint8_t i = 0; i < CPowerModule::kIgnitions; ++i) {
        bool request = false;
        bool allow = true;
        // An output that is on is switched off after the detector loop, unless some matching
        // detector is still inside the on window.
        bool switchOff = board.GetIgnitionState(i) != 0;
        for (uint16_t d = 0; d < chrom.GetDetectorsCount(); ++d) {
            CDetector* detector = chrom.GetDetector(d);
            CPID* flame = channel_parts::Flame(*detector);
            // A detector belongs to output i only if its flame's candle number is i + 1, it is
            // burning and no ignition pulse runs.
            if (flame == nullptr || flame->GetCandle() != i + 1 ||
                detector->IsBurning() == 0 || detector->IsIgnitionPulse() != 0) {
                continue;
            }
            request = true;
            if (SecondsElapsed(detector->GetIgnitionGasTime(), now) < kIgnitionGasSettleSeconds) {
                allow = false;
            }
            // Any flame step other than none or not lit keeps the output from switching on.
            if (flame->GetFlameStep() != CPID::FLAME_NONE && flame->GetFlameStep() != CPID::FLAME_NOT_LIT) {
                allow = false;
            }
            // Past the window with the output still on, this runs for each matching detector. The
            // timeout loop at the end switches the output off in the same call, so each attempt is
            // counted once.
            if (SecondsElapsed(board.GetIgnitionOnTime(i), now) <= kIgnitionOnSeconds) {
                switchOff = false;
            } else if (board.GetIgnitionState(i) != 0) {
                // The attempt has ended without a flame: more burning gas for the next one.
                flame->IncreaseBurningGas();
                // An FPD detector gets flame step 2, its burning ended and a slow change started
                // in place of a counted attempt.
                if (detector->GetSubType() == DET_FPD) {
                    flame->SetFlameStep(2);
                    flame->EndBurning(0, 1, 1);
                    detector->StartSlowChange(now);
                } else {
                    detector->IncIgnitionAttempts();
                }
            }
        }
        if (allow && request) {
            IgnitionOn(board, i);
        }
        // Switched off here only while the chromatograph is not burning; otherwise the timeout
        // loop decides.
        if (switchOff && chrom.IsBurning() == 0) {
            IgnitionOff(board, i);
        }
    }
    // A burning request switches on each output that is off, subject to its rest time; an output
    // already on clears the request and marks the chromatograph burning.
    if (chrom.HasFlameDetector() && chrom.GetBurningRequest() != 0) {
        for (uint8_t i = 0; i < CPowerModule::kIgnitions; ++i) {
            if (board.GetIgnitionState(i) == 0) {
                IgnitionOn(board, i);
            } else {
                chrom.SetBurningRequest(0);
                chrom.SetBurning(1);
            }
        }
    }
    for (uint8_t i = 0; i < CPowerModule::kIgnitions; ++i) {
        // More than kIgnitionOnSeconds on switches the output off, whatever the detectors ask.
        if (board.GetIgnitionState(i) != 0 && SecondsElapsed(board.GetIgnitionOnTime(i), now) > kIgnitionOnSeconds) {
            IgnitionOff(board, i);
        }
    }
}
