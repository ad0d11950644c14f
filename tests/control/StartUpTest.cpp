// The start-up on the simulated platform with a stepped clock: without boards, with a board that never
// reports its configuration, with a card that does not mount, with the run-newest flag in the EEPROM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "bus/BusAccess.h"
#include "control/MainRoutine.h"
#include "control/UnitRig.h"
#include "pcclient/PcClient.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "ui/ExtSignals.h"

namespace {

class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() {
        char tmpl[] = "/tmp/startup-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    ~StartUpTest() override {
        Stop();
        std::filesystem::remove_all(root);
    }

    // Builds the platform from the extra options and runs the routine on a thread of its own.
    void Start(std::vector<const char*> extra = {}) {
        std::vector<const char*> args = {"chromunit", "--data-dir", root.c_str(), "--link-ports", "0:0:0"};
        args.insert(args.end(), extra.begin(), extra.end());
        options = platform::sim::ParseSimOptions(static_cast<int>(args.size()), args.data());
        ASSERT_TRUE(options.has_value());
        unit = std::make_unique<platform::sim::SimPlatform>(*options, clock, console);
        ASSERT_TRUE(unit->Open());
        if (beforeRun) {
            beforeRun();
        }
        routine = std::make_unique<MainRoutine>(*unit, rig.Objects(), rig.locks);
        main = std::thread([this] { result = routine->Run(); });
    }
    void Stop() {
        if (main.joinable()) {
            routine->RequestStop();
            main.join();
        }
    }
    // Steps the clock 100 ms at a time until the console shows the text (at most `limitSeconds` of unit
    // time). The threads that sleep on the clock: TimeProc, SaveDataProc and the routine, then the bus thread.
    bool DriveUntil(const std::string& text, uint64_t limitSeconds = 60) {
        const uint64_t end = clock.Now() + limitSeconds * 1000000;
        while (!console.Contains(text)) {
            if (clock.Now() >= end) {
                return false;
            }
            clock.Advance(kStep);
            // A bus pass holds mainMutex through its pauses, and the routine may wait for it meanwhile.
            // The count that settled last is tried first.
            const int most = console.Contains("newBusSheduler = ") ? 4 : 3;
            const int first = settled == most - 1 ? most - 1 : most;
            if (clock.WaitForSleepers(first, std::chrono::milliseconds(200))) {
                settled = first;
            } else if (const int other = first == most ? most - 1 : most;
                       clock.WaitForSleepers(other, std::chrono::milliseconds(200))) {
                settled = other;
            }
        }
        return true;
    }

    // The model as the main loop takes it. A bus pass may hold mainMutex through a pause on this same
    // clock, and locking it plainly would wait for a clock only the test steps; so the lock is only tried,
    // and the pause is stepped when another thread keeps it.
    std::unique_lock<platform::Mutex> TakeModel() {
        for (int tries = 0; tries < 200000; ++tries) {
            std::unique_lock<platform::Mutex> model(rig.locks.mainMutex, std::try_to_lock);
            if (model.owns_lock()) {
                return model;
            }
            if (tries % 64 == 63) {
                clock.Advance(kBusAddressPauseMicros);
            }
            std::this_thread::yield();
        }
        return {};
    }

    // Starts the unit and connects a PC over TCP once the unit listens.
    pcclient::StreamClient StartAndConnect() {
        Start();
        EXPECT_TRUE(DriveUntil("ListenThreadProc: HELLO pid = "));
        return pcclient::StreamClient::ConnectTcp(unit->GetSockets().LocalPort(rig.link.GetListenSocket()));
    }
    // The far end of the serial PC line, made a PC connection by raising DSR.
    pcclient::StreamClient SerialPc() {
        unit->SimulatedSerialPorts().SetDsr(CExtPanel::kPortNames[CExtPanel::kRsPort], true);
        return pcclient::StreamClient(unit->SimulatedSerialPorts().FarEnd(CExtPanel::kPortNames[CExtPanel::kRsPort]));
    }

