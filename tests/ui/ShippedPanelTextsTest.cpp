#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "model/LangStringNumbers.h"
#include "files/LanguageFiles.h"
#include "ui/MenuLangStrings.h"

// The language file shipped with the unit against what the front panel shows: every text the panel asks for is
// there, and fits the place the panel gives it on the 20-column display.
namespace shipped_panel_texts_test {

// Room for a text, in display columns, by where the panel puts it.
constexpr size_t kScreen = 20;   // a screen's title row or a line of a message screen
constexpr size_t kRow = 19;      // a row without a value (the cursor takes column 19)
constexpr size_t kValue = 14;    // a row with one value beside it
constexpr size_t kPair = 8;      // a row with a set point and a measured value beside it
constexpr size_t kName = 17;     // an accessory's name before " <port>"
constexpr size_t kBoard = 11;    // a board's kind before its serial number
constexpr size_t kMessage = 57;  // a message cut into the three lines of 19 a message screen shows

struct PanelText {
    uint16_t number;
    uint16_t entries;  // 1 for a plain string
    size_t columns;
};

// clang-format off
constexpr PanelText kPanelTexts[] = {
    // The menu tree's nodes and section roots.
    {kLangMenuTitle, 1, kScreen}, {124, 1, kScreen}, {78, 1, kScreen}, {25, 1, kScreen}, {23, 1, kRow},
    {421, 1, kRow}, {45, 1, kRow}, {38, 1, kScreen}, {18, 1, kScreen}, {47, 1, kScreen}, {37, 1, kScreen},
    {49, 1, kScreen}, {19, 1, kScreen}, {50, 1, kValue}, {77, 1, kScreen}, {146, 1, kScreen}, {86, 1, kScreen},
    {153, 1, kScreen}, {186, 1, kScreen}, {212, 1, kScreen}, {224, 1, kScreen}, {215, 1, kScreen},
    {kLangMenuEmpty, 1, kScreen},
    // Navigation and method commands.
    {kLangMenuBack, 1, kRow}, {kLangMenuNext, 1, kRow}, {kLangMenuToRoot, 1, kRow}, {kLangMenuNewMethod, 1, kRow},
    {kLangMenuNewMethodAlt, 1, kScreen}, {kLangMenuCurrMethodAlt, 1, kScreen}, {kLangMenuSaveCurrMethod, 1, kValue},
    {kLangMenuApplyMethod, 1, kValue}, {kLangMenuSaveNewMethod, 1, kValue}, {kLangMenuAnalysisTime, 1, kValue},
    {kLangMenuWaitingTime, 1, kValue}, {kLangMenuBlowing, 1, kValue}, {377, 1, kValue}, {378, 1, kValue},
    {67, 1, kRow}, {kLangMenuChannel, 1, kRow}, {kLangMenuChannelOf, 1, kScreen},
    {kLangMenuNewMethodTail, 1, kScreen}, {kLangMenuCurrMethodTail, 1, kScreen},
    // Channel rows, cooling, settings, password.
    {40, 1, kValue}, {85, 1, kRow}, {87, 1, kRow}, {98, 1, kValue}, {182, 1, kValue}, {156, 1, kValue},
    {162, 1, kValue}, {177, 1, kRow}, {226, 1, kValue}, {kLangMenuPassword, 1, kValue},
    {kLangMenuPasswordTitle, 1, kScreen}, {178, 1, kRow}, {181, 1, kValue}, {180, 1, kValue}, {189, 1, kValue},
    {190, 1, kScreen}, {544, 1, kValue}, {191, 1, kRow}, {192, 1, kValue}, {341, 1, kValue}, {438, 1, kValue},
    {434, 1, kRow}, {439, 1, kRow}, {440, 1, kRow}, {435, 1, 4}, {436, 1, 5}, {437, 1, 3}, {519, 1, 4},
    {412, 1, kRow},
    // Overviews and values.
    {4, 1, kValue}, {464, 1, kValue}, {465, 1, kValue}, {420, 1, kPair}, {53, 1, kValue}, {kLangNone, 1, kValue},
    // Command results.
    {304, 1, kScreen}, {305, 1, kScreen}, {302, 1, kScreen}, {303, 1, kScreen}, {306, 1, kScreen},
    {307, 1, kScreen}, {312, 1, kScreen}, {313, 1, kScreen}, {314, 1, kScreen}, {315, 1, kScreen},
    {316, 1, kScreen}, {380, 1, kScreen}, {294, 1, kScreen}, {295, 1, kScreen}, {296, 1, kScreen},
    {297, 1, kScreen}, {298, 1, kScreen}, {299, 1, kScreen}, {308, 1, kScreen}, {309, 1, kScreen},
    {300, 1, kScreen}, {301, 1, kScreen}, {310, 1, kScreen}, {311, 1, kScreen}, {422, 1, kScreen},
    {423, 1, kScreen}, {470, 1, kScreen},
    // Message screens.
    {241, 1, kScreen}, {242, 1, kScreen}, {432, 1, kMessage}, {474, 1, kMessage}, {542, 1, kMessage},
    {520, 1, kScreen}, {521, 1, kScreen}, {323, 1, kScreen}, {324, 1, kScreen}, {149, 1, kScreen - 3},
    {381, 1, kScreen}, {383, 1, kScreen}, {321, 1, kScreen}, {515, 1, kMessage}, {384, 1, kScreen},
    {385, 1, kScreen}, {386, 1, kScreen}, {387, 1, kScreen}, {388, 1, kScreen}, {389, 1, kScreen},
    {390, 1, kScreen}, {556, 1, kScreen}, {139, 1, kScreen}, {225, 1, kMessage}, {263, 1, kMessage},
    {264, 1, kMessage}, {265, 1, kMessage}, {266, 1, kMessage}, {267, 1, kMessage}, {268, 1, kMessage},
    {277, 1, kMessage}, {278, 1, kMessage}, {279, 1, kMessage}, {280, 1, kMessage}, {281, 1, kMessage},
    {282, 1, kMessage}, {283, 1, kMessage}, {271, 1, kMessage}, {272, 1, kMessage},
    // Accessory names, board kinds.
    {219, 1, kName}, {220, 1, kName}, {221, 1, kName}, {222, 1, kName}, {223, 1, kName}, {456, 1, kName},
    {469, 1, kName}, {546, 1, kName}, {567, 1, kName}, {571, 1, kName}, {kLangElement, 1, kBoard},
    {kLangDetectorFid, 1, kBoard}, {kLangDetectorFpd, 1, kBoard}, {kLangDetectorPid, 1, kBoard},
    {kLangDetectorEcd, 1, kBoard}, {kLangDetectorTcd, 1, kBoard}, {kLangDetectorAdc, 1, kBoard},
    {kLangDetectorHid, 1, kBoard}, {kLangDetectorCcd, 1, kBoard}, {kLangDetectorPdd, 1, kBoard},
    {kLangDetectorAad, 1, kBoard}, {150, 1, kBoard}, {151, 1, kBoard}, {433, 1, kBoard}, {566, 1, kBoard},
    {15, 1, kBoard},
    // Board programming and service views.
    {214, 1, kRow}, {430, 1, kRow}, {429, 1, kRow}, {117, 1, kValue}, {426, 1, kScreen}, {240, 1, kScreen},
    {419, 1, kValue}, {33, 1, kValue}, {451, 1, kRow}, {7, 1, kRow}, {171, 1, kValue}, {164, 1, kValue},
    {165, 1, kValue}, {468, 1, kValue}, {466, 1, kRow}, {467, 1, kValue}, {513, 1, kValue}, {2, 1, kRow},
    {234, 1, kValue}, {472, 1, kValue}, {455, 1, kRow}, {453, 1, kValue}, {105, 1, kValue}, {454, 1, kValue},
    {452, 1, kValue}, {473, 1, kRow}, {kLangMenuSerialNumber, 1, kValue}, {509, 1, kValue}, {524, 1, kRow},
    {523, 1, kValue}, {514, 1, 4}, {533, 1, kValue}, {534, 1, kValue}, {559, 1, kValue},
    // Element lists, configuration view, detector views, versions.
    {235, 1, kValue}, {236, 1, kValue}, {238, 1, kValue}, {kLangNoVersion, 1, kRow}, {344, 1, kValue},
    {414, 1, kValue}, {79, 1, kValue}, {3, 1, kValue}, {431, 1, kRow},
    // Element view rows.
    {119, 1, kValue}, {354, 1, kPair}, {355, 1, kPair}, {358, 4, kPair}, {68, 1, kPair}, {69, 1, kPair},
    {70, 1, kPair}, {71, 1, kPair}, {51, 1, kPair}, {526, 1, kValue}, {262, 1, kValue}, {255, 1, kPair},
    {273, 1, kPair}, {274, 1, kPair}, {269, 1, kValue},
    // Element method rows.
    {16, 1, kValue}, {356, 1, kValue}, {14, 1, kValue}, {66, 1, kValue}, {205, 1, kValue}, {202, 1, kValue},
    {13, 1, kValue}, {525, 1, kValue}, {129, 1, kValue}, {368, 4, kValue}, {364, 1, kValue}, {373, 4, kValue},
    {369, 1, kValue}, {130, 1, kValue}, {132, 1, kValue}, {203, 1, kValue}, {52, 1, kValue}, {247, 1, kValue},
    {248, 1, kValue}, {249, 1, kValue}, {250, 1, kValue}, {251, 1, kValue}, {252, 1, kValue}, {253, 1, kValue},
    {254, 1, kValue}, {256, 1, kValue}, {257, 1, kValue}, {258, 1, kValue}, {259, 1, kValue}, {260, 1, kValue},
    {261, 1, kValue}, {275, 1, kValue}, {276, 1, kValue}, {284, 1, kValue},
    // Element settings rows.
    {360, 1, kValue}, {359, 1, kValue}, {505, 1, kValue}, {504, 1, kValue}, {12, 1, kValue}, {118, 1, kValue},
    {81, 1, kValue}, {116, 1, kValue}, {503, 1, kValue}, {174, 1, kValue}, {kLangColumnPanel, 1, kValue},
    {80, 1, kValue}, {193, 1, kValue}, {194, 1, kValue}, {198, 1, kValue}, {557, 1, kValue}, {482, 1, kValue},
    {99, 1, kValue}, {100, 1, kValue}, {101, 1, kValue}, {102, 1, kValue}, {206, 1, kValue}, {211, 1, kValue},
    {363, 4, kValue}, {485, 4, kValue}, {103, 1, kValue}, {487, 1, kValue}, {197, 1, kValue}, {195, 1, kValue},
    {196, 1, kValue}, {138, 1, kValue}, {82, 1, kValue}, {83, 1, kValue}, {84, 1, kValue}, {95, 1, kValue},
    {97, 1, kValue}, {94, 1, kValue}, {96, 1, kValue}, {428, 1, kValue}, {216, 1, kValue}, {413, 1, kValue},
    {90, 1, kValue}, {91, 1, kValue}, {110, 1, kValue}, {114, 1, kValue}, {104, 1, kValue}, {106, 1, kValue},
    {107, 1, kValue}, {108, 1, kValue}, {109, 1, kValue}, {489, 1, kValue}, {553, 1, kValue}, {113, 1, kValue},
    {480, 1, kValue}, {530, 1, kValue}, {531, 1, kValue}, {532, 1, kValue}, {555, 1, kValue}, {463, 1, kValue},
    {537, 1, kValue}, {270, 1, kValue}, {543, 1, kValue}, {547, 1, kValue}, {548, 1, kValue}, {549, 1, kValue},
    {550, 1, kValue}, {551, 1, kValue}, {552, 1, kValue}, {479, 1, kValue}, {457, 1, kValue}, {539, 1, kValue},
    {168, 1, kValue}, {169, 1, kValue}, {170, 1, kValue},
    // Readiness list: each text leads a row that goes on with an element's name.
    {488, 1, kScreen}, {131, 1, kValue}, {450, 1, kValue}, {391, 1, kValue}, {392, 1, kValue},
    {393, 1, kValue}, {115, 1, kValue}, {481, 1, kValue}, {554, 1, kValue}, {427, 1, kValue}, {475, 1, kValue},
    {471, 1, kValue}, {kLangDoor, 1, kValue},
};
// clang-format on

// A text made of language texts and fixed characters, as the panel joins them.
struct Piece {
    int number = -1;  // -1: the fixed text
    uint16_t index = 0;
    const char* fixed = nullptr;
};
constexpr Piece LangPiece(int number, uint16_t index = 0) { return {number, index, nullptr}; }
constexpr Piece FixedPiece(const char* text) { return {-1, 0, text}; }

struct JoinedText {
    Piece pieces[4];
    size_t columns;
};

// clang-format off
constexpr JoinedText kJoinedTexts[] = {
    // A channel's alternative titles in the method menus and the sections.
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(kLangMenuCurrMethodTail)}, kScreen},
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(kLangMenuNewMethodTail)}, kScreen},
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(47)}, kScreen},
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(18)}, kScreen},
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(38)}, kScreen},
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(37)}, kScreen},
    {{LangPiece(kLangMenuChannelOf), FixedPiece("1."), LangPiece(49)}, kScreen},
    {{LangPiece(kLangMenuChannel), FixedPiece(" 1")}, kRow},
    {{LangPiece(149), FixedPiece(" #1")}, kScreen},
    // Rows with a value beside them.
    {{LangPiece(4), FixedPiece(" "), LangPiece(464)}, kValue},
    {{LangPiece(465), FixedPiece(" "), LangPiece(355)}, kValue},
    {{LangPiece(344), FixedPiece(" "), LangPiece(53), FixedPiece("1")}, kValue},
    {{LangPiece(14), FixedPiece("10"), LangPiece(66)}, kValue},
    {{LangPiece(129), FixedPiece(" "), LangPiece(368, 0)}, kValue},
    {{LangPiece(129), FixedPiece(" "), LangPiece(368, 1)}, kValue},
    {{LangPiece(129), FixedPiece(" "), LangPiece(368, 2)}, kValue},
    {{LangPiece(129), FixedPiece(" "), LangPiece(364)}, kValue},
    {{LangPiece(129), FixedPiece(" "), LangPiece(130)}, kValue},
    {{LangPiece(356), FixedPiece("2 9/10")}, kValue},
    {{LangPiece(369), FixedPiece("2 10")}, kValue},
    {{LangPiece(373, 2), FixedPiece(" 10")}, kValue},
    {{LangPiece(15), FixedPiece(" 10")}, kValue},
    {{LangPiece(16), FixedPiece("2 10")}, kValue},
    {{LangPiece(525), FixedPiece(" 10")}, kValue},
    {{LangPiece(116), FixedPiece(" 2")}, kValue},
    {{LangPiece(118), FixedPiece(" 3")}, kValue},
    {{LangPiece(523), FixedPiece("3")}, kValue},
    {{LangPiece(467), FixedPiece(" 3")}, kValue},
    {{LangPiece(33), FixedPiece(" 12")}, kValue},
    {{LangPiece(354), FixedPiece("3")}, kPair},
    {{LangPiece(358, 2), FixedPiece(" 3")}, kValue},
};
// clang-format on

