// The simulated internal bus: addressing, the commands every board knows, the loader and the boards' replies.
#include "platform/sim/SimBus.h"

#include "platform/BusLoaderKey.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::sim {

namespace {

// The first frame byte carries the exchange kind in its top two bits and the address in its low
// six; 0 in the top bits is a data read.
constexpr uint8_t kKindMask = 0xC0;
constexpr uint8_t kCommandWrite = 0xC0;
constexpr uint8_t kDataWrite = 0x80;
constexpr uint8_t kStatusPoll = 0x40;
constexpr uint8_t kAddressMask = 0x3F;

// Codes SimBoard::Command handles for every board; kAddress is handled by the bus itself.
constexpr uint8_t kReset = 0x01;
constexpr uint8_t kProgrammingMode = 0xFB;
constexpr uint8_t kLoaderInfo = 0xFD;
constexpr uint8_t kHardInfo = 0xFE;
constexpr uint8_t kAddress = 0xFF;

constexpr uint8_t kStatusBusy = 0x01;
constexpr uint8_t kStatusProgramming = 0x80;

// Results returned by the Do* methods.
constexpr int kDone = 0;
constexpr int kNobody = 1;
constexpr int kCollision = 2;

// Serial and name fields are cut to these widths or padded with zeros.
constexpr size_t kSerialWidth = 8;
constexpr size_t kNameWidth = 48;
constexpr size_t kMaxBody = 255;

void PutLittle32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The driver's check byte: the sum of the frame's bytes.
uint8_t CheckByte(const uint8_t* bytes, size_t count) {
    // The byte sum modulo 256.
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return sum;
}

}  // namespace

SimBoard::SimBoard(SimBoardRecord record, uint8_t address)
    : record_(std::move(record)), address_(static_cast<uint8_t>(address & kAddressMask)) {}

// A loader-only board reports programming status, and a reset keeps it there.
void SimBoard::SetLoaderOnly(bool loaderOnly) {
    loaderOnly_.store(loaderOnly);
    programming_.store(loaderOnly);
}

// Layout: a 4-byte unique number, 8 serial bytes, kind, subtype, the 2-byte hard version and 48
// name bytes, 64 bytes in all, little-endian.
std::vector<uint8_t> SimBoard::HardwareRecordBytes() const {
    std::vector<uint8_t> out;
    PutLittle32(out, record_.uniqueNumber);
    for (size_t i = 0; i < kSerialWidth; ++i) {
        out.push_back(i < record_.serial.size() ? static_cast<uint8_t>(record_.serial[i]) : 0);
    }
    out.push_back(record_.kind);
    out.push_back(record_.subType);
    out.push_back(static_cast<uint8_t>(record_.hardVersion));
    out.push_back(static_cast<uint8_t>(record_.hardVersion >> 8));
    for (size_t i = 0; i < kNameWidth; ++i) {
        out.push_back(i < record_.name.size() ? static_cast<uint8_t>(record_.name[i]) : 0);
    }
    return out;
}

std::vector<uint8_t> SimBoard::LoaderRecordBytes() const {
    std::vector<uint8_t> out;
    PutLittle32(out, loader_.flashSize);
    PutLittle32(out, loader_.eepromSize);
    // The ident text is cut so that the record stays within kMaxBody.
    for (size_t i = 0; i < loader_.ident.size() && out.size() < kMaxBody; ++i) {
        out.push_back(static_cast<uint8_t>(loader_.ident[i]));
    }
    return out;
}

