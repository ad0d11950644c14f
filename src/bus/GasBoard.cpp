// What both gas boards do alike: their messages and regulators, atmospheric pressure, calibration limits,
// set-point ramps and the bus exchanges.
#include "bus/GasBoard.h"

#include <cmath>

#include <string>
#include <string_view>

#include "base/TextUtils.h"
#include "bus/Adapter.h"
#include "bus/BusAccess.h"
#include "bus/Device.h"
#include "services/Log.h"
#include "model/AmbientStore.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Console.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

// Message flags: a VERSION and a CONFIG message arrived.
constexpr uint8_t kFlagVersion = 0x01;
constexpr uint8_t kFlagConfig = 0x10;
constexpr uint8_t kFlagsConfigured = kFlagVersion | kFlagConfig;

constexpr float kCalibrationLimit = 10.0f;
constexpr uint8_t kInjectorWithColumn = 1;
constexpr uint8_t kQuantitySpeed = 2;
constexpr uint8_t kQuantityFlow = 3;

// Notes a VERSION or CONFIG message in the flags; once both came, the board is configured.
void NoteMessage(CDevice& board, uint8_t& flags, uint8_t flag) {
    flags |= flag;
    // SetConfigured is called on every VERSION or CONFIG that arrives once both flags are set, not
    // only the first time.
    if (flags == kFlagsConfigured) {
        board.SetConfigured();
    }
}

// A name message [2][s][-][text]: names the regulators of that board numbered s + 1 on it.
void NameRegulators(CChromatograph& chrom, const IntDataCadr& message, uint8_t boardNumber) {
    // With exactly 3 bytes the name is empty but still set. Body[2] is skipped, and the text
    // starts at Body[3].
    if (message.Length < 3) {
        return;
    }
    const std::string name =
        WithoutControlBytes(std::string_view(reinterpret_cast<const char*>(message.Body + 3), message.Length - 3u));
    // Example: slot byte 0 names the regulators numbered 1 on that board.
    ForEachGasBoardRegulator(chrom, message.Body[1] + 1, boardNumber,
                             [&name](CRegulator& reg) { reg.SetText(0, name); });
}

}  // namespace

CLog& GasBoardLog(CAdapter& hub) {
    // One shared closed log serves every caller whose hub has no log.
    static CLog closed;
    return hub.GetLog() != nullptr ? *hub.GetLog() : closed;
}

void ForEachGasBoardRegulator(CChromatograph& chrom, int numberOnBoard, uint8_t boardNumber,
                              const std::function<void(CRegulator&)>& visit) {
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        CRegulator* reg = chrom.GetRegulator(i);
        if (reg->GetNumberOnBoard() == numberOnBoard && reg->GetBoardNumber() == boardNumber) {
            visit(*reg);
        }
    }
}

float ClampGasBoardCalibration(float value, float atmPressure) {
    // NaN and a board with no measured pressure yet both give 0. Otherwise, for example, 12.3
    // becomes 10.0 and -3.2 stays -3.2; infinities clamp to ±10.
    if (atmPressure == 0.0f || std::isnan(value)) {
        return 0.0f;
    }
    return value < -kCalibrationLimit ? -kCalibrationLimit : (value > kCalibrationLimit ? kCalibrationLimit : value);
}

void NoteGasBoardSensor(AmbientStore& ambient, uint8_t& elsewhere, bool hasSensor) {
    if (ambient.HasPressureSensor()) {
        elsewhere = 1;
    }
    if (hasSensor) {
        ambient.SetPressureSensor();
    }
}

void TakeGasBoardAtmPressure(CChromatograph& chrom, uint32_t value, uint8_t elsewhere, float& own) {
    // The board's own value is always updated, even when the model's pressure comes from another
    // board.
    own = GasBoardAtmPressure(value);
    if (elsewhere == 0) {
        chrom.GetAmbientStore().PushPressure(own);
    }
}

void StoreInjectorColumnValues(CChromatograph& chrom, CElement* element, uint8_t regulatorSlot, CGasChannel& gas) {
    // Only an injector of the column subtype gets speed (quantity 2) and flow (quantity 3). Any
    // other element, or none, leaves the channel's column values as they were.
    if (element != nullptr && element->GetType() == TYPE_INJ && element->GetSubType() == kInjectorWithColumn) {
        const float speed = chrom.CalcColumnGasMeasured(element, gas, kQuantitySpeed, regulatorSlot);
        const float flow = chrom.CalcColumnGasMeasured(element, gas, kQuantityFlow, regulatorSlot);
        gas.SetColumnValues(speed, flow);
    }
}

float GasBoardAtmPressure(uint32_t value) {
    return static_cast<float>(static_cast<double>(value) * 0.001662177 + 10.555556);
}

void AppendSetPointMessage(BusCadr& cadr, uint8_t slot, uint32_t code) {
    // The leading 5 counts the bytes after it. The code goes low byte first and bits above 23 are
    // dropped, so 0x012345 is sent as 45 23 01.
    const uint8_t message[] = {5, kGasMsgSetPoint, slot, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                               static_cast<uint8_t>(code >> 16)};
    for (uint8_t byte : message) {
        cadr.Body[cadr.Length++] = byte;
    }
}

void WriteGasBoardData(platform::BusDevice& bus, uint8_t address, CLog& log, const BusCadr& cadr) {
    // Works on a copy, so the caller's frame keeps its own address.
    BusCadr frame = cadr;
    frame.Address = kBusDataWrite | (address & kBusAddressMask);
    BusWrite(bus, frame, log);
    PollStatus(bus, address);
}

