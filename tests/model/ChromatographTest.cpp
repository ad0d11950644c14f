/*
 * Tests CChromatograph, which holds every model element, gives each a unique number and a per-kind
 * position number, places elements in channels, clears links to removed elements and keeps device
 * settings. Each test starts with a capture console, a running clock rig and a new chromatograph.
 * Elements built with model_rig::Make or new are handed to the Add methods. Remove methods hand
 * them back as unique_ptr. Many checks compare the console text with the exact error line a
 * failing lookup prints.
 */
#include "model/Chromatograph.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelRig.h"
#include "accessories/ExtDev.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using model_rig::Make;

namespace {

// The size check must come first: both sizes are unsigned, so with a longer suffix the subtraction
// would wrap. Example: "Tap-1" with "-1" compares from offset 3.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A tap that counts the method copies asked of it.
class CountingTap : public CTap {
public:
    // Built with new rather than Make, so it sets its own type.
    CountingTap() { SetType(TYPE_TAP); }
    // Counts the call and then still runs the base copy, so the test sees both the count and the
    // normal behaviour.
    void CopyMethod(uint8_t destination, uint8_t source) override {
        ++copies;
        CTap::CopyMethod(destination, source);
    }
    int copies = 0;
};

class ChromatographTest : public ::testing::Test {
protected:
    void SetUp() override { console.Clear(); }  // the clock's greeting
    // Start numbers follow the loop index, so channel i starts at i.
    void AddChannels(int count) {
        for (int i = 0; i < count; ++i) {
            CChannel channel(&rig.clock);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(static_cast<uint8_t>(i));
            chrom.AddChannel(channel);
        }
    }

    // Members are built in declaration order, so the console exists before the rig and catches
    // what the rig prints. SetUp then clears it.
    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    CChromatograph chrom;
};

}  // namespace

// The chromatograph is element zero of its own model. It takes unique number 0 and counts as one
// element, so the first free number is 1.
TEST_F(ChromatographTest, FreshChromatographHoldsOnlyItself) {
    EXPECT_EQ(chrom.GetElementsCount(), 1u);
    EXPECT_EQ(chrom.GetUniqueNumber(), 0u);
    EXPECT_EQ(chrom.GetType(), TYPE_CHROM);
    EXPECT_EQ(chrom.GetFirstFreeUniqueNumber(), 1u);
    EXPECT_EQ(chrom.GetElementByUniqueNumber(0), &chrom);
    EXPECT_EQ(chrom.GetCompNumber(), 1);
    EXPECT_EQ(chrom.GetChannelsCount(), 0);
    EXPECT_EQ(chrom.GetTapsCount(), 0);
}

// Trace: the three taps take unique numbers 1 to 3 and positions 0 to 2, making four elements with
// the chromatograph. Removing taps[1] moves taps[2] down to position 1. The next tap lands at
// position 2, which AddTap returns, and reuses unique number 2.
TEST_F(ChromatographTest, TapsAreRenumberedByPositionAndTakeTheLowestFreeNumber) {
    CTap* taps[3];
    for (auto& tap : taps) {
        tap = Make<CTap>(TYPE_TAP);
        chrom.AddTap(tap);
    }
    EXPECT_EQ(taps[0]->GetEqualNumber(), 0u);
    EXPECT_EQ(taps[1]->GetEqualNumber(), 1u);
    EXPECT_EQ(taps[2]->GetEqualNumber(), 2u);
    EXPECT_EQ(chrom.GetElementsCount(), 4u);

    std::unique_ptr<CTap> removed = chrom.RemoveTap(taps[1]);
    EXPECT_EQ(removed.get(), taps[1]);
    EXPECT_EQ(taps[2]->GetEqualNumber(), 1u);
    EXPECT_EQ(chrom.GetElementsCount(), 3u);

    CTap* next = Make<CTap>(TYPE_TAP);
    EXPECT_EQ(chrom.AddTap(next), 2);
    EXPECT_EQ(next->GetEqualNumber(), 2u);
    // The removed tap's unique number is free again.
    EXPECT_EQ(next->GetUniqueNumber(), removed->GetUniqueNumber());
}

