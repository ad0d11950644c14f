// The power module's own PID laws for the zones its temperature controller does not drive.
#include "bus/HeaterPid.h"

#include <algorithm>
#include <limits>

#include "base/NumberConversion.h"
#include "bus/PowerModule.h"

namespace {

// Full output: FinishOutput clamps every raw value into 0..4095, and only a computation that lands
// exactly on this value counts toward the heating-failure watch.
constexpr int32_t kPidOutputMax = 4095;
// Routine A clamps its integral to ±40000 after each update, so kind 0 with an integral gain of 5
// and divisor 100 adds at most 2000 to the output.
constexpr int32_t kIntegralLimit = 40000;
// The failure check runs once, on the 120th full-output computation in a row; with a count that
// saturates instead of wrapping, a longer run is never checked again.
constexpr uint16_t kFailureCount = 120;
// The start temperature is rewritten on each of the first five full-output computations, so it
// holds the reading of the fifth.
constexpr uint16_t kStartSamples = 5;
// 10000 m° is 10 degrees: for example, a start of 100000 and a reading of 108000 at the 120th
// computation is under 110000 and sets the failure flag.
constexpr int32_t kFailureRise = 10000;
// Set points above 150 degrees switch routine A to its high branches: a full proportional term and
// lower reset bands for kind 5, and a halved integral divisor for the other kinds.
constexpr int32_t kHighSetPoint = 150000;

// Gains are percentages: every term is multiplied by its gain and divided by 100 or by a divisor
// chosen per kind.
struct PidGains {
    uint8_t kind;
    int32_t p;
    int32_t i;
    int32_t d;
};
const PidGains kPidGains[] = {
    {0, 40, 5, 50},
    {2, 25, 5, 350},
    {5, 5, 1, 50},
    {6, 15, 5, 350},
};

// Any kind without a row, such as 3, falls back to the kind-0 gains.
const PidGains& GainsOf(uint8_t kind) {
    for (const PidGains& row : kPidGains) {
        if (row.kind == kind) {
            return row;
        }
    }
    return kPidGains[0];
}

// Channels above 13 share the state slot of channel 13; for example, channel 20 uses index 13.
uint8_t ChannelIndex(uint8_t channel) {
    return std::min<uint8_t>(channel, PowerControlState::kPidChannels - 1);
}

// Terms are kept within 16 bits by saturation: a wrap would turn a large braking term into heating.
int32_t Saturate16(int64_t v) { return model::SaturateToInt16(v); }

// Output limits, the open door and the watch for a heater that does not heat.
uint16_t FinishOutput(CPowerModule& board, uint8_t ch, int64_t raw, int32_t measured, uint8_t& heatingFailure) {
    PowerControlState& s = board.GetControlState();
    uint16_t output = static_cast<uint16_t>(std::clamp<int64_t>(raw, 0, kPidOutputMax));
    // An open door forces zero, and because zero is below full output, the full-power run count
    // also resets.
    if (board.IsDoorOpen() != 0) {
        output = 0;
    }
    if (output != kPidOutputMax) {
        s.fullPowerCount[ch] = 0;
        return output;
    }
    // The count stops at 65535 so that a long run at full power cannot wrap to zero and start a
    // second failure window.
    if (s.fullPowerCount[ch] < std::numeric_limits<uint16_t>::max()) {
        ++s.fullPowerCount[ch];
    }
    if (s.fullPowerCount[ch] <= kStartSamples) {
        s.fullPowerStart[ch] = measured;
    }
    if (s.fullPowerCount[ch] == kFailureCount &&
        static_cast<int64_t>(measured) < static_cast<int64_t>(s.fullPowerStart[ch]) + kFailureRise) {
        // The flag is only ever set here and never cleared; the caller owns its reset.
        heatingFailure = 1;
    }
    return output;
}

}  // namespace