    static constexpr uint64_t kStep = 100000;
    std::string root;
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    std::optional<platform::sim::SimOptions> options;
    std::unique_ptr<platform::sim::SimPlatform> unit;
    std::function<void()> beforeRun;
    UnitRig rig;
    std::unique_ptr<MainRoutine> routine;
    std::thread main;
    int result = -1;
    int settled = 0;
};

}  // namespace

TEST_F(StartUpTest, WithoutBoardsTheFilesAreReadAndTheFactoryConfigurationRuns) {
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_EQ(routine->GetCountIntDev(), 0);
    EXPECT_TRUE(console.Contains("CountIntDev = 0\n"));
    EXPECT_TRUE(console.Contains("Reading architecture file...\n"));
    EXPECT_TRUE(console.Contains("Reading configuration file...\n"));
    EXPECT_TRUE(console.Contains("Run InitalConfig...\nRun InitalMethod...\n"));
    EXPECT_TRUE(console.Contains("Мьютекс шины создан... "));
    EXPECT_TRUE(console.Contains("SaveDataProc created!!!\n"));
    EXPECT_TRUE(routine->IsStartedUp());
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        EXPECT_EQ(rig.chrom.GetChannelsCount(), 1);
        EXPECT_EQ(rig.panel.GetFullEditFlag(), 1);
        EXPECT_EQ(rig.panel.GetAccessFlag(), 0);
        // The firmware commands reach the platform's bus, flash, media and clock.
        EXPECT_EQ(rig.panel.GetBus(), &unit->GetBus());
        EXPECT_EQ(rig.panel.GetFlash(), &unit->GetFlash());
        EXPECT_EQ(rig.panel.GetMounts(), &unit->GetMounts());
        EXPECT_EQ(rig.panel.GetPlatformClock(), &unit->GetClock());
    }
    EXPECT_EQ(unit->SimulatedThreads().RequestedPriority("main"), 1);
    Stop();
    EXPECT_EQ(result, 0);
}

TEST_F(StartUpTest, TheSearchWaitsTwentySecondsOfTheClock) {
    Start();
    ASSERT_TRUE(DriveUntil("Sleep 20 sec...\n"));
    const uint64_t from = clock.Now();
    ASSERT_TRUE(DriveUntil("CountIntDev = "));
    EXPECT_GE(clock.Now() - from, 20000000u);
    EXPECT_LE(clock.Now() - from, 20300000u);
}

TEST_F(StartUpTest, ABoardThatNeverReportsItsConfigurationEndsTheWaitAfterTenSecondsWithoutFiles) {
    Start({"--board", "0x200:2:0:63"});
    // The board goes quiet once it is created, so its configuration reports never come.
    ASSERT_TRUE(DriveUntil("___main: RUN FuncRegulator\n"));
    ASSERT_TRUE(unit->UnplugBoard(0x200));
    ASSERT_TRUE(DriveUntil("Waiting for internal devices configuration...\n"));
    const uint64_t from = clock.Now();
    ASSERT_TRUE(DriveUntil("MenuBuilder\n", 30));
    {
        const auto guard = TakeModel();
        ASSERT_TRUE(guard.owns_lock());
        ASSERT_EQ(rig.devices.size(), 1u);
        EXPECT_EQ(rig.devices.front()->IsConfigured(), 0);
    }
    EXPECT_GE(clock.Now() - from, 9900000u);
    // The polls also wait for mainMutex behind the bus passes, which hold it through their pauses.
    EXPECT_LE(clock.Now() - from, 15000000u);
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_FALSE(console.Contains("Reading architecture file...\n"));
    EXPECT_FALSE(console.Contains("Run InitalConfig...\n"));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    for (const auto& board : rig.devices) {
        EXPECT_NE(board->IsArchRead(), 0);
        EXPECT_NE(board->IsConfigRead(), 0);
    }
}

TEST_F(StartUpTest, ACardThatDoesNotMountIsSaidAndTheStartUpGoesOn) {
    Start({"--sd-card-fault"});
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_TRUE(console.Contains("Cant mnt /dev/mmc = 19\n"));
}

