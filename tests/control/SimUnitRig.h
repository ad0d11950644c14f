#pragma once

// The whole unit as the host program assembles it (the simulated platform, the unit's objects, the main
// routine on a thread of its own), on a stepped clock with the console captured and the data directory in
// /tmp. Options in, a running unit out; the tests step it by milliseconds of unit time.
//
// Stepping: the clock moves in small steps, and after each one the threads that sleep on it are let
// settle. A bus pass holds mainMutex through its pauses on this same clock, and the routine or the link
// may wait for mainMutex meanwhile, so one sleeper fewer is also accepted, and the model is only ever
// taken by try-lock with the pause stepped (a plain lock would wait for a clock only the test moves).
// A long run reads the console with TakeConsole() as it goes: the capture keeps every line until taken, and
// searches read it all.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus/BusAccess.h"
#include "control/MainRoutine.h"
#include "control/TestMethod.h"
#include "control/UnitRig.h"
#include "pcclient/PcClient.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

namespace simunit {

struct SimUnitOptions {
    // The host program's options after the data directory and the link ports (loopback, ephemeral).
    std::vector<std::string> args = {};
    // The host program's default instrument, as when its command line names no board.
    bool defaultInstrument = true;
    // Runs on the built platform before the routine starts (an EEPROM word left by an earlier run, ...).
    std::function<void(platform::sim::SimPlatform&)> beforeRun = {};
    // Where the unit's clock starts, in microseconds (its tick counter is this in hundredths, 32 bits).
    uint64_t clockStartMicros = 0;
    // Lays down the factory state when the data directory is new, as the host program does.
    bool factoryState = false;
    // The data directory to start on instead of a new one of the rig's own; the rig leaves it in place (a
    // second start on the same card).
    std::string dataDir = {};
};

class SimUnitRig {
public:
    static constexpr uint64_t kStepMicros = 100000;
    // Unit time a stop may take to end the routine before the fixture just waits for it.
    static constexpr uint64_t kStopSeconds = 10;

    explicit SimUnitRig(SimUnitOptions options = {})
        : settings_(std::move(options)), clock_(settings_.clockStartMicros) {
        if (!settings_.dataDir.empty()) {
            root_ = settings_.dataDir;
            ownRoot_ = false;
            return;
        }
        char tmpl[] = "/tmp/simunit-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        root_ = made != nullptr ? made : "";
    }
    ~SimUnitRig() {
        Stop();
        routine_.reset();
        platform_.reset();
        if (!root_.empty() && ownRoot_) {
            std::filesystem::remove_all(root_);
        }
    }
    SimUnitRig(const SimUnitRig&) = delete;
    SimUnitRig& operator=(const SimUnitRig&) = delete;

    // Builds the platform and starts the main routine; false when the options or the platform failed.
    bool Start() {
        if (root_.empty()) {
            return false;
        }
        std::vector<const char*> argv = {"chromunit", "--data-dir", root_.c_str(), "--link-ports", "0:0:0"};
        for (const std::string& arg : settings_.args) {
            argv.push_back(arg.c_str());
        }
        std::optional<platform::sim::SimOptions> parsed =
            platform::sim::ParseSimOptions(static_cast<int>(argv.size()), argv.data());
        if (!parsed) {
            return false;
        }
        if (settings_.defaultInstrument) {
            platform::sim::AddDefaultInstrument(*parsed);
        }
        options_ = *parsed;
        platform_ = std::make_unique<platform::sim::SimPlatform>(*options_, clock_, console_);
        if (!platform_->Open()) {
            return false;
        }
        if (settings_.beforeRun) {
            settings_.beforeRun(*platform_);
        }
        routine_ = std::make_unique<MainRoutine>(*platform_, unit_.Objects(), unit_.locks);
        routine_->SetLayFactoryState(settings_.factoryState && platform_->IsNewCard());
        endedFuture_ = endedSignal_.get_future();
        main_ = std::thread([this] {
            result_ = routine_->Run();
            ended_.store(true);
            endedSignal_.set_value();
        });
        return true;
    }

    // Asks the routine to end (as a stop signal does) and waits for it; its result. The clock moves on
    // meanwhile: a thread may be sleeping on it with the main mutex held, which the routine's end waits for.
    int Stop() {
        if (main_.joinable()) {
            routine_->RequestStop();
            RunUntilEnded(kStopSeconds);
        }
        if (main_.joinable()) {
            main_.join();
        }
        return result_;
    }

