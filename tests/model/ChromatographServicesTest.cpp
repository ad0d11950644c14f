/*
 * Exercises CChromatograph's services beyond channels: the limit and channel membership of single
 * thermostats, regulator numbering, naming and selectors, channel start numbers, lookups by number
 * with the console texts they print, and links between elements through thermostats, in-ports,
 * regulators and gas channels. The fixture builds channels with start numbers counting from 1 and
 * hands them to the chromatograph; elements come from model_rig::Make and are registered with Add*
 * calls, which also place some of them in channels. Where a lookup fails the tests compare the
 * exact console line, so those texts are part of the behaviour checked.
 */
#include "model/Chromatograph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ModelRig.h"
#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "model/Clapan.h"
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

class ChromatographServicesTest : public ::testing::Test {
protected:
    void SetUp() override { console.Clear(); }  // the clock's greeting
    // Start numbers restart at 1 on every call, so two calls give duplicate start numbers.
    void AddChannels(int count) {
        for (int i = 0; i < count; ++i) {
            CChannel channel(&rig.clock);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(static_cast<uint8_t>(i + 1));
            chrom.AddChannel(channel);
        }
    }

    CRegulator* AddRegulator(uint16_t subType, uint8_t channels, uint8_t board = 0, uint8_t onBoard = 0) {
        auto* regulator = Make<CRegulator>(TYPE_REG, subType);
        regulator->SetChannelCount(channels);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        chrom.AddRegulator(regulator);
        return regulator;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    CChromatograph chrom;
};

}  // namespace

// Single thermostats ----------------------------------------------------------------------------------------

TEST_F(ChromatographServicesTest, SixteenthSingleThermostatIsRefusedAndStaysUnnumbered) {
    // The first 15 are stored at indices 0 to 14.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(chrom.AddSingleTherm(Make<CSingleTherm>(TYPE_ST)), i);
    }
    const uint32_t counter = chrom.GetElementsCount();
    // Held in a unique_ptr because the refused element is not taken in, so the test must free it.
    std::unique_ptr<CSingleTherm> refused(Make<CSingleTherm>(TYPE_ST));
    // A preset equal number shows the refusal leaves the element untouched.
    refused->SetEqualNumber(77);

    EXPECT_EQ(chrom.AddSingleTherm(refused.get()), CChromatograph::kNotStored);

    EXPECT_EQ(console.Text(), "ERROR CChromatograph::AddSingleTherm\n");
    EXPECT_EQ(chrom.GetSingleThermsCount(), 15);
    // The element counter is unchanged, so a refused element uses no unique number and keeps 0.
    EXPECT_EQ(chrom.GetElementsCount(), counter);
    EXPECT_EQ(refused->GetEqualNumber(), 77u);
    EXPECT_EQ(refused->GetUniqueNumber(), 0u);
}

TEST_F(ChromatographServicesTest, ColumnOvenZoneJoinsEveryChannelOthersOnlyTheFirst) {
    // Added before any channel exists, so there is none to join, and channels made later do not
    // pick it up.
    auto* beforeChannels = Make<CSingleTherm>(TYPE_ST, 1);
    chrom.AddSingleTherm(beforeChannels);
    AddChannels(3);
    auto* oven = Make<CSingleTherm>(TYPE_ST, 1);
    chrom.AddSingleTherm(oven);
    auto* line = Make<CSingleTherm>(TYPE_ST, 0);
    chrom.AddSingleTherm(line);
    // The subtype 1 zone added after the channels is in all three; the subtype 0 zone only in
    // channel 0.
    for (uint16_t c = 0; c < 3; ++c) {
        EXPECT_TRUE(chrom.GetChannel(c).HasElement(oven));
        EXPECT_EQ(chrom.GetChannel(c).HasElement(line), c == 0);
        EXPECT_FALSE(chrom.GetChannel(c).HasElement(beforeChannels));
    }
}

TEST_F(ChromatographServicesTest, RemovingASingleThermostatRenumbersByPosition) {
    CSingleTherm* singles[3];
    for (auto& single : singles) {
        single = Make<CSingleTherm>(TYPE_ST);
        chrom.AddSingleTherm(single);
    }
    const uint32_t counter = chrom.GetElementsCount();
    auto removed = chrom.RemoveSingleTherm(singles[1]);
    EXPECT_EQ(removed.get(), singles[1]);
    // Equal numbers follow position: removing the middle one moves the third from 2 to 1.
    EXPECT_EQ(singles[2]->GetEqualNumber(), 1u);
    EXPECT_EQ(chrom.GetElementsCount(), counter - 1);
    chrom.RemoveSingleTherm(nullptr);
    EXPECT_EQ(chrom.GetSingleThermsCount(), 2);
}

