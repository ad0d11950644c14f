// The heater controller's steps: gains by table, the plan of each approach, the proportional, integral and
// differential parts, heating checks, cryogenic valve and the column oven's door.
#include "regulation/TempControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/NumberConversion.h"
#include "platform/Console.h"

namespace {

constexpr int32_t kAnyLow = std::numeric_limits<int32_t>::min();
constexpr int32_t kAnyHigh = std::numeric_limits<int32_t>::max();

// Gains of the vaporizer heaters (channels 1, 3, 5) at a new reaction. A row for one heater power overrides
// the general row (heater power 0: any other power) of the same mode and set point range.
struct VaporizerGainRow {
    uint8_t heatingMode1;  // 1: heating mode 1, 0: any other mode
    int32_t lowD;          // set point range, m°, inclusive
    int32_t highD;
    uint16_t heaterPower;
    int16_t kpro;
    int16_t kint;
    int16_t kdif;
};

constexpr VaporizerGainRow kVaporizerGains[] = {
    // mode 1  set point from .. to  power  kpro  kint  kdif
    {1, kAnyLow, 99999, 0, 5, 4, 6},
    {1, kAnyLow, 99999, 225, 5, 2, 100},
    {1, kAnyLow, 99999, 215, 3, 4, 6},
    {1, kAnyLow, 99999, 205, 3, 4, 6},
    {1, kAnyLow, 99999, 195, 5, 2, 100},
    {1, 100000, kAnyHigh, 0, 10, 8, 200},
    {1, 100000, kAnyHigh, 225, 20, 8, 144},
    {1, 100000, kAnyHigh, 215, 6, 8, 100},
    {1, 100000, kAnyHigh, 205, 6, 8, 20},
    {1, 100000, kAnyHigh, 195, 6, 8, 100},
    {0, kAnyLow, kAnyHigh, 95, 5, 30, 20},
    {0, kAnyLow, kAnyHigh, 0, 25, 30, 40},
};

// The row for that heater power, else the general row of the mode and set point range.
const VaporizerGainRow* FindVaporizerGains(int32_t D, uint8_t heatingMode, uint16_t heaterPower) {
    const uint8_t mode1 = heatingMode == 1 ? 1 : 0;
    const VaporizerGainRow* gains = nullptr;
    for (const VaporizerGainRow& row : kVaporizerGains) {
        if (row.heatingMode1 != mode1 || D < row.lowD || D > row.highD) {
            continue;
        }
        if (row.heaterPower == heaterPower && heaterPower != 0) {
            return &row;
        }
        if (row.heaterPower == 0 && gains == nullptr) {
            gains = &row;
        }
    }
    return gains;
}

// Then, for a cryo-cooled vaporizer, the same way by set point.
struct CryoGainRow {
    int32_t lowD;
    int32_t highD;
    int16_t kpro;
    int16_t kint;
    int16_t kdif;
};

constexpr CryoGainRow kCryoGains[] = {
    // set point from .. to  kpro  kint  kdif
    {kAnyLow, kAnyHigh, 6, 1, 50},
    {kAnyLow, 49999, 2, 1, 6},
    {300001, kAnyHigh, 6, 1, 100},
};

// Highest rate a heater reaches, in degrees per minute, per 10 degrees from 20.0 (index (T - 20000) / 10000).
// The vaporizers and the other heaters share these values.
constexpr uint8_t kAchievableRate[43] = {
    60, 60, 60, 50, 40, 35, 30, 29, 28, 26, 26, 25, 24, 23, 22, 22, 21, 20, 20, 19, 18, 17,
    17, 16, 16, 15, 15, 14, 12, 11, 10, 9,  8,  7,  7,  6,  6,  5,  5,  4,  4,  3,  3,
};

// Integral boost by channel.
constexpr int16_t kLowBand[CTempControl::kChannels] = {-400, -200, -100, -200, -100, -200, -100};
constexpr int16_t kInnerBand[CTempControl::kChannels] = {-100, -50, -10, -50, -10, -50, -10};
constexpr int16_t kBoostDivisor[CTempControl::kChannels] = {50, 50, 150, 50, 150, 50, 150};

// Falling column: divisor of the door opening by rate, index (rate - 300) / 50.
constexpr int16_t kDoorDivisor[10] = {600, 650, 700, 750, 800, 850, 900, 950, 1000, 1050};

bool IsVaporizer(uint8_t ch) { return ch == 1 || ch == 3 || ch == 5; }

// Highest rate in tenths per minute at temperature t; below and above the table its end values hold.
int32_t AchievableRate(int32_t t) {
    const int32_t index = std::clamp<int32_t>((t - 20000) / 10000, 0, 42);
    return kAchievableRate[index] * 10;
}

}  // namespace

