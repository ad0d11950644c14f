// The gas module: slot identification, its regulators, measured pressures and flows, and its commands.
#include "bus/GasModule.h"

#include <cmath>
#include <mutex>

#include "base/NumberConversion.h"
#include "bus/Adapter.h"
#include "bus/BoardRemoval.h"
#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "bus/GasBoard.h"
#include "bus/ReplyParser.h"
#include "services/Log.h"
#include "accessories/ManualExtDev.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/GasIndicator.h"
#include "platform/Console.h"
#include "regulation/Regulator.h"

namespace {

// Which controller an identification code names, tried in this order (codes 3278-3293 lie in two ranges
// and are of the first).
struct SlotCodeRange {
    // Both bounds are inclusive, as GasModuleSlotKind tests them with >= and <=.
    uint32_t low;
    uint32_t high;
    uint8_t kind;
};
// GasModuleSlotKind takes the first row that matches, so the row order decides overlaps. Codes in
// the gaps between rows, such as 18090 to 18144, match no row and give -1.
constexpr SlotCodeRange kSlotCodeRanges[] = {
    {11591, 18089, 3},
    {41737, 48735, 0},
    {790, 3293, 6},
    {5168, 11583, 8},
    {49602, 56600, 2},
    {27320, 33818, 4},
    {33873, 40871, 5},
    {3278, 5151, 7},
    {56603, 58703, 9},
    {58881, 60927, 10},
    {18145, 25143, 1},
};

// IdentifySlots reads six 4-byte descriptors from Body[1] to Body[24] and the sensor flag in
// Body[25], which is 26 bytes in all.
constexpr uint8_t kGasConfigLength = 26;
// GasModuleMeasurementIndex turns this computed index into kAtmIndex.
constexpr uint8_t kAtmAliasIndex = 21;
constexpr uint8_t kCmd4 = 4;
constexpr uint8_t kGasReadTries = 6;

const ReplyOrigin kGasOrigin{ReplyEncoding::LengthFirst, "CGasModule: current = ", "CGasModule::ParseData ExtraLength\n",
                          TYPE_GM, 0, false};

// Above the threshold the controller's line is bent: the code aims half-way to the threshold.
float Threshold(uint8_t m, uint8_t gasType) { return m == 0 && (gasType == 1 || gasType == 2) ? 672.0f : 480.0f; }

// Both SetPointSteps and Adapt call this, so a bent set point is aimed at and learned the same
// way. It holds only for slot flag 0, a kind other than 2, 6 or 7, and a set point strictly above
// the threshold.
bool Bent(const CGasChannel& gas, float desired, float threshold) {
    const uint8_t k = gas.GetKind();
    return gas.GetSlotFlag() == 0 && k != 2 && k != 6 && k != 7 && desired > threshold;
}

// C of the set point before adaptation: steps 6 to 8 of the computation.
double SetPointSteps(const CGasChannel& gas, float desired, uint8_t m, uint8_t gasType) {
    const float adjust = gas.GetAdjust();
    const float threshold = Threshold(m, gasType);
    // For example, desired 100 with adjust 1 gives 100 / 505 * 262144, about 51909.7.
    double c = desired / 505.0f * 262144.0f * adjust;
    if (Bent(gas, desired, threshold)) {
        // For example, desired 600 against threshold 480 aims at 540, which gives about 280312
        // times adjust.
        c = ((static_cast<double>(desired) + threshold) / 2.0 / 505.0 * 262144.0) * adjust;
    }
    // Mode 0 is every pressure channel, because ControlMode gives 0 for a channel that is not a
    // flow channel. Only then do the multiplier and the division by 1.4 for gas types 1 and 2
    // apply.
    if (m == 0) {
        c = static_cast<float>(c) * gas.GetMultiplier();
        if (gasType == 1 || gasType == 2) {
            c = static_cast<float>(c) / 1.4f;
        }
    }
    return c;
}

// Steps 4 to 8: a changed set point takes the adjustment learned for it; the set point is in force; C.
double TakeSetPoint(CGasChannel& gas, float desired, bool changed, uint8_t m, uint8_t gasType) {
    if (changed) {
        // The learned table is keyed by the set point in thousandths and holds the adjustment in
        // millionths, as Adapt stores it. A stored 1020000 becomes adjust 1.02, and 0 keeps the
        // current adjustment.
        const uint32_t learned = gas.GetDacForValue(model::TruncToUint32(desired * 1000.0f));
        if (learned != 0) {
            gas.SetAdjust(static_cast<float>(learned / 1000000.0));
        }
    }
    gas.SetDesired(desired);
    return SetPointSteps(gas, desired, m, gasType);
}

// delay is the number of seconds after a set-point change before any learning. tolerance is the
// allowed absolute gap between desired and measured. interval is the minimum number of seconds
// between two corrections.
struct Adaptation {
    uint32_t delay;
    float tolerance;
    uint32_t interval;
};

// Step 9: learns the adjustment once the line has had time to follow.
void Adapt(CGasChannel& gas, float desired, uint8_t m, uint8_t gasType, uint32_t now, const Adaptation& rule) {
    // While the delay runs, the adapt time keeps moving, so the first correction waits at least
    // one more interval after the delay ends.
    if (!(SecondsElapsed(gas.GetSetPointTime(), now) > rule.delay)) {
        gas.SetAdaptTime(now);
        return;
    }
    const float measured = gas.GetMeasuredValue();
    const float adjust = gas.GetAdjust();
    if (std::fabs(desired - measured) > rule.tolerance) {
        if (SecondsElapsed(gas.GetAdaptTime(), now) > rule.interval) {
            // For example, adjust 1, desired 100 and measured 80 give 1.25. The bent form gives
            // (1.25 + 1) / 2 = 1.125.
            float next = adjust * desired / measured;
            if (Bent(gas, desired, Threshold(m, gasType))) {
                next = adjust * (desired / measured + 1.0f) / 2.0f;
            }
            if (desired == 0.0f) {
                next = 1.0f;
            }
            // A line that reads nothing yet teaches nothing: the quotient is not a number then.
            gas.SetAdjust(std::isfinite(next) ? next : 1.0f);
            // Each correction restarts the set-point time, so the next correction waits a full
            // delay again.
            gas.SetSetPointTime(now);
        }
    } else {
        gas.SetAdaptTime(now);
        // Inside tolerance, the current adjustment is stored as the learned one for this set
        // point. TakeSetPoint fetches it when the set point changes to this value again.
        gas.StoreDacPoint(model::TruncToUint32(desired * 1000.0f),
                          model::TruncToUint32(static_cast<double>(adjust) * 1000000.0));
    }
}

// Step 10: the code the board takes; `lowerLimit` says whether a nonzero set point keeps the floor of 2595.
uint32_t ToCode(CGasChannel& gas, double c, float desired, bool lowerLimit, bool resetAdjustOnTop) {
    const uint8_t k = gas.GetKind();
    if (k == 2 || k == 7) {
        // For kinds 2 and 7, c is divided by 2.1 before truncation.
        c = c / 2.1;
    }
    uint32_t u = model::TruncToUint32(c);
    if (gas.GetSlotFlag() != 0) {
        // With the slot flag set, the code is halved. For example, 51909 becomes 25954 before the
        // offset.
        u >>= 1;
    }
    if (k == 6) {
        // For kind 6 the code is scaled to 10/25. The 64-bit product keeps u * 10 from
        // overflowing.
        u = static_cast<uint32_t>(static_cast<uint64_t>(u) * 10 / 25);
    }
    // A zero set point or a zero c gives code 0 with no offset. Otherwise the offset is added, so
    // 51909 becomes 54504.
    if (desired == 0.0f || c == 0.0) {
        u = 0;
    } else {
        u = u + 2595;
    }
    if (u > kGasCodeMax) {
        // StandingCode passes its changed flag here, so a new set point whose code is clipped at
        // kGasCodeMax starts again from adjust 1.
        if (resetAdjustOnTop) {
            gas.SetAdjust(1.0f);
        }
        u = kGasCodeMax;
    }
    // StandingCode asks for the floor only when desired is nonzero. AnalysisCode asks for it
    // whenever a ramp value is nonzero, so a zero set point during a ramp still sends 2595.
    if (lowerLimit && u < 2595) {
        u = 2595;
    }
    return u;
}

void PrintUnknown(const IntDataCadr& message) {
    platform::Console& con = platform::Con();
    con.Print("GAS: UNKNOWN\n");
    con.Printf("t_IntDataCadr.Length = %d\n", message.Length);
    con.Print("t_IntDataCadr.Body = ");
    // Every byte of the unrecognised record is printed in hex, each in its own parentheses.
    for (uint8_t i = 0; i < message.Length; ++i) {
        con.Printf("(%x)", message.Body[i]);
    }
    con.Print("\n");
}

// Pressure channels give 0, and flow channels give their current mode plus 1. The callers' modes 2
// and 3 are therefore flow modes 1 and 2.
uint8_t ControlMode(const CGasChannel& gas) { return gas.IsFlowChannel() ? gas.GetCurrentMode() + 1 : 0; }

}  // namespace

