// Parameter access by address over a real model: the class dispatch with the PC write gate, the element level
// with channel membership and its followers, and the channel's table.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "model/LangStrings.h"
#include "base/TextUtils.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/SingleTherm.h"

namespace {

using model_rig::Make;

// Parameter numbers of the channel's method rows, addressed with a method slot as the class; 213
// and 202 below are written inline.
constexpr uint32_t kWaitingTime = 204;
constexpr uint32_t kAnalysisTime = 203;
constexpr uint32_t kBlowing = 210;
constexpr uint32_t kPrelaunch = 191;
constexpr uint32_t kStage = 201;

// A vaporizer that records the method copies asked of it.
class CopyingVaporizer : public CVaporizer {
public:
    // Each copy is recorded in call order and then passed on to CVaporizer, so the real copy still
    // happens; the pair {0, 2} expected later is destination first, then source.
    void CopyMethod(uint8_t destination, uint8_t source) override {
        copies.push_back({destination, source});
        CVaporizer::CopyMethod(destination, source);
    }
    std::vector<std::pair<uint8_t, uint8_t>> copies;
};

// A panel wired to a chromatograph with three channels and a running clock; elements are added per
// test.
class ParamAccessTest : public ::testing::Test {
protected:
    // Three channels give the start numbers 0, 1 and 2 that the membership tests expect; a channel
    // value of 4 is one past the last of them.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(3);
    }

    CChannel& Channel(uint16_t position) { return chrom.GetChannel(position); }
    uint32_t Uid(const CElement& element) const { return element.GetUniqueNumber(); }
    uint32_t ChannelUid(uint16_t position) { return Uid(Channel(position)); }

    // The sub-index is always 0 here; the fourth argument is the reader, and several tests show
    // the same row answering a PC and the front panel (source 0) in different forms.
    std::string Get(uint32_t addrClass, uint32_t number, uint32_t param, ParamSource source = 0) {
        std::string out = "stale";
        return GetParametr(panel, addrClass, number, param, 0, out, source);
    }
    // Every record queued for source 1-3, which leave the queue.
    std::vector<ParamAddress> Drain(uint8_t source) {
        std::vector<ParamAddress> records;
        // Popping until the count is zero empties the queue, so a later Drain sees only newer
        // records, and comparing the whole vector also checks their order.
        while (panel.Connections().Changes().Count(source) > 0) {
            records.push_back(panel.Connections().Changes().Pop(source));
        }
        return records;
    }
    // Queues 1 to 3 are the ones the tests inspect; clearing them keeps one step's notices out of
    // the next check.
    void ClearQueues() {
        for (uint8_t source = 1; source <= 3; ++source) {
            panel.Connections().Changes().Clear(source);
        }
    }
    // A vaporizer feeding an injector through an in-port.
    struct Feed {
        CopyingVaporizer* vaporizer;
        CInPort* inPort;
        CInjector* injector;
    };
    // The vaporizer is the recording subclass, so a test can see which method copies a membership
    // change asks for; the injector reaches it only through the in-port.
    Feed AddFeed() {
        auto* vaporizer = new CopyingVaporizer();
        vaporizer->SetType(TYPE_VAP);
        chrom.AddVaporizer(vaporizer);
        auto* inPort = Make<CInPort>(TYPE_INPORT);
        chrom.AddInPort(inPort);
        inPort->SetVaporizer(vaporizer);
        auto* injector = Make<CInjector>(TYPE_INJ);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        return {vaporizer, inPort, injector};
    }
    // The start numbers of the channels that hold the element.
    std::vector<uint8_t> ChannelsOf(const CElement& element) {
        // Start numbers, not positions; an element in no channel gives an empty vector.
        std::vector<uint8_t> starts;
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            if (Channel(i).HasElement(&element)) {
                starts.push_back(Channel(i).GetStartNumber());
            }
        }
        return starts;
    }

    // RunningClock counts in hundredths of a second, so the fixture's clock starts at 1000, ten
    // seconds in.
    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
};

