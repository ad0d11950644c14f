// The simulated accessory's boot loader: its announcement, the image transfer in blocks and its faults.
#include "platform/sim/SimAccessoryLoader.h"

#include <sys/socket.h>

#include <algorithm>
#include <fstream>

#include "platform/sim/SimAccessory.h"
#include "platform/sim/SimSerialPorts.h"

namespace platform::sim {

namespace {
// The XMODEM control bytes: block start, end of transfer, acknowledge and refusal. A block is SOH,
// its number, the number's complement, 128 data bytes and a two-byte CRC, 133 bytes in all as
// kBlockBytes says.
constexpr uint8_t kSimLoaderSoh = 0x01;
constexpr uint8_t kSimLoaderEot = 0x04;
constexpr uint8_t kSimLoaderAck = 0x06;
constexpr uint8_t kSimLoaderNak = 0x15;
constexpr size_t kSimLoaderData = 128;
// What the loader keeps of unframed bytes while it looks for something in them.
constexpr size_t kSimLoaderKeep = 4096;

// One hex digit of either case. Any other character, the '\0' pad of IdentBytes included, counts
// as 0 instead of failing.
uint8_t SimLoaderHex(char c) {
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
}  // namespace

std::unique_ptr<SimAccessoryLoader> SimAccessory::NewLoader() { return std::make_unique<SimAccessoryLoader>(); }

void SimAccessory::SetLoaderMode(const SimLoaderOptions& options) { loader_->Begin(options); }

// Takes characters i and i+1 of every three: "4A 01 FF" gives 0x4A, 0x01, 0xFF. A lone last digit
// pairs with '\0', so "4A 0" gives 0x4A, 0x00, and an empty text gives no bytes.
std::vector<uint8_t> SimAccessoryLoader::IdentBytes(const std::string& ident) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < ident.size(); i += 3) {
        const char low = i + 1 < ident.size() ? ident[i + 1] : '\0';
        bytes.push_back(static_cast<uint8_t>(SimLoaderHex(ident[i]) * 16 + SimLoaderHex(low)));
    }
    return bytes;
}

// CRC-16 with polynomial 0x1021, starting from 0 and taking each byte high bit first, as
// XMODEM-CRC checks a block's 128 data bytes.
uint16_t SimAccessoryLoader::BlockCrc(const uint8_t* bytes, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

void SimAccessoryLoader::SetImagePath(const std::string& path) {
    std::lock_guard lock(mutex_);
    imagePath_ = path;
}

// Resets every field of a load so a second load starts afresh; lost_ and stored_ carry over. A
// nextAnnounce_ of 0 makes the first Step announce at once.
void SimAccessoryLoader::Begin(const SimLoaderOptions& options) {
    std::lock_guard lock(mutex_);
    options_ = options;
    if (options_.imagePath.empty()) {
        options_.imagePath = imagePath_;
    }
    phase_ = Phase::Ident;
    rx_.clear();
    nextAnnounce_ = 0;
    nextC_ = 0;
    identHeard_ = false;
    firstBlock_ = false;
    expected_ = 1;
    nakedThis_ = false;
    lostOnce_ = false;
    image_.clear();
    naks_ = 0;
    repeats_ = 0;
}

bool SimAccessoryLoader::Active() const {
    std::lock_guard lock(mutex_);
    return phase_ != Phase::Off;
}

// Store notifies ended_ under the same mutex. A loader never begun is already Off, so this returns
// true at once.
bool SimAccessoryLoader::WaitEnded(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [this] { return phase_ == Phase::Off; });
}

// Ident and Receive are checked in the same pass, so a matched ident sets nextC_ to now and the
// first "C" goes out in this very Step.
bool SimAccessoryLoader::Step(SimSerialPorts& ports, const std::string& device, Clock& clock) {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Off) {
        return false;
    }
    size_t lost = 0;
    const std::vector<uint8_t> heard = ports.TakeHeard(device, SimLoaderOptions::kLoaderBaud, lost);
    lost_ += lost;
    rx_.insert(rx_.end(), heard.begin(), heard.end());
    const uint64_t now = clock.Now();
    std::vector<uint8_t> out;
    bool done = false;
    if (phase_ == Phase::Ident) {
        TakeIdent(out, now);
    }
    if (phase_ == Phase::Receive) {
        done = TakeBlocks(out, now);
    }
    // At another speed what it sends is noise the unit cannot take: it is not sent at all.
    const auto applied = ports.Applied(device);
    // Without an applied setting, or at another speed, out is dropped. The send never blocks, and
    // a short or failed write abandons the rest.
    if (!out.empty() && applied.has_value() && applied->baud == SimLoaderOptions::kLoaderBaud) {
        const int fd = ports.FarEnd(device);
        size_t sent = 0;
        while (sent < out.size()) {
            const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
    }
    return done;
}

void SimAccessoryLoader::TakeIdent(std::vector<uint8_t>& out, uint64_t now) {
    if (now >= nextAnnounce_) {
        // A wrong ident only changes what is announced; the loader still waits for the bytes of
        // its real ident.
        const std::string text = options_.wrongIdent ? "00 00 00" : options_.ident;
        out.push_back('"');
        out.insert(out.end(), text.begin(), text.end());
        out.push_back('|');
        nextAnnounce_ = now + kAnnounceMicros;
    }
    const std::vector<uint8_t> expected = IdentBytes(options_.ident);
    const auto found = std::search(rx_.begin(), rx_.end(), expected.begin(), expected.end());
    // std::search finds an empty needle at the start, so an empty ident would match at once
    // without this test.
    if (!expected.empty() && found != rx_.end()) {
        identHeard_ = true;
        phase_ = Phase::Receive;
        rx_.erase(rx_.begin(), found + static_cast<std::ptrdiff_t>(expected.size()));
        nextC_ = now;
    } else if (rx_.size() > kSimLoaderKeep) {
        // Keeps the last expected.size() bytes, so an ident split across two Steps can still be
        // found.
        rx_.erase(rx_.begin(), rx_.end() - static_cast<std::ptrdiff_t>(expected.size()));
    }
}