// Unlike taps, devices keep positions 0 and 2 after the middle one goes. The next device fills the
// gap at 1. GetLastExtDev still answers this newest device, although devices[2] has a higher
// position.
TEST_F(ChromatographTest, AccessoriesKeepTheirNumbersAcrossARemoval) {
    CExtDev* devices[3];
    for (auto& device : devices) {
        device = Make<CExtDev>(TYPE_ED);
        chrom.AddExtDev(device);
    }
    std::unique_ptr<CExtDev> removed = chrom.RemoveExtDev(devices[1]);
    EXPECT_EQ(devices[0]->GetEqualNumber(), 0u);
    EXPECT_EQ(devices[2]->GetEqualNumber(), 2u);
    CExtDev* next = Make<CExtDev>(TYPE_ED);
    chrom.AddExtDev(next);
    EXPECT_EQ(next->GetEqualNumber(), 1u);
    EXPECT_EQ(chrom.GetLastExtDev(), next);
}

// The stack tap was never added, so RemoveTap answers null. Null arguments do the same. The one
// tap and the chromatograph are still counted.
TEST_F(ChromatographTest, RemovingAnElementNotInTheModelChangesNothing) {
    chrom.AddTap(Make<CTap>(TYPE_TAP));
    CTap stranger;
    EXPECT_EQ(chrom.RemoveTap(&stranger), nullptr);
    EXPECT_EQ(chrom.RemoveTap(nullptr), nullptr);
    EXPECT_EQ(chrom.RemoveDetector(nullptr), nullptr);
    EXPECT_EQ(chrom.GetTapsCount(), 1);
    EXPECT_EQ(chrom.GetElementsCount(), 2u);
}

// Runs each position lookup on an empty model. Most kinds print a line and throw a C string, and
// the printed text and the thrown text can differ. The vaporizer and accessory lookups print and
// return null instead.
TEST_F(ChromatographTest, LookupsByPositionFailAsTheirKindSays) {
    struct Case {
        std::function<void(CChromatograph&)> lookup;
        const char* printed;
        const char* thrown;  // null: answers none without an exception
    };
    const std::vector<Case> cases = {
        {[](CChromatograph& c) { c.GetChannel(0); }, "Error: Channel nothing\n", "Error: Channel nothing"},
        {[](CChromatograph& c) { c.GetCommonElement(0); }, "Error: CommonElements nothing\n",
         "Error: CommonElements nothing"},
        {[](CChromatograph& c) { c.GetThermostat(0); }, "Error: Thermostat nothing\n", "Error: Thermostat nothing"},
        {[](CChromatograph& c) { c.GetTap(0); }, "Error: Tap nothing\n", "Error: Tap nothing"},
        {[](CChromatograph& c) { c.GetClapan(0); }, "Error: Clapan nothing\n", "Error: Clapan nothing"},
        {[](CChromatograph& c) { EXPECT_EQ(c.GetVaporizer(0), nullptr); },
         "!!!!!!!!!!!!!!!!!!!!!!!!!!\nError: Vaporizer nothing num = 0\n", nullptr},
        {[](CChromatograph& c) { c.GetDoor(0); }, "Error: Door nothing\n", "Error: Door nothing"},
        {[](CChromatograph& c) { c.GetGasIndicator(0); }, "Error: GasIndicator nothing\n",
         "Error: GasIndicator nothing"},
        {[](CChromatograph& c) { c.GetInjector(0); }, "Error: Injector nothing\n", "Error: Injector nothing"},
        {[](CChromatograph& c) { c.GetInPort(0); }, "Error: InPort nothing\n", "Error: InPort nothing"},
        {[](CChromatograph& c) { c.GetDetector(0); }, "Error: CChrom: Detector nothing 0 0\n",
         "Error: Detector nothing"},
        {[](CChromatograph& c) { EXPECT_EQ(c.GetExtDev(0), nullptr); }, "CChromatograph: ERROR GetExtDev()\n", nullptr},
        {[](CChromatograph& c) { c.GetSingleTherm(0); }, "Error: SingleThermostat nothing\n",
         "Error: SingleThermostat nothing"},
        {[](CChromatograph& c) { c.GetRegulator(0); }, "Err: Regulator nothing\n", "Error: Regulator nothing"},
    };
    // The console is cleared per case, so each comparison sees only that lookup's output.
    for (const Case& c : cases) {
        console.Clear();
        try {
            c.lookup(chrom);
            // Reached only when the lookup returned. This fails if the case expected an exception.
            EXPECT_EQ(c.thrown, nullptr) << "no exception for " << c.printed;
        } catch (const char* text) {
            // ASSERT stops the test here, so EXPECT_STREQ never gets a null expected text.
            ASSERT_NE(c.thrown, nullptr) << "exception for " << c.printed;
            EXPECT_STREQ(text, c.thrown);
        }
        EXPECT_EQ(console.Text(), c.printed);
    }
}