// Rows whose value the renderer writes over the end of the title: the title leaves a blank before the widest
// value the row shows. A number is given by its widest working form, a text by the language texts it is.
constexpr const char* kTemperaturePair = "450.00/450.0";  // a zone's set point ("%1.2f") and reading ("%1.1f")
constexpr const char* kGasPair = "400.0/400.0";           // a gas channel's set point and reading ("%1.1f")
constexpr const char* kSignal = "1234.56";                // a detector's signal ("%1.2f"), four figures
constexpr size_t kRowWithCursor = 19;                     // the columns before the cursor mark

struct ShownValue {
    int number;  // -1: the fixed example
    uint16_t entries;
    const char* example;
};
constexpr ShownValue Texts(int number, uint16_t entries = 1) { return {number, entries, nullptr}; }
constexpr ShownValue Example(const char* text) { return {-1, 0, text}; }

struct ValueRow {
    Piece title[4];
    ShownValue value;
};

// clang-format off
constexpr ValueRow kValueRows[] = {
    // The root menu's channel rows: the channel's name and its stage, the time in the stage.
    {{LangPiece(kLangChannel), FixedPiece(" 1")}, Texts(kLangStageNames, 10)},
    {{LangPiece(40)}, Example("00:00")},
    // An element's view: its thermostat; a detector's gases by its kind, a lamp's position and the signal.
    {{LangPiece(kLangThermostat)}, Example(kTemperaturePair)},
    {{LangPiece(68)}, Example(kGasPair)},
    {{LangPiece(69)}, Example(kGasPair)},
    {{LangPiece(70)}, Example(kGasPair)},
    {{LangPiece(71)}, Example(kGasPair)},
    {{LangPiece(354), FixedPiece("3")}, Example(kGasPair)},
    {{LangPiece(119)}, Texts(kLangClapanOpen)},
    {{LangPiece(119)}, Texts(kLangClapanClosed)},
    {{LangPiece(50)}, Example(kSignal)},
};
// clang-format on