bool SimAccessoryLoader::TakeBlocks(std::vector<uint8_t>& out, uint64_t now) {
    // Before the first block an EOT is not honoured, and anything before block 1's header is
    // dropped.
    if (!firstBlock_) {
        if (now >= nextC_) {
            out.push_back('C');
            nextC_ = now + kAnnounceMicros;
        }
        // Until the first block the line still carries the ident the unit repeats: a transfer begins with
        // block 1's header.
        const uint8_t header[] = {kSimLoaderSoh, 1, 0xFE};
        const auto start = std::search(rx_.begin(), rx_.end(), std::begin(header), std::end(header));
        if (start == rx_.end()) {
            if (rx_.size() > 2) {
                // Two bytes stay so a header split across Steps is still found.
                rx_.erase(rx_.begin(), rx_.end() - 2);
            }
            return false;
        }
        rx_.erase(rx_.begin(), start);
    }
    while (!rx_.empty()) {
        if (rx_[0] == kSimLoaderEot && firstBlock_) {
            rx_.clear();
            out.push_back(kSimLoaderAck);
            Store();
            return true;
        }
        if (rx_[0] != kSimLoaderSoh) {
            rx_.erase(rx_.begin());
            continue;
        }
        // A block not yet complete waits in rx_ for the next Step.
        if (rx_.size() < kBlockBytes) {
            break;
        }
        if (!TakeBlock(out)) {
            // After a bad block what follows on the line is no longer trusted.
            rx_.clear();
        }
    }
    return false;
}

bool SimAccessoryLoader::TakeBlock(std::vector<uint8_t>& out) {
    const std::vector<uint8_t> block(rx_.begin(), rx_.begin() + kBlockBytes);
    rx_.erase(rx_.begin(), rx_.begin() + kBlockBytes);
    const uint8_t number = block[1];
    const uint16_t crc = static_cast<uint16_t>(block[3 + kSimLoaderData] << 8 | block[4 + kSimLoaderData]);
    // The number and its complement add to 0xFF, for example 1 and 0xFE. The CRC arrives high byte
    // first.
    if (static_cast<uint8_t>(number + block[2]) != 0xFF || BlockCrc(block.data() + 3, kSimLoaderData) != crc) {
        out.push_back(kSimLoaderNak);
        ++naks_;
        return false;
    }
    if (number == expected_) {
        // The block's place in the image, counted from 1: with two blocks stored, count is 3.
        const size_t count = image_.size() / kSimLoaderData + 1;
        // The injected NAK returns true so the line is kept. nakedThis_ lets the block's second
        // arrival through, and storing clears it for the next k-th block.
        if (options_.nakEvery != 0 && count % options_.nakEvery == 0 && !nakedThis_) {
            nakedThis_ = true;
            out.push_back(kSimLoaderNak);
            ++naks_;
            return true;
        }
        image_.insert(image_.end(), block.begin() + 3, block.begin() + 3 + kSimLoaderData);
        firstBlock_ = true;
        nakedThis_ = false;
        // Block numbers wrap from 255 to 0 as the unit's do.
        expected_ = static_cast<uint8_t>(expected_ + 1);
        if (options_.loseReplyOf == count && !lostOnce_) {
            // Stored, but no reply is sent, once, so the unit sends the block again and the repeat
            // branch acknowledges it.
            lostOnce_ = true;
            return true;
        }
        out.push_back(kSimLoaderAck);
        return true;
    }
    // Before any block is stored, expected_ - 1 is 0, so a block 0 is refused instead of being
    // taken as a repeat.
    if (firstBlock_ && number == static_cast<uint8_t>(expected_ - 1)) {
        out.push_back(kSimLoaderAck);
        ++repeats_;
        return true;
    }
    out.push_back(kSimLoaderNak);
    ++naks_;
    return false;
}

// Runs under Step's lock. The file is truncated and rewritten whole, then waiters in WaitEnded
// wake.
void SimAccessoryLoader::Store() {
    stored_ = image_;
    phase_ = Phase::Off;
    if (!options_.imagePath.empty()) {
        std::ofstream file(options_.imagePath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(stored_.data()), static_cast<std::streamsize>(stored_.size()));
    }
    ended_.notify_all();
}

std::vector<uint8_t> SimAccessoryLoader::StoredImage() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

bool SimAccessoryLoader::IdentHeard() const {
    std::lock_guard lock(mutex_);
    return identHeard_;
}

// image_ is cleared by Begin, so this counts only the current or last load.
size_t SimAccessoryLoader::BlocksStored() const {
    std::lock_guard lock(mutex_);
    return image_.size() / kSimLoaderData;
}

size_t SimAccessoryLoader::NaksSent() const {
    std::lock_guard lock(mutex_);
    return naks_;
}

size_t SimAccessoryLoader::RepeatsAcked() const {
    std::lock_guard lock(mutex_);
    return repeats_;
}

size_t SimAccessoryLoader::LostBytes() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

}  // namespace platform::sim