    // Moves the unit's time on by `micros` in steps, each one let settle.
    void Step(uint64_t micros) {
        for (uint64_t done = 0; done < micros && !ended_.load();) {
            const uint64_t step = std::min(kStepMicros, micros - done);
            clock_.Advance(step);
            done += step + Settle();
            if (stepHook_) {
                stepHook_();
            }
        }
    }
    // Runs after every settled step of Step and the drives built on it (a PC client reading what the unit sent
    // up to that moment of unit time, ...); an empty hook removes it.
    void SetStepHook(std::function<void()> hook) { stepHook_ = std::move(hook); }

    // The console's text since the last take, handed out once, so a long run's capture stays small. The
    // rig first notes the start-up lines its stepping looks for.
    std::string TakeConsole() {
        Sleepers();
        return console_.Take();
    }
    void StepMillis(uint64_t millis) { Step(millis * 1000); }

    // Steps until the console shows `text`, at most `limitSeconds` of unit time; whether it came.
    bool DriveUntil(const std::string& text, uint64_t limitSeconds = 60) {
        const uint64_t end = clock_.Now() + limitSeconds * 1000000;
        while (!console_.Contains(text)) {
            if (clock_.Now() >= end || ended_.load()) {
                return false;
            }
            Step(kStepMicros);
        }
        return true;
    }

    // A command to channel 0 as the first PC's link hands it to the panel; false when the model never came free.
    bool ChannelCommandFromFirstPc(uint32_t command) {
        const auto model = TakeModel();
        if (!model.owns_lock()) {
            return false;
        }
        unit_.panel.RunCommand(0, unit_.chrom.GetChannel(0).GetUniqueNumber(), command, 0, test_method::kFromFirstPc);
        return true;
    }
    // Channel 0's stage; 0xFF when the model never came free.
    uint8_t ChannelStage() {
        const auto model = TakeModel();
        return model.owns_lock() ? unit_.chrom.GetChannel(0).GetStage() : 0xFF;
    }

    // Connects a PC over TCP once the unit listens (at most `limitSeconds` of unit time for that). The
    // listen thread greets just before its socket listens, so a refused connection is tried again.
    pcclient::StreamClient ConnectTcpPc(uint64_t limitSeconds) {
        if (!DriveUntil("ListenThreadProc: HELLO pid = ", limitSeconds)) {
            return pcclient::StreamClient(-1);
        }
        const uint16_t port = platform_->GetSockets().LocalPort(unit_.link.GetListenSocket());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (true) {
            pcclient::StreamClient pc = pcclient::StreamClient::ConnectTcp(port);
            if (pc.Connected() || std::chrono::steady_clock::now() >= end) {
                return pc;
            }
            std::this_thread::yield();
        }
    }

    // Steps a second at a time until `done` holds, asked with the model held, at most `limitSeconds`.
    template <typename Done>
    bool RunUntil(Done done, uint64_t limitSeconds) {
        for (uint64_t s = 0; s <= limitSeconds; ++s) {
            {
                const auto model = TakeModel();
                if (!model.owns_lock()) {
                    return false;
                }
                if (done()) {
                    return true;
                }
            }
            if (ended_.load()) {
                return false;
            }
            Step(1000000);
        }
        return false;
    }

    // Steps until the main routine has returned by itself, at most `limitSeconds` of unit time.
    bool RunUntilEnded(uint64_t limitSeconds) {
        const uint64_t end = clock_.Now() + limitSeconds * 1000000;
        while (!ended_.load() && clock_.Now() < end) {
            clock_.Advance(kStepMicros);
            Settle();
        }
        // The orderly end may still be joining its threads, which no longer sleep on the clock.
        if (!ended_.load()) {
            endedFuture_.wait_for(kJoinGrace);
        }
        if (ended_.load() && main_.joinable()) {
            main_.join();
        }
        return ended_.load();
    }

    // The model as the main loop takes it: the lock is only tried, and a bus pause is stepped when another
    // thread keeps it. An empty lock when it never came free.
    std::unique_lock<platform::Mutex> TakeModel() {
        for (int tries = 0; tries < 200000; ++tries) {
            std::unique_lock<platform::Mutex> model(unit_.locks.mainMutex, std::try_to_lock);
            if (model.owns_lock()) {
                return model;
            }
            if (tries % 64 == 63) {
                clock_.Advance(kBusAddressPauseMicros);
            }
            std::this_thread::yield();
        }
        return {};
    }

    bool Ended() const { return ended_.load(); }
    int Result() const { return result_; }
    const std::string& Root() const { return root_; }
    std::string DataPath(const std::string& unitPath) const { return root_ + unitPath; }

