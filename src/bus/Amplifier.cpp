// The amplifier board: its start, its commands, the samples and source reports it sends, and its detector.
#include "bus/Amplifier.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>

#include "base/ByteOrder.h"
#include "bus/Adapter.h"
#include "bus/BusAccess.h"
#include "bus/BusSheduler.h"
#include "bus/ReplyParser.h"
#include "model/LangStrings.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "model/LangStringNumbers.h"

namespace {

// Bytes of the read buffer printed after a failed read: the address, the length and 253 body
// bytes.
constexpr size_t kDumpBytes = 255;
// Payload bytes the handlers read: a sample up to its raw value, a source report up to its source code.
constexpr uint8_t kSampleLength = 1 + 6;
// The report's handler reads payload bytes up to offset 6, that is Body[7], so 1 + 7 bytes are
// needed.
constexpr uint8_t kSourceStatusLength = 1 + 7;
// Sample sequence numbers run 0 to 0x7F and then wrap to 0.
constexpr uint8_t kSequenceMask = 0x7F;

// The source identification reports no valid source: the flame boards' supply goes off.
constexpr uint32_t kSourceOn = 1;
constexpr uint32_t kSourceOff = 0;

const ReplyOrigin kAmplifierReplyOrigin = {ReplyEncoding::TypeFirst, "CAmplifier: current = ",
                                           "CAmplifier::ParseData ExtraLength\n", 0, 0, false};

// Where each board family puts the firmware number in its version text.
struct ShortVersionRow {
    uint16_t kind;
    int subType;  // -1: any
    // Offset in the version text where the firmware number starts, handed to TakeVersion.
    size_t from;
};

// clang-format off
constexpr ShortVersionRow kShortVersions[] = {
    {kBoardAmplifier5,  1, 18},
    {kBoardAmplifier5, -1, 17},
    {kBoardAmplifier,   4,  4},
    {kBoardAmplifier,   8, 13},
};
// clang-format on
constexpr size_t kShortVersionDefault = 14;

// DevNumber numbers the detector by the board's device number; FirstFreeOfSubtype takes the
// chromatograph's first free number of that detector subtype.
enum class DetectorNumbering : uint8_t { DevNumber, FirstFreeOfSubtype };
// NotSet leaves the TCD type alone, Zero sets 0 before the detector is added, and BoardSubtype
// sets the board's subtype after it is added.
enum class TcdType : uint8_t { NotSet, Zero, BoardSubtype };

// The detector each board kind and subtype carries.
struct DetectorRow {
    uint16_t kind;
    int subType;  // -1: any
    uint16_t detectorSubtype;
    DetectorNumbering numbering;
    TcdType tcdType;
};

// clang-format off
constexpr DetectorRow kDetectorRows[] = {
    {kBoardAmplifier,   0, DET_FID,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   1, DET_FPD,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   2, DET_ECD,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   3, DET_TCD,   DetectorNumbering::FirstFreeOfSubtype, TcdType::Zero},
    {kBoardAmplifier,   4, DET_ADC,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   5, DET_HID,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   6, DET_CCD,   DetectorNumbering::FirstFreeOfSubtype, TcdType::Zero},
    {kBoardAmplifier,   7, DET_PDD,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   8, DET_AAD,   DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier,   9, DET_OTHER, DetectorNumbering::DevNumber,          TcdType::NotSet},
    {kBoardAmplifier5, -1, DET_TCD,   DetectorNumbering::FirstFreeOfSubtype, TcdType::BoardSubtype},
    {kBoardAmplifier6, -1, DET_CCD,   DetectorNumbering::FirstFreeOfSubtype, TcdType::BoardSubtype},
};
// clang-format on

// The name of the detector kind from the shared table; the board's unnamed kind is called a plain detector.
constexpr uint16_t DetectorNameString(uint16_t detectorSubtype) {
    return detectorSubtype == DET_OTHER ? kLangDetectorOther : DetectorLangString(detectorSubtype);
}

// Rows are searched in order and the first match wins, so a row for one subtype must stand above
// the any-subtype row of its kind. kBoardAmplifier5 subtype 1 gets 18, and every other subtype
// gets 17.
bool Matches(uint16_t kind, int subType, uint16_t boardKind, uint16_t boardSubType) {
    return kind == boardKind && (subType < 0 || subType == boardSubType);
}

const DetectorRow* FindDetectorRow(uint16_t kind, uint16_t subType) {
    for (const DetectorRow& row : kDetectorRows) {
        if (Matches(row.kind, row.subType, kind, subType)) {
            return &row;
        }
    }
    return nullptr;
}

// Kinds without a row use kShortVersionDefault.
size_t ShortVersionFrom(uint16_t kind, uint16_t subType) {
    for (const ShortVersionRow& row : kShortVersions) {
        if (Matches(row.kind, row.subType, kind, subType)) {
            return row.from;
        }
    }
    return kShortVersionDefault;
}

// The element's own number, which events carry (the detector's GetUniqueNumber is its board's).
uint32_t ElementNumber(const CDetector& detector) { return static_cast<const CElement&>(detector).GetUniqueNumber(); }

}  // namespace

