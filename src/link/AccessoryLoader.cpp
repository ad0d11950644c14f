// An accessory's firmware update: the package checked, the image built, and the loader dialogue on the
// port block by block.
#include "link/AccessoryLoader.h"

#include <algorithm>
#include <cstring>

#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "link/FirmwareCrc.h"
#include "platform/Console.h"
#include "services/LinkLocks.h"
#include "model/MessageQueue.h"

namespace {

constexpr uint32_t kLoaderEventSource = 10;
constexpr uint32_t kEventEDProgBreak = 1435;
constexpr uint8_t kLoaderRecordData = 0;
constexpr uint8_t kLoaderRecordSegment = 2;
constexpr uint8_t kLoaderRecordLinear = 4;
// A record: start mark, count, address (2), type, data, check byte.
constexpr uint32_t kLoaderRecordOverhead = 6;

uint32_t LoaderReadLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int LoaderRefuse(const char* check) {
    platform::Con().Printf("AnalyseBuffer refused: %s\n", check);
    return 0;
}

// Every record must lie inside the area and be placeable; the end of the highest one is the image's length.
const char* LoaderWalkRecords(const uint8_t* records, uint32_t n, uint32_t& end) {
    end = 0;
    for (uint32_t r = 0; r < n;) {
        if (n - r < kLoaderRecordOverhead) {
            return "a record runs past the record area";
        }
        const uint32_t count = records[r + 1];
        if (r + count + kLoaderRecordOverhead > n) {
            return "a record runs past the record area";
        }
        const uint32_t address = static_cast<uint32_t>(records[r + 2]) << 8 | records[r + 3];
        const uint8_t type = records[r + 4];
        if (type == kLoaderRecordSegment || type == kLoaderRecordLinear) {
            return "an extended address record";
        }
        if (address + count > AccessoryFirmware::kImageCapacity) {
            return "a record beyond the 65536-byte image";
        }
        end = std::max(end, address + count);
        r += count + kLoaderRecordOverhead;
    }
    return end == 0 ? "the image is empty" : nullptr;
}

}  // namespace

uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<uint8_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<uint8_t>(c - 'a' + 10);
    }
    return 0;
}

int AnalyseBuffer(AccessoryFirmware& firmware, const uint8_t* package, uint32_t length) {
    platform::Con().Printf("RUN::AnalyseBuffer %u\n", length);
    if (package == nullptr || length < AccessoryFirmware::kPackageFrame) {
        return LoaderRefuse("the package is shorter than its frame");
    }
    // Taken over only with the image: the accessory is asked for the ident of the image the link holds.
    std::array<char, AccessoryFirmware::kIdentCapacity> ident{};
    std::memcpy(ident.data(), package + AccessoryFirmware::kIdentOffset, AccessoryFirmware::kIdentSize);
    const size_t identLength = std::strlen(ident.data());
    if (identLength > 0 && ident[identLength - 1] == ' ') {
        ident[identLength - 1] = '\0';
    }

    const uint32_t n = LoaderReadLe32(package + AccessoryFirmware::kLengthOffset);
    platform::Con().Printf("AnalyseBuffer %u\n", n);
    if (n > AccessoryFirmware::kMaxRecordArea) {
        return LoaderRefuse("the record area is longer than 80000 bytes");
    }
    if (length != n + AccessoryFirmware::kPackageFrame) {
        return LoaderRefuse("the package's length is not that of its record area");
    }
    const uint32_t covered = AccessoryFirmware::kRecordsOffset + n;
    const uint32_t stored = LoaderReadLe32(package + covered);
    const uint32_t computed = Crc32(package, covered);
    platform::Con().Printf("AnalyseBuffer %u %u\n", stored, computed);
    if (stored != computed) {
        return LoaderRefuse("CRC-32 mismatch");
    }

    const uint8_t* records = package + AccessoryFirmware::kRecordsOffset;
    uint32_t end = 0;
    if (const char* fault = LoaderWalkRecords(records, n, end)) {
        return LoaderRefuse(fault);
    }
    std::fill(firmware.fwImage.begin(), firmware.fwImage.end(), 0xFF);
    for (uint32_t r = 0; r < n;) {
        const uint32_t count = records[r + 1];
        const uint32_t address = static_cast<uint32_t>(records[r + 2]) << 8 | records[r + 3];
        if (records[r + 4] == kLoaderRecordData) {
            std::memcpy(firmware.fwImage.data() + address, records + r + 5, count);
        }
        r += count + kLoaderRecordOverhead;
    }
    // Whole blocks, and an even number of them.
    constexpr uint32_t kBlock = AccessoryFirmware::kBlockSize;
    uint32_t imageLength = (end + kBlock - 1) / kBlock * kBlock;
    if ((imageLength / kBlock) % 2 != 0) {
        imageLength += kBlock;
    }
    firmware.fwImageLength = imageLength;
    firmware.fwIdentText = ident;
    return 1;
}

