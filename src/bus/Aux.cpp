// The auxiliary board: its version, the measurement it reports and the value the unit keeps of it.
#include "bus/Aux.h"

#include <cmath>
#include <mutex>
#include <string>

#include "base/ByteOrder.h"
#include "bus/Adapter.h"
#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "bus/ReplyParser.h"
#include "model/Chromatograph.h"

namespace {

// TakeVersion is handed this number together with the version text from each version message.
constexpr size_t kShortVersionFrom = 11;
// Payload bytes the measurement handler reads: two unused bytes and the raw value.
constexpr uint8_t kMeasurementLength = 1 + 6;

constexpr double kUnitsPerCount = 1.6929e-05;
constexpr float kCorrectedRange = 250.0f;
constexpr float kLowestShown = 50.0f;

// This tells ParseBusReply how the board's replies are laid out, which texts it logs, and that its
// events come under kEventSource.
const ReplyOrigin kAuxReplyOrigin = {ReplyEncoding::TypeFirst, "CAux: current = ", "CAux::ParseData ExtraLength\n",
                                     CAux::kEventSource, 0, false};

}  // namespace

CAux::CAux(platform::BusDevice& busDevice, uint8_t address, platform::Mutex& mutex, CAdapter* adapter)
    : bus(busDevice), busMutex(mutex), hub(adapter) {
    SetAddress(address);
}

CLog& CAux::Log() const { return HubLog(hub); }

// Without a hub the event is dropped; otherwise it is posted under the board's device class and
// its equal number.
void CAux::PostEvent(uint32_t code) {
    if (hub != nullptr) {
        hub->PostEvent(kEventSource, GetEqualNumber(), code);
    }
}

// Each command follows SendBoardCommand's pattern: acknowledge poll, command frame, status poll.
// Callers hold busMutex.
void CAux::SendCommand(uint8_t code, const uint8_t* args, uint8_t count) {
    SendBoardCommand(bus, GetAddress(), Log(), code, args, count);
}

void CAux::SendCommand2() { SendCommand(kCmdVersion, nullptr, 0); }
void CAux::Request(uint8_t value) { SendCommand(kCmdRequest, &value, 1); }
void CAux::SendCommand3(uint8_t value) { SendCommand(kCmdCommand3, &value, 1); }
void CAux::SendFrequency(uint8_t code) { SendCommand(kCmdFrequency, &code, 1); }

void CAux::Run() {
    // The chromatograph is marked before the lock is taken; only the bus exchanges below run under
    // busMutex.
    CChromatograph* chrom = hub != nullptr ? hub->GetChromatograph() : nullptr;
    if (chrom != nullptr) {
        chrom->SetAuxPresent(1);
    }
    // The slot counts from 1 and is capped at kLastSlot. For example, equal number 0 gives slot 1,
    // and equal number 12 gives 13, which is capped to 9.
    const uint32_t slot = GetEqualNumber() + 1;
    Slot = static_cast<uint8_t>(slot > kLastSlot ? kLastSlot : slot);
    std::lock_guard<platform::Mutex> lock(busMutex);
    SendCommand2();
    Request(3);
    SendCommand3(0);
    SendFrequency(6);
}

void CAux::Cycle() {
    std::lock_guard<platform::Mutex> lock(busMutex);
    if (ReadData() == kReadFailed) {
        IncReadErrors();
    } else {
        ClearReadErrors();
    }
}

uint16_t CAux::ReadData() {
    BusCadr reply;
    int r = 1;
    // The read address is rebuilt before every attempt because BusRead overwrites reply.Address
    // with the frame's first byte. There are at most kReadAttempts (11) reads.
    for (int attempt = 0; r != 0 && attempt < kReadAttempts; ++attempt) {
        reply.Address = kBusDataRead | (GetAddress() & kBusAddressMask);
        r = BusRead(bus, reply, Log());
    }
    if (r != 0) {
        PostEvent(kEventErrorDataRead);
        return kReadFailed;
    }
    // The status poll that closes the exchange has its result ignored.
    PollStatus(bus, GetAddress());
    return ParseData(reply);
}

uint8_t CAux::ParseData(BusCadr record) {
    uint8_t handled = 0;
    ParseBusReply(
        record, kAuxReplyOrigin,
        [&](const IntDataCadr& message) {
            // Only messages that ParseBusReply delivers are counted; the errors it reports go to
            // PostEvent instead.
            ++handled;
            HandleRecord(message);
        },
        [&](uint32_t, uint32_t, uint32_t code) { PostEvent(code); });
    return handled;
}

void CAux::HandleRecord(IntDataCadr message) {
    if (message.Body[0] == kMsgVersion) {
        // The version text is every byte of the message after its type byte.
        TakeVersion(std::string(reinterpret_cast<const char*>(message.Body + 1), message.Length - 1u),
                    kShortVersionFrom);
    } else if (message.Body[0] == kMsgMeasurement && message.Length >= kMeasurementLength) {
        // The raw value sits little-endian in payload bytes 3 to 6. The length check above keeps
        // those bytes inside the message.
        const uint32_t x = GetLittleEndian32(message.Body + 3);
        CChromatograph* chrom = hub != nullptr ? hub->GetChromatograph() : nullptr;
        if (chrom != nullptr) {
            chrom->SetTTO(ConvertTTO(x));
        }
    }
}

BoardTurn CAux::ServeCycle(CBusSheduler& sheduler, size_t /*position*/) {
    // Only the cycle that equals Slot reads. Every cycle still answers CheckReadErrors, so the
    // scheduler checks the error count each time.
    if (Slot == sheduler.GetCycle()) {
        Cycle();
    }
    return BoardTurn::CheckReadErrors;
}

void CAux::RemoveElements(CAdapter& adapter) {
    if (CChromatograph* chrom = adapter.GetChromatograph()) {
        chrom->SetAuxPresent(0);
    }
}

LostBoardEntry CAux::GetLostEntry(CAdapter& /*adapter*/) const {
    // The board is listed under kind TYPE_AUX, numbered from 1 by its equal number.
    return {"RemoveDevice i_Aux", TYPE_AUX, 0, static_cast<uint16_t>(GetEqualNumber() + 1)};
}

float CAux::ConvertTTO(uint32_t raw) {
    // For example, a raw value of 10,000,000 scales to 169.29. That is below 250, so 7% of the gap
    // is added: 169.29 + 80.71 × 0.07 = 174.94. It then rounds to 175.
    float v = static_cast<float>(static_cast<double>(raw) * kUnitsPerCount);
    if (v < kCorrectedRange) {
        v = static_cast<float>(v + (static_cast<double>(kCorrectedRange) - v) * 7.0 / 100.0);
    }
    // Adding 0.5 before floor rounds halves upward. A value that ends below 50 is then shown as 0.
    v = std::floor(v + 0.5f);
    if (v < kLowestShown) {
        v = 0.0f;
    }
    return v;
}