// A TYPE_CHROM query answers the chromatograph whatever the other two arguments are. An unknown
// type prints all three arguments and answers null.
TEST_F(ChromatographTest, ElementByTypeAnswersTheChromatographOrSaysWhatIsMissing) {
    EXPECT_EQ(chrom.GetElementByType(TYPE_CHROM, 7, 12345), &chrom);
    EXPECT_EQ(chrom.GetElementByType(99, 2, 3), nullptr);
    EXPECT_EQ(console.Text(), "ERROR: GetElementByType: Element nothing 99 2 3\n");

    CTap* tap = Make<CTap>(TYPE_TAP);
    tap->SetVirtualType(TAP_VIRTUAL);
    tap->SetVirtualNumber(4);
    chrom.AddTap(tap);
    // The tap's virtual number was set to 4, and this query with 5 finds it. A query with the
    // board type instead prints the tap-specific message.
    EXPECT_EQ(chrom.GetElementByType(TYPE_TAP, TAP_VIRTUAL, 5), tap);
    console.Clear();
    EXPECT_EQ(chrom.GetElementByType(TYPE_TAP, TAP_BOARD, 5), nullptr);
    EXPECT_EQ(console.Text(), "ERROR: GetEl: Tap nothing\n");
}

// The clapan added before any channel exists is not placed once channels are added later. After
// that, a clapan goes only into channel 0, and the ASD accessory goes into every channel. Only the
// pressure-regulator kind of gas indicator is placed, and vaporizers are not placed.
TEST_F(ChromatographTest, ElementsArePlacedInChannelsByKind) {
    CClapan* lonely = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(lonely);  // no channel yet
    AddChannels(2);
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(lonely));

    CClapan* clapan = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(clapan);
    CExtDev* everywhere = Make<CExtDev>(TYPE_ED, EXT_DEV_ASD);
    chrom.AddExtDev(everywhere);
    CGasIndicator* indicator = Make<CGasIndicator>(TYPE_GI, CGasIndicator::kSubTypeIndicator);
    chrom.AddGasIndicator(indicator);
    CGasIndicator* pressure = Make<CGasIndicator>(TYPE_GI, CGasIndicator::kSubTypePressureRegulator);
    chrom.AddGasIndicator(pressure);
    CVaporizer* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);

    EXPECT_TRUE(chrom.GetChannel(0).HasElement(clapan));
    EXPECT_FALSE(chrom.GetChannel(1).HasElement(clapan));
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(everywhere));
    EXPECT_TRUE(chrom.GetChannel(1).HasElement(everywhere));
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(indicator));
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(pressure));
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(vaporizer));

    // Removal takes it out of every channel.
    std::unique_ptr<CExtDev> removed = chrom.RemoveExtDev(everywhere);
    // Removing the accessory takes it out of both channels, not just the first one found.
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(everywhere));
    EXPECT_FALSE(chrom.GetChannel(1).HasElement(everywhere));
}

// With the chromatograph at 0, the two channels take unique numbers 1 and 2 and positions 0 and 1.
TEST_F(ChromatographTest, ChannelsAreNumberedByPositionAndOnlyTheLastIsRemoved) {
    AddChannels(2);
    EXPECT_EQ(chrom.GetChannel(0).GetEqualNumber(), 0u);
    EXPECT_EQ(chrom.GetChannel(1).GetEqualNumber(), 1u);
    EXPECT_EQ(chrom.GetChannel(1).GetUniqueNumber(), 2u);
    EXPECT_EQ(chrom.GetElementsCount(), 3u);
    chrom.GetChannel(1).SetStage(STAGE_ANALYSIS);
    // The analysis channel is found by its stage, not by its position.
    EXPECT_EQ(chrom.GetAnalysisChannel(), &chrom.GetChannel(1));
    EXPECT_EQ(chrom.GetElementByType(TYPE_CHAN, 0, 2), &chrom.GetChannel(1));
    // Only the last channel can be removed. Here that is the analysis channel, so no analysis
    // channel remains afterwards.
    chrom.RemoveLastChannel();
    EXPECT_EQ(chrom.GetChannelsCount(), 1);
    EXPECT_EQ(chrom.GetElementsCount(), 2u);
    EXPECT_EQ(chrom.GetAnalysisChannel(), nullptr);
}