TEST_F(ChromatographServicesTest, ColumnTemperaturesComeFromTheColumnZone) {
    EXPECT_EQ(chrom.GetColumnTemp(12), 0);
    // With no column zone the temperature is 0 and the warning names the requested number.
    EXPECT_EQ(console.Text(), "WARN: CChrom::GetColumnTemp : COLUMN NOT EXIST (EN = 12)\n");
    EXPECT_EQ(chrom.GetColumnDesiredTemp(3), 0);

    auto* thermostat = Make<CThermostat>(TYPE_THERM, 0);
    chrom.AddThermostat(thermostat);
    auto* column = Make<CSingleTherm>(TYPE_ST, 1);
    column->SetThermostat(thermostat);
    chrom.AddSingleTherm(column);
    EXPECT_EQ(chrom.GetColumnSingleTherm(), column);
    thermostat->AddReading(140000);
    const float measured = thermostat->GetTemperature();
    // Makes sure the reading gave a real temperature, so the comparison below cannot pass with
    // both sides 0.
    ASSERT_GT(measured, 20.0f);
    // The measured temperature comes back multiplied by 10000: a measured 25.5 degrees would read
    // 255000.
    EXPECT_NEAR(chrom.GetColumnTemp(0) / 10000.0, measured, 0.0001);
    thermostat->SetBlowingTemp(80.5f);
    thermostat->SetBlowingMode();
    // The desired temperature uses tenths instead: 80.5 in blowing mode gives 805.
    EXPECT_EQ(chrom.GetColumnDesiredTemp(0), 805);
}

// Regulators ------------------------------------------------------------------------------------------------

TEST_F(ChromatographServicesTest, RegulatorsAreNamedByBoardAndNumberedByTypeAndChannelCount) {
    CRegulator* det1 = AddRegulator(REG_TYPE_DET, 3, 0, 0);
    CRegulator* det2 = AddRegulator(REG_TYPE_DET, 3, 1, 2);
    CRegulator* inj = AddRegulator(REG_TYPE_INJ, 2, 1, 3);
    CRegulator* det1cc = AddRegulator(REG_TYPE_DET, 1, 2, 0);
    // Type numbers count within one subtype and channel count: the two three-channel detector
    // regulators get 0 and 1, the injector one 0, and the one-channel detector regulator starts
    // again at 0.
    EXPECT_EQ(det1->GetTypeNumber(), 0);
    EXPECT_EQ(det2->GetTypeNumber(), 1);
    EXPECT_EQ(inj->GetTypeNumber(), 0);
    EXPECT_EQ(det1cc->GetTypeNumber(), 0);
    EXPECT_EQ(det1->GetName(), "1");
    EXPECT_EQ(det1->GetPanelName(), "1");
    EXPECT_EQ(det2->GetName(), "9");
    EXPECT_EQ(det2->GetEqualNumber(), 1u);
    // The single number holds the board in the high byte and the number on board in the low byte:
    // 0x0102 is board 1, number 2, which is det2.
    EXPECT_EQ(chrom.GetRegByPhysNumberWithBoard(0x0102), det2);
    EXPECT_EQ(chrom.GetRegByPhysNumberWithBoard(uint8_t{1}, uint8_t{3}), inj);
    EXPECT_EQ(chrom.GetRegByPhysNumberWithBoard(0x0909), nullptr);
    EXPECT_EQ(console.Text(), "ERROR: GetRegByPhysNumberWithBoard: Regulator nothing\n");
}