CTempControl::CTempControl() {
    // -1 is no set point at all, so the first call of every channel starts a reaction.
    DesiredValue.fill(-1);
    Reset();
}

void CTempControl::Reset() {
    for (HeaterChannelRecord& r : Records) {
        r.maximum = 5500;
        r.minimum = -2000;
        r.band = 500;
        r.rate = 600;
        r.enabled = 0;
    }
}

void CTempControl::Tick() {
    if (DoorOpen == 1) {
        DoorPause = 20;
    }
    if (DoorPause != 0) {
        --DoorPause;
    }
    for (uint8_t& seconds : ReactionSeconds) {
        if (seconds != 180) {
            ++seconds;
        }
    }
    ++ColumnSeconds;
}

void CTempControl::SetKoef(uint8_t type, uint8_t ch, int16_t value) {
    if (ch >= kChannels) {
        return;
    }
    switch (type) {
        case 0:
            kpro[ch] = value;
            platform::Con().Printf("kpro[%d] = %d\n", ch, value);
            break;
        case 1:
            kint[ch] = value;
            platform::Con().Printf("kint[%d] = %d\n", ch, value);
            break;
        case 2:
            kdif[ch] = value;
            platform::Con().Printf("kdif[%d] = %d\n", ch, value);
            break;
        default:
            break;
    }
}

int16_t CTempControl::GetKoef(uint8_t type, uint8_t ch) const {
    if (ch >= kChannels) {
        return kpro[0];
    }
    switch (type) {
        case 0:
            return kpro[ch];
        case 1:
            return kint[ch];
        case 2:
            return kdif[ch];
        default:
            return kpro[0];
    }
}

void CTempControl::SetDoorKoef(uint8_t selector, float value) {
    if (selector == 0) {
        DoorKoefProp = value;
    } else if (selector == 1) {
        DoorKoefInt = value;
    } else {
        DoorKoefDiff = value;
    }
}

float CTempControl::GetDoorKoef(uint8_t selector) const {
    if (selector == 0) {
        return DoorKoefProp;
    }
    if (selector == 1) {
        return DoorKoefInt;
    }
    return DoorKoefDiff;
}

void CTempControl::SetCoolingOutput(uint8_t value) {
    if (CoolingOutput != value) {
        CoolingOutput = value;
        CoolingOutputChanged = 1;
    }
}

// One control step: the rules below, in this order. A reading outside the limits, a door pause or a disabled
// channel ends the step early with the heater off.
uint8_t CTempControl::CalcReaction(uint8_t ch, HeaterChannelRecord& R, ReactionPlaces& places,
                                   CryoControlRecord& cryo, uint8_t coolState, uint8_t heatingMode,
                                   uint16_t heaterPower, uint8_t newData) {
    places.differential = 0;
    places.integral = 0;
    places.proportional = 0;
    places.boost = 0;
    if (ch >= kChannels) {
        places.output = 0;
        return 0;
    }

    if (R.setPoint > R.maximum) {
        R.setPoint = R.maximum;
    }
    const int32_t D = R.setPoint * 100;
    const int32_t T = R.measured;
    places.linearTarget = T;

    // A reading far out of range must not overflow the difference before the limits reject it.
    const int64_t wideDiff = static_cast<int64_t>(D) - T;
    uint8_t flags = LimitFlags(R, wideDiff);
    if ((flags & (kFlagOverMaximum | kFlagBelowMinimum)) != 0) {
        places.output = 0;
        return flags;
    }
    const int32_t diff = static_cast<int32_t>(wideDiff);  // T is within the limits now

    UpdateMeans(ch, T);
    if (DoorPause != 0 || R.enabled == 0) {
        HoldOff(ch, diff, R, places, cryo, coolState, heatingMode);
        return flags;
    }

    if (NeedsNewReaction(ch, R, D, coolState)) {
        StartReaction(ch, R, cryo, D, coolState, heatingMode, heaterPower);
    }
    if (ch == 0) {
        StoredCoolState = coolState;
        FallingNext = (R.programme != 0 && R.stepRate != 0 && R.setPoint > R.nextStepValue) ? 1 : 0;
    }
    const bool atHandOver = AdvancePlan(ch, D, newData);
    if (ch == 0) {
        CountColumnSteps(R, heatingMode);
    }

    const int32_t linear = LinearTarget(ch, R.rate, D);
    const int32_t parabolic = ParabolicTarget(ch, D);
    const int32_t e = TrackingError(ch, R, linear, parabolic);

    if (DoorOpen == 0) {
        CalcOutput(ch, e, diff, D, atHandOver, places, cryo.active, coolState, heatingMode);
        if (ch == 0) {
            places.doorPosition = CalcDoorPosition(e, diff, R, cryo, coolState, heatingMode);
        }
    } else {
        // The raw output also drives the cryo valve: with the door open it must not be another channel's.
        Output = 0;
        RawOutput = 0;
        places.output = 0;
    }

    places.linearTarget = linear;
    places.parabolicTarget = (DoorOpen == 0 && timeCur[ch] < timePred[ch]) ? linear : parabolic;
    LastError[ch] = e;

    flags = CheckHeating(ch, R, places.output, e, heatingMode, flags);
    if (cryo.active != 0) {
        ControlCryo(ch, T, D, cryo);
    }
    return flags;
}