// The virtual type value is just shared by all three indicators. Once the first is gone, the
// survivors get virtual numbers 0 and 1, and their name and panel name suffixes are those numbers
// plus one. Example: indicators[2] gets 1 and so ends in "-2".
TEST_F(ChromatographTest, RemovingAGasIndicatorRenamesTheOthers) {
    CGasIndicator* indicators[3];
    for (auto& indicator : indicators) {
        indicator = Make<CGasIndicator>(TYPE_GI);
        indicator->SetVirtualType(3);
        chrom.AddGasIndicator(indicator);
    }
    std::unique_ptr<CGasIndicator> removed = chrom.RemoveGasIndicator(indicators[0]);
    // The language text itself comes from the language file; the numbering is ours.
    EXPECT_TRUE(EndsWith(indicators[1]->GetName(), "-1"));
    EXPECT_TRUE(EndsWith(indicators[1]->GetPanelName(), "-1"));
    EXPECT_TRUE(EndsWith(indicators[2]->GetName(), "-2"));
    EXPECT_EQ(indicators[1]->GetVirtualNumber(), 0);
    EXPECT_EQ(indicators[2]->GetVirtualNumber(), 1);
    EXPECT_EQ(indicators[2]->GetEqualNumber(), 1u);
}

// Injectors and input ports follow the same rule. The survivor becomes virtual number 0 with
// suffix "-1".
TEST_F(ChromatographTest, InjectorsAndInPortsAreRenamedAfterARemoval) {
    CInjector* injectors[2] = {Make<CInjector>(TYPE_INJ), Make<CInjector>(TYPE_INJ)};
    CInPort* inPorts[2] = {Make<CInPort>(TYPE_INPORT), Make<CInPort>(TYPE_INPORT)};
    for (int i = 0; i < 2; ++i) {
        chrom.AddInjector(injectors[i]);
        chrom.AddInPort(inPorts[i]);
    }
    auto injector = chrom.RemoveInjector(injectors[0]);
    auto inPort = chrom.RemoveInPort(inPorts[0]);
    EXPECT_TRUE(EndsWith(injectors[1]->GetName(), "-1"));
    EXPECT_EQ(injectors[1]->GetVirtualNumber(), 0);
    EXPECT_TRUE(EndsWith(inPorts[1]->GetPanelName(), "-1"));
    EXPECT_EQ(inPorts[1]->GetVirtualNumber(), 0);
}

// Removing the board tap shifts the positions of the virtual taps but leaves the names set by
// hand.
TEST_F(ChromatographTest, OnlyTheRemovalOfAVirtualTapRenamesVirtualTaps) {
    CTap* board = Make<CTap>(TYPE_TAP);
    board->SetName("board");
    CTap* virtuals[3];
    chrom.AddTap(board);
    for (auto& tap : virtuals) {
        tap = Make<CTap>(TYPE_TAP);
        tap->SetVirtualType(TAP_VIRTUAL);
        tap->SetName("kept");
        chrom.AddTap(tap);
    }
    CTap* secondBoard = Make<CTap>(TYPE_TAP);
    chrom.AddTap(secondBoard);
    auto removedBoard = chrom.RemoveTap(board);
    EXPECT_EQ(virtuals[0]->GetEqualNumber(), 0u);
    EXPECT_EQ(virtuals[0]->GetName(), "kept");

    // Removing a virtual tap renames every remaining virtual tap from 1 up. The second board tap
    // keeps its empty name.
    auto removedVirtual = chrom.RemoveTap(virtuals[1]);
    EXPECT_TRUE(EndsWith(virtuals[0]->GetName(), "-1"));
    EXPECT_TRUE(EndsWith(virtuals[2]->GetPanelName(), "-2"));
    EXPECT_EQ(virtuals[2]->GetVirtualNumber(), 1);
    EXPECT_EQ(chrom.GetVirtualTapsCount(), 2);
    EXPECT_EQ(secondBoard->GetName(), "");
}