CAmplifier::CAmplifier(platform::BusDevice& busDevice, uint8_t address, platform::Mutex& mutex, CAdapter* adapter)
    : bus(busDevice), hub(adapter), busMutex(mutex) {
    SetAddress(address);
}

CLog& CAmplifier::Log() const { return HubLog(hub); }

void CAmplifier::LogText(const std::string& text) {
    if (hub != nullptr) {
        hub->LogText(text);
    }
}

// Looked up anew on each call by the board's unique number; null without a hub, a chromatograph or
// a detector of this board.
CDetector* CAmplifier::Detector() {
    CChromatograph* chrom = hub != nullptr ? hub->GetChromatograph() : nullptr;
    return chrom != nullptr ? chrom->GetDetectorByBoardUniqueNumber(GetBoardUniqueNumber()) : nullptr;
}

// Events come from source 0 and carry the detector element's own number, or 0 without a detector.
void CAmplifier::PostDetectorEvent(CDetector* detector, uint32_t code) {
    if (hub != nullptr) {
        hub->PostEvent(0, detector != nullptr ? ElementNumber(*detector) : 0, code);
    }
}

bool CAmplifier::HasAmplifierKind() const {
    const uint16_t kind = GetType();
    return kind == kBoardAmplifier || kind == kBoardAmplifier5 || kind == kBoardAmplifier6;
}

// Removed only when the scheduler's amplifier step reports it; boards of other kinds do nothing
// here.
BoardTurn CAmplifier::ServeCycle(CBusSheduler& sheduler, size_t position) {
    if (HasAmplifierKind() && sheduler.AmplifierStep(*this, position)) {
        return BoardTurn::Removed;
    }
    return BoardTurn::Done;
}

void CAmplifier::PrepareForPasses() {
    if (HasAmplifierKind()) {
        char name[32];
        std::snprintf(name, sizeof name, "Amp(%u) MC ", GetEqualNumber());
        SetLogName(name);
    }
}

// The slot follows the detector's frequency; without a detector the board keeps the slot it had.
void CAmplifier::TakePollSlot(CBusSheduler& sheduler) {
    CChromatograph* chrom = sheduler.GetAdapter().GetChromatograph();
    if (!HasAmplifierKind() || chrom == nullptr) {
        return;
    }
    if (const CDetector* detector = chrom->GetDetectorByBoardUniqueNumber(GetBoardUniqueNumber())) {
        SetPollSlot(sheduler.NextPollSlot(detector->GetFrequency()));
    }
}

void CAmplifier::RemoveElements(CAdapter& adapter) {
    CChromatograph* chrom = adapter.GetChromatograph();
    if (!HasAmplifierKind() || chrom == nullptr) {
        return;
    }
    if (CDetector* detector = chrom->GetDetectorByBoardUniqueNumber(GetBoardUniqueNumber())) {
        // RemoveDetector's result goes straight to the removal list, which stamps it with the
        // clock.
        adapter.PushToRemoveList(chrom->RemoveDetector(detector));
    }
}

LostBoardEntry CAmplifier::GetLostEntry(CAdapter& adapter) const {
    CDetector* detector = adapter.GetChromatograph()->GetDetectorByBoardUniqueNumber(GetBoardUniqueNumber());
    if (detector == nullptr) {
        return {"RemoveDevice", TYPE_DET, 0, 0};
    }
    return {"RemoveDevice", TYPE_DET, detector->GetSubType(), static_cast<uint16_t>(detector->GetCompNumber())};
}

bool CAmplifier::IsTCDBoard() const {
    const uint16_t kind = GetType();
    const uint16_t subType = GetSubType();
    return (kind == kBoardAmplifier && (subType == 3 || subType == 6)) || kind == kBoardAmplifier5 ||
           kind == kBoardAmplifier6;
}