void SimBoard::Command(uint8_t code, const uint8_t* args, uint8_t length) {
    // Every command re-arms the busy count, so the next busyPolls_ status polls read busy.
    busyLeft_ = busyPolls_.load();
    // A loader request is handled first, even during a session.
    if (code == kBusLoaderRequest) {
        LoaderRequest(args, length);
        return;
    }
    // During a loader session, ordinary commands never reach the board's own handler.
    if (loaderActive_.load()) {
        LoaderCommand(code, args, length);
        return;
    }
    switch (code) {
        case kReset:
            // A reset stays in programming only for a loader-only board, and it drops any record
            // waiting to be read.
            programming_.store(loaderOnly_.load());
            pending_.clear();
            OnReset();
            break;
        case kProgrammingMode:
            programming_.store(true);
            break;
        case kLoaderInfo:
            // These records wait in pending_ and become the next data reply in place of
            // OnDataRead.
            pending_ = LoaderRecordBytes();
            break;
        case kHardInfo:
            pending_ = HardwareRecordBytes();
            break;
        default:
            OnCommand(code, args, length);
            break;
    }
}

uint8_t SimBoard::Status() {
    uint8_t status = programming_.load() ? kStatusProgramming : 0;
    // The busy count drops by one per poll. Example: with busyPolls_ 2, two polls read busy and
    // the third does not.
    if (stuckBusy_.load() || busyLeft_ > 0) {
        status |= kStatusBusy;
    }
    if (busyLeft_ > 0) {
        --busyLeft_;
    }
    return status;
}

void SimBoard::LoaderRequest(const uint8_t* args, uint8_t length) {
    // The key must be exactly 4 bytes, each the matching byte of the unique number (lowest first)
    // XOR kBusLoaderKeyMask. A wrong key makes the next status poll go unanswered.
    bool keyed = length == 4;
    for (uint8_t i = 0; keyed && i < 4; ++i) {
        keyed = args[i] == static_cast<uint8_t>((record_.uniqueNumber >> (8 * i)) ^ kBusLoaderKeyMask);
    }
    if (!keyed) {
        refusePoll_ = true;
        return;
    }
    loaderActive_.store(true);
    programming_.store(true);
    loaderBlocks_.store(0);
    image_.clear();
    announcedLength_ = 0;
    blockAcknowledged_ = false;
    endBlockSeen_ = false;
    pending_.clear();
    // Blocks sent before the erase time has passed are not acknowledged.
    loaderBusyUntil_ = Now() + kLoaderEraseMicros;
}

void SimBoard::LoaderCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    // The announced length is 16 bits, low byte first.
    if (code == kBusLoaderLength && length >= 2) {
        announcedLength_ = static_cast<uint32_t>(args[0] | args[1] << 8);
    } else if (code == kProgrammingMode) {
        FinishLoad();
    } else if (code == kReset) {
        // A reset ends the session; the board runs what its flash holds.
        loaderActive_.store(false);
        programming_.store(loaderOnly_.load());
    }
}

void SimBoard::LoaderBlock(const uint8_t* body, uint8_t length) {
    const uint64_t now = Now();
    const int withheld = acksWithheld_.load();
    // A block that arrives while busy, or while acks are withheld, is not stored, and the host
    // must send it again. A positive withheld count drops that many blocks; a negative one drops
    // every block.
    if (now < loaderBusyUntil_ || withheld != 0) {
        if (withheld > 0) {
            acksWithheld_.store(withheld - 1);
        }
        blockAcknowledged_ = false;
        return;
    }
    image_.insert(image_.end(), body, body + length);
    // A zero-length block marks the end of the image.
    endBlockSeen_ = length == 0;
    blockAcknowledged_ = true;
    loaderBlocks_.fetch_add(1);
    // Each stored block starts a new busy period.
    loaderBusyUntil_ = now + kLoaderBlockMicros;
}

int SimBoard::LoaderPoll(uint8_t* body) {
    if (refusePoll_) {
        refusePoll_ = false;
        return -1;
    }
    const bool busy = Now() < loaderBusyUntil_;
    // An empty reply means the last block was taken and the board is ready; otherwise a 2-byte
    // status shows programming, plus busy while the wait lasts.
    if (blockAcknowledged_ && !busy) {
        return 0;
    }
    body[0] = static_cast<uint8_t>(kStatusProgramming | (busy ? kStatusBusy : 0));
    body[1] = 0;
    return 2;
}

