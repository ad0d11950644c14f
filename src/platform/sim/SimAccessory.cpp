// The simulated accessory's receiving side: its envelope, acknowledgements and the frames the unit sends it.
#include "platform/sim/SimAccessory.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/Lockstep.h"
#include "platform/sim/SimSerialPorts.h"

namespace platform::sim {

namespace {
// The accessory envelope as the accessory's own firmware speaks it.
constexpr uint8_t kSimAccStart = 0x55;
constexpr uint8_t kSimAccEscape = 0xAA;
constexpr uint8_t kSimAccEscaped55 = 0xFF;
constexpr uint8_t kSimAccEscapedAA = 0x00;
constexpr uint8_t kSimAccAckType = 0;
// Payload types from this value through kSimAccLastAcked are acknowledged.
constexpr uint8_t kSimAccFirstAcked = 2;
constexpr uint8_t kSimAccLastAcked = 5;
}  // namespace

SimAccessory::SimAccessory(SimSerialPorts& ports, std::string device, Clock& clock)
    : ports_(ports), device_(std::move(device)), clock_(clock) {}

SimAccessory::~SimAccessory() { Stop(); }

void SimAccessory::Start() {
    // A second Start while the thread runs does nothing.
    if (!thread_.joinable()) {
        thread_ = Lockstep::Start(clock_.InStep(), "SimAccessory", [this] { Run(); });
    }
}

void SimAccessory::Stop() {
    if (thread_.joinable()) {
        // Through the clock, so the sleep in Run returns false and its loop ends before the join.
        clock_.RequestStop(stop_);
        thread_.join();
    }
}

void SimAccessory::Run() {
    uint64_t next = clock_.Now();
    while (clock_.SleepUntil(next, stop_)) {
        next += kPollMicros;
        // When the clock has run past the next slot, the schedule restarts from now instead of
        // stepping to catch up: poll 1000, next 3000, clock at 7500 gives next 8500.
        if (next <= clock_.Now()) {
            next = clock_.Now() + kPollMicros;
        }
        Step();
    }
}

bool SimAccessory::HearsLine() const {
    const auto applied = ports_.Applied(device_);
    // Bytes count as heard only while the unit has set the line to the accessory's speed.
    return applied.has_value() && applied->baud == baud_.load();
}

void SimAccessory::Step() {
    const int fd = ports_.FarEnd(device_);
    // While loader_ is active, its own Step decides: when it answers false, this step reads
    // nothing.
    if (fd < 0 || (loader_->Active() && !loader_->Step(ports_, device_, clock_))) {
        return;
    }
    uint8_t bytes[512];
    for (;;) {
        // Drains whatever the unit has queued without blocking; the loop ends once nothing more is
        // waiting.
        const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n <= 0) {
            break;
        }
        if (HearsLine()) {
            TakeBytes(bytes, static_cast<size_t>(n));
        } else {
            // At another speed the bytes are noise: nothing of them, and nothing of a frame under way, is heard.
            std::lock_guard<std::mutex> lock(mutex_);
            lostBytes_ += static_cast<size_t>(n);
            state_ = RxState::Idle;
        }
    }
    // Acknowledgements that have come due are written before the accessory's own frames.
    WriteDueAcks();
    SendDue();
}

void SimAccessory::TakeBytes(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (b == kSimAccStart) {
            // The start byte never occurs inside a frame: whatever was under way is broken off.
            if (state_ != RxState::Idle) {
                std::lock_guard<std::mutex> lock(mutex_);
                ++badFrames_;
            }
            state_ = RxState::Length;
            escaped_ = false;
            payload_.clear();
            continue;
        }
        if (state_ == RxState::Idle) {
            continue;
        }
        if (escaped_) {
            escaped_ = false;
            // Only the two escaped forms are valid after an escape byte; anything else drops the
            // frame.
            if (b != kSimAccEscaped55 && b != kSimAccEscapedAA) {
                std::lock_guard<std::mutex> lock(mutex_);
                ++badFrames_;
                state_ = RxState::Idle;
                continue;
            }
            TakeValue(b == kSimAccEscaped55 ? kSimAccStart : kSimAccEscape);
        } else if (b == kSimAccEscape) {
            escaped_ = true;
        } else {
            TakeValue(b);
        }
    }
}