// Closing connection 1's gate refuses its write into method slot COMP2: the slot keeps 0, and
// every queue gets the refused address back followed by PARAM_LOAD_FALSE naming the chromatograph.
TEST_F(ParamAccessTest, ClosedGateEchoesTheAddressAndAnswersLoadFalse) {
    panel.Connections().SetWriteEnabled(1, 0);  // PC connection 1 writes as source 2
    const uint32_t channel = ChannelUid(0);
    SetParametr(panel, METHOD_SLOT_COMP2, channel, kWaitingTime, 0, ParamValue::Text("5"), 2);

    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_COMP2).GetWaitingTime().Get(), 0u);
    const std::vector<ParamAddress> expected = {{METHOD_SLOT_COMP2, channel, kWaitingTime, 0},
                                                {0, Uid(chrom), PARAM_LOAD_FALSE, 0}};
    for (uint8_t source = 1; source <= 3; ++source) {
        EXPECT_EQ(Drain(source), expected) << "queue " << int(source);
    }

    // Working values are configuration, not a method copy: the gate does not apply.
    SetParametr(panel, METHOD_SLOT_WORK, channel, kWaitingTime, 0, ParamValue::Text("5"), 2);
    // Minutes are stored in hundredths of a second: 5 minutes is 5 × 6000 = 30000.
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_WORK).GetWaitingTime().Get(), 30000u);
    EXPECT_EQ(Drain(3), (std::vector<ParamAddress>{{METHOD_SLOT_WORK, channel, kWaitingTime, 0}}));

    // Another connection's gate is its own.
    ClearQueues();
    // Source 1's gate was never closed, so its write of 2 minutes is stored as 12000 and its
    // address is queued.
    SetParametr(panel, METHOD_SLOT_COMP1, channel, kWaitingTime, 0, ParamValue::Text("2"), 1);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_COMP1).GetWaitingTime().Get(), 12000u);
    EXPECT_EQ(Drain(1), (std::vector<ParamAddress>{{METHOD_SLOT_COMP1, channel, kWaitingTime, 0}}));
}

// With the gate open, source 3 writes only into COMP3: 1 minute becomes 6000, the working slot
// keeps 0, and the row reads back in minutes.
TEST_F(ParamAccessTest, OpenGateStoresIntoTheConnectionsSlot) {
    const uint32_t channel = ChannelUid(1);
    SetParametr(panel, METHOD_SLOT_COMP3, channel, kWaitingTime, 0, ParamValue::Text("1"), 3);
    EXPECT_EQ(Channel(1).GetMethod(METHOD_SLOT_COMP3).GetWaitingTime().Get(), 6000u);
    EXPECT_EQ(Channel(1).GetMethod(METHOD_SLOT_WORK).GetWaitingTime().Get(), 0u);
    EXPECT_EQ(Get(METHOD_SLOT_COMP3, channel, kWaitingTime), "1");
    EXPECT_EQ(Drain(2), (std::vector<ParamAddress>{{METHOD_SLOT_COMP3, channel, kWaitingTime, 0}}));
}

// Source 0 is the front panel; its writes into the NEW and CURR slots store (1 → 6000, 2 → 12000)
// and queue no notice for any PC.
TEST_F(ParamAccessTest, FrontPanelSlotsStoreWithoutNotice) {
    const uint32_t channel = ChannelUid(0);
    SetParametr(panel, METHOD_SLOT_NEW, channel, kWaitingTime, 0, ParamValue::Text("1"), 0);
    SetParametr(panel, METHOD_SLOT_CURR, channel, kWaitingTime, 0, ParamValue::Text("2"), 0);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_NEW).GetWaitingTime().Get(), 6000u);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_CURR).GetWaitingTime().Get(), 12000u);
    for (uint8_t source = 1; source <= 3; ++source) {
        EXPECT_EQ(panel.Connections().Changes().Count(source), 0u);
    }
}