int GasModuleSlotKind(uint32_t code) {
    for (const SlotCodeRange& row : kSlotCodeRanges) {
        if (code >= row.low && code <= row.high) {
            return row.kind;
        }
    }
    return -1;
}

// For example, slot byte 0x2F gives 15, plus 6 for its nonzero high nibble, which is 21 and maps
// to 13.
uint8_t GasModuleMeasurementIndex(uint8_t slotByte) {
    uint8_t index = slotByte & 0x1F;
    if ((slotByte & 0xF0) != 0) {
        index = static_cast<uint8_t>(index + 6);
    }
    return index == kAtmAliasIndex ? CGasModule::kAtmIndex : index;
}

// The bus, mutex and hub are held by reference, so they must outlive the module.
CGasModule::CGasModule(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter& hub)
    : bus(bus), busMutex(busMutex), hub(hub) {
    SetAddress(address);
}

CLog& CGasModule::Log() { return GasBoardLog(hub); }

// The clamp uses the atmospheric pressure current at the time of the call.
void CGasModule::SetCalibration(float v) { calibration = ClampGasBoardCalibration(v, atmPressure); }

void CGasModule::Reset() {
    // The lock is held for the whole reset, request, read and command 4 sequence. running is set
    // only after all of it.
    std::lock_guard<platform::Mutex> lock(busMutex);
    ResetBoard(bus, GetAddress(), Log());
    Request(kGasRequestValue);
    ReadData();
    SendCommand4(0);
    running = 1;
}

