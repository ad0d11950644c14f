// The keyboard thread on a stepped clock: the start inputs with their hold-off, the reset gesture, the
// stage-ready alarm, and its start and stop.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "control/PanelRig.h"
#include "platform/Mutex.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimI2CBus.h"
#include "platform/sim/SimNetwork.h"
#include "platform/sim/SimThreads.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/LedDriver.h"
#include "ui/Menu2.h"

namespace keyboard_proc_test {

using panel_rig::CountOf;

// Runs the keyboard thread with a manual clock, simulated threads and a simulated I2C bus, so
// every pass of its loop happens only when the test advances time.
class KeyBoardProcTest : public panel_rig::PanelRig {
protected:
    void SetUp() override {
        PanelRig::SetUp();
        // The panel functions use this bus until TearDown clears it.
        SetPanelI2CBus(&i2c);
        panel.SetChannelCount(2);
        Channel(1).SetUniqueNumber(101);
        panel.Wiring().network = &network;
        panel.Wiring().fileSystem = files.get();
        panel.Wiring().ledDriver = &leds;
        // Starts the panel's work status, which the keyboard thread reads while it runs.
        panel.Status().StartWork();
        keyboard.Menu().Root().SetTitle("Root");
        keyboard.SetPanel(&panel);
        keyboard.SetLedDriver(&leds);
        keyboard.SetExtSignals(signals.get());
        // Sets the clock and thread provider used by Start; the other setters run before it.
        keyboard.SetPlatform(clock, threads);
    }
    void TearDown() override {
        // Stops the thread before the bus is removed, so no pass runs without a bus.
        keyboard.Stop();
        SetPanelI2CBus(nullptr);
        PanelRig::TearDown();
    }

    // Returns once the new thread has reached its first sleep, by which point its first pass is
    // done.
    void StartThread() {
        keyboard.Start();
        ASSERT_TRUE(clock.WaitForSleepers(1));
    }
    // Each step advances 100 ms and waits until the thread is sleeping again, so exactly one more
    // pass has run.
    void Passes(int count) {
        for (int i = 0; i < count; ++i) {
            clock.AdvanceMillis(100);
            ASSERT_TRUE(clock.WaitForSleepers(1));
        }
    }
    // The request of start line `line`, taken as the main loop takes it.
    uint8_t TakeRequest(uint8_t line) {
        // The thread sets requests under the same mutex, so taking one here cannot race with a
        // pass.
        std::lock_guard<platform::Mutex> hold(mainMutex);
        const uint8_t request = keyboard.GetStartRequest(line);
        // Clears the request after reading it, so a later take sees only presses that came after
        // this one.
        keyboard.SetStartRequest(line, 0);
        return request;
    }

