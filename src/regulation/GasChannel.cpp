// The gas channel: programmes, stage values, mode flags and set point, readings and histories, the boards'
// codes, calibration and the converter table.
#include "regulation/GasChannel.h"

#include <cstdlib>

#include "base/NumberConversion.h"
#include "platform/Console.h"

// Every slot starts with one default point. GetLastProgramPoint, GetCurrentIso and ResetProgram
// rely on that point being there.
CGasChannel::CGasChannel() {
    for (IsoBarProgram& program : programs) {
        program.emplace_back();
    }
}

uint8_t CGasChannel::GetGasTypeForReg(uint8_t) {
    platform::Con().Print("CGasChannel::GetGasTypeForReg\n\n\n\n\n\n\n\n\n");
    return GasType;
}

void CGasChannel::CopyMethod(uint8_t destination, uint8_t source) {
    // An out-of-range destination is ignored.
    if (destination >= kMethodSlotCount) {
        return;
    }
    programs[destination] = GetProgram(source);
    Prelaunch[destination] = GetPrelaunch(source);
}

// ---- programmes ----

void CGasChannel::AddProgramPoint(uint8_t s, const IsoBar& point) {
    if (s < kMethodSlotCount) {
        programs[s].push_back(point);
    }
}

const IsoBar& CGasChannel::GetProgramPoint(uint8_t s, uint16_t n) const {
    static const IsoBar kDefault;
    // An out-of-range slot gives point 0 of slot 0, and an out-of-range index gives a shared
    // default point.
    if (s >= kMethodSlotCount) {
        return programs[0][0];
    }
    return n < programs[s].size() ? programs[s][n] : kDefault;
}

IsoBar* CGasChannel::FindProgramPoint(uint8_t s, uint16_t n) {
    // This is the form for changing a point; either index out of range gives null.
    if (s >= kMethodSlotCount || n >= programs[s].size()) {
        return nullptr;
    }
    return &programs[s][n];
}

const IsoBar& CGasChannel::GetLastProgramPoint(uint8_t s) const {
    // back() is always valid because no programme drops below one point.
    return s < kMethodSlotCount ? programs[s].back() : programs[0][0];
}

uint16_t CGasChannel::GetProgramPointCount(uint8_t s) const {
    return s < kMethodSlotCount ? static_cast<uint16_t>(programs[s].size()) : 0;
}

void CGasChannel::SetProgramPointCount(uint8_t s, uint16_t n) {
    if (s >= kMethodSlotCount) {
        return;
    }
    // A count of 0 is raised to 1 to keep the one-point rule. Growing appends default points and
    // shrinking drops points from the end.
    programs[s].resize(n == 0 ? 1 : n);
}

void CGasChannel::RemoveProgramPoint(uint8_t s, uint16_t n) {
    // A programme always keeps one point: the set point of a running line is read from it.
    if (s < kMethodSlotCount && n < programs[s].size() && programs[s].size() > 1) {
        programs[s].erase(programs[s].begin() + n);
    }
}

void CGasChannel::SetProgram(uint8_t s, const IsoBarProgram& program) {
    if (s >= kMethodSlotCount) {
        return;
    }
    programs[s] = program;
    // An empty programme is replaced by one default point.
    if (programs[s].empty()) {
        programs[s].emplace_back();
    }
}

void CGasChannel::ResetProgram(uint8_t s) {
    if (s >= kMethodSlotCount) {
        return;
    }
    // Only slot 0 is cut back to one point and clears ProgramEnd. Other slots keep their later
    // points. In every slot point 0 is reset and the prelaunch value is cleared.
    if (s == 0) {
        programs[0].resize(1);
        ProgramEnd = 0;
    }
    programs[s][0] = IsoBar();
    Prelaunch[s] = 0;
}

// ---- stage gas values ----

uint32_t CGasChannel::ToHundredths(float v) {
    // The product in single precision, so that 1.239 is stored as 123; a negative or NaN value is 0.
    float product = v * 100.0f;
    return model::TruncToUint32(product);
}

// ---- programme state ----