std::string ShippedFile() {
    std::ifstream in(std::string(UNIT_SOURCE_DIR) + "/data/Langs/rus.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text as the display shows it: its columns, and whether the display's code page has every character.
struct Shown {
    size_t columns;
    bool displayable;
};
Shown Show(const std::string& utf8) {
    std::string display;
    Utf8ToDisplayString(display, utf8.c_str());
    display.pop_back();  // the conversion's closing zero
    const auto marks = [](const std::string& s) { return std::count(s.begin(), s.end(), '?'); };
    return {display.size(), marks(display) == marks(utf8)};
}

class ShippedPanelTexts : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string file = ShippedFile();
        ASSERT_FALSE(file.empty());
        LoadLanguageText(table, file);
    }

    LanguageTable table;
};

TEST_F(ShippedPanelTexts, EveryPanelTextIsThereAndFitsItsPlace) {
    for (const PanelText& use : kPanelTexts) {
        for (uint16_t i = 0; i < use.entries; ++i) {
            const std::string text = table.Get(use.number, i);
            EXPECT_FALSE(text.empty()) << use.number << " entry " << i;
            const Shown shown = Show(text);
            EXPECT_LE(shown.columns, use.columns) << use.number << " entry " << i << ": " << text;
            EXPECT_TRUE(shown.displayable) << use.number << " entry " << i << ": " << text;
        }
    }
}