uint16_t CalcPowerPid(CPowerModule& board, uint8_t channel, uint8_t kind, int32_t measured, int32_t setPoint,
                      PidTerms& terms, uint8_t& heatingFailure) {
    PowerControlState& s = board.GetControlState();
    const uint8_t ch = ChannelIndex(channel);
    const PidGains& gains = GainsOf(kind);
    const int32_t e = model::SaturateToInt32(static_cast<int64_t>(setPoint) - measured);
    const bool high = setPoint > kHighSetPoint;
    // pidUsed is a single flag for the whole board: only the channel of the first call has its
    // error history seeded, and the other channels start from zero.
    if (s.pidUsed == 0) {
        s.pidUsed = 1;
        s.prevError[ch] = e;
        s.prevError2[ch] = e;
    }
    int64_t raw = 0;
    // Outside the band from -10 to +50 degrees the output is forced, and the terms, the integral
    // and the error history are left as they were. Below 150 degrees, kind 5 gets 2047, which is
    // half power.
    if (e > 50000) {
        raw = kind == 5 && !high ? 2047 : kPidOutputMax;
    } else if (e < -10000) {
        raw = 0;
    } else {
        // Example for kind 0 with e = 10000: 40 × 10000 / 100 = 4000.
        int32_t p = Saturate16(static_cast<int64_t>(gains.p) * e / 100);
        int32_t& integral = s.integral[ch];
        if (kind == 5) {
            int32_t limit = 10000;
            if (!high) {
                // Below the high set point, kind 5 uses two thirds of its proportional term. Its
                // integral resets once the error exceeds 5 degrees (10 degrees when high), and it
                // never goes negative.
                p = 2 * p / 3;
                limit = 5000;
            }
            integral = e > limit ? 0 : integral + e / 10;
            integral = std::max(integral, 0);
        } else if (kind == 6) {
            integral = e > 9999 || e < -4999 ? 0 : integral + e / 10;
        } else {
            integral = e > 1999 || e < -9999 ? model::SaturateToInt32(3 * static_cast<int64_t>(setPoint) / 10)
                                             : integral + e / 10;
        }
        integral = std::clamp(integral, -kIntegralLimit, kIntegralLimit);

        int32_t divisor = 100;
        if (kind == 5) {
            divisor = high ? 100 : 200;
        } else if (kind != 6) {
            divisor = high ? 50 : 100;
        }
        int32_t iTerm = integral * gains.i / divisor;
        // Kinds other than 5 and 6 also drop the integral term while the error is at least 5
        // degrees (10 when high) or below -10 degrees, even though the integral keeps what it
        // stored.
        if (kind != 5 && kind != 6 && (e >= (high ? 10000 : 5000) || e < -9999)) {
            iTerm = 0;
        }
        // Second difference of the error, e - 2·prev + prev2. For example, errors of 3000, 2000
        // and 1500 give 1500 - 4000 + 3000 = 500, which kind 0 turns into 500 × 50 / 100 = 250.
        const int64_t bend = static_cast<int64_t>(s.prevError2[ch]) + e - 2 * static_cast<int64_t>(s.prevError[ch]);
        const int32_t d = Saturate16(bend * gains.d / 100);
        raw = static_cast<int64_t>(p) + iTerm + d;
        terms.differential = d;
        terms.integral = iTerm;
        terms.proportional = p;
        // The history shifts only inside the band, so the first computation after a forced output
        // compares against errors from before it.
        s.prevError2[ch] = s.prevError[ch];
        s.prevError[ch] = e;
    }
    return FinishOutput(board, ch, raw, measured, heatingFailure);
}

uint16_t CalcPowerPidSoftStart(CPowerModule& board, uint8_t channel, uint8_t kind, int32_t measured,
                               int32_t setPoint, PidTerms& terms, int32_t& effectiveSetPoint, int32_t clockTime,
                               uint8_t& heatingFailure) {
    (void)kind;  // one set of gains serves every zone of this routine
    constexpr int32_t kP = 20;
    constexpr int32_t kIntegralStep = 2;
    constexpr int32_t kIntegralDivisor = 1;
    constexpr int32_t kD = 20;
    constexpr int32_t kIntegralMax = 300000;
    PowerControlState& s = board.GetControlState();
    const uint8_t ch = ChannelIndex(channel);
    const int64_t e = static_cast<int64_t>(setPoint) - measured;
    effectiveSetPoint = setPoint;
    int64_t raw = 0;
    // Beyond ±10 degrees the output saturates and the ramp clock restarts, so the ramp begins
    // again from 10 degrees low.
    if (e > 10000 || e < -10000) {
        raw = e > 0 ? kPidOutputMax : 0;
        s.saturationTime[ch] = clockTime;
    } else {
        // The subtraction is unsigned, so the elapsed time stays right across a wrap of the clock
        // value.
        const uint32_t since = static_cast<uint32_t>(clockTime) - static_cast<uint32_t>(s.saturationTime[ch]);
        const int64_t steps = since / 5;
        // One step every 5 hundredths of a second. At step 0 the set point is 1100000 / 100 =
        // 11000 low plus 1000, which is 10 degrees low. At step 1000 (50 s), 1100000 / 1100 = 1000
        // cancels the +1000, and min holds the set point from then on.
        const int64_t effective = std::min<int64_t>(setPoint - 1100000 / (steps + 100) + 1000, setPoint);
        effectiveSetPoint = static_cast<int32_t>(effective);
        const int32_t g = model::SaturateToInt32(effective - measured);
        // The proportional term uses the real error, while the integral and derivative terms
        // follow the error against the ramped set point.
        const int64_t p = kP * e;
        s.integral[ch] = std::clamp(s.integral[ch] + g / kIntegralStep, 0, kIntegralMax);
        const int64_t iTerm = s.integral[ch] / kIntegralDivisor;
        const int64_t d = (static_cast<int64_t>(g) - s.prevEffError[ch]) * kD;
        // All three terms are kept at ×100 scale and divided once here; the reported terms are
        // divided the same way.
        raw = (p + iTerm + d) / 100;
        terms.differential = model::SaturateToInt32(d / 100);
        terms.integral = model::SaturateToInt32(iTerm / 100);
        terms.proportional = model::SaturateToInt32(p / 100);
        s.prevEffError[ch] = g;
    }
    return FinishOutput(board, ch, raw, measured, heatingFailure);
}