const IsoBar& CGasChannel::GetCurrentIso() const {
    // A programme shortened under a running index: the last point stands for the ones that are gone.
    const IsoBarProgram& program = programs[0];
    return IsoIndex < program.size() ? program[IsoIndex] : program.back();
}

const IsoBar* CGasChannel::GetPrevIso() const {
    const IsoBarProgram& program = programs[0];
    // The index is clamped to the last point, and the first point has no predecessor. Example: 3
    // points with IsoIndex 5 give index 2, so point 1 is returned.
    size_t index = IsoIndex < program.size() ? IsoIndex : program.size() - 1;
    return index == 0 ? nullptr : &program[index - 1];
}

bool CGasChannel::NextIso() {
    // The index advances only while a later point exists; at the last point it stays there and
    // false is returned.
    if (IsoIndex + 1 < static_cast<int>(programs[0].size())) {
        ++IsoIndex;
        return true;
    }
    return false;
}

// ---- mode flags and set point ----

void CGasChannel::SetSlowChangeMode(uint8_t v) {
    if (v == 1) {
        // Burning is checked before slow change in GetDesiredValue, so it is cleared here or it
        // would win over slow change.
        BurningMode = 0;
    }
    SlowChangeMode = v;
}

float CGasChannel::GetDesiredValue() const {
    const IsoBarProgram& program = programs[0];
    // The first active mode wins, in this order: fixed (1 frozen, 2 gives 100), tracking, hold at
    // end, boost, off, cooling, blowing, pulse, burning, slow change, programme. With none active
    // the set point is 0.
    if (FixedMode == 1) {
        return FrozenSetPoint;
    }
    if (FixedMode == 2) {
        return 100.0f;
    }
    if (TrackingMode == 1) {
        return TrackingValue;
    }
    if (HoldEnd != 0) {
        // Both branches give the programme's final value, because with one point back() is point
        // 0.
        return program.size() >= 2 ? program.back().GetValue() : program[0].GetValue();
    }
    if (BoostMode == 1) {
        return GetCurrentIso().GetValue() + 20.0f;
    }
    if (OffMode == 1) {
        return 0.0f;
    }
    if (CoolingMode == 1) {
        return GetCoolingGas();
    }
    if (BlowingMode == 1) {
        // A BlowingGas of 0 falls back to the first programme point.
        return BlowingGas != 0 ? GetBlowingGas() : program[0].GetValue();
    }
    if (PulseMode == 1) {
        return GetPulseGas();
    }
    if (BurningMode == 1) {
        return GetCurrBurningGas();
    }
    if (SlowChangeMode == 1) {
        return GetSlowChangeGas();
    }
    if (ProgramMode != 1) {
        return 0.0f;
    }
    return GetCurrentIso().GetValue();
}

bool CGasChannel::IsDesiredChanged(float v) {
    // Each value is recorded, so one change reports true once. Passing 5 twice gives true, then
    // false.
    bool changed = v != LastDesired;
    LastDesired = v;
    return changed;
}

bool CGasChannel::IsReady() const {
    // The window is inclusive at both ends and centred on DesiredInForce. Example: desired 10 on a
    // flow channel accepts 9.5 to 10.5.
    float tolerance = IsFlowChannel() ? 0.5f : 1.0f;
    float measured = GetMeasuredValue();
    return DesiredInForce - tolerance <= measured && measured <= DesiredInForce + tolerance;
}

// ---- kind and control mode ----

uint8_t CGasChannel::IsFlowChannel() const {
    // Kinds 1, 2, 4, 5, 7, 9 and 10 form the flow group; every other kind is treated as non-flow.
    switch (Kind) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 7:
        case 9:
        case 10:
            return 1;
        default:
            return 0;
    }
}

void CGasChannel::SetMode(uint8_t s, uint8_t m) {
    if (s < kMethodSlotCount) {
        // Modes above 2 are stored as 2.
        Mode[s] = m > 2 ? 2 : m;
    }
}

uint8_t CGasChannel::GetMode(uint8_t s) const {
    // Non-flow channels always report mode 3, whatever Mode holds. An out-of-range slot reports 0.
    if (!IsFlowChannel()) {
        return 3;
    }
    return s < kMethodSlotCount ? Mode[s] : 0;
}