TEST_F(ShippedPanelTexts, JoinedTitlesFitTheirRows) {
    for (const JoinedText& joined : kJoinedTexts) {
        std::string text;
        for (const Piece& piece : joined.pieces) {
            if (piece.number >= 0) {
                const std::string part = table.Get(static_cast<uint16_t>(piece.number), piece.index);
                EXPECT_FALSE(part.empty()) << piece.number << " entry " << piece.index;
                text.append(part);
            } else if (piece.fixed != nullptr) {
                text.append(piece.fixed);
            }
        }
        EXPECT_LE(Show(text).columns, joined.columns) << text;
    }
}

TEST_F(ShippedPanelTexts, RowsLeaveABlankBeforeTheirWidestValue) {
    const auto join = [&](const Piece* pieces, size_t count) {
        std::string text;
        for (size_t k = 0; k < count; ++k) {
            if (pieces[k].number >= 0) {
                text.append(table.Get(static_cast<uint16_t>(pieces[k].number), pieces[k].index));
            } else if (pieces[k].fixed != nullptr) {
                text.append(pieces[k].fixed);
            }
        }
        return text;
    };
    const auto fits = [&](const std::string& title, const std::string& value) {
        EXPECT_LE(Show(title).columns + 1 + Show(value).columns, kRowWithCursor) << title << " " << value;
    };
    for (const ValueRow& row : kValueRows) {
        const std::string title = join(row.title, std::size(row.title));
        if (row.value.number < 0) {
            fits(title, row.value.example);
            continue;
        }
        for (uint16_t i = 0; i < row.value.entries; ++i) {
            const std::string value = table.Get(static_cast<uint16_t>(row.value.number), i);
            EXPECT_FALSE(value.empty()) << row.value.number << " entry " << i;
            fits(title, value);
        }
    }
    // The signals view: each detector's name (a kind's name and its number), the channel it is in or none.
    for (const uint16_t kind : kDetectorLangStrings) {
        const std::string name = table.Get(kind, 0) + "-1 ";
        fits(name + table.Get(53, 0) + "1", kSignal);
        fits(name + table.Get(kLangNone, 0), kSignal);
    }
}

