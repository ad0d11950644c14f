/*
 * Exercises CChannel against a running clock rig: its defaults, element lookups by kind, the texts
 * that failed lookups print and throw, method slots, the detector-save queue and file handle,
 * stage timing and the element limit. The fixture clears the console captured while the rig
 * starts, so each console check sees only the test's own output. Elements are made with
 * model_rig::Make and kept in `owned`, because the channel only lists pointers to them. Several
 * tests catch a thrown const char* and then read the console, so the printed and the thrown text
 * of one failure are checked together.
 */
#include "model/Channel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ModelRig.h"
#include "accessories/ExtDev.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using model_rig::CountingElement;
using model_rig::Make;

namespace {

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override { console.Clear(); }  // the clock's greeting
    // Elements the channel lists but does not own.
    template <typename T>
    T* Own(uint16_t type, uint16_t subType = 0) {
        // Unique numbers follow the order of Own calls, 1 for the first, so every element in a
        // test gets a distinct nonzero number.
        T* element = Make<T>(type, subType);
        owned.emplace_back(element);
        static_cast<CElement*>(element)->SetUniqueNumber(static_cast<uint32_t>(owned.size()));
        return element;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    // Members are built in declaration order, so the rig and its clock exist before the channel is
    // given the clock's address.
    CChannel channel{&rig.clock};
    // Destroyed first, in reverse declaration order, so the elements are freed before the channel
    // that lists them.
    std::vector<std::unique_ptr<CElement>> owned;
};

}  // namespace

TEST_F(ChannelTest, NewChannelHasItsDefaults) {
    EXPECT_EQ(channel.IsReady(), 1);
    EXPECT_EQ(channel.GetStage(), STAGE_OFF);
    EXPECT_EQ(channel.GetStartSource(), START_SOURCE_SOFT);
    EXPECT_EQ(channel.GetElementsCount(), 0);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        ChannelMethod& m = channel.GetMethod(slot);
        EXPECT_EQ(m.GetAnalysisTime().Get(), 360000u);
        EXPECT_EQ(m.GetWaitingTime().Get(), 0u);
        EXPECT_EQ(m.GetBlowingTime().Get(), 0u);
        EXPECT_EQ(m.GetEquilibrTime().Get(), 0u);
        EXPECT_EQ(m.GetPrelaunch(), 0);
        EXPECT_EQ(m.GetBlowing(), 0);
    }
    // Both marks are the clock's time at construction.
    EXPECT_EQ(channel.GetStageHundredths(), 0u);
    // The stage is still OFF, so the stage time below also counts from the construction mark: 250
    // hundredths give 250, and whole seconds truncate 250 / 100 to 2.
    rig.AdvanceHundredths(250);
    EXPECT_EQ(channel.GetStageHundredths(), 250u);
    EXPECT_EQ(channel.GetStageSeconds(), 2u);
    EXPECT_EQ(channel.GetStageTime().Get(), 250u);
    EXPECT_EQ(channel.GetDetSaveFileHandle(), -1);
    EXPECT_EQ(channel.IsRestoreFileOpened(), 0);
}

TEST_F(ChannelTest, CompNumberIsEqualNumberPlusOneWrappingAt16Bits) {
    // Worked: the default equal number 0 gives 0 + 1 = 1, and 65535 + 1 wraps in 16 bits to 0.
    EXPECT_EQ(channel.GetCompNumber(), 1);
    channel.SetEqualNumber(65535);
    EXPECT_EQ(channel.GetCompNumber(), 0);
}

TEST_F(ChannelTest, KindLookupCountsOnlyItsKindInListOrder) {
    CTap* first = Own<CTap>(TYPE_TAP);
    CDetector* detector = Own<CDetector>(TYPE_DET);
    CTap* second = Own<CTap>(TYPE_TAP);
    channel.AddElement(first);
    channel.AddElement(detector);
    channel.AddElement(second);

    // Kind lookups count only elements of that kind: tap index 1 is the second tap, at list
    // position 2, while GetElement(1) is positional and gives the detector.
    EXPECT_EQ(channel.GetTap(1), second);
    EXPECT_EQ(channel.GetTapsCount(), 2);
    EXPECT_EQ(channel.GetDetector(0), detector);
    EXPECT_EQ(channel.GetElement(1), detector);
    try {
        // Only two taps are listed, so index 2 is past the end; the lookup prints the text with a
        // newline and throws it as a const char*.
        channel.GetTap(2);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "CChannel::Error: Tap nothing");
    }
    EXPECT_TRUE(console.Contains("CChannel::Error: Tap nothing\n"));
}