// The taps and the regulator are mixed so that removing the middle tap leaves a hole in the unique
// numbers before the last tap. The copy must carry on past that hole.
TEST_F(ChromatographTest, CopyMethodReachesEveryElementAfterAGapInTheNumbers) {
    auto* first = new CountingTap;
    auto* gap = new CountingTap;
    auto* last = new CountingTap;
    chrom.AddTap(first);
    chrom.AddTap(gap);
    auto* regulator = Make<CRegulator>(TYPE_REG);
    regulator->SetChannelCount(2);
    chrom.AddRegulator(regulator);
    chrom.AddTap(last);
    auto removed = chrom.RemoveTap(gap);
    IsoBar point;
    point.SetValue(55.0f);
    // The same point is added twice to source slot 2. After CopyMethod(destination 0, source 2),
    // slot 0 must hold the same count.
    regulator->GetGasChannel(1).AddProgramPoint(2, point);
    regulator->GetGasChannel(1).AddProgramPoint(2, point);

    chrom.CopyMethod(0, 2);

    EXPECT_EQ(console.Text(), "CChromatograph::CopyMethod \n");
    EXPECT_EQ(first->copies, 1);
    EXPECT_EQ(last->copies, 1);
    // The removed tap is still alive through removed but gets no copy.
    EXPECT_EQ(gap->copies, 0);
    EXPECT_EQ(regulator->GetGasChannel(1).GetProgramPointCount(0), regulator->GetGasChannel(1).GetProgramPointCount(2));
}

// A gas channel inside the regulator can be reached by its unique number. A number no element
// holds prints the error line and answers null.
TEST_F(ChromatographTest, LookupByUniqueNumberReachesGasChannels) {
    auto* regulator = Make<CRegulator>(TYPE_REG);
    regulator->SetChannelCount(3);
    chrom.AddRegulator(regulator);
    CGasChannel& gasChannel = regulator->GetGasChannel(2);
    EXPECT_EQ(chrom.GetElementByUniqueNumber(gasChannel.GetUniqueNumber()), &gasChannel);
    EXPECT_EQ(chrom.GetElement(999), nullptr);
    EXPECT_EQ(console.Text(), "Error: GetElement: Element nothing 999\n");
    // Gas channels are numbered but not counted.
    EXPECT_EQ(chrom.GetElementsCount(), 2u);
}

// The first detector takes DTP number 0 and the second takes 1. The next free DTP number is then
// 2, and the second detector's position is also 1.
TEST_F(ChromatographTest, ThermalConductivityDetectorsTakeTheLowestFreeNumber) {
    CDetector* ccd = Make<CDetector>(TYPE_DET, 9);
    chrom.AddDetector(ccd);
    EXPECT_EQ(ccd->GetDTPNumber(), 0);
    CDetector* tcd = Make<CDetector>(TYPE_DET, 5);
    chrom.AddDetector(tcd);
    EXPECT_EQ(tcd->GetDTPNumber(), 1);
    EXPECT_EQ(tcd->GetEqualNumber(), 1u);
    EXPECT_EQ(chrom.GetFirstFreeDTPNumber(), 2u);
}

// Links the elements to each other, then removes the link targets one at a time. After each
// removal, the elements that pointed at it hold no link to it.
TEST_F(ChromatographTest, RemovedElementsLeaveNoLinkBehind) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetThermostat(thermostat);
    chrom.AddTap(tap);
    auto* clapan = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(clapan);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetTap(tap);
    inPort->SetValve(clapan);
    inPort->SetVaporizer(vaporizer);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    auto* regulator = Make<CRegulator>(TYPE_REG);
    chrom.AddRegulator(regulator);
    auto* detector = Make<CDetector>(TYPE_DET);
    detector->SetRegulator(1, regulator);
    detector->SetThermostat(thermostat);
    chrom.AddDetector(detector);

    EXPECT_NE(chrom.RemoveThermostat(thermostat), nullptr);
    EXPECT_FALSE(tap->HasThermostat());
    EXPECT_FALSE(detector->HasThermostat());
    EXPECT_NE(chrom.RemoveRegulator(regulator), nullptr);
    EXPECT_FALSE(detector->HasRegulator(1));
    EXPECT_NE(chrom.RemoveTap(tap), nullptr);
    EXPECT_EQ(inPort->GetTap(), nullptr);
    EXPECT_NE(chrom.RemoveClapan(clapan), nullptr);
    EXPECT_EQ(inPort->GetValve(), nullptr);
    EXPECT_NE(chrom.RemoveVaporizer(vaporizer), nullptr);
    EXPECT_EQ(inPort->GetVaporizer(), nullptr);
    EXPECT_NE(chrom.RemoveInPort(inPort), nullptr);
    EXPECT_EQ(injector->GetInPort(), nullptr);
    // Only the injector and the detector were never removed.
    EXPECT_EQ(chrom.GetElementsCount(), 3u);  // itself, the injector and the detector
}