void CollectXmodemBlock(const AccessoryFirmware& firmware, PeripheralCadr& cadr, uint32_t offset, uint8_t number) {
    cadr.Data[0] = AccessoryFirmware::kSoh;
    cadr.Data[1] = number;
    cadr.Data[2] = static_cast<uint8_t>(~number);
    const size_t available = offset < firmware.fwImage.size() ? firmware.fwImage.size() - offset : 0;
    const size_t take = std::min<size_t>(AccessoryFirmware::kBlockSize, available);
    std::fill(cadr.Data + 3, cadr.Data + 3 + AccessoryFirmware::kBlockSize, 0xFF);
    if (take > 0) {
        std::memcpy(cadr.Data + 3, firmware.fwImage.data() + offset, take);
    }
    const uint16_t crc = XmodemCrc16(cadr.Data + 3, AccessoryFirmware::kBlockSize, kXmodemCrcPolynomial, kXmodemCrcInit);
    cadr.Data[3 + AccessoryFirmware::kBlockSize] = static_cast<uint8_t>(crc >> 8);
    cadr.Data[4 + AccessoryFirmware::kBlockSize] = static_cast<uint8_t>(crc);
    cadr.Length = static_cast<uint8_t>(AccessoryFirmware::kBlockBytes);
}

void CExtPanel::CollectIdentHexCadr(PeripheralCadr& cadr) const {
    const char* text = firmware.fwIdentText.data();
    const size_t length = std::strlen(text);
    platform::Con().Printf("CExtPanel::CollectIdentHexCadr RUN %u %s\n", static_cast<unsigned>(length), text);
    uint8_t count = 0;
    // Pairs of hex digits, one separator each; the text is at most 99 characters, so at most 34 bytes.
    for (size_t i = 0; i < length; i += 3) {
        cadr.Data[count++] = static_cast<uint8_t>(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
    }
    platform::Con().Printf("CExtPanel::CollectIdentHexCadr %u\n", count);
    cadr.Length = count;
}

int CExtPanel::ParseIdentString(const uint8_t* bytes, size_t count) {
    platform::Con().Print("CExtPanel::ParseIdentString RUN\n");
    AccessoryFirmware& fw = firmware;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == '"') {
            fw.identCollecting = 1;
            fw.identIndex = 0;
            fw.devIdentOverlong = false;
        } else if (b == '|') {
            fw.identCollecting = 0;
            fw.devIdentText[fw.identIndex] = '\0';
            return 1;
        } else if (fw.identCollecting != 0) {
            // The field keeps 99 characters and its terminator; a longer text cannot be the package's.
            if (fw.identIndex < AccessoryFirmware::kIdentCapacity - 1) {
                fw.devIdentText[fw.identIndex++] = static_cast<char>(b);
            } else {
                fw.devIdentOverlong = true;
            }
        }
    }
    return 0;
}

int CExtPanel::CompareIdentStrings() const {
    const char* device = firmware.devIdentText.data();
    const char* package = firmware.fwIdentText.data();
    const size_t deviceLength = std::strlen(device);
    const size_t packageLength = std::strlen(package);
    platform::Con().Printf("CExtPanel::CompareIdentStrings RUN %u %u %c %c\n", static_cast<unsigned>(deviceLength),
                           static_cast<unsigned>(packageLength), device[0], package[0]);
    return !firmware.devIdentOverlong && packageLength > 0 && deviceLength == packageLength &&
                   std::memcmp(device, package, packageLength) == 0
               ? 1
               : 0;
}

void CExtPanel::BreakOffExtDevProgramming() {
    Panel->Ports().SetExtDevProgState(AccessoryFirmware::kCheckPackage);
    Panel->Ports().SetExtDevProgramming(0, 0);
    if (EventQueue* events = Panel->GetEventQueue()) {
        events->Post(kLoaderEventSource, 0, kEventEDProgBreak);
    }
    firmware.restorePortSpeed = true;
}