TEST_F(ChannelTest, FailedLookupsPrintOneTextAndThrowAnother) {
    struct Case {
        std::function<void(CChannel&)> lookup;
        const char* printed;
        const char* thrown;
    };
    // The thrown text keeps the "CChannel::" prefix only for Element and Tap; GasIndicator and
    // Injector also print the count and the requested number, e.g. count 2 and number 3 for index
    // 3 with two indicators.
    const std::vector<Case> cases = {
        {[](CChannel& c) { c.GetElement(3); }, "CChannel::Error: Element nothing\n",
         "CChannel::Error: Element nothing"},
        {[](CChannel& c) { c.GetTap(0); }, "CChannel::Error: Tap nothing\n", "CChannel::Error: Tap nothing"},
        {[](CChannel& c) { c.GetClapan(0); }, "CChannel::Error: Clapan nothing\n", "Error: Clapan nothing"},
        {[](CChannel& c) { c.GetVaporizer(0); }, "CChannel::Error: Vaporizer nothing\n", "Error: Vaporizer nothing"},
        {[](CChannel& c) { c.GetDetector(1); }, "CChannel::Error: Detector nothing\n", "Error: Detector nothing"},
        {[](CChannel& c) { c.GetExtDev(0); }, "CChannel::Error: ExtDev nothing\n", "Error: ExtDev nothing"},
        {[](CChannel& c) { c.GetGasIndicator(3); },
         "CChannel::Error: GasIndicator nothing GasIndicatorsCount = 2 t_Number 3\n", "Error: GasIndicator nothing"},
        {[](CChannel& c) { c.GetInjector(0); }, "CChannel::Error: Injector nothing InjectorsCount = 0 t_Number 0\n",
         "Error: Injector nothing"},
        {[](CChannel& c) { c.GetSingleTherm(0); }, "CChannel::Error: SingleTherm nothing\n",
         "Error: SingleTherm nothing"},
    };
    // One detector (so the detector lookup fails at n = 1) and two gas indicators: three elements.
    CDetector* detector = Own<CDetector>(TYPE_DET);
    channel.AddElement(detector);
    channel.AddElement(Own<CGasIndicator>(TYPE_GI));
    channel.AddElement(Own<CGasIndicator>(TYPE_GI));
    for (const Case& c : cases) {
        console.Clear();
        try {
            c.lookup(channel);
            // ADD_FAILURE records the missing throw and keeps looping, where FAIL would return
            // from the whole test and skip the remaining cases.
            ADD_FAILURE() << "no exception for " << c.thrown;
        } catch (const char* text) {
            EXPECT_STREQ(text, c.thrown);
        }
        EXPECT_EQ(console.Text(), c.printed);
    }
}

TEST_F(ChannelTest, MethodSlotsOutOfRangeReadSlotZeroAndAreNeverWritten) {
    channel.GetMethod(0).GetAnalysisTime().Set(100);
    EXPECT_EQ(&channel.GetMethod(9), &channel.GetMethod(0));
    ChannelMethod other;
    other.GetAnalysisTime().Set(777);
    // Slot 6 is outside the slots as well; the loop below shows the value reached none of them,
    // not even slot 0, which out-of-range reads are redirected to.
    channel.SetMethod(6, other);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_NE(channel.GetMethod(slot).GetAnalysisTime().Get(), 777u);
    }
}

TEST_F(ChannelTest, CopyMethodCopiesTheSlotAndAsksEveryListedElementOnce) {
    CountingElement a;
    CountingElement b(TYPE_DET);
    a.SetUniqueNumber(1);
    b.SetUniqueNumber(2);
    channel.AddElement(&a);
    channel.AddElement(&b);
    channel.GetMethod(2).GetAnalysisTime().Set(4200);
    channel.GetMethod(2).SetBlowing(1);

    // Destination first, then source: every element records 0 as destination and 2 as source.
    channel.CopyMethod(0, 2);

    EXPECT_EQ(channel.GetMethod(0).GetAnalysisTime().Get(), 4200u);
    EXPECT_EQ(channel.GetMethod(0).GetBlowing(), 1);
    // Each listed element is asked exactly once, whatever its type: a keeps the default type and b
    // is a detector.
    for (CountingElement* e : {&a, &b}) {
        EXPECT_EQ(e->copies, 1);
        EXPECT_EQ(e->lastDestination, 0);
        EXPECT_EQ(e->lastSource, 2);
    }
}

