// Deferred deletion on the running clock, and the reboot through the simulated signals board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "control/ElementRetiring.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/ModelRig.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"
#include "bus/ExtSignals.h"

namespace {

// One second in the manual clock's units; the reboot rig starts its clock at five of them.
constexpr uint64_t kSecond = 1000000;

// Counts its own deletions.
class Watched : public CElement {
public:
    // Holds a reference to the fixture's counter, so the counter has to outlive every Watched
    // handed to the remove list.
    explicit Watched(int& deleted) : deleted_(deleted) {}
    ~Watched() override { ++deleted_; }

private:
    int& deleted_;
};

class PanelRemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // AddToRemoveList stamps each entry with this clock and puts it on this list, so the tests
        // must pass the same list and clock to RemoveElements for the ages to agree.
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().removeList = &removeList;
    }

    // Moves the running clock to whole second `s`.
    void At(uint32_t s) {
        // The step is the gap in whole seconds times 100 hundredths: from second 100 to 160 that
        // is 6000. The subtraction is unsigned, so `s` must not lie before the current second; the
        // assertion stops the test if the clock did not land on `s`.
        running.AdvanceHundredths((s - running.clock.GetValueInSecondsOnly()) * 100);
        ASSERT_EQ(running.clock.GetValueInSecondsOnly(), s);
    }

    platform::sim::CaptureConsole console;
    // Starts at 100 * 100 hundredths, which is second 100: an entry pushed at once is still kept
    // at 160 and gone at 161.
    model_rig::RunningClock running{100 * 100};
    RemoveList removeList;
    CPanel panel;
    int deleted = 0;
};

}  // namespace

// Pushed at second 100: at 160 its age is exactly 60, which is not more than sixty, so it stays;
// at 161 it is 61 and goes, and the console shows the size, the removal and the exit in that
// order.
TEST_F(PanelRemovalTest, EntryIsDeletedOnlyAfterMoreThanSixtySeconds) {
    panel.AddToRemoveList(std::make_unique<Watched>(deleted));
    At(160);
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(removeList.Size(), 1u);
    At(161);
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(removeList.Empty());
    EXPECT_TRUE(console.Contains("RemoveElements: RemoveList.size() 1\nRemoveElements: Remove\nRemoveElements: exit \n"));
}

// The first entry is pushed at 100 and the second at 130; at 161 only the first is over sixty, and
// the second waits until 191, when it reaches 61.
TEST_F(PanelRemovalTest, EntriesLeaveInTheirOrder) {
    panel.AddToRemoveList(std::make_unique<Watched>(deleted));
    At(130);
    panel.AddToRemoveList(std::make_unique<Watched>(deleted));
    At(161);
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(removeList.Size(), 1u);
    At(191);
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(removeList.Empty());
}

TEST_F(PanelRemovalTest, AnEntryWaitsItsMinuteAcrossTheWrapOfTheHundredths) {
    // The hundredths are brought near their wrap before the push; the assertion below proves they
    // wrapped within the 20 seconds, while the entry's age is still counted in whole seconds, so
    // it leaves at 61 as usual.
    running.AdvanceToBeforeWrap(1000);
    const uint32_t pushed = running.clock.GetValueInSecondsOnly();
    panel.AddToRemoveList(std::make_unique<Watched>(deleted));
    At(pushed + 20);
    ASSERT_LT(running.clock.GetTime(), 2000u);  // the hundredths have wrapped
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 0);
    At(pushed + 60);
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 0);
    At(pushed + 61);
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(deleted, 1);
}

TEST_F(PanelRemovalTest, NullEntryLeavesWithoutADeletion) {
    // A null entry still takes a place in the list and is taken out at its time, with nothing to
    // destroy.
    panel.AddToRemoveList(nullptr);
    At(200);
    RemoveElements(&removeList, &running.clock);
    EXPECT_TRUE(removeList.Empty());

    // Cleared so the text checked below is only the second call's: on an empty list it prints the
    // exit line alone.
    console.Clear();
    RemoveElements(&removeList, &running.clock);
    EXPECT_EQ(console.Text(), "RemoveElements: exit \n");
}

namespace {

class PanelRebootTest : public ::testing::Test {
protected:
    PanelRebootTest() {
        // mkdtemp fills in the X's to make a new, unique folder, which the destructor removes with
        // all the files the board wrote.
        char tmpl[] = "/tmp/panelreboot-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        // The board keeps its files under that folder and reads the manual clock; the signals
        // object is built over the board and the system clock that reads the same manual clock.
        board = std::make_unique<platform::sim::SimSignalsBoard>(clock, *files, 1704067200);
        signals = std::make_unique<CExtSignals>(*board, systemClock);
        panel.Wiring().extSignals = signals.get();
    }
    ~PanelRebootTest() override { std::filesystem::remove_all(root); }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock{5 * kSecond};
    platform::sim::SimSystemClock systemClock{clock};
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    std::unique_ptr<platform::sim::SimSignalsBoard> board;
    std::unique_ptr<CExtSignals> signals;
    CPanel panel;
};

}  // namespace

TEST_F(PanelRebootTest, WakeUpModeZeroArmsTheAlarmBeforePowerOff) {
    // Mode 0 leaves the value 2 in bits 2 and 3 of the wake-up register, 0x80 in the alarm-1
    // seconds register, and a single power-off that asks for a reboot.
    signals->SetWakeUpMode(0);
    panel.Reboot();
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcWakeUp) & 0x0C, 2 << 2);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcAlarm1Seconds), 0x80);
    const auto offs = board->PowerOffs();
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_TRUE(offs[0].reboot);
}

TEST_F(PanelRebootTest, WakeUpModeOneOnlyPowersOff) {
    // Mode 1 leaves bits 2 and 3 clear and a single power-off without the reboot flag.
    signals->SetWakeUpMode(1);
    panel.Reboot();
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcWakeUp) & 0x0C, 0);
    const auto offs = board->PowerOffs();
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_FALSE(offs[0].reboot);
}