// Each of these classes, including the largest 32-bit value, leaves every method slot of channel 0
// at 0 and queues nothing for source 1.
TEST_F(ParamAccessTest, ClassesOutsideTheMapOrServedByNothingChangeNothing) {
    const uint32_t channel = ChannelUid(0);
    for (uint32_t addrClass : {7u, 17u, 6u, 11u, 16u, 101u, 0xFFFFFFFFu}) {
        SetParametr(panel, addrClass, channel, kWaitingTime, 0, ParamValue::Text("5"), 0);
        EXPECT_EQ(panel.Connections().Changes().Count(1), 0u) << addrClass;
    }
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(Channel(0).GetMethod(slot).GetWaitingTime().Get(), 0u);
    }
}

// With number 0 and reader 1, classes 16 and 18 read "1" and the rest "0".
TEST_F(ParamAccessTest, ReadsOfTheNoticeClassesAndTheClock) {
    struct Case {
        uint32_t addrClass;
        const char* text;
    };
    for (const Case& c : {Case{16, "1"}, Case{18, "1"}, Case{17, "0"}, Case{7, "0"}, Case{10, "0"}, Case{14, "0"}}) {
        EXPECT_EQ(Get(c.addrClass, 0, 1), c.text) << c.addrClass;
    }
    // 360000 hundredths is one hour, 2 × 6000 two minutes and 345 three seconds and 45 hundredths;
    // the clock reads "01:02:03", the hundredths dropped.
    model_rig::RunningClock at{360000 + 2 * 6000 + 345};
    panel.Wiring().globalTime = &at.clock;
    EXPECT_EQ(Get(ADDR_CLASS_TIME, 0, 0), "01:02:03");
}

// A write to class TYPE_PM queues exactly its own address for source 1, while TYPE_FR writes with
// numbers 1, 7 and 65537 queue nothing.
TEST_F(ParamAccessTest, BoardWritesQueueTheirNoticeButAFuncRegulatorWriteNamingNoBoardQueuesNothing) {
    SetParametr(panel, TYPE_PM, 0, 5, 1, ParamValue::Text("1"), 1);
    EXPECT_EQ(Drain(1), (std::vector<ParamAddress>{{TYPE_PM, 0, 5, 1}}));
    for (uint32_t number : {1u, 7u, 65537u}) {
        SetParametr(panel, TYPE_FR, number, 5, 0, ParamValue::Text("1"), 1);
    }
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
}

TEST_F(ParamAccessTest, TimesInMinutesFollowOneRule) {
    struct Case {
        ParamValue value;
        uint32_t stored;
        const char* text;
    };
    const Case cases[] = {
        {ParamValue::Text("1.5"), 9000, "1.5"},
        {ParamValue::Text("0.004"), 0, "0"},
        {ParamValue::Text("0.016"), 120, "0.02"},
        {ParamValue::Text("200000"), 600000000, "100000"},
        {ParamValue::Text("100000"), 600000000, "100000"},
        // A negative time would wrap to about 497 days.
        {ParamValue::Text("-1"), 0, "0"},
        {ParamValue::Text("abc"), 0, "0"},
        {ParamValue::Byte(2), 12000, "2"},
    };
    const uint32_t channel = ChannelUid(0);
    for (const Case& c : cases) {
        SetParametr(panel, METHOD_SLOT_NEW, channel, kAnalysisTime, 0, c.value, 0);
        // GetText labels a failing case; for the Byte case it shows whatever text that value
        // gives.
        EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_NEW).GetAnalysisTime().Get(), c.stored) << c.value.GetText();
        EXPECT_EQ(Get(METHOD_SLOT_NEW, channel, kAnalysisTime), c.text) << c.value.GetText();
    }
}