TEST_F(ChromatographServicesTest, GasChannelsOfANewRegulatorGetNumbersOfTheirOwn) {
    CRegulator* regulator = AddRegulator(REG_TYPE_DET, 3);
    std::set<uint32_t> uniques{static_cast<CElement&>(*regulator).GetUniqueNumber()};
    for (uint8_t c = 0; c < 3; ++c) {
        // Gas channel equal numbers count across regulators, so the second regulator's only
        // channel gets 3.
        EXPECT_EQ(regulator->GetGasChannel(c).GetEqualNumber(), c);
        uniques.insert(regulator->GetGasChannel(c).GetUniqueNumber());
    }
    // Four distinct nonzero unique numbers: the regulator's and one per gas channel.
    EXPECT_EQ(uniques.size(), 4u);
    EXPECT_EQ(uniques.count(0), 0u);
    CRegulator* second = AddRegulator(REG_TYPE_GM, 1);
    EXPECT_EQ(second->GetGasChannel(0).GetEqualNumber(), 3u);
    // Six numbers are taken by two regulators and their four gas channels, so the next free one is
    // 7.
    EXPECT_EQ(chrom.GetFirstFreeUniqueNumber(), 7u);
}

TEST_F(ChromatographServicesTest, RegulatorSelectorsFallBackToTheGasModule) {
    CRegulator* gm = AddRegulator(REG_TYPE_GM, 3);
    CRegulator* det = AddRegulator(REG_TYPE_DET, 3);  // type number 0 too
    CRegulator* inj = AddRegulator(REG_TYPE_INJ, 1);
    // DET_OR_GM prefers the detector regulator over the gas module one, though both have type
    // number 0.
    EXPECT_EQ(chrom.GetRegByTypes(REG_SELECT_DET_OR_GM, 0), det);
    EXPECT_EQ(chrom.GetRegByTypes(REG_SELECT_INJ_OR_GM, 0), inj);
    auto removed = chrom.RemoveRegulator(det);
    // With the detector regulator removed, the selector falls back to the gas module.
    EXPECT_EQ(chrom.GetRegByTypes(REG_SELECT_DET_OR_GM, 0), gm);
    // What remains is gm then inj, so inj is now number 1 under ALL.
    EXPECT_EQ(chrom.GetRegByTypes(REG_SELECT_ALL, 1), inj);  // renumbered by position
    EXPECT_EQ(chrom.GetRegCountByTypes(REG_SELECT_ALL), 2);
    EXPECT_EQ(chrom.GetRegCountByTypes(REG_SELECT_INJ_OR_GM), 2);
    EXPECT_EQ(chrom.GetRegCountByTypes(6), 0);
    EXPECT_EQ(chrom.GetRegCountByTypesAndCC(REG_SELECT_ALL, 0), 0);
    EXPECT_EQ(chrom.GetRegCountByTypesAndCC(REG_SELECT_INJ_OR_GM, 3), 1);
    EXPECT_EQ(chrom.GetRegCountByTypesAndCC(REG_SELECT_INJ_OR_GM, 0), 2);
    // No detector regulator is left and selector 6 chooses nothing; both print the selector and
    // the number asked for.
    for (uint8_t selector : {uint8_t{REG_SELECT_DET}, uint8_t{6}}) {
        console.Clear();
        EXPECT_EQ(chrom.GetRegByTypes(selector, 0), nullptr);
        EXPECT_EQ(console.Text(), "Error: RegByTypes nothing Type " + std::to_string(selector) + " EN 0\n");
    }
}

