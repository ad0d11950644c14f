#include "files/IniText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* line;
    bool isKey;
    const char* key;
    const char* value;
    bool isSection;
    const char* section;
};

// Each line as the readers take it: tried as a key line first, then as a section line.
const LineCase kLines[] = {
    {"[ CHANNEL ]\n", false, "", "", true, "CHANNEL"},
    {"x[A]B]y\n", false, "", "", true, "A]B"},
    {"[]\n", false, "", "", true, ""},
    {"[open\n", false, "", "", false, ""},
    {"]close[\n", false, "", "", false, ""},
    {"  StartNumber =  2  \r\n", true, "StartNumber", "2", false, ""},
    {"[METHOD]Name=x\n", true, "[METHOD]Name", "x", false, ""},
    {"a=b=c\n", true, "a", "b=c", false, ""},
    {"=v\n", true, "", "v", false, ""},
    {"k=\n", true, "k", "", false, ""},
    {"   \t\n", false, "", "", false, ""},
};

}  // namespace

TEST(IniTextTest, LinesAreKeysSectionsOrNothing) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        std::string_view key = "-";
        std::string_view value = "-";
        std::string_view section = "-";
        ASSERT_EQ(IniParseKeyValue(c.line, key, value), c.isKey);
        if (c.isKey) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(value, c.value);
            continue;
        }
        ASSERT_EQ(IniParseSection(c.line, section), c.isSection);
        if (c.isSection) {
            EXPECT_EQ(section, c.section);
        }
    }
}

TEST(IniTextTest, LongLinesAreReadInPiecesOf99Bytes) {
    const std::string longLine = "Key=" + std::string(146, 'v');  // 150 characters
    const std::string content = longLine + "\n[TAIL]\nlast";
    const auto lines = IniSplitLines(content);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], longLine.substr(0, 99));
    EXPECT_EQ(lines[1], longLine.substr(99) + "\n");
    EXPECT_EQ(lines[2], "[TAIL]\n");
    EXPECT_EQ(lines[3], "last");

    // A line of 98 characters and its line feed fit one read.
    const std::string fits(98, 'x');
    const std::string one = fits + "\n";
    const std::string two = fits + "x\n";
    EXPECT_EQ(IniSplitLines(one).size(), 1u);
    EXPECT_EQ(IniSplitLines(two).size(), 2u);
}

TEST(IniTextTest, ByteValuedKeysTakeTheLowEightBits) {
    const std::pair<const char*, uint8_t> cases[] = {{"1", 1}, {"0", 0}, {"300", 44}, {"-1", 255}, {"x", 0}, {" 7z", 7}};
    for (const auto& [value, byte] : cases) {
        EXPECT_EQ(IniByteValue(value), byte) << value;
    }
}

TEST(IniTextTest, SectionLineClearsItsKindsSelectionOnly) {
    int a = 0;
    int b = 0;
    IniElementSelection<int, 2> selection;
    EXPECT_EQ(selection.Selected(), nullptr);
    selection.Select(&a);  // outside any known section: nothing is chosen
    selection.BeginSection(0);
    EXPECT_EQ(selection.Selected(), nullptr);
    selection.Select(&a);
    selection.BeginSection(1);
    selection.Select(&b);
    selection.BeginSection(7);  // a section no reader knows
    EXPECT_FALSE(selection.InKnownSection());
    EXPECT_EQ(selection.Selected(), nullptr);
    selection.BeginSection(1);  // the next section of kind 1 waits for its own selecting key
    EXPECT_EQ(selection.Selected(), nullptr);
    selection.Select(nullptr);  // a failed lookup leaves the section's keys without an element
    EXPECT_EQ(selection.Selected(), nullptr);
}

TEST(IniTextTest, LastValueOfAKeyInItsSection) {
    EXPECT_EQ(IniLastValue("Name=x\n[A]\nName=first\n[B]\nName=b\n[A]\nName = last \n", "A", "Name"), "last");
    EXPECT_EQ(IniLastValue("[B]\nName=b\n", "A", "Name"), "");
}