// Limits: outside the band is only flagged; above the maximum or below the minimum the heater stays off.
uint8_t CTempControl::LimitFlags(const HeaterChannelRecord& R, int64_t wideDiff) {
    uint8_t flags = 0;
    if (std::llabs(wideDiff) > R.band) {
        flags |= kFlagOutsideBand;
    }
    if (R.measured / 100 > R.maximum + 10) {
        return flags | kFlagOverMaximum;
    }
    if (R.measured / 100 < R.minimum) {
        return flags | kFlagBelowMinimum;
    }
    return flags;
}

// The reading joins the channel's history; the means of its older and newer halves tell whether it falls.
void CTempControl::UpdateMeans(uint8_t ch, int32_t T) {
    std::array<int32_t, kHistory>& history = History[ch];
    std::move(history.begin() + 1, history.end(), history.begin());
    history[kHistory - 1] = T;
    int32_t older = 0;
    int32_t newer = 0;
    for (int i = 0; i < kHistory / 2; ++i) {
        older += history[i];
        newer += history[i + kHistory / 2];
    }
    MeanOlder = older / 6;
    MeanNewer = newer / 6;
}

// A door pause or a disabled channel: heater off and the integral emptied; the column's door follows the pause.
void CTempControl::HoldOff(uint8_t ch, int32_t diff, const HeaterChannelRecord& R, ReactionPlaces& places,
                           const CryoControlRecord& cryo, uint8_t coolState, uint8_t heatingMode) {
    Integral[ch] = 0;
    if (ch == 0 && DoorPause != 0) {
        Falling[0] = 255;
        places.doorPosition = CalcDoorPosition(diff, diff, R, cryo, coolState, heatingMode);
    }
    if (DoorPause == 1) {
        // Regulation resumes with a fresh plan once the pause is over.
        NewReactionRequest[ch] = 1;
    }
    places.output = 0;
    ReactionSeconds[ch] = 0;
}

// A new set point or rate, a request, or the end of the column's cooling plans a new reaction.
bool CTempControl::NeedsNewReaction(uint8_t ch, const HeaterChannelRecord& R, int32_t D, uint8_t coolState) const {
    const bool coolingEnded =
        ch == 0 && (coolState == 0 || coolState == 4) && (StoredCoolState == 3 || StoredCoolState == 5);
    return DesiredValue[ch] != D || NewReactionRequest[ch] != 0 || DesiredSpeed[ch] != R.rate || coolingEnded;
}

// The plan moves on by the new data until its end; answers whether this step is the hand-over to the parabola.
bool CTempControl::AdvancePlan(uint8_t ch, int32_t D, uint8_t newData) {
    if (timeCur[ch] >= timeEnd2[ch]) {
        return false;
    }
    timeCur[ch] = model::SaturateToInt32(static_cast<int64_t>(timeCur[ch]) + newData);
    const bool atHandOver =
        static_cast<int64_t>(timePred[ch]) - 1 <= timeCur[ch] && timeCur[ch] <= static_cast<int64_t>(timePred[ch]) + 1;
    if (atHandOver) {
        BandState[ch] = 0;
    }
    if (ch == 0) {
        if (timeCur[0] == timeEnd[0]) {
            ColumnSeconds = 0;
            RisingProgramme = 0;
        }
        if (timeCur[0] >= timePred[0]) {
            GainSteps = D > 299999 ? 0 : 1;
        }
        ColdSteps = 0;
        HotSteps = 0;
    }
    return atHandOver;
}

// The column counts its steps for the door locks and returns to its base gain a while after the hand-over.
void CTempControl::CountColumnSteps(const HeaterChannelRecord& column, uint8_t heatingMode) {
    ColdSteps = std::min(ColdSteps, std::numeric_limits<int32_t>::max() - 1) + 1;
    HotSteps = std::min(HotSteps, std::numeric_limits<int32_t>::max() - 1) + 1;
    if (GainSteps != 0) {
        ++GainSteps;
    }
    if ((heatingMode == 0 || column.setPoint > 1000) && GainSteps > 2 * Frequency) {
        GainSteps = 0;
        kpro[0] = 2;
    }
}