void CGasModule::Cycle() {
    std::lock_guard<platform::Mutex> lock(busMutex);
    // Regulation runs even after a failed read. It then acts only on channels that an earlier
    // reply had marked as having new data.
    if (ReadData() < 0) {
        IncReadErrors();
    } else {
        ClearReadErrors();
    }
    RegulationStep();
}

void CGasModule::Request(uint8_t value) { SendGasBoardCommand(bus, GetAddress(), Log(), kGasCmdRequest, value); }

void CGasModule::SendCommand4(uint8_t value) { SendGasBoardCommand(bus, GetAddress(), Log(), kCmd4, value); }

int16_t CGasModule::ReadData() {
    // ParseData runs for each reply that is read, and a negative result counts as a read error in
    // Cycle.
    return ReadGasBoard(bus, GetAddress(), hub,
                        {"CGasModule", TYPE_GM, GetEqualNumber(), kGasReadTries, GasBoardReadEnd::StatusPoll},
                        [this](const BusCadr& reply) { ParseData(reply); });
}

void CGasModule::ParseData(const BusCadr& cadr) {
    ParseGasBoardReply(cadr, kGasOrigin, GetEqualNumber(), hub, [this](const IntDataCadr& m) { HandleRecord(m); });
}

uint8_t CGasModule::HandleRecord(const IntDataCadr& message) {
    return HandleGasBoardRecord(*this, messageFlags, BoardNumber, hub, message,
                                {"GAS: VERSION\n", "GAS: CONFIG\n", kGasConfigLength,
                                 [this](const IntDataCadr& m) { HandleMeasurement(m); },
                                 [this](const IntDataCadr& m) { IdentifySlots(m); }, PrintUnknown});
}

// Without a chromatograph no regulators are made. Slots whose code matches no range are skipped,
// but each regulator keeps its slot index s as its number on the board.
void CGasModule::IdentifySlots(const IntDataCadr& message) {
    CChromatograph* chrom = hub.GetChromatograph();
    if (chrom == nullptr) {
        return;
    }
    for (uint8_t s = 0; s < kSlotCount; ++s) {
        const uint8_t* descriptor = message.Body + 1 + 4 * s;
        // The first three descriptor bytes form the little-endian identification code, and bit 0
        // of the fourth byte is the slot flag.
        const int kind = GasModuleSlotKind(Little24(descriptor));
        if (kind < 0) {
            continue;
        }
        auto* reg = new CRegulator();
        reg->SetUniqueNumber(GetBoardUniqueNumber());
        reg->SetBoardNumber(BoardNumber);
        reg->SetGMBoardNumber(static_cast<uint8_t>(GetEqualNumber()));
        reg->SetNumberOnBoard(s);
        reg->SetType(TYPE_REG);
        reg->SetChannelKind(0, static_cast<uint8_t>(kind));
        reg->SetSubType(REG_TYPE_GM);
        reg->SetSlotFlag(0, descriptor[3] & 0x01);
        chrom->AddRegulator(reg);
    }
    NoteGasBoardSensor(chrom->GetAmbientStore(), pressureSensorElsewhere, message.Body[25] != 0);
}