uint8_t CGasChannel::GetCurrentMode() const {
    if (!IsFlowChannel()) {
        return 3;
    }
    // Fixed mode 1 forces mode 0 for flow channels.
    return FixedMode == 1 ? 0 : Mode[0];
}

// ---- readings and histories ----

void CGasChannel::SetFirstReading(float v) {
    // A history that is not drained keeps its oldest values: newer ones are dropped once it is full.
    for (History& queue : firstReadingHistory) {
        // Each computer has its own queue, so each connection drains its own copy. The count grows
        // even when a full queue drops the value.
        queue.Push(v);
    }
    FirstReading = v;
    ++FirstReadingCount;
}

void CGasChannel::SetSecondReading(float v) {
    for (auto& queues : columnHistory) {
        queues[kColumnSecond].Push(v);
    }
    SecondReading = v;
    ++SecondReadingCount;
}

void CGasChannel::SetColumnValues(float speed, float flow) {
    // Speed and flow are pushed together, so their queues stay paired for each computer.
    for (auto& queues : columnHistory) {
        queues[kColumnSpeed].Push(speed);
        queues[kColumnFlow].Push(flow);
    }
    ColumnSpeed = speed;
    ColumnFlow = flow;
}

uint32_t CGasChannel::GetFirstReadingDataCount(uint8_t c) const {
    return c < kComputerCount ? static_cast<uint32_t>(firstReadingHistory[c].Size()) : 0;
}

uint32_t CGasChannel::GetColumnDataCount(uint8_t c, uint8_t q) const {
    return c < kComputerCount && q < kColumnQueueCount ? static_cast<uint32_t>(columnHistory[c][q].Size()) : 0;
}

uint32_t CGasChannel::GetDriveDataCount(uint8_t c) const {
    return c < kComputerCount ? static_cast<uint32_t>(driveHistory[c].Size()) : 0;
}

// An out-of-range computer reads 0.
float CGasChannel::PopFirstReading(uint8_t c) { return c < kComputerCount ? firstReadingHistory[c].Pop() : 0.0f; }

float CGasChannel::PopColumn(uint8_t c, uint8_t q) { return c < kComputerCount ? columnHistory[c][q].Pop() : 0.0f; }

float CGasChannel::PopDrive(uint8_t c) { return c < kComputerCount ? driveHistory[c].Pop() : 0.0f; }

void CGasChannel::PushSetPointCode(uint32_t code) {
    for (CodeHistory& queue : setPointCodeHistory) {
        queue.Push(code);
    }
    // The count grows once per code, not once per queue.
    ++SetPointCodeCount;
}

uint32_t CGasChannel::PopSetPointCode(uint8_t c) { return c < kComputerCount ? setPointCodeHistory[c].Pop() : 0; }

uint32_t CGasChannel::GetDataCount(uint8_t c) const {
    return c < kComputerCount ? static_cast<uint32_t>(setPointCodeHistory[c].Size()) : 0;
}

void CGasChannel::ClearConnectionData(uint8_t c) {
    if (c >= kComputerCount) {
        return;
    }
    // The drive history belongs to the functional-regulator frames and is drained there.
    firstReadingHistory[c].Clear();
    for (History& queue : columnHistory[c]) {
        queue.Clear();
    }
    setPointCodeHistory[c].Clear();
}

// ---- board codes to readings ----

namespace {

// Above the knee (48 % of the converter's range) the sensor's scale is half as steep.
constexpr uint32_t kKneeWide = 1006633;
constexpr uint32_t kKneeNarrow = 62914;

// The knee is skipped when slotFlag is set and for kinds 2, 6 and 7.
bool KneeApplies(uint8_t slotFlag, uint8_t kind) { return slotFlag == 0 && kind != 2 && kind != 6 && kind != 7; }

uint32_t BendAtKnee(uint32_t code, uint8_t wide) {
    uint32_t knee = wide ? kKneeWide : kKneeNarrow;
    // Above the knee each code step counts double, and subtracting the knee keeps the curve
    // continuous there. Example (narrow): 70,000 becomes 140,000 - 62,914 = 77,086.
    return code > knee ? 2 * code - knee : code;
}

}  // namespace