// A command that was not sent reads as 0; any other result is cut to one byte.
uint8_t CAmplifier::SendCommand(uint8_t code, const uint8_t* args, uint8_t count) {
    const int r = SendBoardCommand(bus, GetAddress(), Log(), code, args, count);
    return r == kBusCommandNotSent ? 0 : static_cast<uint8_t>(r);
}

void CAmplifier::SendCommand2() { SendCommand(kCmdVersion, nullptr, 0); }

void CAmplifier::SendCommand3(uint8_t value) { SendCommand(kCmdCommand3, &value, 1); }

void CAmplifier::Request(uint8_t value) { SendCommand(kCmdRequest, &value, 1); }

void CAmplifier::SendAnalysisFlag(uint8_t flag) { SendCommand(kCmdAnalysisFlag, &flag, 1); }

uint8_t CAmplifier::SendSourceState(uint16_t state) {
    // Two bytes, high byte first: 0x1234 goes out as 12 34.
    const uint8_t args[] = {static_cast<uint8_t>(state >> 8), static_cast<uint8_t>(state)};
    return SendCommand(kCmdSourceState, args, sizeof args);
}

void CAmplifier::SendSourceState24(uint32_t state) {
    // Three bytes, low byte first, the reverse of the 16-bit form: 0x123456 goes out as 56 34 12.
    const uint8_t args[] = {static_cast<uint8_t>(state), static_cast<uint8_t>(state >> 8),
                            static_cast<uint8_t>(state >> 16)};
    SendCommand(kCmdSourceState, args, sizeof args);
}

void CAmplifier::SendFrequency(uint8_t code) { SendCommand(kCmdFrequency, &code, 1); }

void CAmplifier::SendDTPNumber(uint8_t number) { SendCommand(kCmdDTPNumber, &number, 1); }

void CAmplifier::SetFrequency(uint8_t code) {
    // The stored code and the command change under one hold of the bus lock.
    std::lock_guard<platform::Mutex> lock(busMutex);
    FrequencyCode = code;
    SendFrequency(code);
}

bool CAmplifier::ReadStatus(uint8_t out[2]) { return ::ReadStatus(bus, GetAddress(), out); }

// Reads up to kReadAttempts times. On success it polls the status, reads the time stamp (starting
// from 0) and returns how many records ParseData handled. On failure it returns kReadFailed after
// dumping the buffer and posting a read error for the detector.
uint16_t CAmplifier::AmpRead() {
    LogText("AmpRead 0");
    BusCadr reply;
    reply.Address = kBusDataRead | (GetAddress() & kBusAddressMask);
    int r = BusRead(bus, reply, Log());
    LogText("AmpRead 0");
    char text[64];
    std::snprintf(text, sizeof text, "AmpRead 0 %d %d", reply.Length, r);
    LogText(text);
    LogText("AmpRead 1");
    for (int attempt = 1; r != 0 && attempt < kReadAttempts; ++attempt) {
        reply.Address = kBusDataRead | (GetAddress() & kBusAddressMask);
        r = BusRead(bus, reply, Log());
    }
    LogText("AmpRead 2");
    uint16_t result = kReadFailed;
    if (r == 0) {
        LogText("AmpRead 3");
        PollStatus(bus, GetAddress());
        uint32_t stamp = 0;
        bus.ReadTimeStamp(GetAddress(), stamp);
        result = ParseData(reply, stamp);
        LogText("AmpRead 4");
        LogText("AmpRead 5");
    } else {
        platform::Console& con = platform::Con();
        con.Printf("AmpReadData(%d): Reading error (ii = %d) ", GetAddress(), r);
        // The read buffer as the driver left it: address byte, length byte, body.
        std::string dump;
        char piece[8];
        for (size_t i = 0; i < kDumpBytes; ++i) {
            // Index 0 is the address byte, 1 the length, and any index i beyond that is Body[i -
            // 2].
            const uint8_t byte = i == 0 ? reply.Address : i == 1 ? reply.Length : reply.Body[i - 2];
            std::snprintf(piece, sizeof piece, "%x ", byte);
            dump += piece;
        }
        dump += "\n";
        con.Print(dump.c_str());
        PostDetectorEvent(Detector(), kEventErrorDataRead);
        LogText("AmpRead ERROR");
    }
    LogText("AmpRead 6");
    return result;
}