namespace {

// Nothing reaches the accessory from a package that did not come whole or fails a check; a sound one is
// taken over and the port set for the load.
void LoaderCheckPackage(CExtPanel& ext, CPanel& panel, AccessoryFirmware& fw) {
    int valid = 0;
    if (!panel.Transfer().IsUploadComplete()) {
        LoaderRefuse("the upload is not complete");
    } else {
        valid = AnalyseBuffer(fw, panel.Transfer().GetRecvBuffer(), panel.Transfer().GetRecvSize());
    }
    if (valid == 0) {
        panel.Ports().SetExtDevProgramming(0, 0);
        if (EventQueue* events = panel.GetEventQueue()) {
            events->Post(kLoaderEventSource, 0, kEventEDProgBreak);
        }
        return;
    }
    panel.Ports().SetExtDevProgState(AccessoryFirmware::kStart);
    ext.ConfigPort(0);
}

void LoaderStart(CPanel& panel, AccessoryFirmware& fw) {
    fw.fwRetryCount = 0;
    fw.waitCounter = 0;
    fw.identCollecting = 0;
    fw.identIndex = 0;
    // The accessory's 'C' bytes may move the load on before the ident state's step has run: a block
    // must then still start at the image's beginning, and no reply of an earlier load count as this one's.
    fw.fwBlockOffset = 0;
    fw.fwLastReply = 0;
    fw.fwCrCount = 0;
    panel.Ports().SetExtDevProgState(AccessoryFirmware::kWaitIdent);
}

// The wait for the accessory's ident, and once it matched the image's, the ident sent on each pass until
// the accessory asks for the blocks. Answers whether the wait ran out and the load breaks off.
bool LoaderIdentStep(CExtPanel& ext, CPanel& panel, AccessoryFirmware& fw) {
    if (panel.Ports().GetExtDevProgState() == AccessoryFirmware::kSendIdent) {
        PeripheralCadr ident{};
        ext.CollectIdentHexCadr(ident);
        ext.QueuePortRaw(0, ident.Data, ident.Length);
    }
    ++fw.waitCounter;
    if (fw.waitCounter >= AccessoryFirmware::kHandshakePasses) {
        panel.Ports().SetExtProgProgress(0.0f);
        return true;
    }
    panel.Ports().SetExtProgProgress(static_cast<float>(AccessoryFirmware::kHandshakePasses - fw.waitCounter) /
                             AccessoryFirmware::kHandshakePasses * 100.0f);
    if (panel.Ports().GetExtDevProgState() == AccessoryFirmware::kSendIdent) {
        fw.fwBlockOffset = 0;
        fw.fwLastReply = AccessoryFirmware::kAck;
    }
    return false;
}

// The block at the offset goes out and its reply is waited for. Answers whether the retries are spent and
// the load breaks off.
bool LoaderSendBlock(CExtPanel& ext, CPanel& panel, AccessoryFirmware& fw) {
    platform::Con().Printf("readed_ACK %d %d %d\n", fw.fwLastReply, fw.waitCounter, fw.fwRetryCount);
    // No reply yet: the accessory asked for the blocks before the ident step ran, so nothing of this load
    // was sent for it to answer. The wait is bounded like a reply's; then the block goes out, and the
    // replies to it are counted as any block's.
    if (fw.fwLastReply == 0) {
        ++fw.waitCounter;
        if (fw.waitCounter <= AccessoryFirmware::kReplyPasses) {
            return false;
        }
    }
    // A reply that comes at once brings the load back here before the wait's own check runs: the
    // limit holds for prompt NAKs too.
    if (fw.fwRetryCount > AccessoryFirmware::kMaxRetries) {
        return true;
    }
    PeripheralCadr block{};
    const auto number = static_cast<uint8_t>((fw.fwBlockOffset / AccessoryFirmware::kBlockSize + 1) % 256);
    CollectXmodemBlock(fw, block, fw.fwBlockOffset, number);
    const float done = static_cast<float>(fw.fwBlockOffset + AccessoryFirmware::kBlockSize) /
                       static_cast<float>(fw.fwImageLength) * 100.0f;
    panel.Status().SetProgProgress(std::min(done, 100.0f));
    fw.fwLastReply = 0;
    fw.waitCounter = 0;
    ext.QueuePortRaw(0, block.Data, block.Length);
    panel.Ports().SetExtDevProgState(AccessoryFirmware::kWaitReply);
    return false;
}

// A block without a reply in time counts as refused and goes again. Answers whether the retries are spent.
bool LoaderWaitReply(CPanel& panel, AccessoryFirmware& fw) {
    ++fw.waitCounter;
    if (fw.waitCounter > AccessoryFirmware::kReplyPasses) {
        fw.fwLastReply = AccessoryFirmware::kNak;
        ++fw.fwRetryCount;
        panel.Ports().SetExtDevProgState(AccessoryFirmware::kSendBlock);
    }
    return fw.fwRetryCount > AccessoryFirmware::kMaxRetries;
}

void LoaderSendEot(CExtPanel& ext, CPanel& panel, AccessoryFirmware& fw) {
    const uint8_t eot = AccessoryFirmware::kEot;
    ext.QueuePortRaw(0, &eot, 1);
    panel.Ports().SetExtDevProgramming(0, 0);
    fw.restorePortSpeed = true;
}

}  // namespace

