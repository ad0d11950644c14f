// The front panel's choice lists: counts and texts of the instrument, board and element lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/TextUtils.h"
#include "bus/FuncRegulator.h"
#include "control/PanelBoardRig.h"
#include "files/LanguageFiles.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Tap.h"
#include "params/ChoiceLists.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace choice_lists_test {

using model_rig::Make;

// Request codes for GetParamChoice: the size of a list, or the text at one choice index.
constexpr uint32_t kCount = kChoiceReqCount;
constexpr uint32_t kText = kChoiceReqText;

// Texts the lists take from the language table; Cyrillic where the display conversion must show.
constexpr const char* kLanguage =
    "[STRINGS]\n"
    "8=Open\n9=Closed\n53=Канал №\n89=Channel 1\n112=Sensor\n123=Нет\n142=All\n"
    "348=He\n349=N2\n350=H2\n351=Ar\n352=Air\n462=CH4\n415=VTap\n";

// Converts a UTF-8 expectation to the panel's display form so Cyrillic texts can be compared with
// what the lists return; the converted string's final character is dropped before comparing.
std::string Display(const std::string& utf8) {
    std::string out;
    Utf8ToDisplayString(out, utf8.c_str());
    out.pop_back();
    return out;
}

// Fixture with a language table loaded and an empty chromatograph and board list wired into the
// panel; the panel is declared last, so it is destroyed before what it points at.
class ChoiceListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // List texts such as "Нет" and the gas names come from this table, so it is loaded before
        // any list is asked for.
        LoadLanguageText(UnitLanguageTable(), kLanguage);
        chrom.SetUniqueNumber(900);
        chrom.SetType(TYPE_CHROM);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
    }

    // Asks for the number of choices; the answer is the count as text, or "0" where the row has no
    // list.
    std::string Count(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub = 0) {
        return GetParamChoice(panel, addrClass, number, param, kCount, sub, 0, 0);
    }
    // Asks for the text of one choice; an index past the list answers "0".
    std::string Text(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t choice, uint32_t sub = 0) {
        return GetParamChoice(panel, addrClass, number, param, kText, sub, choice, 0);
    }
    // Rows address elements by the number set here through CElement; the returned reference lets a
    // test rename the detector.
    CDetector& AddDetector(uint32_t unique, uint16_t subType) {
        auto* detector = Make<CDetector>(TYPE_DET, subType);
        chrom.AddDetector(detector);
        static_cast<CElement&>(*detector).SetUniqueNumber(unique);  // not the board's number
        return *detector;
    }
    // The thermostat list shows panel names; the equal and unique numbers are set separately.
    CThermostat& AddThermostat(uint32_t unique, uint16_t subType, uint32_t equal, const std::string& panelName) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        chrom.AddThermostat(thermostat);
        thermostat->SetUniqueNumber(unique);
        thermostat->SetEqualNumber(equal);
        thermostat->SetPanelName(panelName);
        return *thermostat;
    }

    platform::sim::CaptureConsole console;
    DeviceList boards;
    CChromatograph chrom;
    CPanel panel;
};

// With 3 channels the list holds 4 entries: none at index 0, then one per channel, so index 2
// reads the "Канал №" string followed by 2.
TEST_F(ChoiceListsTest, ChannelListsEveryChannelAfterNone) {
    panel.SetChannelCount(3);
    AddDetector(500, 0);
    EXPECT_EQ(Count(0, 500, 122), "4");
    EXPECT_EQ(Text(0, 500, 122, 0), Display("Нет"));
    EXPECT_EQ(Text(0, 500, 122, 2), Display("Канал №2"));
    EXPECT_EQ(Text(0, 500, 122, 4), "0");  // beyond the count

    // A lone column thermostat can only join the one channel or none.
    auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    // A column thermostat gets a two-entry list, and its choice 1 uses language string 89.
    chrom.AddSingleTherm(column);
    column->SetUniqueNumber(501);
    EXPECT_EQ(Count(0, 501, 122), "2");
    EXPECT_EQ(Text(0, 501, 122, 1), "Channel 1");
}