// Row 213 is the channel's economy time; 1.5 minutes stores 9000, and each non-finite text
// afterwards leaves that value as it was.
TEST_F(ParamAccessTest, NumbersThatAreNotFiniteAreRefused) {
    const uint32_t channel = ChannelUid(0);
    SetParametr(panel, METHOD_SLOT_WORK, channel, 213, 0, ParamValue::Text("1.5"), 0);
    for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
        SetParametr(panel, METHOD_SLOT_WORK, channel, 213, 0, ParamValue::Text(text), 0);
        EXPECT_EQ(Channel(0).GetEconomyTime().Get(), 9000u) << text;
    }
}

// GetFloat holds a finite double beyond the float range at the largest float of its sign; infinity
// (including "1e999", which overflows the double) and NaN give no value, and a byte converts as
// its number.
TEST(ParamValueTest, AFloatBeyondItsRangeIsTheLargestOfItsSignAndNoNumberIsNone) {
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        ParamValue value;
        std::optional<float> stored;
    };
    const Case cases[] = {
        {ParamValue::Text("85.55"), 85.55f},
        {ParamValue::Text("2e300"), kMax},
        {ParamValue::Text("-2e300"), -kMax},
        {ParamValue::Text("1e999"), std::nullopt},  // infinite as a double already
        {ParamValue::Text("nan"), std::nullopt},
        {ParamValue::Byte(200), 200.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.GetFloat(), c.stored) << c.value.GetText();
    }
}

// A NEW-slot analysis time reaches the working slot only while the channel is in STAGE_ANALYSIS:
// before that the working value keeps ChannelMethod's default, after it 12.5 minutes is 75000
// there too.
TEST_F(ParamAccessTest, AnalysisTimeOfTheAnalysingChannelReachesTheWorkingSlot) {
    const uint32_t channel = ChannelUid(0);
    SetParametr(panel, METHOD_SLOT_NEW, channel, kAnalysisTime, 0, ParamValue::Text("12.5"), 0);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_NEW).GetAnalysisTime().Get(), 75000u);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Get(), ChannelMethod::kDefaultAnalysisTime);

    Channel(0).SetStage(STAGE_ANALYSIS);
    SetParametr(panel, METHOD_SLOT_NEW, channel, kAnalysisTime, 0, ParamValue::Text("12.5"), 0);
    EXPECT_EQ(Channel(0).GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Get(), 75000u);
}

// The blowing switch reads the value's byte, so any nonzero byte is 1 and Text("0") also gives 1;
// prelaunch reads the number and keeps its low eight bits, so "257" gives 1.
TEST_F(ParamAccessTest, SwitchesReadTheirForm) {
    struct Case {
        uint32_t param;
        ParamValue value;
        uint8_t stored;
    };
    const Case cases[] = {
        {kBlowing, ParamValue::Byte(7), 1},
        {kBlowing, ParamValue::Text("0"), 1},  // the byte of the character '0' is 48
        {kBlowing, ParamValue::Byte(0), 0},
        {kBlowing, ParamValue::Byte(1), 1},
        {kPrelaunch, ParamValue::Text("257"), 1},  // low 8 bits
        {kPrelaunch, ParamValue::Text("0"), 0},
        // The PCs send the small integers as one byte: never read as digits.
        {kPrelaunch, ParamValue::Byte(1), 1},
    };
    const uint32_t channel = ChannelUid(0);
    for (const Case& c : cases) {
        SetParametr(panel, METHOD_SLOT_NEW, channel, c.param, 0, c.value, 0);
        const ChannelMethod& method = Channel(0).GetMethod(METHOD_SLOT_NEW);
        EXPECT_EQ(c.param == kBlowing ? method.GetBlowing() : method.GetPrelaunch(), c.stored)
            << c.param << " " << c.value.GetText();
    }
    // The last case left prelaunch at 1, and the row reads it back as a digit.
    EXPECT_EQ(Get(METHOD_SLOT_NEW, channel, kPrelaunch), "1");
}

