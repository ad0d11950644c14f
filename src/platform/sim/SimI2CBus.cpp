// The simulated front-panel devices: the display, the keyboard, the LEDs and the port expander.
#include "platform/sim/SimI2CBus.h"

#include <algorithm>

#include "platform/Console.h"

namespace platform::sim {

namespace {
constexpr uint8_t kSimLedHeader[5] = {0x12, 0x2B, 0xB0, 0x2B, 0xF0};
constexpr uint8_t kSimDisplayTrailer = 0xD1;
// Expander register numbers that a write's first byte selects.
constexpr uint8_t kSimExpanderInputs = 0x00;
constexpr uint8_t kSimExpanderOutputs = 0x02;
constexpr uint8_t kSimExpanderDirection = 0x06;
}  // namespace

// Every cell starts as a space, so a row never written reads as blank.
SimI2CBus::SimI2CBus() {
    for (auto& row : state_.rows) {
        row.fill(' ');
    }
}

// Each selector byte carries four outputs, two bits each, lowest bits first. Example: output 6 is
// byte 1 shifted by 4, so with 0x55 it gives 1 (dark). Outputs outside 0-15 answer 1.
uint8_t SimI2CBus::OutputCode(const std::array<uint8_t, 4>& selectors, int output) {
    if (output < 0 || output > 15) {
        return 1;
    }
    return static_cast<uint8_t>((selectors[static_cast<size_t>(output / 4)] >> (2 * (output % 4))) & 0x03);
}

SimI2CBus::State SimI2CBus::Snapshot() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
}

uint64_t SimI2CBus::Version() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_.version;
}

// When the queue holds kKeyQueueSize keys, the new key is refused and the queue stays as it was.
bool SimI2CBus::PushKey(uint8_t code) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (keys_.size() >= kKeyQueueSize) {
        return false;
    }
    keys_.push_back(code);
    return true;
}

// Input 1 drives bit 3 and input 2 drives bit 2; any other input is ignored. version moves only
// when the bit actually changes.
void SimI2CBus::SetExternalStart(int input, bool active) {
    if (input != 1 && input != 2) {
        return;
    }
    const uint8_t bit = input == 1 ? 0x08 : 0x04;
    std::lock_guard<std::mutex> hold(mutex_);
    const uint8_t before = state_.expanderInput;
    state_.expanderInput = static_cast<uint8_t>(active ? (before | bit) : (before & ~bit));
    if (state_.expanderInput != before) {
        ++state_.version;
    }
}

// Marking the bus missing also closes it, so later opens fail with ENOENT. Clearing the flag does
// not reopen it.
void SimI2CBus::SetMissing(bool missing) {
    std::lock_guard<std::mutex> hold(mutex_);
    missing_ = missing;
    if (missing) {
        open_ = false;
    }
}

void SimI2CBus::SetShortKeyRead(int bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    shortKeyRead_ = bytes;
}

std::vector<SimI2CBus::Transfer> SimI2CBus::Transfers() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return {transfers_.begin(), transfers_.end()};
}

void SimI2CBus::ClearTransfers() {
    std::lock_guard<std::mutex> hold(mutex_);
    transfers_.clear();
}

int SimI2CBus::DoOpen() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (missing_) {
        return ENOENT;
    }
    open_ = true;
    return 0;
}

bool SimI2CBus::DoIsOpen() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return open_;
}

// The slave is stored even when it is 0x80 or above; the call then answers false. A selected slave
// that isn't simulated fails at write or read.
bool SimI2CBus::DoSelect(uint8_t slave) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_) {
        return false;
    }
    // As the kernel's request, any 7-bit address selects; an absent slave fails the transfer.
    selected_ = slave;
    return slave < 0x80;
}

// Only writes to the three simulated slaves are logged, malformed ones included, and the log drops
// its oldest entry past kTransferLogSize. version moves only when what the panel shows changes.
// The full size is answered even when a layout fault rejects the bytes.
int SimI2CBus::DoWrite(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_ || data == nullptr) {
        return -1;
    }
    if (selected_ != kDisplaySlave && selected_ != kLedSlave && selected_ != kExpanderSlave) {
        return -1;
    }
    transfers_.push_back(Transfer{selected_, std::vector<uint8_t>(data, data + size)});
    if (transfers_.size() > kTransferLogSize) {
        transfers_.pop_front();
    }
    bool changed = false;
    if (selected_ == kDisplaySlave) {
        changed = DisplayWrite(data, size);
    } else if (selected_ == kLedSlave) {
        changed = LedWrite(data, size);
    } else {
        // ExpanderWrite reports nothing, so a change is found by comparing the two registers
        // before and after.
        const uint8_t output = state_.expanderOutput;
        const uint8_t direction = state_.expanderDirection;
        ExpanderWrite(data, size);
        changed = output != state_.expanderOutput || direction != state_.expanderDirection;
    }
    if (changed) {
        ++state_.version;
    }
    return static_cast<int>(size);
}