// The ramp target, held at the set point. The ramp product is taken in 64 bits (slow ramps run for many steps).
int32_t CTempControl::LinearTarget(uint8_t ch, uint16_t rate, int32_t D) const {
    const int64_t ramp = static_cast<int64_t>(rate) * 100 * timeCur[ch] * Direction[ch];
    int32_t linear = model::TruncToInt32(StartTemp[ch] + static_cast<double>(ramp) / Frequency);
    if (Direction[ch] > 0 && linear > D) {
        linear = D;
    } else if (Direction[ch] < 0 && linear < D) {
        linear = D;
    }
    return linear;
}

// The parabola's target, ending at the set point at the plan's end.
int32_t CTempControl::ParabolicTarget(uint8_t ch, int32_t D) const {
    const double fromEnd = static_cast<double>(timeCur[ch]) - timeEnd2[ch];
    return model::TruncToInt32(D - kD[ch] * fromEnd * fromEnd);
}

// The error follows the ramp before the hand-over (and through a programme's short holds), then the parabola.
int32_t CTempControl::TrackingError(uint8_t ch, const HeaterChannelRecord& R, int32_t linear,
                                    int32_t parabolic) const {
    int64_t error;
    if (timeCur[ch] < timePred[ch] || (R.holdTime <= 29 && R.programme == 1)) {
        error = static_cast<int64_t>(linear) - R.measured;
    } else {
        error = static_cast<int64_t>(parabolic) - R.measured;
    }
    return model::SaturateToInt32(error);
}

// The PID output; a cooling column keeps its heater off and its integral empty.
void CTempControl::CalcOutput(uint8_t ch, int32_t e, int32_t diff, int32_t D, bool atHandOver,
                              ReactionPlaces& places, uint8_t cryoActive, uint8_t coolState, uint8_t heatingMode) {
    const int64_t differential = atHandOver ? 1 : CalcDifferential(ch, e, heatingMode);
    const int64_t proportional = CalcProportional(ch, e, heatingMode);
    const int64_t integral = CalcIntegral(ch, e, diff, D, heatingMode, cryoActive);
    places.differential = model::SaturateToInt32(differential);
    places.integral = model::SaturateToInt32(integral);
    places.proportional = model::SaturateToInt32(proportional);
    places.boost = IntegralBoost[ch];
    const int64_t sum = (proportional + differential + integral) / 10;
    RawOutput = model::SaturateToInt32(sum);
    Output = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kOutputMax));
    places.output = static_cast<uint16_t>(Output);
    if (ch == 0 && coolState != 0) {
        Integral[0] = 0;
        IntegralBoost[0] = 0;
        places.output = 0;
        Output = 0;
    }
}

// Heating check: at full output the heater must raise the temperature within three minutes. A vaporizer far
// below its target at full output has its rate lowered to what it can reach.
uint8_t CTempControl::CheckHeating(uint8_t ch, HeaterChannelRecord& R, uint16_t output, int32_t e,
                                   uint8_t heatingMode, uint8_t flags) {
    const int32_t T = R.measured;
    uint16_t rate = R.rate;
    if (output == kOutputMax) {
        if (ReactionSeconds[ch] <= 5) {
            FullPowerTemp[ch] = T;
        }
        if (ReactionSeconds[ch] == 180) {
            const int64_t expected = std::min<int64_t>(static_cast<int64_t>(R.rate) * 100, 6000);
            if (FullPowerTemp[ch] + expected > T) {
                flags |= kFlagHeatingFailure;
            } else {
                flags &= static_cast<uint8_t>(~kFlagHeatingFailure);
            }
            ReactionSeconds[ch] = 0;
        }
        if (IsVaporizer(ch) && heatingMode == 0 && e > 500) {
            const int32_t achievable = AchievableRate(T);
            if (rate > achievable) {
                rate = static_cast<uint16_t>(achievable);
            }
        }
    } else {
        ReactionSeconds[ch] = 0;
    }
    R.rate = rate;  // a lowered rate starts a new reaction at the next step
    return flags;
}

// Cryogenic cooling: a vaporizer above its set point drops its boost; the valve follows the raw output.
void CTempControl::ControlCryo(uint8_t ch, int32_t T, int32_t D, CryoControlRecord& cryo) {
    if (IsVaporizer(ch) && static_cast<double>(T) > static_cast<double>(D) + 2) {
        IntegralBoost[ch] = 0;
    }
    cryo.valveOutput = CalcCryoValve(ch, RawOutput, T, cryo);
}

