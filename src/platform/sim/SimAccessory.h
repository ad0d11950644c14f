#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Stop.h"
#include "platform/sim/SimAccessoryLoader.h"

namespace platform::sim {

class SimSerialPorts;

// The receiving side of an accessory on the far end of a simulated serial device: it takes the frames the
// unit sends, keeps them for tests, and acknowledges the command (2), method (3), data (4) and configuration
// (5) frames with [0, type]. It hears the line only at its own speed: bytes that arrive while the device is
// set to another speed are lost, as on a real line. Its thread looks at the line every kPollMicros of the
// injected clock, so tests on a manual clock step it like the unit's threads.
class SimAccessory {
public:
    static constexpr uint32_t kDefaultBaud = 9600;
    static constexpr uint64_t kPollMicros = 10000;

    SimAccessory(SimSerialPorts& ports, std::string device, Clock& clock);
    ~SimAccessory();
    SimAccessory(const SimAccessory&) = delete;
    SimAccessory& operator=(const SimAccessory&) = delete;

    // The thread; Stop ends it at once from any wait.
    void Start();
    void Stop();
    // One look at the line: takes what arrived and writes the acknowledgements that are due.
    void Step();

    const std::string& Device() const { return device_; }
    void SetBaud(uint32_t baud) { baud_ = baud; }
    // Knobs: acknowledge nothing, or acknowledge that much later (clock microseconds).
    void SetWithholdAcks(bool withhold) { withhold_ = withhold; }
    void SetAckDelay(uint64_t micros) { ackDelay_ = micros; }
    // Loader mode: the accessory waits for new firmware until a load ends, then runs its own profile again.
    void SetLoaderMode(const SimLoaderOptions& options);
    const SimAccessoryLoader& Loader() const { return *loader_; }

    // The payloads received so far, in order (the frame type first); those of one type.
    std::vector<std::vector<uint8_t>> Frames() const;
    std::vector<std::vector<uint8_t>> FramesOfType(uint8_t type) const;
    size_t AcksSent() const;
    size_t LostBytes() const;
    size_t BadFrames() const;

private:
    struct PendingAck {
        uint64_t due;
        uint8_t type;
    };
    enum class RxState { Idle, Length, Payload, Check };

    void Run();
    void TakeBytes(const uint8_t* bytes, size_t n);
    void TakeValue(uint8_t value);
    void FrameDone();
    void WriteDueAcks();
    bool HearsLine() const;
    static std::vector<uint8_t> Encode(const std::vector<uint8_t>& payload);
    static std::unique_ptr<SimAccessoryLoader> NewLoader();

    SimSerialPorts& ports_;
    std::string device_;
    Clock& clock_;
    std::atomic<uint32_t> baud_{kDefaultBaud};
    std::atomic<bool> withhold_{false};
    std::atomic<uint64_t> ackDelay_{0};
    StopToken stop_;
    std::thread thread_;
    std::unique_ptr<SimAccessoryLoader> loader_ = NewLoader();

    // The decoder's state; only the stepping thread touches it.
    RxState state_ = RxState::Idle;
    bool escaped_ = false;
    uint8_t length_ = 0;
    uint8_t check_ = 0;
    std::vector<uint8_t> payload_;

    mutable std::mutex mutex_;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<PendingAck> acks_;
    size_t acksSent_ = 0;
    size_t lostBytes_ = 0;
    size_t badFrames_ = 0;
};

}  // namespace platform::sim