void CGasModule::HandleMeasurement(const IntDataCadr& message) {
    CChromatograph* chrom = hub.GetChromatograph();
    // Records shorter than kGasMeasurementLength are dropped. Otherwise Body[1] is the slot byte
    // and Body[3..5] is the 24-bit value.
    if (message.Length < kGasMeasurementLength || chrom == nullptr) {
        return;
    }
    const uint8_t b = message.Body[1];
    const uint32_t v = Little24(message.Body + 3);
    if (GasModuleMeasurementIndex(b) == kAtmIndex) {
        TakeGasBoardAtmPressure(*chrom, v, pressureSensorElsewhere, atmPressure);
        return;
    }
    // The low nibble of the slot byte selects the regulators on this board.
    ForEachGasBoardRegulator(*chrom, b & 0x0F, BoardNumber, [&](CRegulator& reg) {
        uint8_t slot = 0;
        CElement* element = chrom->GetElementByRegulator(reg.CElement::GetUniqueNumber(), &slot, 0);
        const uint8_t gasType = element != nullptr ? element->GetGasTypeForReg(slot) : 0;
        float factor = 1.0f;
        if (element != nullptr && element->GetType() == TYPE_GI) {
            factor = static_cast<CGasIndicator*>(element)->GetFactor();
        }
        CGasChannel& gas = reg.GetGasChannel(0);
        const uint8_t wide = IsHardVersion4() ? 1 : 0;
        // A nonzero high nibble carries the first reading and marks new data, which RegulationStep
        // waits for. Kind 9 ignores the first reading but is still marked.
        if ((b & 0xF0) != 0) {
            if (gas.GetKind() != 9) {
                reg.SetFirstReadingCode(0, v, gasType, factor, wide);
            }
            gas.SetNewData();
        } else {
            // Otherwise the value is the second reading, and a flow channel also stores its
            // injector and column values.
            reg.SetSecondReadingCode(0, v, gasType, factor, wide);
            if (gas.IsFlowChannel()) {
                StoreInjectorColumnValues(*chrom, element, slot, gas);
            }
        }
    });
}

uint32_t CGasModule::StandingCode(CGasChannel& gas, CElement& element, uint8_t regulatorSlot, uint32_t now) {
    CChromatograph& chrom = *hub.GetChromatograph();
    float desired = gas.GetDesiredValue();
    const uint8_t gasType = element.GetGasTypeForReg(regulatorSlot);
    const uint8_t m = ControlMode(gas);
    const bool changed = gas.IsDesiredChanged(desired);
    // A changed set point restarts the settling delay. A pressure channel whose second reading
    // exceeds 1 also restarts from adjust 1.
    if (changed) {
        gas.SetSetPointTime(now);
        if (!gas.IsFlowChannel() && gas.GetSecondReading() > 1.0f) {
            gas.SetAdjust(1.0f);
        }
    }
    if (m == 2 || m == 3) {
        desired = chrom.CalcColumnGasCurrent(gas, 1);
    }
    const double c = TakeSetPoint(gas, desired, changed, m, gasType);
    // Outside analysis the delay is 15 s for flow and 30 s for pressure, with tolerance 0.04 and
    // interval 5 s. On hardware version 4, kinds 2 and 7 take 0.01 even on a flow channel, because
    // that check comes last.
    Adaptation rule{gas.IsFlowChannel() ? 15u : 30u, 0.04f, 5u};
    if (IsHardVersion4()) {
        if (gas.IsFlowChannel()) {
            rule.tolerance = 0.004f;
        }
        if (gas.GetKind() == 2 || gas.GetKind() == 7) {
            rule.tolerance = 0.01f;
        }
    }
    Adapt(gas, desired, m, gasType, now, rule);
    return ToCode(gas, c, desired, desired != 0.0f, changed);
}