// A new reaction: the gains for the new set point, the direction and where the ramp hands over to the
// parabola, and the plan of times to it.
void CTempControl::StartReaction(uint8_t ch, HeaterChannelRecord& R, const CryoControlRecord& cryo, int32_t D,
                                 uint8_t coolState, uint8_t heatingMode, uint16_t heaterPower) {
    if (ch == 0) {
        platform::Con().Printf("CTempControl New Reaction %d dest %d speed %d %d cool %d %d Frequency %d\n",
                               NewReactionRequest[ch], D, R.rate, DesiredSpeed[ch], coolState, StoredCoolState,
                               Frequency);
    }
    ReactionSeconds[ch] = 0;
    NewReactionRequest[ch] = 0;
    StartTemp[ch] = R.startValue;
    if (IsVaporizer(ch)) {
        StartVaporizerReaction(ch, R, cryo, D, heatingMode, heaterPower);
    }
    int32_t handOver = StartDirection(ch, R, D, heatingMode, heaterPower);
    if (cryo.active != 0 && DesiredValue[ch] == D) {
        handOver = D;
    }
    DoorLock = 0;
    ColdSteps = 0;
    HotSteps = 0;
    timeCur[ch] = 0;
    PlanTimes(ch, R, D, handOver, heatingMode, heaterPower);
    if (ch == 0) {
        StartColumnReaction(R, cryo, D, heatingMode);
    }
    LastError[ch] = 0;
    DesiredValue[ch] = D;
    DesiredSpeed[ch] = R.rate;
}

// A vaporizer's gains from its table (then the cryo table's), and a full integral for a long fast heating.
void CTempControl::StartVaporizerReaction(uint8_t ch, const HeaterChannelRecord& R, const CryoControlRecord& cryo,
                                          int32_t D, uint8_t heatingMode, uint16_t heaterPower) {
    if (const VaporizerGainRow* gains = FindVaporizerGains(D, heatingMode, heaterPower)) {
        kpro[ch] = gains->kpro;
        kint[ch] = gains->kint;
        kdif[ch] = gains->kdif;
    }
    if (cryo.active != 0) {
        for (const CryoGainRow& row : kCryoGains) {
            if (D >= row.lowD && D <= row.highD) {
                kpro[ch] = row.kpro;
                kint[ch] = row.kint;
                kdif[ch] = row.kdif;
            }
        }
    }
    if (heatingMode == 1 && D - R.measured > 100000 && R.rate > 1000) {
        Integral[ch] = kIntegralAccuMax;
    }
}

// The direction to the new set point, and where the ramp hands over to the parabola.
int32_t CTempControl::StartDirection(uint8_t ch, const HeaterChannelRecord& R, int32_t D, uint8_t heatingMode,
                                     uint16_t heaterPower) {
    const int32_t T = R.measured;
    int32_t handOver;
    if (D > T) {
        Falling[ch] = 0;
        Direction[ch] = 1;
        if (IsVaporizer(ch) && heatingMode == 1) {
            if (D - 50000 > T) {
                handOver = heaterPower > 300 ? D * 9 / 10 : D * 8 / 10;
            } else if (D - 20000 > T) {
                handOver = D - 20000;
            } else if (D - 10000 > T) {
                handOver = D - 10000;
            } else {
                handOver = T;
            }
        } else {
            handOver = D - 10000 > T ? D - 10000 : T;
        }
        if (ch == 5) {
            platform::Con().Printf("DesiredValue = %5d CurrentTemperature = %d Tpred = %d diff = %d %d\n", D, T,
                                   handOver, D - 50000, D - T);
        }
        if (R.programme != 0) {
            IntegralBoost[ch] = 0;
        }
    } else {
        if (ch == 0) {
            ColumnFalls = (R.programme != 0 && ColumnSeconds <= 179) ? 1 : 0;
            RisingProgramme = 0;
        }
        Falling[ch] = 1;
        Direction[ch] = -1;
        handOver = D + 10000 < T ? D + 10000 : T;
    }
    return handOver;
}

// The column's reaction starts its step count and, by heating mode and cryo, its own gains.
void CTempControl::StartColumnReaction(const HeaterChannelRecord& R, const CryoControlRecord& cryo, int32_t D,
                                       uint8_t heatingMode) {
    RisingProgramme = (R.programme != 0 && DesiredValue[0] < D) ? 1 : 0;
    FallBoost = 0.0f;
    ColumnSeconds = 0;
    if (heatingMode == 1) {
        kdif[0] = D <= 99999 ? 5 : 23;
    }
    if (cryo.active == 0) {
        kpro[0] = heatingMode == 1 ? 10 : 4;
        GainSteps = 0;
    }
}

