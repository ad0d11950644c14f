// The functional-regulator board: its configuration, set points, measurements and calibration.
#include "bus/FuncRegulator.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/NumberConversion.h"
#include "bus/Adapter.h"
#include "bus/BoardRemoval.h"
#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "bus/GasBoard.h"
#include "bus/ReplyParser.h"
#include "services/Log.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "regulation/Regulator.h"

namespace {

// Measurement kinds by the high nibble of the slot byte, and where their indices start.
constexpr uint8_t kNibbleFlow = 0;
constexpr uint8_t kNibblePressure = 1;
constexpr uint8_t kNibbleAtm = 2;
constexpr uint8_t kNibbleOutput = 3;
// Base index per measurement kind, added to the low nibble of the slot byte; kinds 4 and up get
// base 0. With a low nibble of at most 15 and a base of at most 9, an index is at most 24, which
// stays inside the 32 entries of `sequence` and `seen`.
constexpr uint8_t kIndexBase[] = {0, 3, 6, 9};

constexpr uint8_t kCmdGasType = 4;
constexpr uint8_t kCmdPressureMode = 7;
constexpr uint8_t kCmd8 = 8;
constexpr uint8_t kAtmChannel = 3;
// ReadGasBoard stops at the first read that succeeds, so this is a ceiling on attempts.
constexpr int kReadTries = 11;
// A CONFIG carries at least the position byte.
constexpr uint8_t kConfigLength = 3;
constexpr uint8_t kInjectorBoard = 0;
constexpr uint8_t kDetectorBoard = 1;
// The largest difference between desired and measured value, in channel units, that ChannelCode
// counts as on target.
constexpr float kTolerance = 0.04f;
// A detector regulator's codes stay within what each of its three channels takes.
constexpr uint32_t kDetectorCodeLimit[] = {16000, 25900, 58000};
// The set-point field has 24 bits.
constexpr uint32_t kCodeField = 0xFFFFFF;

// The event number 0 here is replaced on every reply: ParseGasBoardReply takes the origin by value
// and puts the board's equal number in it.
const ReplyOrigin kOrigin{ReplyEncoding::LengthFirst, "current = ", "CFuncRegulator::ParseData ExtraLength\n", TYPE_FR, 0,
                          false};

}  // namespace

CFuncRegulator::CFuncRegulator(platform::BusDevice& bus, uint8_t address, platform::Mutex& busMutex, CAdapter& hub)
    : bus(bus), busMutex(busMutex), hub(hub) {
    SetAddress(address);
}

CLog& CFuncRegulator::Log() { return GasBoardLog(hub); }

void CFuncRegulator::SetCalibration(float v) { calibration = ClampGasBoardCalibration(v, atmPressure); }

int16_t CFuncRegulator::GetCalibrationCode() const {
    // Calibration is kept within ±10.0, so the code lies within ±10000 and fits int16_t. For
    // example, 2.5 gives 2500 and -0.0017 gives -1 because the value is truncated.
    return static_cast<int16_t>(model::TruncToInt32(static_cast<double>(calibration) * 1000.0));
}

void CFuncRegulator::Reset() {
    // The whole reset sequence holds the bus mutex, so no other exchange can slip between the
    // steps.
    std::lock_guard<platform::Mutex> lock(busMutex);
    platform::Console& con = platform::Con();
    con.Print("CFuncRegulator: Reset\n");
    ResetBoard(bus, GetAddress(), Log());
    // Reads whatever the board answers to the reset before the request is sent. All reads here use
    // the member bus.
    ReadData(bus);
    con.Print("CFuncRegulator: Request\n");
    Request(kGasRequestValue);
    WaitAck(bus, GetAddress(), Log());
    con.Print("CFuncRegulator: ReadData\n");
    ReadData(bus);
    // Command 8 with value 0 ends the sequence; its result is not checked.
    SendCommand8(0);
}

bool CFuncRegulator::Request(uint8_t value) {
    platform::Con().Printf("CFuncRegulator Request %d\n", value);
    return SendGasBoardCommand(bus, GetAddress(), Log(), kGasCmdRequest, value);
}

bool CFuncRegulator::SendGasType(uint8_t value) {
    platform::Con().Printf("CFuncRegulator SendGasType %d\n", value);
    return SendGasBoardCommand(bus, GetAddress(), Log(), kCmdGasType, value);
}

bool CFuncRegulator::SendPressureMode(uint8_t value) {
    return SendGasBoardCommand(bus, GetAddress(), Log(), kCmdPressureMode, value);
}

bool CFuncRegulator::SendCommand8(uint8_t value) { return SendGasBoardCommand(bus, GetAddress(), Log(), kCmd8, value); }