// Regulators numbered per subtype and channel count share type numbers; a selector's numbering has no gaps and
// no doubles: every number below the count names one regulator, and that regulator's number is that number.
TEST_F(ChromatographServicesTest, EverySelectorNumbersWhatItChoosesFromZeroWithoutGaps) {
    const std::vector<CRegulator*> placed = {
        AddRegulator(REG_TYPE_GM, 1, 2, 0),  AddRegulator(REG_TYPE_DET, 1, 0, 0), AddRegulator(REG_TYPE_DET, 2, 0, 1),
        AddRegulator(REG_TYPE_INJ, 1, 1, 0), AddRegulator(REG_TYPE_GM, 2, 2, 1),  AddRegulator(REG_TYPE_DET, 3, 0, 2),
        AddRegulator(REG_TYPE_GM, 1, 2, 2)};
    struct Case {
        uint8_t selector;
        std::vector<size_t> order;  // positions in `placed`, by number
    };
    const Case cases[] = {
        {REG_SELECT_DET, {1, 2, 5}},
        {REG_SELECT_INJ, {3}},
        {REG_SELECT_GM, {0, 4, 6}},
        {REG_SELECT_DET_OR_GM, {1, 2, 5, 0, 4, 6}},  // its own kind first, then the gas module's
        {REG_SELECT_INJ_OR_GM, {3, 0, 4, 6}},
        {REG_SELECT_ALL, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.selector));
        const auto count = static_cast<uint8_t>(c.order.size());
        ASSERT_EQ(chrom.GetRegCountByTypes(c.selector), count);
        for (uint8_t n = 0; n < count; ++n) {
            // Both directions are checked, number to regulator and regulator to number, so the
            // numbering is one-to-one.
            EXPECT_EQ(chrom.GetRegByTypes(c.selector, n), placed[c.order[n]]) << int(n);
            EXPECT_EQ(chrom.GetRegNumberByTypes(c.selector, placed[c.order[n]]), n);
        }
        // Not chosen, or none: the count, where the lists put "none".
        for (size_t i = 0; i < placed.size(); ++i) {
            if (std::find(c.order.begin(), c.order.end(), i) == c.order.end()) {
                // A regulator the selector does not choose answers count, the same value used for
                // nullptr.
                EXPECT_EQ(chrom.GetRegNumberByTypes(c.selector, placed[i]), count) << i;
            }
        }
        EXPECT_EQ(chrom.GetRegNumberByTypes(c.selector, nullptr), count);
        console.Clear();
        // Number count is one past the end: nullptr and an error line.
        EXPECT_EQ(chrom.GetRegByTypes(c.selector, count), nullptr);
        EXPECT_TRUE(console.Contains("Error: RegByTypes nothing Type "));
    }
}

// Start numbers ---------------------------------------------------------------------------------------------

TEST_F(ChromatographServicesTest, AllAndNoChannelNumbersFollowTheChannelCount) {
    struct Case {
        int channels;
        int16_t all;
        int16_t none;
    };
    int added = 0;
    // With fewer than two channels the all-channels number is -1 and the no-channel number equals
    // the count; from two on, all is the count and none the count plus one, e.g. 4 channels give 4
    // and 5.
    for (const Case& c : {Case{0, -1, 0}, Case{1, -1, 1}, Case{2, 2, 3}, Case{4, 4, 5}}) {
        // Adds only the difference, so channels accumulate across cases.
        AddChannels(c.channels - added);
        added = c.channels;
        EXPECT_EQ(chrom.GetAllChannelsNumber(), c.all) << c.channels;
        EXPECT_EQ(chrom.GetNoChannelNumber(), c.none) << c.channels;
    }
}

TEST_F(ChromatographServicesTest, WithOneChannelAnElementHasItsChannelsStartNumber) {
    AddChannels(1);
    chrom.GetChannel(0).SetStartNumber(7);
    auto* inside = Make<CClapan>(TYPE_CLAPAN);
    // The clapan goes into the single channel; the vaporizer joins none.
    chrom.AddClapan(inside);
    auto* outside = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(outside);
    EXPECT_EQ(chrom.GetElementStartNumber(inside->GetUniqueNumber()), 7);
    // An element in no channel gets 1, the no-channel number when there is one channel, and
    // reports stage 0.
    EXPECT_EQ(chrom.GetElementStartNumber(outside->GetUniqueNumber()), 1);
    EXPECT_EQ(chrom.GetChannelByElement(inside->GetUniqueNumber()), &chrom.GetChannel(0));
    chrom.GetChannel(0).SetStage(STAGE_READY);
    EXPECT_EQ(chrom.GetElementStage(inside->GetUniqueNumber()), STAGE_READY);
    EXPECT_EQ(chrom.GetElementStage(outside->GetUniqueNumber()), 0);

    EXPECT_EQ(chrom.GetStartChannel(7), &chrom.GetChannel(0));
    // No channel has start number 255, so nullptr and a warning.
    EXPECT_EQ(chrom.GetStartChannel(255), nullptr);
    EXPECT_EQ(console.Text(), "WARN: GetChannelByStartNumber:: return NULL\n");
}