// Unlike a new slot, which holds 360000, a reset slot has analysis time 0; the elements'
// programmes for that slot are reset as well.
TEST_F(ChannelTest, ResetMethodEmptiesTheSlotAnalysisTimeIncludedAndTheElementsProgrammes) {
    ChannelMethod& m = channel.GetMethod(1);
    m.GetWaitingTime().Set(5);
    m.GetBlowingTime().Set(6);
    m.GetEquilibrTime().Set(7);
    m.SetPrelaunch(1);
    m.SetBlowing(1);
    CVaporizer* vaporizer = Own<CVaporizer>(TYPE_VAP);
    CThermostat* thermostat = Own<CThermostat>(TYPE_THERM);
    vaporizer->SetThermostat(thermostat);
    IsoTherm step;
    step.SetValue(100.0f);
    thermostat->AddIsoTherm(1, step);
    thermostat->AddIsoTherm(1, step);
    // The baseline is the count on a default thermostat, so the reset is checked to restore that,
    // not necessarily zero; the assertion below makes sure the two added steps changed the count
    // first.
    const uint16_t fresh = CThermostat().GetIsoThermsCount(1);
    ASSERT_GT(thermostat->GetIsoThermsCount(1), fresh);
    // Only the vaporizer is listed; the reset reaches the thermostat through it.
    channel.AddElement(vaporizer);

    channel.ResetMethod(1);

    EXPECT_EQ(m.GetAnalysisTime().Get(), 0u);
    EXPECT_EQ(m.GetWaitingTime().Get(), 0u);
    EXPECT_EQ(m.GetBlowingTime().Get(), 0u);
    EXPECT_EQ(m.GetEquilibrTime().Get(), 0u);
    EXPECT_EQ(m.GetPrelaunch(), 0);
    EXPECT_EQ(m.GetBlowing(), 0);
    EXPECT_EQ(thermostat->GetIsoThermsCount(1), fresh);
    EXPECT_EQ(channel.GetMethod(0).GetAnalysisTime().Get(), 360000u);
}

TEST_F(ChannelTest, DataQueueKeeps1024RecordsAndAnEmptyPopIsNoRecord) {
    for (int i = 0; i < 1025; ++i) {
        channel.PushDetSaveData(std::to_string(i));
    }
    EXPECT_EQ(channel.GetDetSaveDataCount(), 1024u);
    // The oldest record is still first, so it was the 1025th push ("1024") that was refused rather
    // than "0" dropped.
    EXPECT_EQ(channel.PopDetSaveData(), std::optional<std::string>("0"));
    EXPECT_EQ(channel.GetDetSaveDataCount(), 1023u);
    CChannel other(&rig.clock);
    // An empty queue answers nullopt, which no stored record can equal.
    EXPECT_EQ(other.PopDetSaveData(), std::nullopt);
    // A record may hold any bytes, even the text an empty queue once answered.
    other.PushDetSaveData("Empty string");
    other.PushDetSaveData(std::string());
    EXPECT_EQ(other.PopDetSaveData(), std::optional<std::string>("Empty string"));
    // An empty string is a real record, distinct from the nullopt of an empty queue.
    EXPECT_EQ(other.PopDetSaveData(), std::optional<std::string>(""));
    EXPECT_EQ(other.PopDetSaveData(), std::nullopt);
}

TEST_F(ChannelTest, CopyHasItsOwnQueueAndLock) {
    channel.PushDetSaveData("a");
    CChannel copy(channel);
    copy.PushDetSaveData("b");
    EXPECT_EQ(channel.GetDetSaveDataCount(), 1u);
    EXPECT_EQ(copy.GetDetSaveDataCount(), 2u);
    CChannel assigned(&rig.clock);
    // Assignment takes copy's records, so assigned pops "a" while copy still holds both.
    assigned = copy;
    EXPECT_EQ(assigned.PopDetSaveData(), std::optional<std::string>("a"));
    EXPECT_EQ(copy.GetDetSaveDataCount(), 2u);
}

