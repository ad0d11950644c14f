/*
 * Tests the link's waiting pass and valve poll over a simulated platform. They cover series,
 * analysis and stop commands to samplers, method resends and when they are given up, data frames
 * held until acknowledged, silent ports by COM port mode, valve renames, moves and removal, the
 * poll's command strings, silence counting, the waiting thread on a manual clock and the eth0
 * check. The fixture makes the link's thread starts fail, so each test calls WaitPass or
 * PeriferyValvePoll itself and reads what the unit wrote at the far end of the simulated serial
 * ports. The link's device removal is replaced by a route that only records the port.
 * Acknowledgements are imitated by removing the head of a queue and zeroing the wait.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "link/PeripheralFrame.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/ModelRig.h"
#include "model/MultiPosValve.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "services/RemoveList.h"

namespace ext_wait_proc_test {

using Lines = std::vector<std::string>;
// As in the sending tests, -1 matches no channel index and -2 matches every channel. AddToChannels
// here only adds.
constexpr int kWaitNoChannel = -1;
constexpr int kWaitEveryChannel = -2;
// Accessories sit on port 1 and valves on port 0, so their written bytes never mix.
constexpr uint8_t kAccessoryPort = 1;
constexpr uint8_t kValvePort = 0;

// Two channels (start numbers 0 and 1) and the link over the simulated platform without threads of its own:
// the test runs the waiting pass and the accessory sender's valve poll itself and reads the far ends.
class AccessorySupervisionTest : public ::testing::Test {
protected:
    // The unit's initialiser uses console and clock, which works only because both are declared
    // before unit.
    AccessorySupervisionTest() : unit(linktest::LoopbackOptions("/tmp/waitproc-test-unused"), clock, console) {
        for (uint8_t i = 0; i < 2; ++i) {
            CChannel channel(&time);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(i);
            chrom.AddChannel(channel);
        }
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
        panel.Wiring().removeList = &removeList;
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        // The reading, listen, discovery and waiting threads.
        unit.SimulatedThreads().FailNextStarts(4);
        link->Init(&panel, &mainMutex);
        // Records the port instead of removing anything, so a test can see that a removal was
        // asked for while the model stays as it was.
        link->GetReadRoutes().removeDevice = [this](CExtPanel&, uint8_t port) { removed.push_back(port); };
        // Drops the lines Init logged, so counts see only the test's own output.
        console.Clear();
    }

    template <typename T>
    T* Place(uint16_t kind, int channel, uint8_t port = kAccessoryPort) {
        auto* device = new T();
        device->SetType(TYPE_ED);
        device->SetSubType(kind);
        device->SetUniqueNumber(nextUnique++);
        device->SetPortNumber(port);
        chrom.AddExtDev(device);
        AddToChannels(device, channel);
        // The port's device type is what the pass acts on, so it is set to the accessory's kind.
        link->SetPortDevType(port, static_cast<uint8_t>(kind));
        return device;
    }
    void AddToChannels(CElement* element, int channel) {
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            if (channel == kWaitEveryChannel || channel == i) {
                chrom.GetChannel(i).AddElement(element);
            }
        }
    }
    // The ID and the new ID start equal, so no rename is pending until a test sets another new ID.
    // Every valve shares port 0, and the port's type becomes the valves-with-IDs kind.
    CMultiPosValve* PlaceValve(uint8_t id, int channel = kWaitNoChannel) {
        auto* valve = new CMultiPosValve();
        valve->SetType(TYPE_TAP);
        valve->SetVirtualType(TAP_MPV_FRAMED);
        valve->SetValveIndex(kValvePort);
        valve->SetUniqueNumber(nextUnique++);
        valve->SetID(id);
        valve->SetNewID(id);
        chrom.AddTap(valve);
        AddToChannels(valve, channel);
        link->SetPortDevType(kValvePort, CExtPanel::kValvesWithIdsDevice);
        return valve;
    }

    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            link->WaitPass();
        }
    }
    // The console lines of a kind since the last look.
    size_t Count(const std::string& line) {
        // Whole lines must match exactly, without the newline, unlike Contains.
        size_t n = 0;
        for (const std::string& each : console.Lines()) {
            n += each == line ? 1 : 0;
        }
        return n;
    }
    // The payloads the unit wrote to a port as framed accessory frames.
    std::vector<linktest::Bytes> Frames(uint8_t port) {
        // Written takes the bytes it returns, so each call sees only new output. The carry keeps a
        // frame cut short at the end of one call, to be completed by the bytes of the next.
        const std::string bytes = Written(port);
        std::vector<PeripheralCadr> frames(kPeripheralCadrs);
        const int n = AssemblePeripheralFrames(carry, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                               frames.data());
        std::vector<linktest::Bytes> out;
        for (int i = 0; i < n; ++i) {
            out.emplace_back(frames[i].Data, frames[i].Data + frames[i].Length);
        }
        return out;
    }
    std::string Written(uint8_t port) {
        return linktest::TakeWaiting(unit.SimulatedSerialPorts().FarEnd(CExtPanel::kPortNames[port]));
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CChromatograph chrom;
    ClockThread time;
    RemoveList removeList;
    CPanel panel;
    std::unique_ptr<CExtPanel> link;
    // Persists across Frames calls for that reason.
    PeripheralCarry carry{};
    std::vector<uint8_t> removed;
    uint32_t nextUnique = 500;
};

TEST_F(AccessorySupervisionTest, ConnectedSamplerHearsOfItsChannelsSeriesOnceEachWay) {
    auto* sampler = Place<CAGS>(EXT_DEV_GAS, 0);
    // The sampler is in channel 0 only, so channel 1's series queues nothing.
    sampler->SetConnected(1);
    chrom.GetChannel(1).SetSeries(1);
    Passes(2);
    EXPECT_EQ(link->GetCommandCount(kAccessoryPort), 0u);

    chrom.GetChannel(0).SetSeries(1);
    Passes(3);
    EXPECT_EQ(link->GetCommandCount(kAccessoryPort), 1u);
    // Command 1 goes out on each of the three passes, because it stays queued until acknowledged.
    EXPECT_EQ(Count("Send Kadr Command 1"), 3u);  // sent again on each pass until acknowledged
    // Does what an acknowledgement does, so the next passes neither resend nor queue again.
    link->RemoveFirstCommand(kAccessoryPort);
    link->SetAckWait(kAccessoryPort, CExtPanel::kAckCommand, 0);
    Passes(3);
    EXPECT_EQ(link->GetCommandCount(kAccessoryPort), 0u);

    chrom.GetChannel(0).SetSeries(0);
    Passes(1);
    EXPECT_EQ(Count("Send Kadr Command 0"), 1u);
    // The stop at series end is command 0, and its frame payload is 2 followed by the command.
    EXPECT_EQ(Frames(kAccessoryPort).back(), (linktest::Bytes{2, 0}));
}

// A device in both channels keeps series state 1 while either channel is in a series, and drops to
// 0 only when neither is.
TEST_F(AccessorySupervisionTest, AccessoryOfEveryChannelIsInASeriesWhileAnyChannelIs) {
    auto* sampler = Place<CAGS>(EXT_DEV_GAS, kWaitEveryChannel);
    sampler->SetConnected(1);
    chrom.GetChannel(1).SetSeries(1);
    Passes(1);
    EXPECT_EQ(sampler->GetSeriesState(), 1);
    chrom.GetChannel(0).SetSeries(1);
    chrom.GetChannel(1).SetSeries(0);
    Passes(1);
    EXPECT_EQ(sampler->GetSeriesState(), 1);
    chrom.GetChannel(0).SetSeries(0);
    Passes(1);
    EXPECT_EQ(sampler->GetSeriesState(), 0);
}

TEST_F(AccessorySupervisionTest, UnconnectedSamplerStillHearsOfEachAnalysis) {
    auto* sampler = Place<CAGS>(EXT_DEV_GAS, 0);
    chrom.GetChannel(0).SetSeries(1);
    chrom.GetChannel(0).SetStage(STAGE_ANALYSIS);
    Passes(1);
    // Without a connection the series state stays 0, but the analysis start is still tracked.
    EXPECT_EQ(sampler->GetSeriesState(), 0);
    EXPECT_EQ(sampler->GetAnalysisState(), 1);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    Passes(1);
    // The analysis end, command 3, is queued behind the start, command 2, which alone is sent:
    // twice in two passes.
    EXPECT_EQ(link->GetCommandCount(kAccessoryPort), 2u);
    EXPECT_EQ(Count("Send Kadr Command 2"), 2u);
    // The analysis end waits behind the start until the start is acknowledged or given up.
    Passes(9);
    EXPECT_EQ(Count("RemoveFirstCommand"), 1u);
    Passes(1);
    EXPECT_EQ(Count("Send Kadr Command 3"), 1u);
}

// Both requests are served by the single pass that follows: one command 0, and the flag is
// cleared.
TEST_F(AccessorySupervisionTest, TwoForcedStopsBeforeAPassSendOneStop) {
    auto* sampler = Place<CALS>(EXT_DEV_AS, 0);
    sampler->SetConnected(1);
    sampler->SetSeriesState(1);
    chrom.GetChannel(0).SetSeries(1);
    sampler->RequestForcedStop();
    sampler->RequestForcedStop();
    Passes(1);
    EXPECT_EQ(link->GetCommandCount(kAccessoryPort), 1u);
    EXPECT_EQ(Count("Send Kadr Command 0"), 1u);
    EXPECT_FALSE(sampler->IsForcedStop());
}

TEST_F(AccessorySupervisionTest, UnacknowledgedMethodIsSentSixTimesThenGivenUp) {
    auto* sampler = Place<CAGS>(EXT_DEV_GAS, 0);
    sampler->SetMethodChanged();
    std::vector<uint8_t> sentAt;
    std::vector<int> givenUp;
    // The counter is read before the pass, so sentAt holds counter values while givenUp holds pass
    // indexes.
    for (int pass = 0; pass < 80; ++pass) {
        const uint8_t before = link->GetAckWait(kAccessoryPort, CExtPanel::kAckMethod);
        console.Clear();
        link->WaitPass();
        if (Count("RUN: SendMetodica") != 0) {
            sentAt.push_back(before);
        }
        if (Count("Method did't acknowledged") != 0) {
            givenUp.push_back(pass);
        }
    }
    // The first send finds the counter at 0; the others as the pass takes it to its tens (the send counts
    // too, so a resend comes every ninth pass, about a second). The sixth send is the last.
    EXPECT_EQ(sentAt, (std::vector<uint8_t>{0, 9, 19, 29, 39, 49}));
    EXPECT_EQ(givenUp, (std::vector<int>{44}));
    // After the give-up the counter is back at 0, and no send comes in the remaining passes.
    EXPECT_EQ(link->GetAckWait(kAccessoryPort, CExtPanel::kAckMethod), 0);
}

TEST_F(AccessorySupervisionTest, DataFrameStaysQueuedUntilAcknowledgedThenTheNextGoes) {
    auto* sampler = Place<CALS>(EXT_DEV_AS, 0);
    PeripheralCadr first{};
    first.Length = 2;
    first.Data[0] = 4;
    first.Data[1] = 0x11;
    PeripheralCadr second = first;
    second.Data[1] = 0x22;
    sampler->AddDataToSend(first);
    sampler->AddDataToSend(second);
    // Only the head of the queue is written, once per pass, so three passes give three copies of
    // the first frame.
    Passes(3);
    const auto sent = Frames(kAccessoryPort);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], (linktest::Bytes{4, 0x11}));
    // What the acknowledgement does: the frame leaves the queue and the wait ends.
    link->RemoveFirstDataCadr(kAccessoryPort);
    link->SetAckWait(kAccessoryPort, CExtPanel::kAckData, 0);
    Passes(1);
    EXPECT_EQ(Frames(kAccessoryPort), (std::vector<linktest::Bytes>{{4, 0x22}}));
    // After the acknowledgement the second frame goes once, and the data wait counts that send.
    EXPECT_EQ(link->GetAckWait(kAccessoryPort, CExtPanel::kAckData), 1);
}

// For each mode, 21 silent seconds change nothing, and at 22 the pass acts and zeroes the counter.
// Mode 0 asks for the accessory to be removed, and the type stays, since the recording route
// removes nothing. Mode 1 clears the type whether or not a serial valve exists. Mode 2 keeps the
// valve type. No valve is left on the port in any case.
TEST_F(AccessorySupervisionTest, SilentPortsByTheirMode) {
    struct Case {
        uint8_t mode;
        bool valve;
        bool deviceRemoved;
        uint8_t devTypeAfter;
    };
    const Case cases[] = {
        {0, false, true, EXT_DEV_GAS},
        {1, true, false, CExtPanel::kNoDevice},
        {1, false, false, CExtPanel::kNoDevice},
        {2, false, false, CExtPanel::kValvesWithIdsDevice},
    };
    for (const Case& c : cases) {
        removed.clear();
        panel.Ports().SetComPortMode(kValvePort, c.mode);
        const uint8_t type = c.mode == 0 ? uint8_t{EXT_DEV_GAS}
                                         : (c.mode == 1 ? CExtPanel::kSerialValveDevice : CExtPanel::kValvesWithIdsDevice);
        link->SetPortDevType(kValvePort, type);
        if (c.valve) {
            link->CreateSerialValve(kValvePort);
        }
        link->SetNoStateSec(kValvePort, 21);
        Passes(1);
        EXPECT_EQ(link->GetPortDevType(kValvePort), type) << "mode " << int(c.mode);
        link->SetNoStateSec(kValvePort, 22);
        Passes(1);
        EXPECT_EQ(link->GetNoStateSec(kValvePort), 0) << "mode " << int(c.mode);
        EXPECT_EQ(removed.size(), c.deviceRemoved ? 1u : 0u) << "mode " << int(c.mode);
        EXPECT_EQ(link->GetPortDevType(kValvePort), c.devTypeAfter) << "mode " << int(c.mode);
        EXPECT_EQ(chrom.GetMultiPosValveByPort(kValvePort), nullptr);
    }
}

TEST_F(AccessorySupervisionTest, ValveWithANewIdIsToldAndLeavesTheModel) {
    panel.Ports().SetComPortMode(kValvePort, 2);
    CMultiPosValve* renamed = PlaceValve(3);
    renamed->SetNewID(5);
    CMultiPosValve* kept = PlaceValve(4);
    kept->SetNewID(12);
    Passes(1);
    // Only the valve with new ID 5 is told, as "3ID5" and a carriage return, and it leaves the
    // model. The valve given new ID 12 gets nothing written and stays.
    EXPECT_EQ(Written(kValvePort), "3ID5\r");
    EXPECT_EQ(chrom.GetMultiPosValveByPortAndID(kValvePort, 3), nullptr);
    EXPECT_EQ(chrom.GetMultiPosValveByPortAndID(kValvePort, 4), kept);
    EXPECT_TRUE(console.Contains("RemoveTap 3\n"));
}

TEST_F(AccessorySupervisionTest, ValveInAChannelMovesWhenItsPositionChangesAndLeavesAfterSilence) {
    panel.Ports().SetComPortMode(kValvePort, 2);
    CMultiPosValve* valve = PlaceValve(2, 0);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    valve->SetCurrentPosition(1);
    Passes(1);
    // Position 1 is written as B and 0 as A, after the valve's ID, and the sent position is kept
    // as the hardware position.
    EXPECT_EQ(Written(kValvePort), "2GOB\r");
    EXPECT_EQ(valve->GetHWPosition(), 1);
    valve->SetCurrentPosition(0);
    Passes(2);
    // Two passes write the move back only once.
    EXPECT_EQ(Written(kValvePort), "2GOA\r");

    // 41 seconds of silence keep the valve, while 42 remove it, log the loss and clear the port's
    // type.
    valve->SetSilenceSeconds(41);
    Passes(1);
    EXPECT_EQ(chrom.GetMultiPosValveByPortAndID(kValvePort, 2), valve);
    valve->SetSilenceSeconds(42);
    Passes(1);
    EXPECT_EQ(chrom.GetMultiPosValveByPortAndID(kValvePort, 2), nullptr);
    EXPECT_TRUE(console.Contains("DeviceCadres don't received 2pos vv(((\n"));
    EXPECT_EQ(link->GetPortDevType(kValvePort), CExtPanel::kNoDevice);
}

// Each poll writes one query for the next ID from 0 upwards. ID 4, the only valve in the model,
// gets a position query, CP, and the others an ID query, until the twelfth poll starts again at 0.
TEST_F(AccessorySupervisionTest, ValvePollOfAModeTwoPortCyclesItsIds) {
    panel.Ports().SetComPortMode(kValvePort, 2);
    CMultiPosValve* valve = PlaceValve(4);
    std::string expected;
    std::string written;
    for (int pass = 0; pass < 12; ++pass) {
        link->PeriferyValvePoll(kValvePort);
        link->FlushPeripheralPorts();
        written += Written(kValvePort);
    }
    for (int k = 0; k < 10; ++k) {
        expected += std::to_string(k) + (k == 4 ? "CP\r" : "ID\r");
    }
    expected += "ID\r0ID\r";
    EXPECT_EQ(written, expected);
    EXPECT_EQ(valve->GetLastCommand(), "CP");
}

TEST_F(AccessorySupervisionTest, ValvePollOfAModeOnePortByWhatTheValveIsKnownFor) {
    panel.Ports().SetComPortMode(kValvePort, 1);
    const auto poll = [this] {
        link->PeriferyValvePoll(kValvePort);
        link->FlushPeripheralPorts();
        return Written(kValvePort);
    };
    // With no valve known, the poll writes an ID query and a VR query.
    EXPECT_EQ(poll(), "0ID*\rVR\r");
    link->CreateSerialValve(kValvePort);
    CMultiPosValve* valve = chrom.GetMultiPosValveByPort(kValvePort);
    ASSERT_NE(valve, nullptr);
    // A valve whose position count is not yet known gets NP. Once it is known, the valve gets CP.
    EXPECT_EQ(poll(), "NP\r");
    EXPECT_EQ(valve->GetLastCommand(), "NP");
    valve->SetPosCountKnown();
    EXPECT_EQ(poll(), "CP\r");
    // Moved in a channel: the move goes before the query, in the valve's own count from 1.
    AddToChannels(valve, 0);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    valve->SetCurrentPosition(2);
    EXPECT_EQ(poll(), "GO3\rCP\r");
    EXPECT_EQ(valve->GetLastCommand(), "CP");
}

TEST_F(AccessorySupervisionTest, ModeOneValveSilenceCountsTheSecondsBetweenPolls) {
    panel.Ports().SetComPortMode(kValvePort, 1);
    link->CreateSerialValve(kValvePort);
    chrom.GetMultiPosValveByPort(kValvePort)->SetPosCountKnown();
    // Silence is measured on this running clock, so the panel points at it for the test and back
    // at the fixture's clock at the end, before running goes out of scope.
    model_rig::RunningClock running;
    panel.Wiring().globalTime = &running.clock;
    running.AdvanceHundredths(3000);
    link->PeriferyValvePoll(kValvePort);
    link->SetNoStateSec(kValvePort, 0);
    // From second 40 of a minute to second 35 of the next.
    running.AdvanceHundredths(5500);
    link->PeriferyValvePoll(kValvePort);
    // Second 40 to second 35 of the next minute counts as 55 seconds, not 35 minus 40.
    EXPECT_EQ(link->GetNoStateSec(kValvePort), 55);
    panel.Wiring().globalTime = &time;
}

TEST_F(AccessorySupervisionTest, WaitingThreadRunsItsPassesOnTheClock) {
    auto second = std::make_unique<CExtPanel>();
    second->SetPlatform(unit);
    // Three of the four starts fail, and the assertion below shows the waiting thread is among
    // those that run.
    unit.SimulatedThreads().FailNextStarts(3);
    auto* sampler = Place<CAGS>(EXT_DEV_GAS, 0);
    sampler->SetConnected(1);
    chrom.GetChannel(0).SetSeries(1);
    // Place set the port type on the fixture's link only, so the second link needs its own.
    second->SetPortDevType(kAccessoryPort, EXT_DEV_GAS);
    second->Init(&panel, &mainMutex);
    EXPECT_TRUE(second->IsWaitThreadStarted());
    // Waits until the thread sleeps on the manual clock. Each advance of one pass period then runs
    // exactly one pass before the next wait.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(CExtPanel::kWaitPassMicros);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    {
        // The thread's passes change the model under mainMutex, so the test reads and writes it
        // only while holding that lock.
        std::lock_guard lock(mainMutex);
        EXPECT_EQ(sampler->GetSeriesState(), 1);
        EXPECT_EQ(second->GetCommandCount(kAccessoryPort), 1u);
        // A pass that throws (here the removal of a silent accessory) is caught with every lock let go.
        second->GetReadRoutes().removeDevice = [](CExtPanel&, uint8_t) { throw 1; };
        // 22 silent seconds make the next pass call the throwing route.
        second->SetNoStateSec(kAccessoryPort, 22);
    }
    clock.Advance(CExtPanel::kWaitPassMicros);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_TRUE(console.Contains("WaitProc catch\n"));
    {
        // Taking the lock without waiting proves the caught throw left mainMutex free.
        std::unique_lock lock(mainMutex, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock());
        second->GetReadRoutes().removeDevice = {};
        chrom.GetChannel(0).SetSeries(0);
    }
    // The next pass comes on its deadline and goes on with the work.
    clock.Advance(CExtPanel::kWaitPassMicros);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    {
        std::lock_guard lock(mainMutex);
        EXPECT_EQ(sampler->GetSeriesState(), 0);
    }
    // Stops the waiting thread before the fixture's members it uses are destroyed.
    second->Stop();
}

TEST(WaitProcEth0Test, Eth0IsCheckedEveryHundredPassesWithoutATcpPc) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimOptions options = linktest::LoopbackOptions("/tmp/waitproc-test-unused");
    // The simulated network reports eth0 as not running, so the pass has a reason to check it.
    options.network.eth0NotRunning = true;
    platform::sim::SimPlatform unit(options, clock, console);
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CChromatograph chrom;
    CPanel panel;
    panel.Wiring().chrom = &chrom;
    panel.Wiring().network = &unit.GetNetwork();
    CExtPanel link;
    link.SetPlatform(unit);
    // As in the fixture, no thread starts, and the loop drives the passes.
    unit.SimulatedThreads().FailNextStarts(4);
    link.Init(&panel, &mainMutex);
    const std::string check = "CheckEth0 : Try to down up interface\n";
    for (int pass = 1; pass <= 101; ++pass) {
        link.WaitPass();
    }
    // Nothing in the first 101 passes, then the check on the 102nd.
    EXPECT_FALSE(console.Contains(check));
    link.WaitPass();
    EXPECT_TRUE(console.Contains(check));
    // With a TCP PC the interface is left alone.
    console.Clear();
    // With socket 0 marked connected, 250 passes make no check. The flag is reset afterwards.
    link.SetSocketConnected(0, 1);
    for (int pass = 0; pass < 250; ++pass) {
        link.WaitPass();
    }
    EXPECT_FALSE(console.Contains(check));
    link.SetSocketConnected(0, 0);
}

}  // namespace ext_wait_proc_test