TEST_F(StartUpTest, TheRunNewestFlagIsClearedAtTheStart) {
    beforeRun = [this] {
        CExtSignals signals(unit->GetSignals(), unit->GetSystemClock());
        signals.WriteEepromWord(MainRoutine::kEepromRunNewest, 1);
        ASSERT_EQ(signals.ReadEepromWord(MainRoutine::kEepromRunNewest), 1);
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    EXPECT_EQ(unit->SimulatedSignals().EepromWord(MainRoutine::kEepromRunNewest), 0);
}

TEST_F(StartUpTest, APasswordSetInTheEepromKeepsTheAccessFlagOn) {
    beforeRun = [this] {
        CExtSignals signals(unit->GetSignals(), unit->GetSystemClock());
        signals.WriteEepromWord(MainRoutine::kEepromPassword, 0x10);
    };
    Start();
    ASSERT_TRUE(DriveUntil("RUN: RemoveElements() "));
    const auto guard = TakeModel();
    ASSERT_TRUE(guard.owns_lock());
    EXPECT_EQ(rig.panel.GetAccessFlag(), 1);
    EXPECT_EQ(rig.panel.GetFullEditFlag(), 0);
}

// A PC finds the assembled unit: its datagram to the discovery port draws the info frame twice, from the
// discovery port and from the port standing for 2012, with the unit's eth0 settings and version.
TEST_F(StartUpTest, APcFindsTheStartedUnitByItsDiscoveryDatagram) {
    Start({"--eth0-address", "10.20.30.40", "--eth0-netmask", "255.255.0.0"});
    ASSERT_TRUE(DriveUntil("BroadCastThreadProc: HELLO pid = "));
    const uint16_t discovery = unit->GetSockets().LocalPort(rig.link.GetBroadCastSocket());
    pcclient::UdpClient pc;
    ASSERT_TRUE(pc.SendTo(discovery, {}));
    std::vector<uint16_t> from;
    std::vector<std::vector<pcclient::Entry>> answers;
    // The answer waits for the model's lock, which the routine may hold through a pause of the clock.
    for (int tries = 0; answers.size() < 2 && tries < 400; ++tries) {
        uint16_t port = 0;
        if (const auto datagram = pc.Receive(port, 50)) {
            const auto entries = pcclient::DecodeDatagram(*datagram);
            ASSERT_TRUE(entries.has_value());
            from.push_back(port);
            answers.push_back(*entries);
        } else {
            clock.Advance(kStep);
        }
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(std::count(from.begin(), from.end(), discovery), 1);
    for (const std::vector<pcclient::Entry>& entries : answers) {
        EXPECT_EQ(pcclient::InfoFrameFault(entries, "10.20.30.40", "255.255.0.0"), "");
    }
}

// The PC link end to end on the assembled unit. These wait for the PC sending path (the upload, the stage
// frames and the change frames); until it is there the unit sends nothing on a connection.
namespace {

// Receives frames until one holds that entry, stepping the clock 100 ms whenever nothing has come.
std::optional<std::vector<pcclient::Entry>> ReceiveStepping(pcclient::StreamClient& pc,
                                                            platform::sim::ManualClock& clock,
                                                            const std::string& device, const std::string& param,
                                                            uint64_t limitMicros = 30000000) {
    const uint64_t end = clock.Now() + limitMicros;
    while (clock.Now() < end) {
        if (auto entries = pc.ReceiveUntil(device, param, 50)) {
            return entries;
        }
        clock.Advance(100000);
    }
    return std::nullopt;
}

// Whether a later frame holds the entry with that value.
bool SeesValue(pcclient::StreamClient& pc, platform::sim::ManualClock& clock, const std::string& param,
               const std::string& value) {
    for (int frames = 0; frames < 200; ++frames) {
        const auto entries = ReceiveStepping(pc, clock, "C", param, 5000000);
        if (!entries) {
            return false;
        }
        const pcclient::Entry* entry = pcclient::FindEntry(*entries, "C", param);
        if (!entry->values.empty() && entry->values[0] == value) {
            return true;
        }
    }
    return false;
}

// The stage frame keeps coming at least every 200 ms of the unit's clock, for `frames` frames.
void ExpectStageFrames(pcclient::StreamClient& pc, platform::sim::ManualClock& clock, int frames) {
    for (int k = 0; k < frames; ++k) {
        const auto entries = ReceiveStepping(pc, clock, "H", "Stage", 200000);
        ASSERT_TRUE(entries.has_value()) << k;
        EXPECT_NE(pcclient::FindEntry(*entries, "H", "CST"), nullptr);
    }
}

}  // namespace

TEST_F(StartUpTest, DISABLED_APcConnectsGetsTheUploadStageFramesAndChangesItsSettings) {
    pcclient::StreamClient pc = StartAndConnect();
    ASSERT_TRUE(pc.Connected());

    const auto ident = ReceiveStepping(pc, clock, "C", "VersionDate");
    ASSERT_TRUE(ident.has_value());
    EXPECT_EQ(pcclient::FindEntry(*ident, "C", "Version")->values, std::vector<std::string>{"v 03.21.17.754"});
    EXPECT_EQ(pcclient::FindEntry(*ident, "C", "VersionDate")->values,
              std::vector<std::string>{"07.02.2023 15:16:47"});
    const pcclient::Entry* client = pcclient::FindEntry(*ident, "C", "CurrIPA");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->values, std::vector<std::string>{"127.0.0.1"});
    ASSERT_TRUE(ReceiveStepping(pc, clock, "C", "CF").has_value());
    ExpectStageFrames(pc, clock, 5);

    const int number = pcclient::FindEntry(*ident, "C", "Version")->number;
    ASSERT_TRUE(pc.SendEntries({{"C", number, "TimeFailWait=", 'i', {"121"}}}));
    EXPECT_TRUE(SeesValue(pc, clock, "TimeFailWait=", "120"));

    // The serial PC line: DSR raised on port 2 makes it a PC connection of its own.
    pcclient::StreamClient serial = SerialPc();
    ASSERT_TRUE(ReceiveStepping(serial, clock, "C", "VersionDate").has_value());
    ExpectStageFrames(serial, clock, 3);

    routine->RequestStop();
    main.join();
    EXPECT_EQ(result, 0);
}

// A PC that sends noise: fixed-seed random bytes, frames cut short and frames with bad escapes, on TCP and on
// the serial line. The stage frames keep their pace, and a good request afterwards still takes effect.
TEST_F(StartUpTest, DISABLED_NoiseFromAPcKeepsTheStageFramesComingAndLeavesTheLinkUsable) {
    pcclient::StreamClient pc = StartAndConnect();
    ASSERT_TRUE(pc.Connected());
    const auto ident = ReceiveStepping(pc, clock, "C", "VersionDate");
    ASSERT_TRUE(ident.has_value());
    pcclient::StreamClient serial = SerialPc();

    std::mt19937 rng(36);
    const pcclient::Bytes good = pcclient::EncodeFrame(pcclient::EncodeEntries({{"C", 1, "Model=", 'i', {"5"}}}));
    for (int round = 0; round < 30; ++round) {  // three seconds of the unit's clock
        pcclient::Bytes noise(std::uniform_int_distribution<size_t>(1, 2000)(rng));
        for (uint8_t& byte : noise) {
            byte = static_cast<uint8_t>(rng());
        }
        noise.insert(noise.end(), good.begin(), good.begin() + good.size() / 2);  // cut short
        noise.insert(noise.end(), {0xC0, 'C', '1', 0x7D, 'x', 0xC1});                // a bad escape
        ASSERT_TRUE(pc.SendBytes(noise));
        ASSERT_TRUE(serial.SendBytes(noise));
        ExpectStageFrames(pc, clock, 1);
        ExpectStageFrames(serial, clock, 1);
    }
    const int number = pcclient::FindEntry(*ident, "C", "Version")->number;
    ASSERT_TRUE(pc.SendEntries({{"C", number, "TimeFailWait=", 'i', {"121"}}}));
    EXPECT_TRUE(SeesValue(pc, clock, "TimeFailWait=", "120"));
}