// The stage row answers reader 2 with the stage's number ("4" for STAGE_READY) and reader 0 with
// the language-string text of that stage converted to the display code page; the conversion leaves
// a trailing character that pop_back drops before comparing.
TEST_F(ParamAccessTest, ChannelReadsByCaller) {
    const uint32_t channel = ChannelUid(0);
    Channel(0).SetStage(STAGE_READY);
    Channel(0).SetCounter(17);
    EXPECT_EQ(Get(0, channel, kStage, 2), "4");
    std::string stageText;
    Utf8ToDisplayString(stageText, GetLangString(347, STAGE_READY).c_str());
    stageText.pop_back();
    EXPECT_EQ(Get(0, channel, kStage, 0), stageText);
    // Row 1429 reads the counter; row 500 reads "0", and number 4000, which names nothing, reads
    // "0" both at class 0 and in a method slot.
    EXPECT_EQ(Get(0, channel, 1429), "17");
    EXPECT_EQ(Get(0, channel, 1390), "1");
    EXPECT_EQ(Get(0, channel, 500), "0");
    EXPECT_EQ(Get(0, 4000, kStage, 2), "0");
    EXPECT_EQ(Get(METHOD_SLOT_COMP2, 4000, kAnalysisTime, 2), "0");
}

// After 2 × 6000 + 3 × 100 = 12300 hundredths, a PC reads 12300 / 6000 = 2.05 minutes, while the
// panel reads minutes and seconds, "02:03".
TEST_F(ParamAccessTest, StageTimeInMinutesForAPcAndAsAClockForThePanel) {
    const uint32_t channel = ChannelUid(0);
    Channel(0).MarkStageStart();
    rig.AdvanceHundredths(2 * 6000 + 3 * 100);
    EXPECT_EQ(Get(0, channel, 202, 1), "2.05");
    EXPECT_EQ(Get(0, channel, 202, 0), "02:03");
}

// A channel value n puts the element in the channel with start number n − 1 alone, 0 takes it out
// of all, and one past the last start number puts it in every channel; a write also raises the
// new-method refresh flag.
TEST_F(ParamAccessTest, ChannelMembershipByStartNumber) {
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    chrom.AddSingleTherm(column);
    Channel(0).AddElement(vaporizer);
    Channel(2).AddElement(vaporizer);

    SetParametr(panel, 0, Uid(*vaporizer), PARAM_CHANNEL, 0, ParamValue::Byte(2), 0);
    EXPECT_EQ(ChannelsOf(*vaporizer), std::vector<uint8_t>{1});
    EXPECT_EQ(Get(0, Uid(*vaporizer), PARAM_CHANNEL), "2");
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);

    SetParametr(panel, 0, Uid(*vaporizer), PARAM_CHANNEL, 0, ParamValue::Byte(0), 0);
    EXPECT_TRUE(ChannelsOf(*vaporizer).empty());
    EXPECT_EQ(Get(0, Uid(*vaporizer), PARAM_CHANNEL), "0");

    // One past the last start number is every channel.
    SetParametr(panel, 0, Uid(*vaporizer), PARAM_CHANNEL, 0, ParamValue::Byte(4), 0);
    EXPECT_EQ(ChannelsOf(*vaporizer), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(Get(0, Uid(*vaporizer), PARAM_CHANNEL), "4");

    // A column's membership does not follow these writes: after 0, 2 or 3 it is still in channel 0
    // only.
    for (uint8_t value : {0, 2, 3}) {
        SetParametr(panel, 0, Uid(*column), PARAM_CHANNEL, 0, ParamValue::Byte(value), 0);
        EXPECT_EQ(ChannelsOf(*column), std::vector<uint8_t>{0}) << int(value);
    }
}