void CTempControl::PlanTimes(uint8_t ch, const HeaterChannelRecord& R, int32_t D, int32_t handOver,
                             uint8_t heatingMode, uint16_t heaterPower) {
    const int32_t T = R.measured;
    // Step counts are products of temperatures and the frequency: 64 bits, then divided.
    if (R.rate != 0) {
        const int64_t perStep = static_cast<int64_t>(R.rate) * 100;
        const int64_t scale = static_cast<int64_t>(Frequency) * Direction[ch];
        timePred[ch] = model::SaturateToInt32((static_cast<int64_t>(handOver) - StartTemp[ch]) * scale / perStep);
        timeEnd[ch] = model::SaturateToInt32((static_cast<int64_t>(D) - StartTemp[ch]) * scale / perStep);
        int32_t allowance;
        if (IsVaporizer(ch) && heatingMode == 1) {
            allowance = heaterPower > 300 ? std::min(10000 / R.rate, 20) + 30 : R.rate / 150 + 30;
        } else {
            allowance = R.rate / 20 + 40;
        }
        timeEnd2[ch] = model::SaturateToInt32(static_cast<int64_t>(timeEnd[ch]) + allowance);
    } else {
        platform::Con().Printf("DesiredSpeed = 0 dev = %d\n", ch);
    }

    if (timeEnd2[ch] != timePred[ch]) {
        const double span = static_cast<double>(timeEnd2[ch]) - timePred[ch];
        kD[ch] = static_cast<float>(D - handOver) / static_cast<float>(span * span);
    } else {
        platform::Con().Printf(
            "timeEnd[Device] = %d timePred[Device] = %d timeEnd2[Device] = %d timeCur[Device] = %d dev = %d\n",
            timeEnd[ch], timePred[ch], timeEnd2[ch], timeCur[ch], ch);
    }

    // The step at which the line from the present temperature at the rate meets the parabola
    // D - kD * (t - timeEnd2)^2. When they do not meet, or the parabola is flat, the planned step stays.
    const double rv = R.rate * 100.0 / Frequency;
    const double end2 = timeEnd2[ch];
    const double k = kD[ch] * end2 * end2 - (static_cast<double>(D) - T);
    const double r = Direction[ch] * rv - 2.0 * kD[ch] * end2;
    const double radicand = r * r - 4.0 * kD[ch] * k;
    double root = 0.0;
    if (kD[ch] != 0.0f && radicand >= 0.0 && std::isfinite(radicand)) {
        root = std::sqrt(radicand);
        timePred[ch] = model::TruncToInt32((-r + Direction[ch] * root) / (2.0 * kD[ch]));
    }
    if (ch == 0) {
        platform::Con().Printf(
            "devTK timePred[Device] %d r %f Direction[Device] %d kD[Device] %f k %f sqrt(r*r-4*kD[Device]*k) %d\n",
            timePred[ch], r, Direction[ch], static_cast<double>(kD[ch]), k, model::TruncToInt32(root));
    }
}

int16_t CTempControl::CalcCryoValve(uint8_t ch, int32_t rawOutput, int32_t T, const CryoControlRecord& cryo) {
    // A negative heater demand below the limit temperature becomes the valve drive.
    int64_t s = rawOutput;
    if (cryo.limitTemp <= T || s >= 0) {
        return 0;
    }
    if (ch == 0) {
        if (cryo.coolantType == 0) {
            s = std::max<int64_t>(s, -300) / -3;
        } else {
            s = -std::max<int64_t>(2 * s, -85);
        }
    } else if (IsVaporizer(ch)) {
        if (cryo.coolantType == 0) {
            s = std::max<int64_t>(s, -500) / -10;
        } else if (T > -120000) {
            s = std::min<int64_t>(-6 * s, 100);
        }
    } else {
        return 0;  // detector heaters have no valve
    }
    if (s == 1) {
        s = 2;
    }
    return model::SaturateToInt16(s);
}

int64_t CTempControl::CalcProportional(uint8_t ch, int32_t e, uint8_t heatingMode) const {
    int64_t term = static_cast<int64_t>(e) * kpro[ch];
    if (IsVaporizer(ch) && heatingMode == 1) {
        term /= 10;
    }
    return term;
}

int64_t CTempControl::CalcDifferential(uint8_t ch, int32_t e, uint8_t heatingMode) const {
    int64_t term = (static_cast<int64_t>(e) - LastError[ch]) * kdif[ch];
    if (IsVaporizer(ch) && heatingMode == 1) {
        term /= 10;
    }
    return term;
}