float CGasChannel::GetGasFactor(uint8_t gasType, float elementFactor, float multiplier) {
    float k = 1.0f;
    // Gas types 1 and 2 use 1.4, type 5 uses the element's own factor, and every other type uses
    // 1, all divided by the multiplier.
    if (gasType == 1 || gasType == 2) {
        k = 1.4f;
    } else if (gasType == 5) {
        k = elementFactor;
    }
    return k / multiplier;
}

float CGasChannel::ConvertFirstReading(uint32_t code, uint8_t gasType, float elementFactor, float multiplier,
                                       uint8_t slotFlag, uint8_t kind, uint8_t wide) {
    // The steps run in a fixed order: the width shift, the knee, the gas factor, doubling for
    // slotFlag, then 2.5 for kinds 6 and 7, and last the width's scale.
    if (wide) {
        code >>= 4;
    }
    if (KneeApplies(slotFlag, kind)) {
        code = BendAtKnee(code, wide);
    }
    float v = static_cast<float>(code);
    v = v * GetGasFactor(gasType, elementFactor, multiplier);
    if (slotFlag != 0) {
        v = v + v;
    }
    if (kind == 6 || kind == 7) {
        v = v * 2.5f;
    }
    return v * (wide ? 0.000476837158203125f : 0.00762939453125f);
}

float CGasChannel::ConvertSecondReading(uint32_t code, uint8_t slotFlag, uint8_t kind, uint8_t wide) {
    // Kinds 9 and 10 skip the knee and use their own linear scales on the code shifted by 8 when
    // wide. Only kind 9 clamps a negative result to 0.
    if (kind == 9) {
        if (wide) {
            code >>= 8;
        }
        float v = static_cast<float>(static_cast<double>(5 * code) / 2534.6883128 - 12.927628);
        return v < 0.0f ? 0.0f : v;
    }
    if (kind == 10) {
        if (wide) {
            code >>= 8;
        }
        return static_cast<float>(static_cast<double>(5 * code) / 793.301175 + 3.47790169);
    }
    if (wide) {
        code >>= 4;
    }
    if (KneeApplies(slotFlag, kind)) {
        code = BendAtKnee(code, wide);
    }
    float v = static_cast<float>(code);
    // Kinds 2 and 7 are scaled by 2.1 before the width's scale.
    if (kind == 2 || kind == 7) {
        v = static_cast<float>(static_cast<double>(v) * 2.1);
    }
    return static_cast<float>(static_cast<double>(v) * (wide ? 0.0004858970642089843 : 0.007774353027343749));
}

void CGasChannel::SetFirstReadingCode(uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide) {
    float v = ConvertFirstReading(code, gasType, elementFactor, Multiplier, SlotFlag, Kind, wide);
    // The table is applied only after IsCalibrTableValid accepts it; otherwise the converted value
    // is used as it is.
    if (IsCalibrTableValid()) {
        v = Linearise(v);
    }
    SetFirstReading(v);
}

void CGasChannel::SetSecondReadingCode(uint32_t code, uint8_t, float, uint8_t wide) {
    float v;
    // On flow channels the zero offset is added before the factor is applied, and the setters
    // clamp both. Other channels divide the code, shifted by 8 when wide, by 13107.
    if (IsFlowChannel()) {
        v = ConvertSecondReading(code, SlotFlag, Kind, wide);
        v = (v + ZeroKoefPress) * CalibrKoefPress;
    } else {
        if (wide) {
            code >>= 8;
        }
        v = static_cast<float>(static_cast<double>(code) / 13107.0);
    }
    SetSecondReading(v);
}

void CGasChannel::SetDriveCode(uint32_t code) {
    // Example: code 1024 gives 1024 * 50 / 1024 = 50.
    float v = static_cast<float>(static_cast<double>(static_cast<float>(code * 50)) / 1024.0);
    for (History& queue : driveHistory) {
        queue.Push(v);
    }
}