void CFuncRegulator::SendCalibration(int16_t code) {
    BusCadr cadr;
    // The signed code is sent as two's complement, low byte first. For example, 2500 = 0x09C4
    // gives C4 09, and -1 gives FF FF.
    const auto word = static_cast<uint16_t>(code);
    // The leading 3 counts the bytes after it: type, low byte and high byte.
    const uint8_t message[] = {3, kGasMsgCalibration, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    for (uint8_t byte : message) {
        cadr.Body[cadr.Length++] = byte;
    }
    WriteGasBoardData(bus, GetAddress(), Log(), cadr);
}

int16_t CFuncRegulator::ReadData(platform::BusDevice& readBus) {
    return ReadGasBoard(readBus, GetAddress(), hub,
                        {"CFuncRegulator", TYPE_FR, GetEqualNumber(), kReadTries, GasBoardReadEnd::Ack},
                        [this](const BusCadr& reply) { ParseData(reply); });
}

void CFuncRegulator::ParseData(const BusCadr& cadr) {
    ParseGasBoardReply(cadr, kOrigin, GetEqualNumber(), hub, [this](const IntDataCadr& m) { HandleRecord(m); });
}

uint8_t CFuncRegulator::HandleRecord(const IntDataCadr& message) {
    return HandleGasBoardRecord(
        *this, messageFlags, BoardNumber, hub, message,
        {"CFuncRegulator: VERSION\n", "CFuncRegulator: CONFIG\n", kConfigLength,
         [this](const IntDataCadr& m) { HandleMeasurement(m); }, [this](const IntDataCadr& m) { Configure(m); },
         [this](const IntDataCadr&) { platform::Con().Printf("CFuncRegulator (%d): UNKNOWN\n", position); }});
}

void CFuncRegulator::Configure(const IntDataCadr& message) {
    platform::Console& con = platform::Con();
    CChromatograph* chrom = hub.GetChromatograph();
    if (chrom == nullptr) {
        return;
    }
    // Body[2] is the regulator's position on the board; kConfigLength guarantees that it was
    // received.
    SetPosition(message.Body[2]);
    int holders = 0;
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        CRegulator* reg = chrom->GetRegulator(i);
        // Counts the regulators already at this position on either board. Each match sets
        // BoardNumber to the other board number, so with one match on board 0 the new regulator
        // goes on board 1. With no match, BoardNumber keeps its current value.
        if (reg->GetNumberOnBoard() == position) {
            BoardNumber = reg->GetBoardNumber() == 0 ? 1 : 0;
            ++holders;
        }
    }
    // With two holders, both board numbers at this position are already taken and nothing is
    // added. BoardNumber then comes from the last match.
    if (holders < 2) {
        auto* reg = new CRegulator();
        reg->SetUniqueNumber(GetBoardUniqueNumber());
        con.Printf("GetBoardNumber() = %d\n", BoardNumber);
        reg->SetBoardNumber(BoardNumber);
        reg->SetGMBoardNumber(static_cast<uint8_t>(GetEqualNumber()));
        con.Printf("GetGMBoardNumber() = %d\n", GetEqualNumber());
        reg->SetFuncRegulator();
        con.Printf("tempRegulator->GetBoardNumber() = %d\n", reg->GetBoardNumber());
        reg->SetNumberOnBoard(position);
        reg->SetType(TYPE_REG);
        // Any subtype other than the injector board, including unknown ones, builds a
        // three-channel detector regulator. Only the console line tells them apart.
        if (GetSubType() == kInjectorBoard) {
            reg->SetSubType(REG_TYPE_INJ);
            reg->SetChannelCount(2);
            reg->SetChannelKind(0, 1);
            reg->SetChannelKind(1, 0);
            con.Print("newReg REG_TYPE_INJ\n");
        } else {
            reg->SetSubType(REG_TYPE_DET);
            reg->SetChannelCount(3);
            for (uint8_t c = 0; c < 3; ++c) {
                reg->SetChannelKind(c, 0);
            }
            con.Print(GetSubType() == kDetectorBoard ? "newReg REG_TYPE_DET\n" : "newReg default\n");
        }
        chrom->AddRegulator(reg);
    }
    // The first board to report a sensor keeps pressureSensorElsewhere at 0 and feeds the model's
    // pressure. A board configured after the store already has a sensor sets it to 1.
    NoteGasBoardSensor(chrom->GetAmbientStore(), pressureSensorElsewhere, true);
    char text[32];
    std::snprintf(text, sizeof text, "FR(%d) MC ", GetEqualNumber());
    name = text;
}