    platform::sim::ManualClock& Clock() { return clock_; }
    platform::sim::CaptureConsole& Console() { return console_; }
    platform::sim::SimPlatform& Platform() { return *platform_; }
    MainRoutine& Routine() { return *routine_; }
    UnitRig& Unit() { return unit_; }

private:
    // How many threads sleep on the clock between passes: TimeProc, SaveDataProc and the routine; the bus
    // thread once it runs; the link's waiting thread and its two periodic senders once they run; the keyboard
    // thread once it runs; the simulated accessories and valves; the listen thread while a TCP PC is connected (the unit takes one
    // unless its settings raise the limit, which no rig test does: it then retries each second on the clock
    // instead of waiting on its socket).
    int Sleepers() {
        if (!busRunning_) {
            busRunning_ = console_.Contains("newBusSheduler = ");
        }
        if (!linkRunning_) {
            linkRunning_ = console_.Contains("StageCadrPeriferySendingProc created!!!\n");
        }
        if (!waitRunning_) {
            waitRunning_ = console_.Contains("WaitProcThread created!!!\n");
        }
        if (!keyboardRunning_) {
            keyboardRunning_ = console_.Contains("CKeyBoard: KeyBoardProc created)))\n");
        }
        const bool listenAsleep = unit_.link.IsSocketConnected(0) != 0 || unit_.link.IsSocketConnected(1) != 0;
        // Each simulated accessory's and valve port's thread looks at its line on the clock too.
        const int accessories = options_ ? static_cast<int>(options_->accessories.size() + options_->valves.size()) : 0;
        return 3 + (busRunning_ ? 1 : 0) + (waitRunning_ ? 1 : 0) + (linkRunning_ ? 2 : 0) + (listenAsleep ? 1 : 0) +
               (keyboardRunning_ ? 1 : 0) + accessories;
    }
    // Waits for the threads to go back to sleep. A bus pass holds mainMutex through its address pauses on
    // this clock, and the routine and the link's threads may wait for mainMutex meanwhile: once the link
    // runs its waiting thread or serves a PC, the pause is then stepped, as the real clock would end it within a millisecond, up to a
    // step's worth, so that a step's frames leave in that step. All but one asleep is settled too. A loaded
    // host gets a generous while before the clock moves on anyway. The time the stepped pauses took.
    uint64_t Settle() {
        const int most = Sleepers();
        uint64_t paused = 0;
        for (int round = 0; round < kSettleRounds && !ended_.load(); ++round) {
            if (clock_.WaitForSleepers(most, kSettlePoll)) {
                return paused;
            }
            if ((linkRunning_ || waitRunning_) && paused < kStepMicros && ModelHeld() && SomeAsleep(most)) {
                clock_.Advance(kBusAddressPauseMicros);
                paused += kBusAddressPauseMicros;
                continue;
            }
            if (clock_.WaitForSleepers(most - 1, kSettlePoll)) {
                return paused;
            }
        }
        return paused;
    }
    // Whether the model is held, by a bus pause or otherwise.
    bool ModelHeld() {
        std::unique_lock<platform::Mutex> model(unit_.locks.mainMutex, std::try_to_lock);
        return !model.owns_lock();
    }
    // Whether all but those that may wait for mainMutex sleep, none of them due: the holder is asleep.
    bool SomeAsleep(int most) {
        for (int waiting = 1; waiting <= kMutexWaiters; ++waiting) {
            if (clock_.WaitForSleepers(most - waiting, std::chrono::milliseconds(0))) {
                return true;
            }
        }
        return false;
    }

    static constexpr int kSettleRounds = 200;
    // The routine, the link's waiting thread, its two senders, its listen thread and the keyboard thread.
    static constexpr int kMutexWaiters = 6;
    static constexpr std::chrono::seconds kJoinGrace{10};
    static constexpr std::chrono::milliseconds kSettlePoll{5};

    SimUnitOptions settings_;
    std::string root_;
    bool ownRoot_ = true;
    platform::sim::CaptureConsole console_;
    platform::sim::ManualClock clock_;
    std::optional<platform::sim::SimOptions> options_;
    std::unique_ptr<platform::sim::SimPlatform> platform_;
    UnitRig unit_;
    std::unique_ptr<MainRoutine> routine_;
    std::thread main_;
    std::atomic<bool> ended_{false};
    std::promise<void> endedSignal_;
    std::future<void> endedFuture_;
    int result_ = -1;
    bool busRunning_ = false;
    bool linkRunning_ = false;
    bool waitRunning_ = false;
    bool keyboardRunning_ = false;
    std::function<void()> stepHook_;
};

}  // namespace simunit