// Only the thermostats of subtype 1 are listed, in the order they were added; the subtype-2 one is
// left out, so the count is 3 with none last.
TEST_F(ChoiceListsTest, DetectorThermostatListEndsWithNone) {
    AddDetector(500, 0);
    AddThermostat(600, 1, 0, "Det A");
    AddThermostat(601, 1, 1, "Det B");
    AddThermostat(602, 2, 0, "Vap");
    EXPECT_EQ(Count(0, 500, 123), "3");
    EXPECT_EQ(Text(0, 500, 123, 0), "Det A");
    EXPECT_EQ(Text(0, 500, 123, 1), "Det B");
    EXPECT_EQ(Text(0, 500, 123, 2), Display("Нет"));
}

// Rows from fixed tables and rows computed from subtype or element kind, traced: detector subtype
// 5 offers 5 gases and 25% as power choice 0; subtype 9 has 80% and "Air" at 1; subtype 0 has 3
// gases with "H2" at 2 and a power list that starts with "0".
TEST_F(ChoiceListsTest, FixedAndComputedListsOfTheTables) {
    AddDetector(500, 5);
    AddDetector(501, 9);
    AddDetector(502, 0);
    auto* valve = Make<CTap>(TYPE_TAP);
    chrom.AddTap(valve);
    valve->SetUniqueNumber(503);
    struct Case {
        uint32_t addrClass;
        uint32_t number;
        uint32_t param;
        uint32_t sub;
        uint32_t choice;  // kCount asks the count
        const char* expected;
    };
    // Classes 4 and 5 answer the same lists as class 0, while classes 1, 2 and 7 answer no list.
    // The tap field counts match the ranges the power module keeps: 3 for field 1 and 2 for field
    // 0.
    const Case cases[] = {
        {0, 500, 179, 0, kCount, "14"},     // "KoefDAC="
        {0, 500, 179, 0, 13, "8192"},
        {0, 500, 179, 0, 0, "1"},
        {0, 500, 128, 0, 0, "25%"},         // "Power=" by subtype
        {0, 501, 128, 0, 0, "80%"},
        {0, 502, 128, 0, 0, "0"},
        {0, 502, 128, 0, 1, "100%"},
        {0, 500, 135, 0, 6, "500"},         // "Frequency="
        {0, 500, 137, 0, kCount, "5"},      // gases by subtype
        {0, 502, 137, 0, kCount, "3"},
        {0, 502, 137, 0, 2, "H2"},
        {0, 501, 137, 0, 1, "Air"},
        {0, 503, 367, 0, 9, "10"},          // a tap's "NewID="
        {0, 503, 134, 1, kCount, "2"},      // a plain tap switches open or closed
        {0, 503, 134, 1, 0, "Closed"},
        {5, 500, 179, 0, 13, "8192"},       // the panel's method copies ask the same lists
        {4, 500, 179, 0, 13, "8192"},
        {2, 500, 179, 0, kCount, "0"},      // PC copies have no lists
        {1, 500, 122, 0, kCount, "0"},
        {7, 500, 179, 0, kCount, "0"},      // a class outside the map
        {0, 999, 179, 0, kCount, "0"},      // no such element
        {0, 500, 9999, 0, kCount, "0"},     // no such list
        {12, 0, 779, 7, kCount, "3"},       // "TapsConfig=" field 1 of group 1
        {12, 0, 779, 6, kCount, "2"},
        {12, 0, 779, 13, kCount, "3"},
        {13, 0, 773, 0, 3, "19-24"},        // "BoardNumber=" of a gas module
        {14, 0, 773, 0, kCount, "0"},       // no such functional regulator
        {10, 0, 16, 0, kCount, "7"},        // "AD"
        {10, 0, 16, 0, 1, "VTap"},
        {10, 0, 4, 0, 1, "All"},
    };
    for (const Case& c : cases) {
        // The choice field doubles as a marker: when it equals kCount it asks for the count,
        // otherwise for the text.
        const std::string got = c.choice == kCount ? Count(c.addrClass, c.number, c.param, c.sub)
                                                   : Text(c.addrClass, c.number, c.param, c.choice, c.sub);
        EXPECT_EQ(got, c.expected) << c.addrClass << "/" << c.number << "/" << c.param << " sub " << c.sub
                                   << " choice " << c.choice;
    }
}