float CFuncRegulator::Scale(uint8_t c) const {
    return GetSubType() == kInjectorBoard && pressureMode == 0 && c == 0 ? 1000.0f : 100.0f;
}

void CFuncRegulator::HandleMeasurement(const IntDataCadr& message) {
    if (message.Length < kGasMeasurementLength) {
        return;
    }
    const uint8_t b = message.Body[1];
    const uint8_t q = message.Body[2];
    const uint32_t v = Little24(message.Body + 3);
    const uint8_t nibble = b >> 4;
    const uint8_t c = b & 0x0F;
    // Example: slot byte 0x12 is kind 1 (pressure), channel 2, index 3 + 2 = 5.
    const uint8_t index = static_cast<uint8_t>(c + (nibble < 4 ? kIndexBase[nibble] : 0));
    // Sequence bytes wrap, so 255 followed by 0 passes. The first message for an index is never
    // checked because `seen` starts at 0. A gap is only reported; the value is still used.
    if (seen[index] == 1 && q != static_cast<uint8_t>(sequence[index] + 1)) {
        platform::Con().Printf("ERROR(%d)(%d) = (%d) (%d) FR\n", GetAddress(), index, sequence[index], q);
        hub.PostEvent(TYPE_FR, GetEqualNumber(), kEventErrorDataLoss);
    }
    seen[index] = 1;
    sequence[index] = q;

    CChromatograph* chrom = hub.GetChromatograph();
    if (chrom == nullptr) {
        return;
    }
    // Everything below runs once per regulator at this position on this board. If no regulator
    // matches, not even the atmospheric pressure is taken.
    ForEachGasBoardRegulator(*chrom, position, BoardNumber, [&](CRegulator& reg) {
        if (nibble == kNibbleAtm) {
            TakeGasBoardAtmPressure(*chrom, v, pressureSensorElsewhere, atmPressure);
            return;
        }
        // A channel the regulator does not have must not overwrite one it has.
        if (c >= reg.GetChannelCount()) {
            return;
        }
        CGasChannel& gas = reg.GetGasChannel(c);
        // Only flow uses Scale. For example, v = 12345 is 12.345 for flow on channel 0 of an
        // injector board with pressure mode 0, and 123.45 as a pressure.
        const float x = static_cast<float>(v / static_cast<double>(nibble == kNibbleFlow ? Scale(c) : 100.0f));
        if (nibble == kNibblePressure) {
            gas.SetFirstReading(x);
            gas.SetNewData();
        } else if (nibble == kNibbleFlow) {
            gas.SetSecondReading(x);
            uint8_t slot = 0;
            // The slot that GetElementByRegulator fills in tells StoreInjectorColumnValues which
            // of the element's regulators this is.
            CElement* element = chrom->GetElementByRegulator(reg.CElement::GetUniqueNumber(), &slot, 0);
            StoreInjectorColumnValues(*chrom, element, slot, gas);
        } else if (nibble == kNibbleOutput) {
            // The output value is kept raw, without scaling.
            gas.SetDriveCode(v);
        }
    });
}

uint32_t CFuncRegulator::ChannelCode(uint8_t c, uint8_t regulatorSubType, CGasChannel& gas, float desired,
                                     bool analysis, uint32_t now) {
    CChromatograph& chrom = *hub.GetChromatograph();
    const float measured = gas.GetMeasuredValue();
    // m is 0 for a non-flow channel. Otherwise it is the channel's mode plus one, and modes 1 and
    // 2 (m = 2 or 3) take the set point from the column calculation instead of the caller's value.
    const uint8_t m = gas.IsFlowChannel() ? gas.GetCurrentMode() + 1 : 0;
    if (gas.IsDesiredChanged(desired)) {
        // A new set point restarts the settling time before adaptation is judged.
        gas.SetSetPointTime(now);
    }
    if (m == 2 || m == 3) {
        desired = analysis ? chrom.CalcColumnGasValue(gas, desired, 1) : chrom.CalcColumnGasCurrent(gas, 1);
    }
    gas.SetDesired(desired);
    // The adjust factor is applied before it may be reset below, so a reset to 1.0 takes effect
    // only on the next step.
    const float v = gas.GetAdjust() * desired;
    // Once the settling time has passed, an error above kTolerance that has lasted longer than the
    // error time since the last on-target step resets the adjust factor and restarts settling. Any
    // on-target step refreshes the adapt time.
    if (SecondsElapsed(gas.GetSetPointTime(), now) > chrom.GetAdjustTime()) {
        if (std::fabs(desired - measured) > kTolerance) {
            if (SecondsElapsed(gas.GetAdaptTime(), now) > chrom.GetErrorTime()) {
                gas.SetAdjust(1.0f);
                gas.SetSetPointTime(now);
            }
        } else {
            gas.SetAdaptTime(now);
        }
    }
    // Example: desired 1.5, adjust 1.0 and scale 100 give code 150. The truncation is limited to
    // the 24-bit field.
    uint32_t u = model::TruncToUint32(v * Scale(c), kCodeField);
    if (regulatorSubType == REG_TYPE_DET && c < 3 && u > kDetectorCodeLimit[c]) {
        // Example: a detector channel 1 code of 30000 is sent as 25900.
        u = kDetectorCodeLimit[c];
    }
    return u;
}