int32_t CTempControl::CalcIntegral(uint8_t ch, int32_t e, int32_t diff, int32_t D, uint8_t heatingMode,
                                   uint8_t cryoActive) {
    int64_t v = e;
    int64_t b = IntegralBoost[ch];
    const int32_t last = LastError[ch];
    if (diff > 0) {
        // Below the set point: push harder while the error grows.
        if (last > 100 && e > 100 && last < e) {
            b += e / kBoostDivisor[ch];
        }
        if (e > -100 && e <= 99) {
            b = 0;
        }
        if (last < -100 && e < -100 && last > e) {
            b += 5;
        }
    } else if (diff < kLowBand[ch] || BandState[ch] == 1) {
        // Above the set point: pull down faster while the temperature does not fall by itself.
        BandState[ch] = diff > kInnerBand[ch] ? 2 : 1;
        if (MeanOlder - MeanNewer <= 49) {
            b += 5;
        } else {
            b = 0;
        }
    } else {
        b = 0;
    }
    if (IsVaporizer(ch) && heatingMode == 1) {
        b = 0;
        if (D > 100000 && e < 0) {
            v = 10 * static_cast<int64_t>(e);
        }
        if (cryoActive != 0) {
            v *= 2;
        }
    }
    if (b < 0) {
        b = 0;
    }

    int64_t accumulator = Integral[ch] + model::TruncToInt64(static_cast<double>(v) * (kint[ch] + b) * 1.0);
    if (accumulator < 0) {
        accumulator = 0;
        b = 0;
    }
    int32_t result = 0;
    if (kint[ch] != 0) {
        const int64_t scaled = accumulator >> 8;
        if (scaled > kIntegralMax) {
            result = kIntegralMax;
            b = 0;
            accumulator = kIntegralAccuMax;
        } else {
            result = static_cast<int32_t>(scaled);
        }
    }
    Integral[ch] = model::SaturateToInt32(accumulator);
    IntegralBoost[ch] = model::SaturateToInt16(b);  // a boost that runs for an hour must not wrap negative
    return result;
}

// The door step of one pass: the branch of the falling state picks the step, the final step clamps it and
// applies the locks that hold for every branch.
uint16_t CTempControl::CalcDoorPosition(int32_t e, int32_t d, const HeaterChannelRecord& column,
                                        const CryoControlRecord& cryo, uint8_t coolState, uint8_t heatingMode) {
    const int32_t T = column.measured;
    double i = 0.0;
    if (Falling[0] == 255) {
        // Door pause: fully open above the set point, closed below it.
        i = e >= 0 ? -1300.0 : 1300.0;
    } else if (Falling[0] == 0 && RisingProgramme != 0) {
        i = DoorStepRising(e, T, column);
    } else if (Falling[0] == 0) {
        const bool preOpenWindow =
            FallingNext != 0 && ColumnSeconds + 180 > column.holdTime && Output <= 2865;
        if (preOpenWindow) {
            i = DoorStepPreOpen(e);
        } else {
            i = DoorStepHolding(e, T, heatingMode);
            FallBoost = 0.0f;
            i = DoorStepCoolState(i, e, T, column, coolState);
        }
    } else if (Falling[0] == 1) {
        i = DoorStepFalling(e, d, column, coolState);
    }
    return FinishDoorPosition(i, d, T, column, cryo);
}

// A rising programme: close the door while the heater works hard, faster at high set points.
double CTempControl::DoorStepRising(int32_t e, int32_t T, const HeaterChannelRecord& column) const {
    double i = 0.0;
    if (Output > 204 && e > 50) {
        i = DoorPosition > 70.0f ? -static_cast<double>(e) * Output / 500000.0 : e / -2600.0;
    } else if (Output > 204 && e > 10 && T > 40000) {
        i = e / -260.0;
    }
    if (i < 0 && column.rate > 0 && column.setPoint > 450) {
        if (T > 55000) {
            i *= 10;
        } else if (T > 40000) {
            i *= 20;
        }
    }
    return i;
}

// A lower programme step follows: crack the door open ahead of it.
double CTempControl::DoorStepPreOpen(int32_t e) {
    if (e <= 199 && PreOpenArmed != 0) {
        PreOpenArmed = 0;
        return 0.5;
    }
    if (e <= 99) {
        PreOpenArmed = 1;
    }
    return 0.0;
}

// Holding or approaching the set point: move the door by the error and the heater's output.
double CTempControl::DoorStepHolding(int32_t e, int32_t T, uint8_t heatingMode) {
    double p = 0.8;
    if (T <= 49999) {
        p = 0.4;
    }
    if (heatingMode == 1) {
        p = 2.0;
    }
    const double limit = p * 4095 / 100;
    double i = 0.0;
    if (e > -50 && Output > limit) {
        summ_influence = 0;
        if (e > 10000) {
            i = -1300.0;
        } else {
            i = -std::abs(static_cast<double>(e)) / 4000.0;
            if (i > -1.0) {
                i = DoorPosition > 700.0f ? -5.0 : DoorPosition > 300.0f ? -2.0 : -1.0;
            }
        }
        if (Output > 2865 && LastError[0] > 100 && e > 100 && LastError[0] < e) {
            double add = e / -10000.0;
            if (DoorPosition < 200.0f) {
                add /= 3;
            }
            RiseBoost = static_cast<float>(RiseBoost + add);
            i += RiseBoost;
        }
        if (Output <= 2865) {
            RiseBoost = 0.0f;
        }
    } else if (e > -50) {
        if (T > 100000) {
            summ_influence = model::SaturateToInt32(static_cast<int64_t>(summ_influence) + Output);
            platform::Con().Printf("summ_influence %d\n", summ_influence);
            if (summ_influence > limit) {
                i = -1.0;
                summ_influence = 0;
            }
        }
    } else {
        if (Output < limit) {
            i = e / -1000.0;
        } else {
            i = e / 500.0;
            if (i > -1.0) {
                i = -1.0;
            }
            i *= Output * 5 / 4095 + 1;
        }
    }
    return i;
}