// The detector is fetched once before parsing. Every record is counted and handled, but events are
// posted only when a detector exists. SpreadSampleTimes runs after all records, with the count
// ParseBusReply left in compact.
uint8_t CAmplifier::ParseData(BusCadr record, uint32_t timeStamp) {
    CDetector* detector = Detector();
    uint8_t handled = 0;
    size_t compact = 0;
    ParseBusReply(
        record, kAmplifierReplyOrigin,
        [&](const IntDataCadr& message) {
            ++handled;
            HandleRecord(message, timeStamp);
        },
        [&](uint32_t, uint32_t, uint32_t code) {
            if (detector != nullptr) {
                PostDetectorEvent(detector, code);
            }
        },
        &compact);
    if (detector != nullptr) {
        detector->SpreadSampleTimes(static_cast<uint8_t>(compact));
    }
    return handled;
}

void CAmplifier::HandleRecord(IntDataCadr message, uint32_t timeStamp) {
    // Body[0] is the message type; the payload follows from Body[1].
    switch (message.Body[0]) {
        case kMsgVersion:
            HandleVersion(message);
            break;
        case kMsgFormula: {
            CDetector* detector = Detector();
            if (detector != nullptr) {
                // Formula text starts at Body[3]: a Length of 10 gives 7 characters, and a Length
                // of 3 or less gives an empty formula.
                const size_t from = 3;
                const size_t length = message.Length > from ? message.Length - from : 0;
                detector->SetFormula(std::string(reinterpret_cast<const char*>(message.Body + from), length));
            }
            break;
        }
        case kMsgSample:
            // A sample too short to hold its raw value carries none.
            if (message.Length >= kSampleLength) {
                HandleSample(message, timeStamp);
            }
            break;
        case kMsgSourceStatus:
            if (message.Length >= kSourceStatusLength) {
                HandleSourceStatus(message);
            }
            break;
        default:
            break;
    }
}

void CAmplifier::HandleVersion(const IntDataCadr& message) {
    // The version text is Body[1..Length-1]; where its firmware number starts depends on the board
    // family.
    TakeVersion(std::string(reinterpret_cast<const char*>(message.Body + 1), message.Length - 1u),
                ShortVersionFrom(GetType(), GetSubType()));
}