TEST_F(ChannelTest, CloseDetSaveFileClosesAnOpenFileAndKeepsItsName) {
    int fds[2];
    // A pipe gives a real open descriptor to hand to the channel; its write end is not needed and
    // is closed at once.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    channel.SetDetSaveFileName("/mnt/mmc/Data/7.cnt");
    channel.SetDetSaveFileHandle(fds[0]);
    channel.SetDetSaveFileOpened(1);

    channel.CloseDetSaveFile();

    // fcntl fails with -1 on a descriptor that is no longer open, which shows the close reached
    // the system.
    EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);
    EXPECT_EQ(channel.IsDetSaveFileOpened(), 0);
    EXPECT_EQ(channel.GetDetSaveFileHandle(), -1);
    // Closing records the name as the last one and leaves the current name as it was.
    EXPECT_EQ(channel.GetLastDetSaveFileName(), "/mnt/mmc/Data/7.cnt");
    EXPECT_EQ(channel.GetDetSaveFileName(), "/mnt/mmc/Data/7.cnt");
    // Closing again touches no descriptor.
    channel.CloseDetSaveFile();
    EXPECT_EQ(channel.GetDetSaveFileHandle(), -1);
}

TEST_F(ChannelTest, NewStartTimeInvalidatesTheTapStartTime) {
    channel.SetTapStartTimeFlag(1);
    channel.SetStartTime(1234);
    EXPECT_EQ(channel.IsTapStartTime(), 0);
    EXPECT_EQ(channel.GetStartTime(), 1234u);
}

TEST_F(ChannelTest, StageTimeCountsFromTheAnalysisStartOnlyWhileRunningPastItsTime) {
    // Timeline: analysis mark at 100, stage mark at 300, now 350 hundredths after construction.
    rig.AdvanceHundredths(100);
    channel.MarkAnalysisStart();
    rig.AdvanceHundredths(200);
    channel.MarkStageStart();
    rig.AdvanceHundredths(50);
    struct Case {
        uint8_t stage;
        uint8_t subStage;
        uint32_t expected;
    };
    // Only ANALYSIS with substage 1 counts from the analysis mark, 350 - 100 = 250; substage 0 or
    // another stage counts from the stage mark, 350 - 300 = 50.
    for (const Case& c : {Case{STAGE_ANALYSIS, 1, 250}, Case{STAGE_ANALYSIS, 0, 50}, Case{STAGE_READY, 1, 50}}) {
        channel.SetStage(c.stage);
        channel.SetSubStage(c.subStage);
        EXPECT_EQ(channel.GetStageTime().Get(), c.expected) << int(c.stage) << "/" << int(c.subStage);
    }
}

TEST_F(ChannelTest, ReportedPassportPermitIgnoresConnectionsAboveTwo) {
    channel.SetReportedPassportPermit(2, 1);
    // Connection 3 is past the last one kept, so its set is ignored and it reads 0; connection 0
    // was never set.
    channel.SetReportedPassportPermit(3, 1);
    EXPECT_EQ(channel.GetReportedPassportPermit(2), 1);
    EXPECT_EQ(channel.GetReportedPassportPermit(3), 0);
    EXPECT_EQ(channel.GetReportedPassportPermit(0), 0);
}

TEST_F(ChannelTest, RemoveElementListedTwiceRemovesTheLaterEntry) {
    CTap* tap = Own<CTap>(TYPE_TAP);
    CClapan* clapan = Own<CClapan>(TYPE_CLAPAN);
    channel.AddElement(tap);
    channel.AddElement(clapan);
    channel.AddElement(tap);
    // The tap sits at positions 0 and 2; the later entry goes, leaving tap then clapan.
    channel.RemoveElement(tap);
    ASSERT_EQ(channel.GetElementsCount(), 2);
    EXPECT_EQ(channel.GetElement(0), tap);
    EXPECT_EQ(channel.GetElement(1), clapan);
    // An element that is not listed changes nothing.
    CTap* other = Own<CTap>(TYPE_TAP);
    channel.RemoveElement(other);
    EXPECT_EQ(channel.GetElementsCount(), 2);
}

TEST_F(ChannelTest, FullListRefusesTheExtraElement) {
    // Sized up front so the vector never reallocates and the pointers handed to the channel stay
    // valid.
    std::vector<CountingElement> elements(CChannel::kMaxElements + 1);
    for (size_t i = 0; i < elements.size(); ++i) {
        elements[i].SetUniqueNumber(static_cast<uint32_t>(i + 1));
    }
    for (uint16_t i = 0; i < CChannel::kMaxElements; ++i) {
        ASSERT_TRUE(channel.AddElement(&elements[i]));
    }
    // A full list returns false and leaves the extra element unlisted.
    EXPECT_FALSE(channel.AddElement(&elements.back()));
    EXPECT_EQ(channel.GetElementsCount(), CChannel::kMaxElements);
    EXPECT_FALSE(channel.HasElement(&elements.back()));
    // The last listed element can still be found and removed by its position in a byte.
    channel.RemoveElement(&elements[CChannel::kMaxElements - 1]);
    EXPECT_EQ(channel.GetElementsCount(), CChannel::kMaxElements - 1);
    EXPECT_TRUE(channel.HasElement(&elements[CChannel::kMaxElements - 2]));
}