TEST_F(ChromatographServicesTest, AnElementOfSeveralChannelsFollowsTheAnalysingChannel) {
    AddChannels(3);  // start numbers 1, 2, 3
    auto* device = Make<CExtDev>(TYPE_ED);
    chrom.AddExtDev(device);  // channel 0
    chrom.GetChannel(2).AddElement(device);
    // The device is listed in channels 0 and 2; 3 is both channel 2's start number and, with three
    // channels, the all-channels number.
    EXPECT_EQ(chrom.GetElementStartNumber(device->GetUniqueNumber()), 3);
    EXPECT_EQ(chrom.GetElementStage(device->GetUniqueNumber()), 0);
    chrom.GetChannel(2).SetStage(STAGE_COOLING);
    // Channel 2, which lists the device, is cooling while channel 0 is still off, so cooling is
    // reported.
    EXPECT_EQ(chrom.GetElementStage(device->GetUniqueNumber()), STAGE_COOLING);
    chrom.GetChannel(1).SetStage(STAGE_ANALYSIS);  // holds no element of ours
    // An analysing channel wins even though it does not list the device.
    EXPECT_EQ(chrom.GetElementStage(device->GetUniqueNumber()), STAGE_ANALYSIS);

    // The all-channels start number starts the analysing channel, or the first one.
    EXPECT_EQ(chrom.GetStartChannel(3), &chrom.GetChannel(1));
    chrom.GetChannel(1).SetStage(STAGE_READY);
    // With none analysing, the all-channels number starts the first channel; the own start number
    // 2 still gives channel 1.
    EXPECT_EQ(chrom.GetStartChannel(3), &chrom.GetChannel(0));
    EXPECT_EQ(chrom.GetStartChannel(2), &chrom.GetChannel(1));
}

// Lookups by a number ---------------------------------------------------------------------------------------

TEST_F(ChromatographServicesTest, LookupsByNumberSayWhatIsMissing) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM, 2);
    thermostat->SetBoardNumber(1);
    thermostat->SetHeaterNumber(4);
    chrom.AddThermostat(thermostat);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(thermostat);
    vaporizer->SetNumber(6);
    chrom.AddVaporizer(vaporizer);
    // 0x0104 holds board 1 and heater 4, as the thermostat was set.
    EXPECT_EQ(chrom.GetThermByPhysNumberWithBoard(0x0104), thermostat);
    EXPECT_EQ(chrom.GetThermostatByPhysNumber(4), thermostat);
    EXPECT_EQ(chrom.GetVaporizerByThermPhysNumber(4), vaporizer);
    EXPECT_EQ(chrom.GetVaporizerByCompNumber(6), vaporizer);
    EXPECT_EQ(chrom.GetThermostatsCountByType(2), 1);
    // Every successful lookup above prints nothing.
    EXPECT_EQ(console.Text(), "");

    struct Case {
        std::function<bool(CChromatograph&)> missing;
        const char* line;
    };
    // The last two lookups fail without printing.
    const std::vector<Case> cases = {
        {[](CChromatograph& c) { return c.GetTapByPhysNumber(1) == nullptr; }, "ERR: Tap nothing\n"},
        {[](CChromatograph& c) { return c.GetClapanByPhysNumber(9) == nullptr; }, "ERR: Clapan nothing 9\n"},
        {[](CChromatograph& c) { return c.GetDetectorByBoardUniqueNumber(5) == nullptr; }, "ERR: Detector nothing\n"},
        {[](CChromatograph& c) { return c.GetThermByPhysNumberWithBoard(0x0204) == nullptr; },
         "ERROR: GetThermByPhysNumberWithBoard: Thermostat nothing\n"},
        {[](CChromatograph& c) { return c.GetVaporizerByEqualNumber(3) == nullptr; },
         "ERROR: GetVaporizerByEqualNumber: Vaporizer nothing\n"},
        {[](CChromatograph& c) { return c.GetTapByEqualNumber(0) == nullptr; },
         "ERROR: GetTapByEqualNumber: Tap nothing\n"},
        {[](CChromatograph& c) { return c.GetTapByCompNumber(1) == nullptr; },
         "ERROR: GetVaporizerByCompNumber: Tap nothing\n"},
        {[](CChromatograph& c) { return c.GetSingleThermByCompNumber(1, 1) == nullptr; },
         "ERROR: GetSingleThermByCompNumber: ST nothing\n"},
        {[](CChromatograph& c) { return c.GetThermostatByTypes(2, 5) == nullptr; },
         "Err: ThermostatByTypes nothing = 2 5\n"},
        {[](CChromatograph& c) { return c.GetThermostatByPhysNumber(9) == nullptr; }, ""},
        {[](CChromatograph& c) { return c.GetMultiPosValveByPort(0) == nullptr; }, ""},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each line is compared exactly, the empty ones included.
        console.Clear();
        EXPECT_TRUE(c.missing(chrom)) << c.line;
        EXPECT_EQ(console.Text(), c.line);
    }
}