// ---- calibration ----

void CGasChannel::SetCalibrPoint(uint8_t i, uint8_t column, float v) {
    if (i >= kCalibrPointCount) {
        return;
    }
    // Two calibrated points with one value would make the linearisation divide by zero; unset points (0)
    // are skipped by the table anyway.
    if (v != 0.0f) {
        for (uint8_t j = 0; j < kCalibrPointCount; ++j) {
            // Points are compared within one column only. On a duplicate an error is printed and
            // the point keeps its old value.
            if (j != i && CalibrKoefExt[j][column] == v) {
                platform::Con().Printf("ERROR: CGasChannel::SetCalibrPoint %c%d = %g equals point %d\n",
                                       column == 0 ? 'A' : 'B', i, static_cast<double>(v), j);
                return;
            }
        }
    }
    CalibrKoefExt[i][column] = v;
}

bool CGasChannel::IsCalibrTableValid() const {
    // A table whose B of point 0 and A of point 1 are both 0 counts as empty.
    if (CalibrKoefExt[0][1] == 0.0f && CalibrKoefExt[1][0] == 0.0f) {
        return false;
    }
    for (uint8_t i = 0; i + 1 < kCalibrPointCount; ++i) {
        for (uint8_t column = 0; column < 2; ++column) {
            float here = CalibrKoefExt[i][column];
            float next = CalibrKoefExt[i + 1][column];
            // Each column must rise strictly between neighbouring points. The check is skipped
            // where either neighbour is unset (0).
            if (here != 0.0f && next != 0.0f && here >= next) {
                return false;
            }
        }
    }
    return true;
}

uint8_t CGasChannel::GetCalibrTableLast() const {
    uint8_t last = 0;
    for (uint8_t i = 1; i < kCalibrPointCount; ++i) {
        // The result is the index of the largest A, and a tie keeps the earlier index. Example: A
        // = {0, 2, 5, 3} gives 2.
        if (CalibrKoefExt[i][0] > CalibrKoefExt[last][0]) {
            last = i;
        }
    }
    return last;
}

float CGasChannel::Linearise(float v) const {
    // Outside the flow group the table maps A to B, inside it B to A; B of point 0 is the zero of the scale.
    uint8_t xColumn = IsFlowChannel() ? 1 : 0;
    uint8_t yColumn = 1 - xColumn;
    auto X = [&](uint8_t i) { return CalibrKoefExt[i][xColumn]; };
    auto Y = [&](uint8_t i) { return CalibrKoefExt[i][yColumn]; };
    float zero = CalibrKoefExt[0][1];
    // Below point 1: the line through the zero and point 1. A divisor of 0 leaves the value as it is.
    auto firstSegment = [&](float x) {
        // This is the line through (zero, 0) and (X1, Y1). Example: zero 1, X1 3 and Y1 4 give
        // slope 2 and offset -2, so 2 maps to 2.
        float slope = Y(1) / (X(1) - zero);
        float offset = zero * Y(1) / (zero - X(1));
        return slope * x + offset;
    };

    if (X(1) > v) {
        return X(1) != zero ? firstSegment(v) : v;
    }
    for (uint8_t i = 2; i < kCalibrPointCount; ++i) {
        // Unset points (X 0) never exceed a positive value, so the scan passes them. Example: X1
        // 3, Y1 4, X2 7, Y2 12 and v 5 give 4 + 2 * 8 / 4 = 8.
        if (X(i) > v) {
            return Y(i - 1) + (v - X(i - 1)) * (Y(i) - Y(i - 1)) / (X(i) - X(i - 1));
        }
    }
    // Only a value at or beyond the last point is extrapolated, along the line through point 1 and the last.
    uint8_t n = GetCalibrTableLast();
    if (X(n) <= v) {
        if (X(n) != X(1)) {
            return Y(1) + (v - X(1)) * (Y(n) - Y(1)) / (X(n) - X(1));
        }
        // A single calibrated point: the first segment goes on past it.
        if (X(1) != zero) {
            return firstSegment(v);
        }
    }
    // A value the table cannot place is returned unchanged.
    return v;
}