bool SendGasBoardCommand(platform::BusDevice& bus, uint8_t address, CLog& log, uint8_t code, uint8_t value) {
    return SendBoardCommand(bus, address, log, code, &value, 1) != kBusCommandNotSent;
}

int16_t ReadGasBoard(platform::BusDevice& bus, uint8_t address, CAdapter& hub, const GasBoardReader& reader,
                     const std::function<void(const BusCadr&)>& parse) {
    BusCadr reply;
    // r starts nonzero, so a reader with zero tries goes straight to the error path.
    int r = -1;
    for (int i = 0; i < reader.tries && r != 0; ++i) {
        // The read address is set again before each attempt.
        reply.Address = kBusDataRead | (address & kBusAddressMask);
        r = BusRead(bus, reply, GasBoardLog(hub));
    }
    if (r != 0) {
        platform::Con().Printf("%s: ReadData(%d): Reading error (ii = %d)...\n", reader.name, address, r);
        hub.PostEvent(reader.source, reader.number, kEventErrorDataRead);
        return -1;
    }
    parse(reply);
    if (reader.end == GasBoardReadEnd::Ack) {
        WaitAck(bus, address, GasBoardLog(hub));
    } else {
        PollStatus(bus, address);
    }
    return 0;
}

void ParseGasBoardReply(const BusCadr& cadr, ReplyOrigin origin, uint32_t number, CAdapter& hub,
                        const MessageHandler& handle) {
    // The origin is a copy, so the caller's constant origin keeps its own event number.
    origin.eventNumber = number;
    ParseBusReply(cadr, origin, handle,
                  [&hub](uint32_t source, uint32_t event, uint32_t code) { hub.PostEvent(source, event, code); });
}

float GasChannelRampSetPoint(CGasChannel& gas, const ClockThread* clock) {
    if (gas.GetProgramming() != 1) {
        return gas.GetDesiredValue();
    }
    platform::Console& con = platform::Con();
    const float y2 = static_cast<float>(gas.GetCurrentIso().GetValueTenths());
    float y1 = 0.0f;
    float x2 = 0.0f;
    if (const IsoBar* prev = gas.GetPrevIso()) {
        y1 = static_cast<float>(prev->GetValueTenths());
        const int32_t rate = prev->GetRateRaw();
        if (rate != 0) {
            // The ramp's length in seconds, from the rise in tenths and the previous point's rate.
            // With no previous point or a zero rate, it stays 0.
            x2 = static_cast<float>(std::fabs(static_cast<double>(y2) - y1) * 60.0 / rate);
        }
    } else {
        con.Print("PrevIso == NULL\n");
    }
    const float x1 = 0.0f;
    const float x = clock != nullptr ? static_cast<float>(clock->SecondsSinceWithHundredths(gas.GetStartTime())) : 0.0f;
    con.Printf("y2 = %f\n", y2);
    con.Printf("y1 = %f\n", y1);
    con.Printf("x2 = %f\n", x2);
    con.Printf("x1 = %f\n", x1);
    con.Printf("x = %f\n", x);
    float controlAction = 0.0f;
    if (x2 - x1 != 0.0f) {
        // Linear interpolation in tenths. Example: y1 = 1000, y2 = 1500 and x2 = 300 give 1250 at
        // x = 150, which is returned as 125.0.
        controlAction = y2 > y1 ? (y2 - y1) * (x - x1) / (x2 - x1) + y1 : y1 - (y1 - y2) * (x - x1) / (x2 - x1);
    }
    // Past the ramp's end, or on a flat step, the target is held. With x2 = 0 any x above 0 gives
    // y2, while x = 0 leaves the action at 0.
    if (y2 == y1 || x > x2) {
        controlAction = y2;
    }
    con.Printf("controlAction = %f\n", controlAction);
    // Converts tenths to channel units.
    gas.SetRampValue(controlAction / 10.0f);
    return gas.GetRampValue();
}

void EndGasChannelRamp(CGasChannel& gas, float setPoint) {
    const IsoBar* prev = gas.GetPrevIso();
    if (gas.GetProgramming() != 1 || prev == nullptr) {
        return;
    }
    const IsoBar& current = gas.GetCurrentIso();
    // The direction comes from the values in tenths; the comparison uses the point's value in
    // channel units, the same units as the set point.
    const bool rising = current.GetValueTenths() > prev->GetValueTenths();
    if (rising ? setPoint >= current.GetValue() : setPoint <= current.GetValue()) {
        gas.SetRampDone();
    }
}

uint8_t HandleGasBoardRecord(CDevice& board, uint8_t& flags, uint8_t boardNumber, CAdapter& hub,
                             const IntDataCadr& message, const GasBoardRecords& records) {
    platform::Console& con = platform::Con();
    const uint8_t n = message.Length;
    switch (message.Body[0]) {
        case kGasMsgVersion:
            con.Print(records.versionLine);
            // The version text is everything after the type byte.
            board.SetVersion(std::string(reinterpret_cast<const char*>(message.Body + 1), n - 1u));
            NoteMessage(board, flags, kFlagVersion);
            return 1;
        case kGasMsgName:
            if (CChromatograph* chrom = hub.GetChromatograph()) {
                NameRegulators(*chrom, message, boardNumber);
            }
            // A name with no model is still counted as handled.
            return 1;
        case kGasMsgMeasurement:
            records.measurement(message);
            return 1;
        case kGasMsgConfig:
            con.Print(records.configLine);
            if (n < records.configLength) {
                // A short CONFIG is printed but neither configures the board nor sets its flag.
                return 1;
            }
            records.configure(message);
            NoteMessage(board, flags, kFlagConfig);
            return 1;
        default:
            records.unknown(message);
            return 0;
    }
}