    platform::sim::SimI2CBus i2c;
    platform::sim::SimNetwork network;
    // The clock starts far from zero.
    platform::sim::ManualClock clock{1000000};
    platform::sim::SimThreads threads;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    CLedDriver leds;
    // The keyboard locks this mutex, the same one the tests take, around the panel state it
    // changes.
    CKeyBoard keyboard{&mainMutex};
};

TEST_F(KeyBoardProcTest, AHeldStartKeyStartsOnceAndAnotherPressCountsOnlyAfterTheHoldOff) {
    board->SetStartKey(true);
    StartThread();
    // The thread asks for priority 1.
    EXPECT_EQ(threads.RequestedPriority("KeyBoardProc"), 1);
    EXPECT_EQ(TakeRequest(0), 1);
    // Source 5 marks a start from the panel key.
    EXPECT_EQ(Channel(0).GetStartSource(), 5);
    EXPECT_EQ(CountOf(console, "KeyBoardProc: Pressing Start 1 Panel\n"), 1u);
    // Four more passes with the key still held bring no second request.
    Passes(4);
    EXPECT_EQ(TakeRequest(0), 0);
    // Released and pressed again within a second: no start, however long it is held.
    board->SetStartKey(false);
    Passes(1);
    board->SetStartKey(true);
    Passes(6);
    EXPECT_EQ(TakeRequest(0), 0);
    board->SetStartKey(false);
    Passes(1);
    board->SetStartKey(true);
    Passes(1);
    EXPECT_EQ(TakeRequest(0), 1);
    EXPECT_EQ(TakeRequest(1), 0);
}

// An input already active when the thread starts counts as a press on its first pass.
TEST_F(KeyBoardProcTest, EachStartInputActiveAtTheStartRequestsItsLineWithItsSource) {
    // Each row gives the input that is held, the line it requests, the start source recorded for
    // that line, and the console text.
    const struct {
        int external;  // 0: the panel Start key
        uint8_t line;
        uint8_t source;
        const char* text;
    } cases[] = {
        {0, 0, 5, "Pressing Start 1 Panel"},
        {1, 0, 6, "Pressing Start 1 Ext"},
        {2, 1, 7, "Pressing Start 2 Ext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the source first, so the check below sees only the value this case set.
        Channel(c.line).SetStartSource(0);
        if (c.external == 0) {
            board->SetStartKey(true);
        } else {
            i2c.SetExternalStart(c.external, true);
        }
        StartThread();
        EXPECT_EQ(TakeRequest(c.line), 1);
        // The other line gets no request.
        EXPECT_EQ(TakeRequest(static_cast<uint8_t>(1 - c.line)), 0);
        EXPECT_EQ(Channel(c.line).GetStartSource(), c.source);
        EXPECT_TRUE(console.Contains(c.text));
        // Stops the thread and releases every input, so the next case starts with a fresh thread
        // and nothing held.
        keyboard.Stop();
        board->SetStartKey(false);
        i2c.SetExternalStart(1, false);
        i2c.SetExternalStart(2, false);
    }
}

TEST_F(KeyBoardProcTest, PanelKeyAndExternalStartTwoHeldTenSecondsResetTheNetworkOnce) {
    panel.SetInterfaceAddress("eth0", "192.168.56.10", 0);
    ASSERT_EQ(panel.Addresses().GetInterfaceAddressText(0), "192.168.56.10");
    board->SetStartKey(true);
    i2c.SetExternalStart(2, true);
    StartThread();
    // 99 passes, about 9.9 s after the first, bring no reset yet.
    Passes(99);
    EXPECT_EQ(CountOf(console, "tempPanel->ResetParametres() "), 0u);
    // By 104 passes the reset has happened, and it happens only once, even though both inputs stay
    // held.
    Passes(5);
    EXPECT_EQ(CountOf(console, "tempPanel->ResetParametres() "), 1u);
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(0), "192.168.55.99");
    // The simulated network's eth0 changes too, not only the panel's stored text.
    EXPECT_EQ(network.GetInterface("eth0").address, 0xC0A83763u);
}

TEST_F(KeyBoardProcTest, AllThreeStartInputsHeldResetNothing) {
    panel.SetInterfaceAddress("eth0", "192.168.56.10", 0);
    board->SetStartKey(true);
    i2c.SetExternalStart(1, true);
    i2c.SetExternalStart(2, true);
    StartThread();
    // 110 passes is longer than the reset needs with two inputs held, yet the third input stops
    // it.
    Passes(110);
    EXPECT_EQ(CountOf(console, "tempPanel->ResetParametres() "), 0u);
    EXPECT_EQ(panel.Addresses().GetInterfaceAddressText(0), "192.168.56.10");
}

TEST_F(KeyBoardProcTest, TheStageReadyAlarmRunsWhileAChannelIsReadyOrWaiting) {
    // The alarm follows the channel stages only while this setting is 1.
    chrom.SetSoundStageReady(1);
    Channel(0).SetStage(STAGE_READY);
    StartThread();
    EXPECT_TRUE(leds.IsAlarmOn());
    {
        // The stages change under the main mutex, the one the thread takes while it reads them.
        std::lock_guard<platform::Mutex> hold(mainMutex);
        Channel(0).SetStage(STAGE_PREPARATION);
        Channel(1).SetStage(STAGE_WAIT_START);
    }
    // Channel 1 waiting for start keeps the alarm on, even though channel 0 has left the ready
    // stage.
    Passes(1);
    EXPECT_TRUE(leds.IsAlarmOn());
    {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        Channel(1).SetStage(STAGE_PREPARATION);
    }
    Passes(1);
    EXPECT_FALSE(leds.IsAlarmOn());
    {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        Channel(1).SetStage(STAGE_READY);
        chrom.SetSoundStageReady(0);
    }
    // With the setting at 0, a ready channel no longer turns the alarm on.
    Passes(1);
    EXPECT_FALSE(leds.IsAlarmOn());
}

TEST_F(KeyBoardProcTest, StopEndsTheWaitAtOnceAndAFailedStartIsSaid) {
    StartThread();
    EXPECT_TRUE(console.Contains("CKeyBoard: KeyBoardProc created)))\n"));
    EXPECT_TRUE(console.Contains("KeyBoardProc: HELLO pid = "));
    keyboard.Stop();
    bool due = false;
    // No thread is left sleeping on the clock, so Stop did not wait for the 100 ms sleep to run
    // out.
    EXPECT_EQ(clock.Sleeping(due), 0);

    // Makes the next thread start fail, so Start logs the failure.
    threads.FailNextStarts(1);
    keyboard.Start();
    EXPECT_TRUE(console.Contains("CKeyBoard: KeyBoardProc not created(((\n"));
}

}  // namespace keyboard_proc_test