void CAmplifier::HandleSample(const IntDataCadr& message, uint32_t timeStamp) {
    CDetector* detector = Detector();
    if (detector == nullptr) {
        return;
    }
    // Payload: [1] sequence number, [2..5] raw value, little-endian.
    const uint8_t* payload = message.Body + 1;
    const uint8_t sequence = payload[1];
    const uint32_t raw = GetLittleEndian32(payload + 2);
    uint8_t lost = 0;
    // The first sample after start only records its sequence number; there is nothing yet to
    // compare it with.
    if (SequenceSeen != 0) {
        const bool inOrder = sequence == static_cast<uint8_t>(LastSequence + 1) ||
                             (LastSequence == kSequenceMask && sequence == 0);
        if (!inOrder) {
            PostDetectorEvent(detector, kEventErrorDataLoss);
            char text[96];
            std::snprintf(text, sizeof text, "Amp(%d) ERROR (%x) (%x)", static_cast<int>(GetEqualNumber()),
                          LastSequence, sequence);
            LogText(text);
            // Lost samples between the two numbers, across the wrap: last 10, now 14 gives 3. Last
            // 0x7E, now 2 gives 2 - 126 + 127 = 3 (0x7F, 0 and 1).
            lost = sequence > LastSequence ? static_cast<uint8_t>(sequence - LastSequence - 1)
                                           : static_cast<uint8_t>(sequence - LastSequence + kSequenceMask);
            platform::Con().Printf("ERROR(%d %d) = (%x) (%x) %d\n", GetAddress(), static_cast<int>(GetEqualNumber()),
                                   LastSequence, sequence, lost);
        }
    } else {
        SequenceSeen = 1;
    }
    LastSequence = sequence;
    // Running totals of produced and missed points, kept as relaxed atomic loads and stores.
    PointsProduced.store(PointsProduced.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    PointsMissed.store(PointsMissed.load(std::memory_order_relaxed) + lost, std::memory_order_relaxed);
    // AddPoints returns the value that goes to the data file.
    const float value = detector->AddPoints(raw, sequence, timeStamp, GetHardVersion(), lost);
    CChromatograph* chrom = hub->GetChromatograph();
    if (chrom->GetDataSaveEnable() != 0) {
        // The raw value's lowest bit is the save mark: 1 collects the value, 0 ends the detector's
        // run.
        hub->SaveDetectorValue(detector, value, static_cast<uint8_t>(raw & 1u));
    }
}

// Payload [1..2] is the main supply, [3..4] the second supply and [5..6] the source code, all
// little-endian. The main supply is stored as 0 when the detector calls its reading void. The
// board is marked configured even without a detector.
void CAmplifier::HandleSourceStatus(const IntDataCadr& message) {
    CDetector* detector = Detector();
    if (detector != nullptr) {
        const uint8_t* payload = message.Body + 1;
        uint16_t supply = GetLittleEndian16(payload + 1);
        if (detector->IsSupplyReadingVoid()) {
            supply = 0;
        }
        detector->SetMainSupplyCode(supply);
        detector->SetSecondSupplyCode(GetLittleEndian16(payload + 3));
        detector->SetSourceCode(GetLittleEndian16(payload + 5));
        const uint16_t subType = detector->GetSubType();
        // After start-up, a flame detector's (FID, NPD) source state follows whether it has a
        // valid source type; it is set only on a change.
        if (hub->IsStartupComplete() != 0 && (subType == DET_FID || subType == DET_NPD)) {
            const uint32_t wanted = detector->GetValidSourceType() != 0 ? kSourceOn : kSourceOff;
            if (detector->GetSourceState() != wanted) {
                detector->SetSourceState(wanted);
            }
        }
    }
    SetConfigured();
}

// Builds the board's detector from its table row and hands it to the chromatograph, then sends the
// start commands under the bus lock. A board without a row only prints an error and gets no
// detector. Without a chromatograph none is built either.
void CAmplifier::Run() {
    platform::Con().Print("CAmplifier::Run()\n");
    RunFlag = 1;
    const uint16_t kind = GetType();
    const uint16_t subType = GetSubType();
    const DetectorRow* row = FindDetectorRow(kind, subType);
    CChromatograph* chrom = hub != nullptr ? hub->GetChromatograph() : nullptr;
    if (row == nullptr) {
        platform::Con().Print("____EXEPTION___\n");
    } else if (chrom != nullptr) {
        std::unique_ptr<CDetector> detector = CreateDetector(row->detectorSubtype);
        detector->SetSubType(row->detectorSubtype);
        // Example: an FID on device number 0 becomes number 0 and is named with its kind and 1.
        const uint8_t number = row->numbering == DetectorNumbering::DevNumber
                                   ? GetDevNumber()
                                   : static_cast<uint8_t>(chrom->GetFirstFreeDetectorSubNumber(
                                         static_cast<uint8_t>(row->detectorSubtype)));
        detector->SetDetectorNumber(number);
        detector->SetType(TYPE_DET);
        detector->SetUniqueNumber(GetBoardUniqueNumber());
        detector->SetBoardName(GetSerialNumber());
        detector->SetBoardAddress(GetAddress());
        detector->SetBoardVersion(static_cast<uint8_t>(GetHardVersion()));
        // The combined-bridge board names its detector by the bridge number it is sent, none yet.
        const int shown = kind == kBoardAmplifier && subType == 6 ? DTPNumber + 1 : number + 1;
        char name[128];
        std::snprintf(name, sizeof name, "%s-%d", GetLangString(DetectorNameString(row->detectorSubtype), 0).c_str(), shown);
        detector->SetName(name);
        detector->SetPanelName(name);
        if (row->tcdType == TcdType::Zero) {
            detector->SetTCDType(0);
        }
        // The pointer is released and handed to AddDetector; it stays in use below for the TCD
        // type.
        CDetector* added = detector.release();
        chrom->AddDetector(added);
        if (row->tcdType == TcdType::BoardSubtype) {
            added->SetTCDType(static_cast<uint8_t>(subType));
        }
    }
    // The FPD board (subtype 1) is marked configured later, when a source report is handled.
    if (!(kind == kBoardAmplifier && subType == 1)) {
        SetConfigured();
    }
    std::lock_guard<platform::Mutex> lock(busMutex);
    // Start order: version request, request 3, command 3 with 0. The bridge boards (kinds 5 and 6,
    // and plain subtypes 3 and 6) then get a bridge number of 0.
    SendCommand2();
    Request(3);
    SendCommand3(0);
    if (kind == kBoardAmplifier5 || (kind == kBoardAmplifier && subType == 3)) {
        SendDTPNumber(0);
    }
    if (kind == kBoardAmplifier6 || (kind == kBoardAmplifier && subType == 6)) {
        SendDTPNumber(0);
    }
    AnalysisFlag = 0;
}