void SimBoard::FinishLoad() {
    loaderActive_.store(false);
    const size_t size = image_.size();
    // The image must end with an end block, match the announced length, hold a trailer and not be
    // set to fail; trailer bytes 2-5 must then match kind, subtype and hard version.
    bool good = !failsImage_.load() && endBlockSeen_ && size == announcedLength_ && size >= kFirmwareTrailerSize;
    if (good) {
        const uint8_t* trailer = image_.data() + size - kFirmwareTrailerSize;
        good = trailer[2] == record_.kind && trailer[3] == record_.subType &&
               static_cast<uint16_t>(trailer[4] | trailer[5] << 8) == record_.hardVersion;
    }
    if (!good) {
        // Nothing runnable in flash: the loader keeps the board.
        loaderOnly_.store(true);
        programming_.store(true);
        return;
    }
    // The version text: one line from the position the trailer names, without its line end.
    const size_t at = static_cast<size_t>(image_[size - 8] | image_[size - 7] << 8);
    std::string text;
    // Copying stops at a line end, a NUL, the image end or kFirmwareVersionTextMax characters.
    for (size_t i = at; i < size && text.size() < kFirmwareVersionTextMax; ++i) {
        const char c = static_cast<char>(image_[i]);
        if (c == '\n' || c == '\r' || c == '\0') {
            break;
        }
        text.push_back(c);
    }
    firmwareVersion_ = text;
    loaderOnly_.store(false);
    programming_.store(false);
    pending_.clear();
    // A good load leaves the board running with fresh state, as after a reset.
    OnReset();
}

std::vector<uint8_t> SimBoard::LoadedImage() const { return image_; }

std::string SimBoard::FirmwareVersion(const std::string& own) const {
    // A loaded image's version text replaces the board's own.
    return firmwareVersion_.empty() ? own : firmwareVersion_;
}

uint8_t SimBoard::DataReply(uint8_t* body) {
    // During a loader session, data reads return an empty reply.
    if (loaderActive_.load()) {
        return 0;
    }
    size_t length = 0;
    if (!pending_.empty()) {
        length = std::min(pending_.size(), kMaxBody);
        std::memcpy(body, pending_.data(), length);
        pending_.clear();
    } else {
        length = OnDataRead(body);
    }
    const int cut = replyCut_.load();
    // A negative replyCut_ leaves replies whole; 0 empties them.
    if (cut >= 0 && static_cast<size_t>(cut) < length) {
        length = static_cast<size_t>(cut);
    }
    return static_cast<uint8_t>(length);
}

void ScriptedBoard::QueueReply(std::vector<uint8_t> body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replies longer than kMaxBody are cut to it.
    if (body.size() > kMaxBody) {
        body.resize(kMaxBody);
    }
    replies_.push_back(std::move(body));
}

std::vector<std::vector<uint8_t>> ScriptedBoard::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::vector<std::vector<uint8_t>> ScriptedBoard::DataWrites() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataWrites_;
}

void ScriptedBoard::OnCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> command{code};
    command.insert(command.end(), args, args + length);
    KeepRecord(commands_, std::move(command));
}

void ScriptedBoard::OnDataWrite(const uint8_t* body, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    KeepRecord(dataWrites_, std::vector<uint8_t>(body, body + length));
}

uint8_t ScriptedBoard::OnDataRead(uint8_t* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With nothing queued, the reply is empty.
    if (replies_.empty()) {
        return 0;
    }
    const std::vector<uint8_t> reply = std::move(replies_.front());
    replies_.pop_front();
    std::memcpy(body, reply.data(), reply.size());
    return static_cast<uint8_t>(reply.size());
}

SimBoard& SimBus::AddBoard(std::unique_ptr<SimBoard> board) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each board gets the bus's clock when it is added.
    board->clock_ = &clock_;
    boards_.push_back(std::move(board));
    return *boards_.back();
}