void CFuncRegulator::RegulationStep() {
    CChromatograph* chrom = hub.GetChromatograph();
    if (chrom == nullptr) {
        return;
    }
    ClockThread* clock = hub.GetGlobalTime();
    // Without a clock, every time is 0, so no elapsed-time test in ChannelCode passes.
    const uint32_t now = clock != nullptr ? clock->GetValueInSecondsOnly() : 0;
    AmbientStore& ambient = chrom->GetAmbientStore();
    // A change in the model's pressure offset triggers a resend of the atmospheric pressure. It is
    // scaled by 100 and sent on slot 3, so 101.3 becomes 10130.
    if (ambient.GetPressureOffset() != sentPressureCorrection) {
        BusCadr cadr;
        AppendSetPointMessage(cadr, kAtmChannel,
                              model::TruncToUint32(static_cast<double>(ambient.GetAtmosphericPressure()) * 100.0,
                                                   kCodeField));
        WriteGasBoardData(bus, GetAddress(), Log(), cadr);
        sentPressureCorrection = ambient.GetPressureOffset();
    }
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        CRegulator* reg = chrom->GetRegulator(i);
        // Only the regulator created by this board's CONFIG carries its unique number.
        if (reg->GetUniqueNumber() != GetBoardUniqueNumber()) {
            continue;
        }
        for (uint8_t c = 0; c < reg->GetChannelCount(); ++c) {
            CGasChannel& gas = reg->GetGasChannel(c);
            // A channel is served only after a new pressure measurement marked it. ClearNewData
            // below makes it wait for the next one.
            if (gas.HasNewData() == 0) {
                continue;
            }
            CElement* element = chrom->GetElementByGasChannel(gas.GetUniqueNumber(), nullptr);
            if (element == nullptr) {
                continue;
            }
            const int16_t startNumber = chrom->GetElementStartNumber(element->GetUniqueNumber());
            if (startNumber == chrom->GetNoChannelNumber()) {
                continue;
            }
            CChannel* channel = chrom->GetStartChannel(static_cast<uint8_t>(startNumber));
            // A missing start channel counts as off, so the code stays 0.
            const uint8_t stage = channel != nullptr ? channel->GetStage() : static_cast<uint8_t>(STAGE_OFF);
            uint32_t u = 0;
            if (stage == STAGE_ANALYSIS) {
                const float ramp = GasChannelRampSetPoint(gas, hub.GetGlobalTime());
                u = ChannelCode(c, reg->GetSubType(), gas, ramp, true, now);
                EndGasChannelRamp(gas, ramp);
            } else if (stage != STAGE_OFF) {
                u = ChannelCode(c, reg->GetSubType(), gas, gas.GetDesiredValue(), false, now);
            }
            // A channel that goes off gets code 0 written too: the board would otherwise keep its gas flowing.
            if (u != gas.GetSentSetPoint()) {
                if (stage == STAGE_ANALYSIS) {
                    platform::Con().Printf("FR An WriteData power %d %d %d %d\n", reg->GetNumberOnBoard(), c, u,
                                           gas.GetSentSetPoint());
                }
                BusCadr cadr;
                AppendSetPointMessage(cadr, c, u);
                WriteGasBoardData(bus, GetAddress(), Log(), cadr);
                gas.SetSentSetPoint(u);
            }
            gas.PushSetPointCode(u);
            gas.ClearNewData();
        }
    }
}

BoardTurn CFuncRegulator::ServeCycle(CBusSheduler& sheduler, size_t /*position*/) {
    sheduler.FuncRegulatorsStep(*this);
    // This board's read errors are checked after the scheduler's regulator step.
    return BoardTurn::CheckReadErrors;
}

void CFuncRegulator::RemoveElements(CAdapter& adapter) { RemoveBoardRegulators(adapter, GetBoardUniqueNumber()); }

LostBoardEntry CFuncRegulator::GetLostEntry(CAdapter& /*adapter*/) const {
    // Reported one above the position on the board.
    return {"RemoveDevice i_FR", TYPE_FR, 0, static_cast<uint16_t>(GetPhysicalNumber() + 1)};
}