void CGasChannel::SetCalibrKoefPress(float v) {
    // The pressure factor is held between 0.75 and 1.5.
    if (v > 1.5f) {
        v = 1.5f;
    } else if (v < 0.75f) {
        v = 0.75f;
    }
    CalibrKoefPress = v;
}

void CGasChannel::SetZeroKoefPress(float v) {
    // The zero offset is held between -10 and 10.
    if (v > 10.0f) {
        v = 10.0f;
    } else if (v < -10.0f) {
        v = -10.0f;
    }
    ZeroKoefPress = v;
}

void CGasChannel::SetAdjust(float v) {
    if (v > 1.5f) {
        v = 1.5f;
    } else if (v < 0.0f) {
        // A value above 1.5 is capped, and a negative value becomes 0.5.
        v = 0.5f;
    }
    Adjust = v;
}

// ---- DAC table ----

void CGasChannel::StoreDacPoint(uint32_t value, uint32_t dac) {
    // Key 0 marks a free entry, so a value of 0 is never stored.
    if (value == 0) {
        return;
    }
    size_t chosen = kDacTableSize;
    for (size_t i = 0; i < kDacTableSize; ++i) {
        if (DacTable[i].value == value) {
            chosen = i;
            // The words are compared as signed 32-bit numbers. After a clear, this entry is still
            // refilled below.
            int64_t difference = static_cast<int64_t>(static_cast<int32_t>(DacTable[i].dac)) -
                                 static_cast<int64_t>(static_cast<int32_t>(dac));
            if (std::llabs(difference) > 10000) {
                // The line has changed beyond what adaptation explains: what was learned no longer holds.
                ClearDacTable();
            }
            break;
        }
    }
    if (chosen == kDacTableSize) {
        for (size_t i = 0; i < kDacTableSize; ++i) {
            if (DacTable[i].value == 0) {
                chosen = i;
                // A new entry starts at weight 1, so the ageing pass below runs.
                DacTable[i].weight = 1;
                break;
            }
        }
    }
    if (chosen == kDacTableSize) {
        // A full table gives up its oldest entry.
        chosen = 0;
        // The weight is the entry's age, so the entry with the highest weight is the oldest and is
        // overwritten.
        for (size_t i = 1; i < kDacTableSize; ++i) {
            if (DacTable[i].weight > DacTable[chosen].weight) {
                chosen = i;
            }
        }
        if (DacTable[chosen].weight > 0) {
            DacTable[chosen].weight = 1;
        }
    }
    DacTable[chosen].value = value;
    DacTable[chosen].dac = dac;
    // The chosen entry ends at weight 0, the newest. Any other entry refreshed by a new store ages
    // by one, up to 200. Example: A stored, then B: A goes to 1 and B to 0.
    if (DacTable[chosen].weight != 0) {
        for (DacEntry& entry : DacTable) {
            if (entry.value != 0 && entry.weight <= 199) {
                ++entry.weight;
            }
        }
    } else {
        // The chosen entry was already the newest, so other used entries at weight 0 are moved to
        // 1 and only one entry keeps weight 0.
        for (size_t i = 0; i < kDacTableSize; ++i) {
            if (i != chosen && DacTable[i].value != 0 && DacTable[i].weight == 0) {
                DacTable[i].weight = 1;
            }
        }
    }
    DacTable[chosen].weight = 0;
}

uint32_t CGasChannel::GetDacForValue(uint32_t value) const {
    // Key 0 marks a free entry, whose word is stale: it never matches.
    if (value == 0) {
        return 0;
    }
    for (const DacEntry& entry : DacTable) {
        // The first entry with a matching key wins, and no match gives 0.
        if (entry.value == value) {
            return entry.dac;
        }
    }
    return 0;
}

void CGasChannel::ClearDacTable() {
    for (DacEntry& entry : DacTable) {
        // Only the keys are cleared. Words and weights stay, which is why a free entry is
        // recognised by its key alone.
        entry.value = 0;
    }
}