SimBoard* SimBus::FindBoard(uint32_t uniqueNumber) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& board : boards_) {
        if (board->UniqueNumber() == uniqueNumber) {
            return board.get();
        }
    }
    return nullptr;
}

bool SimBus::Unplug(uint32_t uniqueNumber) {
    SimBoard* board = FindBoard(uniqueNumber);
    if (board == nullptr) {
        return false;
    }
    // The board stays on the bus list but silent. PlugBack returns it at address kAddressMask, so
    // it has to be addressed again, like a board plugged in new.
    board->SetSilent(true);
    return true;
}

bool SimBus::PlugBack(uint32_t uniqueNumber) {
    SimBoard* board = FindBoard(uniqueNumber);
    if (board == nullptr) {
        return false;
    }
    board->address_.store(kAddressMask);
    board->SetSilent(false);
    return true;
}

SimBoard& SimBus::PlugIn(std::unique_ptr<SimBoard> board) {
    board->address_.store(kAddressMask);
    return AddBoard(std::move(board));
}

void SimBus::SetRequestLogging(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    logging_ = on;
}

std::vector<SimBusRequest> SimBus::RequestLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void SimBus::ClearRequestLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

void SimBus::Note(uint8_t address, SimExchange kind, uint8_t code) {
    // Callers already hold mutex_.
    if (logging_) {
        log_.push_back(SimBusRequest{clock_.Now(), address, kind, code});
    }
}

std::vector<SimBoard*> SimBus::AnsweringAt(uint8_t address) {
    std::vector<SimBoard*> found;
    for (auto& board : boards_) {
        // Several boards may share an address; reads treat more than one as a collision.
        if (board->Answers() && board->Address() == address) {
            found.push_back(board.get());
        }
    }
    return found;
}

int SimBus::DoOpen() { return openFails_.load() ? ENOENT : 0; }

// [new address][shift][prefix, 4 bytes little-endian]: the boards whose unique number agrees with the prefix
// from bit `shift` up take the new address; naming their own address only selects them for the next poll.
int SimBus::AddressCommand(uint8_t at, const uint8_t* args, uint8_t length) {
    if (length < 6) {
        // Arguments that are too short count as a collision.
        return kCollision;
    }
    const uint8_t target = args[0] & kAddressMask;
    const uint8_t shift = args[1];
    const uint32_t prefix = static_cast<uint32_t>(args[2]) | static_cast<uint32_t>(args[3]) << 8 |
                            static_cast<uint32_t>(args[4]) << 16 | static_cast<uint32_t>(args[5]) << 24;
    std::vector<SimBoard*> boards = AnsweringAt(at);
    for (SimBoard* board : boards) {
        const uint32_t unique = board->UniqueNumber();
        // A shift of 32 or more matches every board. Example: shift 16 with prefix 0x12340000
        // matches unique number 0x1234ABCD.
        const bool match = shift >= 32 || (unique >> shift) == (prefix >> shift);
        if (target == at) {
            board->selected_ = match;
        } else if (match) {
            board->address_.store(target);
        }
    }
    // Naming the board's own address arms a selection for the next status poll there; naming
    // another address disarms it.
    selecting_[at] = target == at;
    return boards.empty() ? kNobody : kDone;
}