// A disabled vaporizer keeps its channel 0 when written, yet its injector still moves, to start
// number 1.
TEST_F(ParamAccessTest, DisabledElementKeepsItsChannelsButItsFollowersGo) {
    auto [vaporizer, inPort, injector] = AddFeed();
    vaporizer->SetEnabled(0);
    Channel(0).AddElement(vaporizer);

    SetParametr(panel, 0, Uid(*vaporizer), PARAM_CHANNEL, 0, ParamValue::Byte(2), 0);
    EXPECT_EQ(ChannelsOf(*vaporizer), std::vector<uint8_t>{0});
    EXPECT_EQ(ChannelsOf(*injector), std::vector<uint8_t>{1});
}

// Only COMP2 holds a division here, so the working division of 40 proves the copy came from the
// writer's slot.
TEST_F(ParamAccessTest, InjectorFollowsItsVaporizerWithTheWritersMethod) {
    auto [vaporizer, inPort, injector] = AddFeed();
    injector->SetDivision(METHOD_SLOT_COMP2, 40.0f);

    // Configuration from PC connection 1 (source 2): class 0, its own slot copied into the working values.
    SetParametr(panel, 0, Uid(*vaporizer), PARAM_CHANNEL, 0, ParamValue::Byte(2), 2);

    EXPECT_EQ(ChannelsOf(*vaporizer), std::vector<uint8_t>{1});
    EXPECT_EQ(ChannelsOf(*injector), std::vector<uint8_t>{1});
    EXPECT_FLOAT_EQ(injector->GetDivision(METHOD_SLOT_WORK), 40.0f);
    EXPECT_EQ(vaporizer->copies, (std::vector<std::pair<uint8_t, uint8_t>>{{0, 2}}));
    // Queue 1 gets the in-port first, then the injector, and the written vaporizer last.
    const std::vector<ParamAddress> expected = {{0, Uid(*inPort), PARAM_CHANNEL, 0},
                                                {0, Uid(*injector), PARAM_CHANNEL, 0},
                                                {0, Uid(*vaporizer), PARAM_CHANNEL, 0}};
    EXPECT_EQ(Drain(1), expected);
}

// The detector joined channel 0 on being added and is put into channel 1 by hand, so two channels
// hold it.
TEST_F(ParamAccessTest, FlameDetectorLeavingItsLastChannelEndsItsIgnition) {
    CDetector* detector = CreateDetector(DET_FID).release();
    chrom.AddDetector(detector);
    auto* flame = dynamic_cast<CPID*>(detector);
    ASSERT_NE(flame, nullptr);
    const uint32_t number = static_cast<CElement&>(*detector).GetUniqueNumber();
    Channel(1).AddElement(detector);  // it joined channel 0 when it was added
    flame->SetFlameStep(3);

    // Leaving one of its two channels keeps flame step 3; only leaving the last one resets it to
    // 0.
    SetParametr(panel, 0, number, PARAM_CHANNEL, 0, ParamValue::Byte(1), 0);
    EXPECT_EQ(flame->GetFlameStep(), 3);
    SetParametr(panel, 0, number, PARAM_CHANNEL, 0, ParamValue::Byte(0), 0);
    EXPECT_TRUE(ChannelsOf(*detector).empty());
    EXPECT_EQ(flame->GetFlameStep(), 0);
}