void CExtPanel::ExtDevProgrammingStep() {
    AccessoryFirmware& fw = firmware;
    bool breakOff = false;
    switch (Panel->Ports().GetExtDevProgState()) {
        case AccessoryFirmware::kCheckPackage:
            LoaderCheckPackage(*this, *Panel, fw);
            break;
        case AccessoryFirmware::kStart:
            LoaderStart(*Panel, fw);
            break;
        case AccessoryFirmware::kWaitIdent:
        case AccessoryFirmware::kSendIdent:
            breakOff = LoaderIdentStep(*this, *Panel, fw);
            break;
        case AccessoryFirmware::kSendBlock:
            breakOff = LoaderSendBlock(*this, *Panel, fw);
            break;
        case AccessoryFirmware::kWaitReply:
            breakOff = LoaderWaitReply(*Panel, fw);
            break;
        case AccessoryFirmware::kSendEot:
            LoaderSendEot(*this, *Panel, fw);
            break;
        default:
            // A state no step knows ends the load as a failure.
            breakOff = true;
            break;
    }
    if (breakOff) {
        BreakOffExtDevProgramming();
    }
}

void CExtPanel::ExtDevProgrammingAnswers(const uint8_t* bytes, size_t n) {
    AccessoryFirmware& fw = firmware;
    if (n == 0) {
        return;
    }
    switch (Panel->Ports().GetExtDevProgState()) {
        case AccessoryFirmware::kWaitIdent:
            if (ParseIdentString(bytes, n) != 0) {
                fw.fwCrCount = 0;
                if (CompareIdentStrings() != 0) {
                    Panel->Ports().SetExtDevProgState(AccessoryFirmware::kSendIdent);
                }
            }
            return;
        case AccessoryFirmware::kSendIdent:
            for (size_t i = 0; i < n; ++i) {
                if (bytes[i] == AccessoryFirmware::kCrcRequest) {
                    fw.fwCrCount = static_cast<uint8_t>(fw.fwCrCount + 1);
                }
            }
            if (fw.fwCrCount > 1) {
                // The handshake's count ends here; a wait in the block states is a reply's.
                fw.waitCounter = 0;
                Panel->Ports().SetExtDevProgState(AccessoryFirmware::kSendBlock);
            }
            return;
        case AccessoryFirmware::kWaitReply:
            if (bytes[0] == AccessoryFirmware::kAck) {
                fw.fwBlockOffset += AccessoryFirmware::kBlockSize;
                fw.fwLastReply = AccessoryFirmware::kAck;
                Panel->Ports().SetExtDevProgState(fw.fwBlockOffset >= fw.fwImageLength ? AccessoryFirmware::kSendEot
                                                                                : AccessoryFirmware::kSendBlock);
            } else {
                fw.fwLastReply = AccessoryFirmware::kNak;
                ++fw.fwRetryCount;
                Panel->Ports().SetExtDevProgState(AccessoryFirmware::kSendBlock);
            }
            return;
        default:
            return;
    }
}

void CExtPanel::RestoreLoaderPortSpeed() {
    auto model = LockMain(mainMutexRef);
    if (!firmware.restorePortSpeed) {
        return;
    }
    firmware.restorePortSpeed = false;
    ConfigPort(0);
}