// Relations -------------------------------------------------------------------------------------------------

TEST_F(ChromatographServicesTest, AVaporizersThermostatHeatsItsInPort) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(thermostat);
    chrom.AddVaporizer(vaporizer);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetVaporizer(vaporizer);
    chrom.AddInPort(inPort);
    const uint32_t number = thermostat->GetUniqueNumber();

    const std::deque<CElement*> heated = chrom.GetElementsByThermostat(number);
    ASSERT_EQ(heated.size(), 2u);
    // Vaporizer first, then the in-port heated through it; GetElementByThermostat gives the first
    // of these.
    EXPECT_EQ(heated[0], vaporizer);
    EXPECT_EQ(heated[1], inPort);
    EXPECT_EQ(chrom.GetElementByThermostat(number), vaporizer);
    EXPECT_EQ(chrom.GetVaporizersCountByThermostat(number), 1);
    // Only one vaporizer uses this thermostat, so index 1 is nullptr.
    EXPECT_EQ(chrom.GetVaporizerByThermostat(number, 1), nullptr);
    EXPECT_EQ(chrom.GetThermostatOfElement(inPort), thermostat);
    // The chromatograph itself has no thermostat.
    EXPECT_EQ(chrom.GetThermostatOfElement(&chrom), nullptr);

    auto* injector = Make<CInjector>(TYPE_INJ);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    EXPECT_EQ(chrom.GetInPortByVaporizer(vaporizer), inPort);
    EXPECT_EQ(chrom.GetInjectorByInPort(inPort), injector);
    CTap tap;
    EXPECT_EQ(chrom.GetInPortByTap(&tap), nullptr);
}

TEST_F(ChromatographServicesTest, RegulatorOfAnInPortAnswersItsInjectorFirst) {
    CRegulator* regulator = AddRegulator(REG_TYPE_INJ, 3);
    const uint32_t number = static_cast<CElement&>(*regulator).GetUniqueNumber();
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetRegulator(2, regulator);
    chrom.AddInPort(inPort);
    uint8_t slot = 9;
    EXPECT_EQ(chrom.GetElementByRegulator(number, &slot, 0), inPort);
    EXPECT_EQ(slot, 0);

    auto* injector = Make<CInjector>(TYPE_INJ);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    slot = 9;
    console.Clear();
    // Once an injector sits on the in-port, the injector answers before the in-port.
    EXPECT_EQ(chrom.GetElementByRegulator(number, &slot, 1), injector);
    EXPECT_EQ(slot, 0);
    // With last argument 1 the search prints each category it passes, stopping after Inj when the
    // injector answers.
    EXPECT_EQ(console.Text(), "GetElementByRegulator\nTap\nDet\nVlv\nED\nGI\nInj\n");
    console.Clear();
    EXPECT_EQ(chrom.GetElementByRegulator(number + 100, nullptr, 1), nullptr);
    // An unknown number goes on through InPort to End and returns nullptr; a null slot pointer is
    // accepted.
    EXPECT_EQ(console.Text(), "GetElementByRegulator\nTap\nDet\nVlv\nED\nGI\nInj\nInPort\nEnd\n");
}

TEST_F(ChromatographServicesTest, ChannelElementOfARegulatorIsPreferred) {
    CRegulator* regulator = AddRegulator(REG_TYPE_DET, 1);
    const uint32_t number = static_cast<CElement&>(*regulator).GetUniqueNumber();
    auto* vaporizerless = Make<CSingleTherm>(TYPE_ST);
    vaporizerless->SetRegulator(0, regulator);
    chrom.AddSingleTherm(vaporizerless);  // no channel yet: in none
    AddChannels(1);
    chrom.GetChannel(0).SetStartNumber(0);  // not the no-channel number 1
    auto* detector = Make<CDetector>(TYPE_DET);
    detector->SetRegulator(2, regulator);
    // Added once a channel exists, the detector joins channel 0.
    chrom.AddDetector(detector);  // goes to channel 0

    uint8_t slot = 9;
    // The detector, a channel element, answers before the single thermostat, with its own slot 2.
    EXPECT_EQ(chrom.GetElementByRegulator(number, &slot, 0), detector);
    EXPECT_EQ(slot, 2);
    chrom.GetChannel(0).RemoveElement(detector);
    slot = 9;
    // With the detector gone, the single thermostat answers though it is in no channel, and still
    // does once listed.
    EXPECT_EQ(chrom.GetChannelElementByRegulator(number, &slot), vaporizerless);
    EXPECT_EQ(slot, 0);
    chrom.GetChannel(0).AddElement(vaporizerless);
    EXPECT_EQ(chrom.GetChannelElementByRegulator(number, &slot), vaporizerless);
}