// Two channels give the channel list 3 entries; every other list tried answers "0" for an input
// port.
TEST_F(ChoiceListsTest, InPortHasOnlyTheChannelList) {
    panel.SetChannelCount(2);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    inPort->SetUniqueNumber(700);
    EXPECT_EQ(Count(0, 700, 122), "3");
    for (uint32_t param : {123u, 137u, 139u, 179u, 269u}) {
        EXPECT_EQ(Count(0, 700, param), "0") << param;
    }
}

// Before any channel exists, the compensation list is empty.
TEST_F(ChoiceListsTest, InjectorCompensationNamesTheFlameDetectorsOfItsChannel) {
    auto* injector = Make<CInjector>(TYPE_INJ);
    chrom.AddInjector(injector);  // no channel yet to place it in
    injector->SetUniqueNumber(710);
    EXPECT_EQ(Count(0, 710, 269), "0");  // in no channel: no list
    panel.SetChannelCount(1);
    CDetector& flame = AddDetector(500, 0);
    flame.SetName("FID-1");
    // Each element is added to channel 0 only if it is not already there, so neither is counted
    // twice; the expected count is then the channel's flame detectors plus one.
    if (!chrom.GetChannel(0).HasElement(injector)) {
        chrom.GetChannel(0).AddElement(injector);
    }
    if (!chrom.GetChannel(0).HasElement(&flame)) {
        chrom.GetChannel(0).AddElement(&flame);
    }
    EXPECT_EQ(Count(0, 710, 269), std::to_string(chrom.GetChannel(0).GetFlameDetectorsCount() + 1));
    if (chrom.GetChannel(0).GetFlameDetectorsCount() > 0) {
        EXPECT_EQ(Text(0, 710, 269, 1), "FID-1");
    }
}

// Two type-2 regulators are named Reg1 and Reg2 by type number; the detector's list is one longer
// than the type-2 count, with none at its end.
TEST_F(ChoiceListsTest, RegulatorListNamesTheRegulatorsOfTheSelectorThenNone) {
    AddDetector(500, 0);
    for (uint8_t i = 0; i < 2; ++i) {
        auto* regulator = Make<CRegulator>(TYPE_REG, 2);
        chrom.AddRegulator(regulator);
        regulator->SetTypeNumber(i);
        regulator->SetPanelName("Reg" + std::to_string(i + 1));
    }
    EXPECT_EQ(Count(0, 500, 139), std::to_string(chrom.GetRegCountByTypes(2) + 1));
    EXPECT_EQ(Text(0, 500, 139, 1), "Reg2");
    EXPECT_EQ(Text(0, 500, 139, chrom.GetRegCountByTypes(2)), Display("Нет"));
}

