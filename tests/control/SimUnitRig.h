#pragma once

// The whole unit as the host program assembles it (the simulated platform, the unit's objects, the main
// routine on a thread of its own), on a stepped clock with the console captured and the data directory in
// /tmp. Options in, a running unit out; the tests step it by milliseconds of unit time.
//
// Stepping: the clock keeps every thread of the unit and of the simulated boards and accessories in step
// (ManualClock::KeepInStep). It moves from one thread's deadline to the next only when each thread waits for
// time: asleep on the clock, on a descriptor with nothing to read, or on a lock or a thread's end that waits
// so itself. What a test measures in unit time is therefore the same however slow or busy the host is; a
// thread that never comes to wait ends the test with its name, after a generous while of real time.
// A long run reads the console with TakeConsole() as it goes: the capture keeps every line until taken, and
// searches read it all.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bus/BusAccess.h"
#include "control/MainRoutine.h"
#include "control/TestMethod.h"
#include "control/UnitRig.h"
#include "pcclient/PcClient.h"
#include "platform/Lockstep.h"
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
        clock_.KeepInStep();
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
        if (platform_) {
            for (const std::string& call : platform_->SimulatedFiles().LockedCalls()) {
                ADD_FAILURE() << "a file call with mainMutex held: " << call;
            }
        }
        // What is left (the simulated accessories' threads) ends on its own as the platform goes.
        clock_.ReleaseThreads();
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
        if (settings_.defaultInstrument && platform::sim::NamesNoBoard(*parsed)) {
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
        // Once the threads that serve the instrument run, no thread touches the card holding the model.
        platform_->SimulatedFiles().SetLockCheck(
            [this] { return routine_->IsServing() && unit_.locks.mainMutex.HeldByCaller(); });
        routine_->SetLayFactoryState(settings_.factoryState && platform_->IsNewCard());
        main_ = platform::Lockstep::Start(&clock_, "MainRoutine", [this] {
            result_ = routine_->Run();
            ended_.store(true);
        });
        return true;
    }

    // Asks the routine to end (as a stop signal does) and waits for it; its result. The clock moves on
    // meanwhile: a thread may be sleeping on it with the main mutex held, which the routine's end waits for.
    int Stop() {
        if (main_.joinable()) {
            routine_->RequestStop();
            if (!RunUntilEnded(kStopSeconds)) {
                Hung("the main routine did not end within " + std::to_string(kStopSeconds) + " s of unit time");
            }
        }
        return result_;
    }

    // Moves the unit's time on by `micros` in steps, each one let settle.
    void Step(uint64_t micros) {
        for (uint64_t done = 0; done < micros && !ended_.load();) {
            const uint64_t step = std::min(kStepMicros, micros - done);
            RunFor(step);
            done += step;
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
    std::string TakeConsole() { return console_.Take(); }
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
    // listen thread greets just before its socket listens: once the greeting is out and the threads wait,
    // it listens.
    pcclient::StreamClient ConnectTcpPc(uint64_t limitSeconds) {
        if (!DriveUntil("ListenThreadProc: HELLO pid = ", limitSeconds)) {
            return pcclient::StreamClient(-1);
        }
        Settle();
        const uint16_t port = platform_->GetSockets().LocalPort(unit_.link.GetListenSocket());
        return pcclient::StreamClient::ConnectTcp(port);
    }

    // Lets a second PC in over TCP (the unit takes one by default) and names the port it connects to; 0 when the
    // model never came free. The unit must already listen.
    uint16_t AllowSecondTcpPc() {
        {
            const auto model = TakeModel();
            if (!model.owns_lock()) {
                return 0;
            }
            unit_.panel.Connections().SetMaxCompConnections(2);
        }
        return platform_->GetSockets().LocalPort(unit_.link.GetListenSocket());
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
            RunFor(kStepMicros);
        }
        if (ended_.load() && main_.joinable()) {
            main_.join();
        }
        return ended_.load();
    }

    // The model, once every thread waits: a thread that sleeps on the clock holding it (a bus pass's pause)
    // is let run to its next deadline first. An empty lock when it never came free within a minute of unit time.
    std::unique_lock<platform::Mutex> TakeModel() {
        const uint64_t giveUp = clock_.Now() + kModelWaitMicros;
        while (true) {
            Settle();
            std::unique_lock<platform::Mutex> model(unit_.locks.mainMutex, std::try_to_lock);
            if (model.owns_lock() || clock_.Now() >= giveUp) {
                return model;
            }
            std::string running;
            if (!clock_.RunToNextDeadline(kStepMicros, kHangLimit, running)) {
                Hung("the thread " + running + " never came to wait for time");
            }
        }
    }

    // Lets the unit's time move on to the next deadline of one of its threads, at most `atMost` on (a thread
    // that waits for the model, which another keeps through a pause on the clock).
    void StepToNextDeadline(uint64_t atMost = kStepMicros) {
        std::string running;
        if (!clock_.RunToNextDeadline(atMost, kHangLimit, running)) {
            Hung("the thread " + running + " never came to wait for time");
        }
    }

    // Waits until every thread of the unit waits for time.
    void Settle() {
        std::string running;
        if (!clock_.Settle(kHangLimit, running)) {
            Hung("the thread " + running + " never came to wait for time");
        }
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
    // Real time one thread's turn may take before the test is taken for hung: long enough for any turn of the
    // unit under the sanitizers and an emulator on a loaded host, so it only ever ends a test that hangs, and
    // short of the test command's limit per test, so the hung thread is named.
    static constexpr std::chrono::seconds kHangLimit{120};
    static constexpr uint64_t kModelWaitMicros = 60000000;

    void RunFor(uint64_t micros) {
        std::string running;
        if (!clock_.RunFor(micros, kHangLimit, running)) {
            Hung("the thread " + running + " never came to wait for time");
        }
    }
    // A test whose unit hangs ends here, naming what hung, with the console's last lines.
    [[noreturn]] void Hung(const std::string& what) {
        const std::string console = console_.Take();
        std::fprintf(stderr, "SimUnitRig: %s; the test hangs and ends. The console's last lines:\n%s\n", what.c_str(),
                     console.substr(console.size() > 4000 ? console.size() - 4000 : 0).c_str());
        std::abort();
    }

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
    int result_ = -1;
    std::function<void()> stepHook_;
};

// A data directory that outlives one start of the unit (`SimUnitOptions::dataDir`), removed with this.
class Card {
public:
    Card() {
        char tmpl[] = "/tmp/simunit-card-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        path_ = made != nullptr ? made : "";
    }
    ~Card() {
        if (!path_.empty()) {
            std::filesystem::remove_all(path_);
        }
    }
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    const std::string& Path() const { return path_; }
    std::string Read(const std::string& unitPath) const {
        std::ifstream in(path_ + unitPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
};

}  // namespace simunit