// The cooling state overrides the holding step: forced open, fixed openings, steady closing, or a
// narrowed door at high temperatures.
double CTempControl::DoorStepCoolState(double i, int32_t e, int32_t T, const HeaterChannelRecord& column,
                                       uint8_t coolState) {
    switch (coolState) {
        case 2:
            DoorPosition = kDoorMax;
            i = 0.0;
            break;
        case 3: {
            const int32_t sp = column.setPoint;
            if (sp <= 350) {
                DoorPosition = 600.0f;
            } else if (sp <= 500) {
                DoorPosition = 200.0f;
            } else if (sp <= 999) {
                DoorPosition = static_cast<float>(350 - 3 * (sp / 10));
            } else if (sp <= 1499) {
                DoorPosition = static_cast<float>(150 - sp / 10);
            }
            i = 0.0;
            break;
        }
        case 4:
            i = e > -10000 ? -5.0 : -1.0;
            break;
        case 5: {
            if (i == 0.0) {
                const int32_t margin = T > 100000 ? 7000 : T > 50000 ? 3000 : 1000;
                if (!(e < margin && T > LastColumnTemp)) {
                    i = -1.0;
                }
            }
            LastColumnTemp = T;
            const float widest = T > 350000   ? 50.0f
                                 : T > 300000 ? 75.0f
                                 : T > 250000 ? 100.0f
                                 : T > 200000 ? 150.0f
                                 : T > 150000 ? 200.0f
                                 : T > 100000 ? 250.0f
                                              : 300.0f;
            DoorPosition = std::min(DoorPosition, widest);
            const int32_t large = T > 200000 ? 10000 : T > 100000 ? 5000 : 2000;
            if (std::abs(static_cast<int64_t>(e)) > large) {
                i *= 2;
            }
            break;
        }
        default:
            break;
    }
    if (coolState != 2 && coolState != 3 && coolState != 4) {
        SetCoolingOutput(0);
    }
    return i;
}

// Falling to a lower set point: open the door by the error, with a boost while the fall lags.
double CTempControl::DoorStepFalling(int32_t e, int32_t d, const HeaterChannelRecord& column, uint8_t coolState) {
    if (DoorPosition == kDoorMax && Output == 0 && e < -200 && LastError[0] > e) {
        SetCoolingOutput(1);
    }
    if (d > 0) {
        Falling[0] = 0;
    }
    if (Output > 409) {
        return 0.0;
    }
    if (LastError[0] < -100 && e < -100 && LastError[0] > e) {
        FallBoost = static_cast<float>(FallBoost + e / -1000.0);
    } else {
        FallBoost = 0.0f;
    }
    if (ColumnFalls != 0) {
        if (column.rate > 299 && timeCur[0] <= 39) {
            FallBoost = 0.0f;
            CoolDivisor = column.rate > 750 ? 1200 : kDoorDivisor[(column.rate - 300) / 50];
        }
    } else {
        CoolDivisor = 400;
    }
    if (e > -50) {
        FallBoost = 0.0f;
    }
    double i = static_cast<double>(-static_cast<int64_t>(e) / CoolDivisor) + FallBoost;
    if (coolState == 1) {
        SetCoolingOutput(1);
        DoorPosition = kDoorMax;
        i = 0.0;
    }
    return i;
}

// Final step, for every branch: move and clamp the door, then the locks of a hot or a cryo-cooled column.
uint16_t CTempControl::FinishDoorPosition(double i, int32_t d, int32_t T, const HeaterChannelRecord& column,
                                          const CryoControlRecord& cryo) {
    if (cryo.active == 0 && T > 111000 && HotSteps > 60 && DoorPosition > 10.0f && i > 0) {
        i = 0.0;
    }
    DoorPosition = static_cast<float>(std::clamp(DoorPosition + i, 0.0, static_cast<double>(kDoorMax)));
    if (cryo.active == 0) {
        if (T > 85000 && DoorPosition == 0.0f && ColdSteps > 60) {
            DoorLock = 1;
        }
        if (d < -100) {
            DoorLock = 0;
            ColdSteps = 0;
        }
        if (d < -1000) {
            HotSteps = 0;
        }
        if (DoorLock != 0) {
            DoorPosition = 0.0f;
        }
    }
    if (column.programme != 0) {
        SetCoolingOutput(0);
    }
    if (cryo.active != 0) {
        if (cryo.limitTemp > T) {
            SetCoolingOutput(0);
        }
        if (T <= 24999) {
            DoorPosition = 0.0f;
        }
    }
    return static_cast<uint16_t>(DoorPosition);
}
