// An accessory on the far end of a simulated serial port, behaving by the profile of its type code, so the
// link's accessory code runs without the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Stop.h"
#include "platform/sim/SimAccessoryLoader.h"

namespace platform::sim {

class SimSerialPorts;
class SimAccessory;

// How a simulated accessory behaves once it announces itself: by its type code, the short name the host
// program's options take (null: by its code only), and what it sends each second besides its ident/state frame.
enum class SimAccessoryBehaviour : uint8_t { LiquidSampler, GasSampler, Desorber, DesorberAuto, DesorberPB, HydroSensor };
struct SimAccessoryProfile {
    uint8_t code;
    const char* name;
    SimAccessoryBehaviour behaviour;
};
// The profile of a type code or short name (case as written); null when no profile has it.
const SimAccessoryProfile* FindSimAccessoryProfile(uint8_t code);
const SimAccessoryProfile* FindSimAccessoryProfile(std::string_view name);
// The serial device of unit port 0-3; null for another port.
const char* SimAccessoryDevice(unsigned port);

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
    SimAccessoryLoader& Loader() { return *loader_; }

    // The sending side: with a profile's type code the accessory announces itself every second (ident/state
    // frame [2, code, state]) and sends its parameter frame, its values following what it was sent. No code
    // (kSilentCode) sends nothing. Knobs: the state code it reports, silence, the hydrogen alarm (state 1), a
    // method request with a version, and a series of injections started on the sampler itself.
    //
    // A liquid or gas sampler told "series on" (command 1) runs the injections of its method (at least one):
    // for each it prepares the sample (a fixed time plus its method's rinse or sampling time), waits for its
    // channel to be ready, sends START, follows the analysis by the unit's "analysis started" and "analysis
    // ended" commands (the liquid sampler then sends what it measured as a data frame), and after the last
    // one sends END. "Series off" (command 0) takes it back to idle at once.
    static constexpr uint8_t kNoTypeCode = 0xFF;
    static constexpr uint64_t kAnnounceMicros = 1000000;
    static constexpr uint64_t kLiquidPrepareMicros = 5000000;
    static constexpr uint64_t kGasPrepareMicros = 3000000;
    void SetTypeCode(uint8_t code);
    uint8_t TypeCode() const;
    void SetErrorCode(uint8_t code);
    void SetSilent(bool silent);
    void SetAlarm(bool alarm);
    void RequestMethod(uint8_t major, uint8_t minor, uint8_t build, uint8_t revision);
    void StartSeries(uint8_t injections);
    // The payloads sent so far (the frame type first).
    std::vector<std::vector<uint8_t>> SentFrames() const;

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

    // What the sending side keeps; under mutex_.
    struct Sending {
        const SimAccessoryProfile* profile = nullptr;
        uint8_t code = kNoTypeCode;
        uint8_t errorCode = 0;
        bool silent = false;
        bool alarm = false;
        uint64_t nextAnnounce = 0;
        // Gas sampler: the tap temperature moves towards its method's, in tenths.
        int32_t tapTemp = 200;
        int32_t tapTarget = 200;
        // Samplers: what their method asks of a series, the injections left of a series and where it stands.
        uint32_t methodInjections = 0;
        uint64_t methodPrepareMicros = 0;
        uint32_t injectionsLeft = 0;
        enum class Series : uint8_t { Idle, Preparing, WaitReady, WaitAnalysis, InAnalysis } series = Series::Idle;
        uint64_t preparedAt = 0;
        uint8_t injectionNumber = 0;
        // The channel showed itself ready in its last state frame.
        bool channelReady = false;
        // Desorbers: seconds since the accessory announced itself, the stage they report.
        uint32_t seconds = 0;
        uint8_t channelState = 0;
        bool configSent = false;
    };

    void Run();
    void SendDue();
    void FollowUnitFrame(const std::vector<uint8_t>& payload);
    void FollowMethod(const std::vector<uint8_t>& payload);
    void FollowCommand(uint8_t command);
    void BeginSeries(uint32_t injections);
    void Prepare();
    void AdvanceSeries();
    void EndInjection();
    bool IsSampler() const;
    std::vector<uint8_t> ParamFrame();
    void QueueSend(std::vector<uint8_t> payload);
    void WriteOut(const std::vector<uint8_t>& bytes);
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
    Sending sending_;
    std::vector<std::vector<uint8_t>> toSend_;
    std::vector<std::vector<uint8_t>> sent_;
};

}  // namespace platform::sim