int SimBus::DoWrite(const BusFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Byte 0 holds kind and address, byte 1 the body length, and the body starts at byte 2.
    const uint8_t kind = frame.bytes[0] & kKindMask;
    const uint8_t address = frame.bytes[0] & kAddressMask;
    const uint8_t length = frame.bytes[1];
    const uint8_t* body = frame.bytes + 2;
    if (kind == kCommandWrite) {
        Note(address, SimExchange::Command, length == 0 ? 0 : body[0]);
        if (length == 0) {
            // An empty command is logged with code 0 and counts as a collision.
            return kCollision;
        }
        if (body[0] == kAddress) {
            return AddressCommand(address, body + 1, static_cast<uint8_t>(length - 1));
        }
        // Any other command cancels a pending selection at this address.
        selecting_[address] = false;
        std::vector<SimBoard*> boards = AnsweringAt(address);
        for (SimBoard* board : boards) {
            board->Command(body[0], body + 1, static_cast<uint8_t>(length - 1));
        }
        return boards.empty() ? kNobody : kDone;
    }
    if (kind == kDataWrite) {
        Note(address, SimExchange::DataWrite, 0);
        std::vector<SimBoard*> boards = AnsweringAt(address);
        for (SimBoard* board : boards) {
            // A data write to a board in a loader session goes into its image.
            if (board->loaderActive_.load()) {
                board->LoaderBlock(body, length);
            } else {
                board->OnDataWrite(body, length);
            }
        }
        return boards.empty() ? kNobody : kDone;
    }
    // Status polls and data reads are read requests.
    return kCollision;
}

int SimBus::DoRead(BusFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t kind = frame.bytes[0] & kKindMask;
    const uint8_t address = frame.bytes[0] & kAddressMask;
    Note(address, kind == kStatusPoll ? SimExchange::StatusPoll : SimExchange::DataRead, 0);
    std::vector<SimBoard*> boards = AnsweringAt(address);
    uint8_t* body = frame.bytes + 2;
    // A selection poll answers only for the boards the address command selected, and only once.
    if (kind == kStatusPoll && selecting_[address]) {
        // Only the selected boards answer, with an empty reply.
        selecting_[address] = false;
        boards.erase(std::remove_if(boards.begin(), boards.end(), [](SimBoard* b) { return !b->selected_; }),
                     boards.end());
        if (boards.size() != 1) {
            return boards.empty() ? kNobody : kCollision;
        }
        frame.bytes[1] = 0;
    } else if (kind == kStatusPoll || kind == 0) {
        if (boards.size() != 1) {
            return boards.empty() ? kNobody : kCollision;
        }
        // A status poll during a loader session, or after a refused key, gets the loader's answer
        // instead.
        if (kind == kStatusPoll && (boards[0]->loaderActive_.load() || boards[0]->refusePoll_)) {
            const int length = boards[0]->LoaderPoll(body);
            if (length < 0) {
                return kNobody;
            }
            frame.bytes[1] = static_cast<uint8_t>(length);
        } else if (kind == kStatusPoll && !boards[0]->AnswersStatusWord()) {
            frame.bytes[1] = 0;
        } else if (kind == kStatusPoll) {
            frame.bytes[1] = 2;
            body[0] = boards[0]->Status();
            body[1] = boards[0]->SpecificStatus();
        } else {
            frame.bytes[1] = boards[0]->DataReply(body);
            // The reply was built, so its samples and state changes stand, but the host sees a
            // collision.
            if (boards[0]->ReplyLost()) {
                return kCollision;
            }
        }
    } else {
        return kCollision;
    }
    // The check byte follows the body and sums the kind/address byte, the length and the body.
    frame.bytes[2 + frame.bytes[1]] = CheckByte(frame.bytes, 2 + frame.bytes[1]);
    return kDone;
}

int SimBus::DoReadTimeStamp(uint8_t address, uint32_t& stamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    Note(address & kAddressMask, SimExchange::TimeStamp, 0);
    std::vector<SimBoard*> boards = AnsweringAt(address & kAddressMask);
    if (boards.size() != 1) {
        return boards.empty() ? kNobody : kCollision;
    }
    // The boards count milliseconds from power-on.
    stamp = stampOffset_ + static_cast<uint32_t>((clock_.Now() - powerOn_) / 1000);
    return kDone;
}

void SimBus::SetTimeStampNow(uint32_t millis) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Chosen so that a read now returns millis; unsigned wraparound keeps this right even when
    // millis is below the elapsed count.
    stampOffset_ = millis - static_cast<uint32_t>((clock_.Now() - powerOn_) / 1000);
}

}  // namespace platform::sim