// Regulators of every kind, of one, two and three gas channels: each list the panel offers names, at choice i,
// the regulator that choosing i links, that the element then reads back as i, that a PC sees in the element's
// link and in its "#" list at position i. The last choice is none.
TEST_F(ChoiceListsTest, EveryRegulatorChoiceLinksTheRegulatorItNames) {
    // Eight regulators spread over three boards and three subtypes, some of them with several
    // channels.
    struct Placed {
        uint8_t board;
        uint8_t onBoard;
        uint16_t subType;
        uint8_t channels;
    };
    for (const Placed& p : {Placed{0, 0, REG_TYPE_DET, 1}, Placed{2, 0, REG_TYPE_GM, 1}, Placed{0, 1, REG_TYPE_DET, 2},
                            Placed{1, 0, REG_TYPE_INJ, 1}, Placed{2, 1, REG_TYPE_GM, 1}, Placed{0, 2, REG_TYPE_DET, 3},
                            Placed{1, 1, REG_TYPE_INJ, 2}, Placed{2, 2, REG_TYPE_GM, 2}}) {
        auto* regulator = Make<CRegulator>(TYPE_REG, p.subType);
        regulator->SetBoardNumber(p.board);
        regulator->SetNumberOnBoard(p.onBoard);
        regulator->SetChannelCount(p.channels);
        chrom.AddRegulator(regulator);  // named by its PC number
    }
    AddDetector(500, 0);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    inPort->SetUniqueNumber(511);
    auto* injector = Make<CInjector>(TYPE_INJ, 1);
    chrom.AddInjector(injector);
    injector->SetUniqueNumber(510);
    injector->SetInPort(inPort);
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    tap->SetUniqueNumber(520);

    struct Case {
        uint32_t number;
        uint32_t param;
        uint32_t listParam;  // the "#" row a PC reads the candidates from
    };
    // Each entry pairs a regulator row of an element with the "#" row that lists its candidates;
    // the detector, the injector and the tap get two or three rows each.
    const Case cases[] = {{500, 160, 161}, {500, 139, 156}, {500, 141, 158}, {510, 160, 161},
                          {510, 139, 156}, {510, 140, 157}, {520, 139, 156}, {520, 140, 157}};
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.number) + "/" + std::to_string(c.param);
        const int count = std::stoi(Count(0, c.number, c.param));
        ASSERT_GE(count, 2) << where;
        std::set<std::string> named;
        // For each index i the text must be unique and not "0", except the last index, which is
        // none.
        for (int i = 0; i < count; ++i) {
            const std::string text = Text(0, c.number, c.param, static_cast<uint32_t>(i));
            const bool none = i == count - 1;
            if (none) {
                EXPECT_EQ(text, Display("Нет")) << where;
            } else {
                EXPECT_NE(text, "0") << where << " choice " << i;
                EXPECT_TRUE(named.insert(text).second) << where << " names " << text << " twice";
            }
            // Source 0 reads back the index just set. Source 1 reads the linked regulator's name,
            // or "0" for none, both on the row itself and at sub i of its list row.
            SetParametr(panel, 0, c.number, c.param, 0, ParamValue::Byte(static_cast<uint8_t>(i)), 0);
            std::string out;
            EXPECT_EQ(GetParametr(panel, 0, c.number, c.param, 0, out, 0), std::to_string(i)) << where;
            const std::string pcName = none ? "0" : text;
            EXPECT_EQ(GetParametr(panel, 0, c.number, c.param, 0, out, 1), pcName) << where << " choice " << i;
            EXPECT_EQ(GetParametr(panel, 0, c.number, c.listParam, static_cast<uint32_t>(i), out, 1), pcName)
                << where << " choice " << i;
        }
    }
}

// Functional regulator number 1 sits at position 2. Its board-number list has 4 entries, with "3"
// first and "21" last, while number 0 has no board and no list.
TEST_F(ChoiceListsTest, FunctionalRegulatorNumbersFollowItsPositionOnTheGasBoard) {
    auto& board = panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 0x71, 1);
    board.SetPosition(2);
    EXPECT_EQ(Count(14, 1, 773), "4");
    EXPECT_EQ(Text(14, 1, 773, 0), "3");
    EXPECT_EQ(Text(14, 1, 773, 3), "21");
    EXPECT_EQ(Count(14, 0, 773), "0");  // no board of that number
    // The lookup writes no console line that names GetIntDeviceByEqualNumber.
    EXPECT_EQ(console.Text().find("GetIntDeviceByEqualNumber"), std::string::npos);
}

}  // namespace choice_lists_test
