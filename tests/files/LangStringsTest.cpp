/*
 * Tests the language files: LoadLanguageText fills a LanguageTable from INI text, whose [STRINGS]
 * entries and [STRING_LISTS] lists are then asked for by number and entry, and a second load lays
 * new values over the first. The fixture gives each test a fresh temporary root behind a
 * DirectoryFileSystem, so the unit's language directory lives beneath it and is removed
 * afterwards. The last test loads the shipped file and checks it against every string number the
 * code uses.
 */
#include "files/LanguageFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/LangStringNumbers.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimLanguageFile.h"

namespace {

// One lookup: the file text goes into a new table, then (id, index) is asked and `text` expected,
// "" where nothing answers.
struct LangLookupCase {
    const char* file;
    uint16_t id;
    uint16_t index;
    const char* text;
};

class LangStringsTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place; every unit path, kLangsDir included, is taken under
    // that root.
    LangStringsTest() {
        char tmpl[] = "/tmp/langstrings-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
    }
    ~LangStringsTest() override { std::filesystem::remove_all(root); }

    // The directory is made first because an ofstream does not create missing folders.
    void WriteLang(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(root + kLangsDir);
        std::ofstream(root + kLangsDir + name) << text;
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
};

// Read in binary so the bytes are compared as stored; a file that cannot be opened gives "", which
// the test asserts against.
std::string ShippedFileText() {
    std::ifstream in(std::string(UNIT_SOURCE_DIR) + "/data/Langs/rus.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(LanguageTableTest, LoadsStringsAndListsOfTheStringsBeforeThem) {
    // Worked cases: key 65541 answers id 5 (65541 - 65536), a key that is no number answers id 0,
    // a list entry counts only when closed by ';', and keys before or outside [STRINGS] are not
    // loaded.
    const LangLookupCase cases[] = {
        {"[STRINGS]\n5=Start\n[STRING_LISTS]\n40=5;7;\n", 40, 0, "Start"},
        {"[STRINGS]\n5=Start\n[STRING_LISTS]\n40=5;7;\n", 40, 1, ""},  // string 7 not loaded
        {"[STRINGS]\n5=Start\n[STRING_LISTS]\n40=5;7;\n", 40, 2, ""},
        {"[STRINGS]\n5=Start\n6=Stop\n[STRING_LISTS]\n40=5;6\n", 40, 0, "Start"},
        {"[STRINGS]\n5=Start\n6=Stop\n[STRING_LISTS]\n40=5;6\n", 40, 1, ""},  // no ';' after 6
        {"[STRING_LISTS]\n40=5;\n[STRINGS]\n5=Start\n", 40, 0, ""},            // a list takes what is loaded
        {"[STRINGS]\nabc=Zero\n", 0, 0, "Zero"},
        {"[STRINGS]\n65541=Wrapped\n", 5, 0, "Wrapped"},
        {"[STRINGS]\n5=Start\n", 5, 255, ""},
        {"[STRINGS]\n 5 = Start here \r\n", 5, 0, "Start here"},
        {"5=Before\n[LANGUAGE]\n5=Name\nName=Lang\n", 5, 0, ""},
    };
    // A new table for each case keeps one case's strings out of the next.
    for (const LangLookupCase& c : cases) {
        LanguageTable table;
        LoadLanguageText(table, c.file);
        EXPECT_EQ(table.Get(c.id, c.index), c.text) << c.file << " (" << c.id << ", " << c.index << ")";
    }
}

// A list copies its texts when it is loaded, so rewriting string 5 later leaves list 40 on
// "Start"; an empty list clears it.
TEST(LanguageTableTest, SecondLoadReplacesOnlyWhatItNames) {
    LanguageTable table;
    LoadLanguageText(table, "[STRINGS]\n5=Start\n6=Stop\n[STRING_LISTS]\n40=5;6;\n");
    LoadLanguageText(table, "[STRINGS]\n5=Go\n");
    EXPECT_EQ(table.Get(5, 0), "Go");
    EXPECT_EQ(table.Get(6, 0), "Stop");
    EXPECT_EQ(table.Get(40, 0), "Start");  // a list keeps the texts it was built from
    LoadLanguageText(table, "[STRING_LISTS]\n40=\n");
    EXPECT_EQ(table.Get(40, 0), "");
}

// Listing order is not fixed, so names are checked per file: the last Name= in [LANGUAGE] wins,
// and a file without one is shown by its file name.
TEST_F(LangStringsTest, DirectoryListsFilesByLanguageNameOrFileName) {
    EXPECT_EQ(LanguageFileCount(*files), 0);
    EXPECT_TRUE(console.Contains("Ошибка при открытии каталога /root/Langs/\n"));
    EXPECT_EQ(ReadLangFileName(*files, 0), "");
    EXPECT_TRUE(console.Contains("RLFN Error: /root/Langs/\n"));
    EXPECT_EQ(LanguageNameAt(*files, 0), "");
    EXPECT_TRUE(console.Contains("3 Ошибка при открытии каталога /root/Langs/\n"));

    std::filesystem::create_directories(root + kLangsDir);
    EXPECT_EQ(LanguageFileCount(*files), 0);

    WriteLang("a.ini", "[LANGUAGE]\nName=First\nName=Alpha\n[STRINGS]\nName=NotThis\n");
    WriteLang("b.ini", "[STRINGS]\n1=One\n");
    ASSERT_EQ(LanguageFileCount(*files), 2);
    for (uint16_t i = 0; i < 2; ++i) {
        const std::string file = ReadLangFileName(*files, i);
        EXPECT_EQ(LanguageNameAt(*files, i), file == "a.ini" ? "Alpha" : "b.ini") << file;
    }
    EXPECT_EQ(ReadLangFileName(*files, 2), "");
    EXPECT_EQ(LanguageNameAt(*files, 2), "");
}

// Names with a path, "..", "" or no file behind them load nothing, so string 5 keeps the text from
// a.ini.
TEST_F(LangStringsTest, OnlyABareNameOfTheListingIsLoaded) {
    WriteLang("a.ini", "[STRINGS]\n5=Start\n");
    std::filesystem::create_directories(root + "/root/other");
    std::ofstream(root + "/root/other/x.ini") << "[STRINGS]\n5=Elsewhere\n";
    std::ofstream(root + "/root/x.ini") << "[STRINGS]\n5=Above\n";

    LanguageTable table;
    LoadLanguageFile(table, *files, "a.ini");
    ASSERT_EQ(table.Get(5, 0), "Start");
    for (const char* name : {"../x.ini", "../other/x.ini", "sub/a.ini", "..", "", "missing.ini", "x.ini"}) {
        LoadLanguageFile(table, *files, name);
        EXPECT_EQ(table.Get(5, 0), "Start") << name;
    }
}

// Each entry of each string number in use must have non-empty text.
TEST(ShippedLanguageTest, HoldsATextForEveryStringTheCodeUses) {
    const std::string text = ShippedFileText();
    ASSERT_FALSE(text.empty());
    // The simulation lays out the same bytes.
    EXPECT_EQ(platform::sim::ShippedLanguageFile(), text);
    LanguageTable table;
    LoadLanguageText(table, text);
    for (const LangStringUse& use : kLangStringsInUse) {
        for (uint16_t i = 0; i < use.entries; ++i) {
            EXPECT_FALSE(table.Get(use.number, i).empty()) << use.number << " entry " << i;
        }
    }
}
