// The board reply parser against whatever a board may send: it never reads past the reply's Length, every
// message it hands on lies inside the reply, and an overrun posts exactly one ErrorDataRead. The first
// input byte picks the board kind; the rest is the reply body. First bytes from 0xF0 run the gas boards'
// own message handlers over the reply instead, against a model with one channel.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/Aux.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "bus/ReplyParser.h"
#include "services/Locks.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Mutex.h"
#include "regulation/Detector.h"

namespace {

// One row per board kind, with the texts and event identity that board parses with.
const ReplyOrigin kOrigins[] = {
    {ReplyEncoding::TypeFirst, "CAmplifier: current = ", "CAmplifier::ParseData ExtraLength\n", 0, 1, false},
    {ReplyEncoding::TypeFirst, "CAux: current = ", "CAux::ParseData ExtraLength\n", 15, 0, false},
    {ReplyEncoding::LengthFirst, "current = ", "CFuncRegulator::ParseData ExtraLength\n", 14, 0, false},
    {ReplyEncoding::LengthFirst, "CGasModule: current = ", "CGasModule::ParseData ExtraLength\n", 13, 0, false},
    {ReplyEncoding::LengthFirst, "CPowerModule: current = ", "CPowerModule::ParseData ExtraLength\n", 12, 0, true},
};

// A unit with one channel, a flame amplifier board with its detector and an auxiliary board, saving data.
struct Unit {
    Unit() {
        chrom.AddChannel(CChannel(nullptr));
        chrom.SetDataSaveEnable(1);
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        hub.SetStartupComplete();
        amplifier.SetType(kBoardAmplifier);
        amplifier.SetBoardUniqueNumber(77);
        amplifier.Run();
        detector = chrom.GetDetectorByBoardUniqueNumber(77);
        aux.SetType(kBoardAux);
    }
    platform::AbsentBusDevice bus;
    UnitLocks locks;
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    CAmplifier amplifier{bus, 1, locks.busMutex, &hub};
    CAux aux{bus, 2, locks.busMutex, &hub};
    CDetector* detector = nullptr;
};
constexpr size_t kOriginCount = sizeof kOrigins / sizeof kOrigins[0];
constexpr uint8_t kGasBoardRows = 0xF0;

// The gas boards' own parsing and handling: every message a board may send lands in the model without a
// read or write out of place (the sanitizers watch); regulators and events stay within what the reply holds.
void HandleAsGasBoard(const BusCadr& cadr, bool gasModule) {
    static platform::AbsentBusDevice bus;
    static platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    chrom.AddChannel(CChannel(nullptr));
    EventQueue events;
    CAdapter hub;
    hub.SetChrom(&chrom);
    hub.SetEventQueue(&events);
    if (gasModule) {
        CGasModule board(bus, 5, busMutex, hub);
        board.ParseData(cadr);
        board.ParseData(cadr);  // again, now with the regulators the first pass may have made
        board.RegulationStep();
    } else {
        CFuncRegulator board(bus, 5, busMutex, hub);
        board.SetSubType(cadr.Length % 3);
        board.ParseData(cadr);
        board.ParseData(cadr);
        board.RegulationStep();
    }
    // At most six regulators per CONFIG message of 26 bytes (gas module), one per 3 bytes (functional regulator).
    FUZZ_CHECK(chrom.GetRegulatorsCount() <= 2u * (cadr.Length / 3u + 1u) * 6u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    if (size == 0) {
        return 0;
    }
    static BusCadr cadr;
    const size_t length = size - 1 < 255 ? size - 1 : 255;
    cadr.Length = static_cast<uint8_t>(length);
    std::memcpy(cadr.Body, data + 1, length);
    // Bytes past the Length must never matter: fill them with what would look like more messages.
    std::memset(cadr.Body + length, 0x01, BusCadr::kBodySize - length);
    // First bytes 0xF0 and up: the gas module (even) or the functional regulator (odd) handles the reply.
    if (data[0] >= kGasBoardRows) {
        HandleAsGasBoard(cadr, (data[0] & 1) == 0);
        return 0;
    }
    const ReplyOrigin& origin = kOrigins[data[0] % kOriginCount];

    size_t wireBytes = 0;
    int events = 0;
    const bool complete = ParseBusReply(
        cadr, origin,
        [&](const IntDataCadr& message) {
            FUZZ_CHECK(message.Length >= 1);
            const uint8_t* wire = cadr.Body;
            if (origin.encoding == ReplyEncoding::LengthFirst) {
                while (wireBytes < length && wire[wireBytes] == 0) {
                    ++wireBytes;  // zero lengths are skipped, not handed on
                }
                FUZZ_CHECK(wire[wireBytes] == message.Length);
                FUZZ_CHECK(std::memcmp(message.Body, wire + wireBytes + 1, message.Length) == 0);
                wireBytes += message.Length + 1u;
            } else if ((wire[wireBytes] & 0x80) != 0) {
                const uint8_t sample[7] = {3, 0, static_cast<uint8_t>(wire[wireBytes] & 0x7F), wire[wireBytes + 1],
                                           wire[wireBytes + 2], wire[wireBytes + 3], 0};
                FUZZ_CHECK(message.Length == 7 && std::memcmp(message.Body, sample, 7) == 0);
                wireBytes += 4;
            } else {
                FUZZ_CHECK(wire[wireBytes] == message.Body[0]);
                FUZZ_CHECK(wire[wireBytes + 1] == message.Length - 1u);
                FUZZ_CHECK(std::memcmp(message.Body + 1, wire + wireBytes + 2, message.Length - 1u) == 0);
                wireBytes += message.Length + 1u;
            }
            FUZZ_CHECK(wireBytes <= length);
        },
        [&](uint32_t source, uint32_t number, uint32_t code) {
            FUZZ_CHECK(source == origin.eventSource && number == origin.eventNumber && code == kEventErrorDataRead);
            ++events;
        });
    FUZZ_CHECK(events == (complete ? 0 : 1));

    // The power board's own handlers over the same reply; with no bus behind it every command it would send
    // fails its ready poll.
    if (origin.overrunText == kOrigins[4].overrunText) {
        static platform::AbsentBusDevice bus;
        static UnitLocks locks;
        static CPowerModule power(bus, 1, locks.busMutex, nullptr);
        power.ParseData(cadr);
        FUZZ_CHECK(power.GetBoardFrameCount() <= CPowerModule::kFrameLogCapacity);
    }

    // The amplifier's and the auxiliary board's own handlers over the same reply: every event names the
    // detector or the board's class, and nothing grows past its capacity.
    if (origin.encoding == ReplyEncoding::TypeFirst) {
        static Unit unit;
        FUZZ_CHECK(unit.detector != nullptr);
        if (origin.eventSource == CAux::kEventSource) {
            unit.aux.ParseData(cadr);
        } else {
            unit.amplifier.ParseData(cadr, static_cast<uint32_t>(size));
        }
        MessageRecord record;
        while (GetMessageCount(unit.events) > 0) {
            PopMessageRecord(unit.events, record);
            FUZZ_CHECK(record.source == 0 ? record.number == unit.detector->CElement::GetUniqueNumber()
                                          : record.source == CAux::kEventSource);
        }
        FUZZ_CHECK(unit.detector->GetRawSampleCount(0) <= DetectorSamples::kQueueCapacity);
        FUZZ_CHECK(unit.detector->GetSaveQueueSize() <= DetectorSamples::kSaveCapacity);
        CChannel& channel = unit.chrom.GetChannel(0);
        while (std::optional<std::string> block = channel.PopDetSaveData()) {
            FUZZ_CHECK(block->size() >= 8 && block->size() <= 8 + 4u * CAdapter::kDataBlockValues);
        }
    }
    return 0;
}