uint32_t CGasModule::AnalysisCode(CGasChannel& gas, CElement& element, uint8_t regulatorSlot, uint32_t now) {
    CChromatograph& chrom = *hub.GetChromatograph();
    ClockThread* clock = hub.GetGlobalTime();
    // The ramp is evaluated before the set point is chosen, and EndGasChannelRamp runs only after
    // the code is computed.
    const float ramp = GasChannelRampSetPoint(gas, clock);
    float desired = gas.GetProgramming() == 1 ? gas.GetRampValue() : gas.GetDesiredValue();
    const uint8_t gasType = element.GetGasTypeForReg(regulatorSlot);
    const uint8_t m = ControlMode(gas);
    const bool changed = gas.IsDesiredChanged(desired);
    if (changed) {
        gas.SetSetPointTime(now);
    }
    if (m == 2 || m == 3) {
        desired = chrom.CalcColumnGasValue(gas, desired, 1);
    }
    const double c = TakeSetPoint(gas, desired, changed, m, gasType);
    const bool flow = gas.IsFlowChannel() != 0;
    // In analysis, flow channels settle for 10 s with tolerance 0.1 and a 5 s interval. Pressure
    // channels use 30 s, 1.0 and 60 s.
    Adapt(gas, desired, m, gasType, now, Adaptation{flow ? 10u : 30u, flow ? 0.1f : 1.0f, flow ? 5u : 60u});
    const uint32_t code = ToCode(gas, c, desired, ramp != 0.0f, false);
    EndGasChannelRamp(gas, ramp);
    return code;
}

void CGasModule::RegulationStep() {
    CChromatograph* chrom = hub.GetChromatograph();
    ClockThread* clock = hub.GetGlobalTime();
    if (chrom == nullptr) {
        return;
    }
    // Without a clock, every time stamp is 0.
    const uint32_t now = clock != nullptr ? clock->GetValueInSecondsOnly() : 0;
    BusCadr write;
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        CRegulator* reg = chrom->GetRegulator(i);
        CGasChannel& gas = reg->GetGasChannel(0);
        // Only this board's regulators that have fresh data get a new code.
        if (gas.HasNewData() == 0 || reg->GetBoardNumber() != BoardNumber) {
            continue;
        }
        uint32_t code = 0;
        uint8_t slot = 0;
        CElement* element = chrom->GetChannelElementByRegulator(reg->CElement::GetUniqueNumber(), &slot);
        const int16_t startNumber =
            element != nullptr ? chrom->GetElementStartNumber(element->GetUniqueNumber()) : chrom->GetNoChannelNumber();
        // A regulator with no element or no start channel only restarts its set-point time. Its
        // new-data mark stays, so it is revisited next cycle, and code 0 may still be sent.
        if (element == nullptr || startNumber == chrom->GetNoChannelNumber()) {
            gas.SetSetPointTime(now);
        } else {
            CChannel* channel = chrom->GetStartChannel(static_cast<uint8_t>(startNumber));
            uint8_t stage = channel != nullptr ? channel->GetStage() : static_cast<uint8_t>(STAGE_OFF);
            // A stage that is off, or regulators at rest, push code 0.
            if (element->RegulatorsAtRest()) {
                stage = STAGE_OFF;
            }
            if (stage == STAGE_ANALYSIS) {
                code = AnalysisCode(gas, *element, slot, now);
            } else if (stage != STAGE_OFF) {
                code = StandingCode(gas, *element, slot, now);
            }
            gas.PushSetPointCode(code);
            gas.ClearNewData();
        }
        // One data write holds at most 42 set-point messages; a gas module has six.
        if (code != gas.GetSentSetPoint() && write.Length + 6u <= 255u) {
            // Only changed codes are appended, and all of them go in a single write after the
            // loop.
            AppendSetPointMessage(write, reg->GetNumberOnBoard(), code);
            gas.SetSentSetPoint(code);
        }
    }
    if (write.Length > 0) {
        WriteGasBoardData(bus, GetAddress(), Log(), write);
    }
}

BoardTurn CGasModule::ServeCycle(CBusSheduler& sheduler, size_t /*position*/) {
    // The scheduler decides which cycles belong to this board's number. The result always asks for
    // the read errors to be checked.
    if (CBusSheduler::IsModuleSlot(BoardNumber, sheduler.GetCycle())) {
        Cycle();
    }
    return BoardTurn::CheckReadErrors;
}

void CGasModule::RemoveElements(CAdapter& adapter) { RemoveBoardRegulators(adapter, GetBoardUniqueNumber()); }

LostBoardEntry CGasModule::GetLostEntry(CAdapter& /*adapter*/) const {
    // The reported device number is the module's EqualNumber plus 1.
    return {"RemoveDevice i_GM", TYPE_GM, 0, static_cast<uint16_t>(GetEqualNumber() + 1)};
}