// A display read answers at most 3 bytes, cut further by shortKeyRead_ when it is set. A key is
// taken only by a whole read or when no cut is set. Example: with a cut of 2, a 3-byte read gives
// {119, 0} and the key stays queued.
int SimI2CBus::DoRead(uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_ || buffer == nullptr) {
        return -1;
    }
    if (selected_ == kDisplaySlave) {
        size_t answer = std::min<size_t>(size, 3);
        if (shortKeyRead_ >= 0) {
            answer = std::min(answer, static_cast<size_t>(shortKeyRead_));
        }
        if (answer == 0) {
            return 0;
        }
        std::fill(buffer, buffer + answer, 0);
        // A cut read loses nothing: the key stays queued for the next whole read.
        if (answer == 3 || shortKeyRead_ < 0) {
            buffer[0] = kNoKey;
            if (!keys_.empty()) {
                buffer[0] = keys_.front();
                keys_.pop_front();
            }
        } else {
            buffer[0] = kNoKey;
        }
        return static_cast<int>(answer);
    }
    // Every byte returns the register named by the last write's first byte. Any pointer other than
    // the output or direction register reads the input port.
    if (selected_ == kExpanderSlave) {
        uint8_t value = state_.expanderInput;
        if (expanderPointer_ == kSimExpanderOutputs) {
            value = state_.expanderOutput;
        } else if (expanderPointer_ == kSimExpanderDirection) {
            value = state_.expanderDirection;
        }
        std::fill(buffer, buffer + size, value);
        return static_cast<int>(size);
    }
    // Reads from the LED driver or any other slave fail.
    return -1;
}

// Example: {0x10, 0x45, 'A', 'B', 0xD1, 0xD1} puts "AB" at row 2, column 5, since 0x45 = 69 = 2 ×
// 32 + 5. Text never wraps: column 19 with two bytes is rejected. Rewriting the same text counts
// as no change.
bool SimI2CBus::DisplayWrite(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0x10 || data[size - 1] != kSimDisplayTrailer || data[size - 2] != kSimDisplayTrailer) {
        LayoutFault("display", size);
        return false;
    }
    const int row = data[1] / 32;
    const int column = data[1] % 32;
    const size_t length = size - 4;
    if (row >= kRows || column >= kColumns || static_cast<size_t>(column) + length > kColumns) {
        LayoutFault("display", size);
        return false;
    }
    auto& target = state_.rows[static_cast<size_t>(row)];
    const auto first = target.begin() + column;
    if (std::equal(data + 2, data + 2 + length, first)) {
        return false;
    }
    std::copy(data + 2, data + 2 + length, first);
    return true;
}

// Only exactly 9 bytes starting with the header are taken. The first valid write counts as a
// change even when it repeats the default selectors.
bool SimI2CBus::LedWrite(const uint8_t* data, size_t size) {
    if (size != 9 || !std::equal(std::begin(kSimLedHeader), std::end(kSimLedHeader), data)) {
        LayoutFault("LED driver", size);
        return false;
    }
    const std::array<uint8_t, 4> selectors{data[5], data[6], data[7], data[8]};
    const bool changed = !state_.ledsWritten || selectors != state_.ledSelectors;
    state_.ledSelectors = selectors;
    state_.ledsWritten = true;
    return changed;
}

// The first byte becomes the read pointer even when the write then breaks the layout. A lone
// input-register byte only prepares a read; any other one- or two-byte form is a layout fault.
void SimI2CBus::ExpanderWrite(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    expanderPointer_ = data[0];
    if (size == 1 && data[0] == kSimExpanderInputs) {
        return;
    }
    if (size == 2 && data[0] == kSimExpanderOutputs) {
        state_.expanderOutput = data[1];
        return;
    }
    if (size == 2 && data[0] == kSimExpanderDirection) {
        state_.expanderDirection = data[1];
        return;
    }
    LayoutFault("start-button expander", size);
}

// Runs under the caller's lock. Only the first fault prints; later ones only raise layoutFaults,
// which leaves version unchanged.
void SimI2CBus::LayoutFault(const char* device, size_t size) {
    if (state_.layoutFaults++ == 0) {
        Con().Printf("SimI2CBus: a %zu-byte write breaks the %s layout (said once, counted after)\n", size, device);
    }
}

}  // namespace platform::sim