// The device built without a subtype is found by its port number but is not counted as manual.
// Only the EXT_DEV_ED device counts as manual.
TEST_F(ChromatographTest, AccessoryByPortNumber) {
    auto* device = Make<CExtDev>(TYPE_ED);
    device->SetPortNumber(3);
    chrom.AddExtDev(device);
    auto* manual = Make<CExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(manual);
    EXPECT_EQ(chrom.GetExtDevByPortNumber(3), device);
    EXPECT_EQ(chrom.GetExtDevByPortNumber(5), nullptr);
    EXPECT_EQ(console.Text(), "Error: CChromatograph::GetExtDevByPortNumber 5 2\n");
    EXPECT_EQ(chrom.GetManualExtDevsCount(), 1);
}

// Settings --------------------------------------------------------------------------------------------------

TEST_F(ChromatographTest, SettingsStartAtTheirDefaults) {
    // All method slots start with the name "1", while the auto-load and blowing names start empty.
    EXPECT_EQ(chrom.GetTimeFailWait().Get(), 2000u);
    EXPECT_EQ(chrom.GetTransPower(), 600);
    EXPECT_EQ(chrom.GetAdjustTime(), 10);
    EXPECT_EQ(chrom.GetErrorTime(), 5);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(chrom.GetMethodName(slot), "1");
    }
    EXPECT_EQ(chrom.GetAutoLoadMethodName(), "");
    EXPECT_EQ(chrom.GetBlowingMethodName(), "");
    EXPECT_EQ(chrom.GetDataSaveEnable(), 0);
    EXPECT_EQ(chrom.GetWorkMode(), 0);
    EXPECT_EQ(chrom.GetSoundKeyboard() + chrom.GetSoundStageReady() + chrom.GetSoundAtPowerOn() +
                  chrom.GetSoundStopAnalysis(),
              0);
    EXPECT_EQ(chrom.GetExtReadyInput(0) + chrom.GetExtReadyInput(1), 0);
    EXPECT_EQ(chrom.GetBurningRequest() + chrom.IsBurning() + chrom.GetNotifyClass() + chrom.IsAuxPresent() +
                  chrom.GetDACChecking() + chrom.GetModel(),
              0);
    EXPECT_EQ(chrom.GetCarrierGasTime(), 0u);
    EXPECT_EQ(chrom.GetTTO(), 0.0f);
    EXPECT_EQ(chrom.GetDACValue(), 0.0f);
}

// Both times are clamped the same way. Zero is raised to 1, and anything above 30 is lowered to
// 30.
TEST_F(ChromatographTest, RegulationTimesAreKeptWithinOneToThirty) {
    struct Case {
        uint8_t given;
        uint8_t stored;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{17, 17}, Case{30, 30}, Case{31, 30}, Case{255, 30}}) {
        chrom.SetAdjustTime(c.given);
        chrom.SetErrorTime(c.given);
        EXPECT_EQ(chrom.GetAdjustTime(), c.stored) << int(c.given);
        EXPECT_EQ(chrom.GetErrorTime(), c.stored) << int(c.given);
    }
}

// Writes to slot 6 and to input 2 are dropped. A method name read out of range answers slot 0's
// value, here "zero". An input read out of range answers 0.
TEST_F(ChromatographTest, IndexedSettingsOutOfRangeReadTheDefaultAndAreNeverWritten) {
    chrom.SetMethodName(0, "zero");
    chrom.SetMethodName(6, "six");
    EXPECT_EQ(chrom.GetMethodName(6), "zero");
    for (uint8_t slot = 1; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(chrom.GetMethodName(slot), "1");
    }
    chrom.SetExtReadyInput(1, 1);
    chrom.SetExtReadyInput(2, 1);
    EXPECT_EQ(chrom.GetExtReadyInput(0), 0);
    EXPECT_EQ(chrom.GetExtReadyInput(1), 1);
    EXPECT_EQ(chrom.GetExtReadyInput(2), 0);
    // Only the low 16 bits are kept, so 0x12345 reads back as 0x2345.
    chrom.SetTransPower(0x12345);
    EXPECT_EQ(chrom.GetTransPower(), 0x2345);
    // GetTimeFailWait gives access to the stored setting itself, so Set on it persists.
    chrom.GetTimeFailWait().Set(500);
    EXPECT_EQ(chrom.GetTimeFailWait().Get(), 500u);
}
