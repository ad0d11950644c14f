/*
 * Test-side accessors for CTempControl's private per-channel arrays, timers and outputs. Each one
 * is static, takes the controller by const reference and returns one value, usually entry ch of a
 * per-channel array. CryoValve runs the static valve law on its own, without a control step.
 */
#pragma once

#include <array>
#include <cstdint>

#include "regulation/TempControl.h"

// Reads the controller's private state, so tests can check the plan, the gains and the accumulators that no
// output shows directly.
struct TempControlProbe {
    using Table = std::array<int16_t, CTempControl::kChannels>;
    // Holds copies of the three gain tables, so a test can compare the whole set against one taken
    // earlier.
    struct Tables {
        Table kpro;
        Table kint;
        Table kdif;
    };

    // The tables are returned by value; later SetKoef calls don't change a snapshot already taken.
    static Tables Gains(const CTempControl& c) { return {c.kpro, c.kint, c.kdif}; }

    static int32_t TimeCur(const CTempControl& c, int ch) { return c.timeCur[ch]; }
    static int32_t TimeEnd(const CTempControl& c, int ch) { return c.timeEnd[ch]; }
    static int32_t TimeEnd2(const CTempControl& c, int ch) { return c.timeEnd2[ch]; }
    static int32_t TimePred(const CTempControl& c, int ch) { return c.timePred[ch]; }
    static float KD(const CTempControl& c, int ch) { return c.kD[ch]; }
    static int32_t StartTemp(const CTempControl& c, int ch) { return c.StartTemp[ch]; }
    static int8_t Direction(const CTempControl& c, int ch) { return c.Direction[ch]; }
    static int32_t DesiredValue(const CTempControl& c, int ch) { return c.DesiredValue[ch]; }
    static uint16_t DesiredSpeed(const CTempControl& c, int ch) { return c.DesiredSpeed[ch]; }
    static int32_t Integral(const CTempControl& c, int ch) { return c.Integral[ch]; }
    static int16_t IntegralBoost(const CTempControl& c, int ch) { return c.IntegralBoost[ch]; }
    static int32_t RawOutput(const CTempControl& c) { return c.RawOutput; }
    // The last History slot, index kHistory − 1, is the newest sample.
    static int32_t NewestSample(const CTempControl& c, int ch) { return c.History[ch][CTempControl::kHistory - 1]; }
    static uint8_t DoorPause(const CTempControl& c) { return c.DoorPause; }
    static uint8_t ReactionSeconds(const CTempControl& c, int ch) { return c.ReactionSeconds[ch]; }
    static uint16_t ColumnSeconds(const CTempControl& c) { return c.ColumnSeconds; }
    static uint8_t Frequency(const CTempControl& c) { return c.Frequency; }
    // Only entry 0, the column, is read.
    static uint8_t Falling(const CTempControl& c) { return c.Falling[0]; }
    static uint8_t CoolingOutput(const CTempControl& c) { return c.CoolingOutput; }

    // Forwards the arguments unchanged, so each row of the valve table can be checked without
    // building a record or running a reaction.
    static int16_t CryoValve(uint8_t ch, int32_t rawOutput, int32_t t, const CryoControlRecord& cryo) {
        return CTempControl::CalcCryoValve(ch, rawOutput, t, cryo);
    }
};