TEST_F(ChromatographServicesTest, GasChannelRelations) {
    CRegulator* regulator = AddRegulator(REG_TYPE_DET, 3);
    auto* detector = Make<CDetector>(TYPE_DET);
    detector->SetRegulator(0, regulator);
    chrom.AddDetector(detector);
    const uint32_t second = regulator->GetGasChannel(1).GetUniqueNumber();
    uint8_t gasIndex = 9;
    // Slot 0 of the detector holds the regulator, and its second gas channel is found with index
    // 1.
    EXPECT_EQ(chrom.GetElementByGasChannel(second, &gasIndex), detector);
    EXPECT_EQ(gasIndex, 1);
    EXPECT_EQ(chrom.GetGasChannelOfElement(detector, 1), &regulator->GetGasChannel(1));
    const std::deque<ElementGasPair> users = chrom.GetElementsByGasChannel(second);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].element, detector);
    EXPECT_EQ(users[0].gasIndex, 1);

    auto* device = Make<CExtDev>(TYPE_ED);
    chrom.AddExtDev(device);
    for (uint8_t i = 0; i < 3; ++i) {
        // An external device has no gas channels, so every index gives nullptr.
        EXPECT_EQ(chrom.GetGasChannelOfElement(device, i), nullptr);
    }
}

TEST_F(ChromatographServicesTest, UnlinkRegulatorCanKeepOneDetectorSlot) {
    CRegulator* regulator = AddRegulator(REG_TYPE_DET, 1);
    CRegulator* other = AddRegulator(REG_TYPE_DET, 1);
    auto* detector = Make<CDetector>(TYPE_DET);
    detector->SetRegulator(1, regulator);
    detector->SetRegulator(2, regulator);
    detector->SetRegulator(0, other);
    chrom.AddDetector(detector);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetRegulator(0, regulator);
    tap->SetRegulator(1, other);
    chrom.AddTap(tap);

    // The detector keeps slot 2 and its slot 0 with the other regulator but loses slot 1; the tap
    // loses both its slots, slot 1 included though it held the other regulator.
    chrom.UnlinkRegulator(regulator, 1, 2);

    EXPECT_FALSE(detector->HasRegulator(1));
    EXPECT_EQ(detector->GetRegulator(2), regulator);
    EXPECT_EQ(detector->GetRegulator(0), other);
    EXPECT_FALSE(tap->HasRegulator(0));
    EXPECT_FALSE(tap->HasRegulator(1));
}

TEST_F(ChromatographServicesTest, ManualDeviceLinksAreClearedWithTheirTapAndValve) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetThermostat(thermostat);
    chrom.AddTap(tap);
    auto* valve = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(valve);
    auto* manual = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    manual->SetTap(tap);
    manual->SetValve(valve);
    chrom.AddExtDev(manual);

    // The manual device's thermostat comes through its tap.
    EXPECT_EQ(chrom.GetThermostatOfElement(manual), thermostat);
    const std::deque<CElement*> heated = chrom.GetElementsByThermostat(thermostat->GetUniqueNumber());
    ASSERT_EQ(heated.size(), 2u);
    // The tap comes first, then the manual device heated through it.
    EXPECT_EQ(heated[1], manual);

    auto removedTap = chrom.RemoveTap(tap);
    auto removedValve = chrom.RemoveClapan(valve);
    // Removing the tap and the valve clears the device's links, so it no longer has a thermostat.
    EXPECT_EQ(manual->GetTap(), nullptr);
    EXPECT_EQ(manual->GetValve(), nullptr);
    EXPECT_EQ(chrom.GetThermostatOfElement(manual), nullptr);
}