// Writing the channel of one injector moves its in-port's vaporizer and tap and the in-port's
// other injector with it; an injector on no in-port stays in channel 0.
TEST_F(ParamAccessTest, InjectorTakesItsFeedAndTheOtherInjectorsOfItsInPortAlong) {
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    inPort->SetVaporizer(vaporizer);
    inPort->SetTap(tap);
    auto* first = Make<CInjector>(TYPE_INJ);
    auto* second = Make<CInjector>(TYPE_INJ);
    auto* elsewhere = Make<CInjector>(TYPE_INJ);
    for (CInjector* injector : {first, second, elsewhere}) {
        chrom.AddInjector(injector);
    }
    first->SetInPort(inPort);
    second->SetInPort(inPort);

    SetParametr(panel, 0, Uid(*first), PARAM_CHANNEL, 0, ParamValue::Byte(3), 0);
    for (const CElement* element : std::initializer_list<const CElement*>{first, second, vaporizer, tap}) {
        EXPECT_EQ(ChannelsOf(*element), std::vector<uint8_t>{2}) << element->GetType();
    }
    EXPECT_EQ(ChannelsOf(*elsewhere), std::vector<uint8_t>{0});
    // The in-port's mirror first, then each follower in turn, then the address itself.
    const std::vector<ParamAddress> expected = {
        {0, Uid(*inPort), PARAM_CHANNEL, 0},   {0, Uid(*vaporizer), PARAM_CHANNEL, 0},
        {0, Uid(*tap), PARAM_CHANNEL, 0},      {0, Uid(*second), PARAM_CHANNEL, 0},
        {0, Uid(*first), PARAM_CHANNEL, 0},
    };
    EXPECT_EQ(Drain(2), expected);
}

// A manual external device carries its tap into the same channel.
TEST_F(ParamAccessTest, ManualExtDevTakesItsTapAlong) {
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    auto* device = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(device);
    device->SetTap(tap);
    SetParametr(panel, 0, Uid(*device), PARAM_CHANNEL, 0, ParamValue::Byte(2), 0);
    EXPECT_EQ(ChannelsOf(*device), std::vector<uint8_t>{1});
    EXPECT_EQ(ChannelsOf(*tap), std::vector<uint8_t>{1});
}

// An autosampler is in every channel or none: it reads "1" from the start, 0 takes it out of all
// and reads "0", and any other value, here 2, puts it in all three and reads "1".
TEST_F(ParamAccessTest, AutosamplerOfEveryChannelIsInAllOrNone) {
    auto* sampler = Make<CExtDev>(TYPE_ED, EXT_DEV_ASD);
    chrom.AddExtDev(sampler);
    EXPECT_EQ(Get(0, Uid(*sampler), PARAM_CHANNEL), "1");
    SetParametr(panel, 0, Uid(*sampler), PARAM_CHANNEL, 0, ParamValue::Byte(0), 0);
    EXPECT_TRUE(ChannelsOf(*sampler).empty());
    EXPECT_EQ(Get(0, Uid(*sampler), PARAM_CHANNEL), "0");
    SetParametr(panel, 0, Uid(*sampler), PARAM_CHANNEL, 0, ParamValue::Byte(2), 0);
    EXPECT_EQ(ChannelsOf(*sampler), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(Get(0, Uid(*sampler), PARAM_CHANNEL), "1");
}

// The target gets the source's channel set, and the notice goes out under the method class passed
// in, COMP1.
TEST_F(ParamAccessTest, CopiedMembershipIsAnnounced) {
    auto* from = Make<CVaporizer>(TYPE_VAP);
    auto* to = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(from);
    chrom.AddVaporizer(to);
    Channel(1).AddElement(from);
    CopyChannelMembership(panel, METHOD_SLOT_COMP1, *from, *to);
    EXPECT_EQ(ChannelsOf(*to), std::vector<uint8_t>{1});
    EXPECT_EQ(Drain(3), (std::vector<ParamAddress>{{METHOD_SLOT_COMP1, Uid(*to), PARAM_CHANNEL, 0}}));
}

// Writing PARAM_CHANNEL at a channel or at the chromatograph itself adds nothing to any channel.
TEST_F(ParamAccessTest, ChannelsAndTheChromatographNeverJoinAChannel) {
    for (uint32_t number : {ChannelUid(0), ChannelUid(1), Uid(chrom)}) {
        SetParametr(panel, METHOD_SLOT_COMP1, number, PARAM_CHANNEL, 0, ParamValue::Byte(1), 1);
    }
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        EXPECT_EQ(Channel(i).GetElementsCount(), 0u);
    }
    // A method copy still ends.
    chrom.CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP1);
}

}  // namespace