// The two texts serve every yes/no choice (flame control, the analogue output, the filter, the sounds...) and
// the position of a valve or a lamp: they read as switched on and off, as the sensor list's "on" does.
TEST_F(ShippedPanelTexts, YesNoChoicesReadOnAndOff) {
    EXPECT_EQ(table.Get(kLangClapanOpen, 0), table.Get(112, 0));
    EXPECT_EQ(table.Get(kLangClapanOpen, 0), "Вкл");
    EXPECT_EQ(table.Get(kLangClapanClosed, 0), "Выкл");
}

// Every language number the panel's code names, in src/ui/ and in the unit's table of numbers in use, has a
// text; a number named later is held against the file without a change here.
TEST_F(ShippedPanelTexts, EveryNamedNumberHasAText) {
    const std::regex named(R"(constexpr\s+uint16_t\s+(kLang\w*)\s*=\s*(\d+)\s*;)");
    std::vector<std::pair<std::string, uint16_t>> numbers;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(UNIT_SOURCE_DIR) + "/src/ui")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream source;
        source << in.rdbuf();
        const std::string text = source.str();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
            numbers.emplace_back((*it)[1].str(), static_cast<uint16_t>(std::stoul((*it)[2].str())));
        }
    }
    // The scan found the names it is there for.
    ASSERT_NE(std::find(numbers.begin(), numbers.end(), std::make_pair(std::string("kLangMenuEmpty"), kLangMenuEmpty)),
              numbers.end());
    for (const auto& [name, number] : numbers) {
        EXPECT_FALSE(table.Get(number, 0).empty()) << name << " = " << number;
    }
    for (const LangStringUse& use : kLangStringsInUse) {
        for (uint16_t i = 0; i < use.entries; ++i) {
            EXPECT_FALSE(table.Get(use.number, i).empty()) << use.number << " entry " << i;
        }
    }
}

}  // namespace shipped_panel_texts_test