void SimAccessory::TakeValue(uint8_t value) {
    switch (state_) {
        case RxState::Length:
            length_ = value;
            // The check is the XOR of the length and every payload byte: length 2 with payload {3,
            // 7} gives 2 ^ 3 ^ 7 = 6.
            check_ = value;
            // An empty frame goes straight to its check byte.
            state_ = length_ == 0 ? RxState::Check : RxState::Payload;
            break;
        case RxState::Payload:
            payload_.push_back(value);
            check_ = static_cast<uint8_t>(check_ ^ value);
            if (payload_.size() == length_) {
                state_ = RxState::Check;
            }
            break;
        case RxState::Check:
            state_ = RxState::Idle;
            if (value == check_) {
                FrameDone();
            } else {
                std::lock_guard<std::mutex> lock(mutex_);
                ++badFrames_;
            }
            break;
        case RxState::Idle:
            break;
    }
}

void SimAccessory::FrameDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every good frame is kept for tests; FollowUnitFrame runs under the same lock.
    frames_.push_back(payload_);
    FollowUnitFrame(payload_);
    // Types 2 to 5 are acknowledged after ackDelay_ of clock time, unless acknowledgements are
    // withheld.
    if (!payload_.empty() && payload_[0] >= kSimAccFirstAcked && payload_[0] <= kSimAccLastAcked && !withhold_) {
        acks_.push_back({clock_.Now() + ackDelay_.load(), payload_[0]});
    }
}

void SimAccessory::WriteDueAcks() {
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t now = clock_.Now();
        // Entries not yet due stay, in their order; due ones are encoded and removed.
        for (auto it = acks_.begin(); it != acks_.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            // An acknowledgement frame carries type 0 and then the type it acknowledges.
            const std::vector<uint8_t> frame = Encode({kSimAccAckType, it->type});
            out.insert(out.end(), frame.begin(), frame.end());
            ++acksSent_;
            it = acks_.erase(it);
        }
    }
    // Written outside the lock; acknowledgements already removed are lost if the line's speed no
    // longer matches.
    WriteOut(out);
}

void SimAccessory::WriteOut(const std::vector<uint8_t>& out) {
    if (out.empty() || !HearsLine()) {
        return;
    }
    const int fd = ports_.FarEnd(device_);
    size_t done = 0;
    while (done < out.size()) {
        // MSG_NOSIGNAL makes a closed far end return an error rather than raise SIGPIPE.
        const ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) {
            break;  // the unit reads nothing: the rest is lost, as on a line
        }
        done += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> SimAccessory::Encode(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame{kSimAccStart};
    const auto put = [&frame](uint8_t value) {
        if (value == kSimAccStart) {
            frame.push_back(kSimAccEscape);
            frame.push_back(kSimAccEscaped55);
        } else if (value == kSimAccEscape) {
            frame.push_back(kSimAccEscape);
            frame.push_back(kSimAccEscapedAA);
        } else {
            frame.push_back(value);
        }
    };
    // The check starts from the length, and the length and check bytes are escaped like the
    // payload: payload {0x55} gives length 1 and check 0x54, so the frame is 55 01 AA FF 54.
    uint8_t check = static_cast<uint8_t>(payload.size());
    put(check);
    for (uint8_t value : payload) {
        put(value);
        check = static_cast<uint8_t>(check ^ value);
    }
    put(check);
    return frame;
}

std::vector<std::vector<uint8_t>> SimAccessory::Frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<std::vector<uint8_t>> SimAccessory::FramesOfType(uint8_t type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> found;
    for (const auto& frame : frames_) {
        if (!frame.empty() && frame[0] == type) {
            found.push_back(frame);
        }
    }
    return found;
}

size_t SimAccessory::AcksSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return acksSent_;
}

size_t SimAccessory::LostBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lostBytes_;
}

size_t SimAccessory::BadFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return badFrames_;
}

}  // namespace platform::sim