TEST_F(ChannelTest, BoardTapOrConnectedAccessoryMakesTheChannelStartExternally) {
    // A subtype 1 tap marked virtual does not count; a listed external device counts only once
    // connected, and a subtype 1 tap left unmarked counts on its own.
    CTap* virtualTap = Own<CTap>(TYPE_TAP, 1);
    virtualTap->SetVirtualType(TAP_VIRTUAL);
    channel.AddElement(virtualTap);
    EXPECT_FALSE(channel.HasBoardTapOrExtDev());
    CExtDev* device = Own<CExtDev>(TYPE_ED);
    channel.AddElement(device);
    EXPECT_FALSE(channel.HasConnectedExtDev());
    device->SetConnected(1);
    EXPECT_EQ(channel.GetConnectedExtDev(), device);
    EXPECT_TRUE(channel.HasBoardTapOrExtDev());

    CChannel other(&rig.clock);
    CTap* boardTap = Own<CTap>(TYPE_TAP, 1);
    other.AddElement(boardTap);
    EXPECT_TRUE(other.HasBoardTapOrExtDev());
}

TEST_F(ChannelTest, FlameDetectorsAreCountedInDetectorOrder) {
    // Subtypes: TCD, FID, ECD, NPD, ADC; the flame ones are FID and NPD here.
    const uint16_t subTypes[] = {5, 0, 4, 1, 6};
    std::vector<CDetector*> detectors;
    for (size_t i = 0; i < std::size(subTypes); ++i) {
        CDetector* detector = Own<CDetector>(TYPE_DET, subTypes[i]);
        detector->SetUniqueNumber(static_cast<uint32_t>(0xB0 + i));  // the carrying board
        channel.AddElement(detector);
        detectors.push_back(detector);
    }
    // Two of the five are flame detectors, at list positions 1 and 3, and GetFlameDetector numbers
    // them in that order.
    EXPECT_EQ(channel.GetFlameDetectorsCount(), 2);
    EXPECT_EQ(channel.GetFlameDetector(0), detectors[1]);
    EXPECT_EQ(channel.GetFlameDetector(1), detectors[3]);
    // Past the count this lookup returns nullptr instead of throwing like the GetX lookups.
    EXPECT_EQ(channel.GetFlameDetector(2), nullptr);
    // Unique number 0xB3 belongs to the detector at position 3, the second flame detector, so its
    // index is 1.
    EXPECT_EQ(channel.GetFlameDetectorIndex(0xB3), 1);
    EXPECT_EQ(channel.GetFlameDetectorIndex(0xB0), 0);  // not a flame detector
    EXPECT_TRUE(channel.HasNPD());
    // Every detector but the ADC needs a thermostat and none has one.
    EXPECT_TRUE(channel.HasDetectorWithoutThermostat());
    CThermostat* thermostat = Own<CThermostat>(TYPE_THERM);
    // i + 1 < size skips the last detector, the one needing no thermostat; one thermostat is
    // shared by the other four.
    for (size_t i = 0; i + 1 < detectors.size(); ++i) {
        detectors[i]->SetThermostat(thermostat);
    }
    EXPECT_FALSE(channel.HasDetectorWithoutThermostat());
}

// The board path pushes on a second thread while the test pops; 500 records stay under the 1024
// limit, so no push is refused even if popping lags, and the final loop shows order is kept across
// threads.
TEST_F(ChannelTest, BoardDataPathAndSaverShareTheQueueSafely) {
    constexpr int kRecords = 500;
    std::thread boardPath([this] {
        for (int i = 0; i < kRecords; ++i) {
            channel.PushDetSaveData(std::to_string(i));
        }
    });
    std::vector<std::string> saved;
    // Busy-polls: an empty pop gives nullopt and is simply retried.
    while (saved.size() < kRecords) {
        if (std::optional<std::string> record = channel.PopDetSaveData()) {
            saved.push_back(*record);
        }
    }
    boardPath.join();
    for (int i = 0; i < kRecords; ++i) {
        ASSERT_EQ(saved[i], std::to_string(i));
    }
    EXPECT_EQ(channel.GetDetSaveDataCount(), 0u);
}
