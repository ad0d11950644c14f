// The rows that list the method files and choose the auto-load and blowing methods by number: the names the
// PCs and the front panel read, the numbers they set, and the file names the settings keep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "files/MethodFiles.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"

namespace {

constexpr uint32_t kInstrumentClass = 10;
constexpr uint32_t kListedMethod = 32;   // "LM#"
constexpr uint32_t kDeletedMethod = 33;  // "DM#"
constexpr uint32_t kAutoLoadDisplayName = 61;
constexpr uint32_t kAutoLoadNumber = 62;
constexpr uint32_t kAutoLoadChoice = 90;
constexpr uint32_t kBlowingNumber = 99;
constexpr uint32_t kBlowingChoice = 100;
constexpr uint32_t kAutoLoadFile = 102;
constexpr uint32_t kBlowingFile = 103;
constexpr ParamSource kFirstPc = 1;

// A panel over a chromatograph whose card holds the methods A, B and C, in that order of the listing.
class MethodRowsTest : public ::testing::Test {
protected:
    MethodRowsTest() {
        char tmpl[] = "/tmp/methodrows-XXXXXX";
        root = ::mkdtemp(tmpl);
        std::filesystem::create_directories(root + kMethodsDir);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().fileSystem = files.get();
        for (const char* file : {"1", "2", "3"}) {
            WriteMethod(file, "");
        }
        // The listing keeps the order the file system gives; the names follow it.
        const char* names[] = {"A", "B", "C"};
        for (uint8_t i = 0; i < 3; ++i) {
            fileOf.push_back(ReadMethodFileName(*files, i));
            WriteMethod(fileOf.back(), names[i]);
        }
        RescanMethodIndex(panel.GetMethodIndex(), *files);  // as the start-up reads the card
    }
    ~MethodRowsTest() override { std::filesystem::remove_all(root); }

    void WriteMethod(const std::string& file, const std::string& name) const {
        std::ofstream(root + kMethodsDir + file) << "[METHOD]\nName=" << name << "\n\n";
    }
    uint32_t Chrom() const { return chrom.GetUniqueNumber(); }
    void Set(uint32_t param, const ParamValue& value, uint32_t sub, ParamSource source) {
        SetParametr(panel, METHOD_SLOT_WORK, Chrom(), param, sub, value, source);
    }
    std::string Get(uint32_t param, uint32_t sub = 0, ParamSource source = kFirstPc) {
        std::string out = "stale";
        return GetParametr(panel, METHOD_SLOT_WORK, Chrom(), param, sub, out, source);
    }
    std::string GetListed(uint32_t param, uint32_t sub) {
        std::string out = "stale";
        return GetParametr(panel, kInstrumentClass, 0, param, sub, out, kFirstPc);
    }
    static std::string None() { return GetLangString(kLangNone, 0); }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    std::vector<std::string> fileOf;  // the file of A, B and C
    CChromatograph chrom;
    CPanel panel;
};

}  // namespace

// The auto-load and the blowing method are chosen alike: a PC sends the number as the value's byte, the
// front panel as the sub-index; 0 chooses none, and the number reads back.
TEST_F(MethodRowsTest, MethodIsChosenByItsNumberFromAPcOrThePanel) {
    struct Row {
        uint32_t param;
        std::string (CChromatograph::*name)() const;
    };
    for (const Row row : {Row{kAutoLoadNumber, &CChromatograph::GetAutoLoadMethodName},
                          Row{kBlowingNumber, &CChromatograph::GetBlowingMethodName}}) {
        SCOPED_TRACE(row.param);
        Set(row.param, ParamValue::Byte(2), 0, kFirstPc);
        EXPECT_EQ((chrom.*row.name)(), "B");
        EXPECT_EQ(Get(row.param), "2");

        Set(row.param, ParamValue::Byte(0), 3, kSourceUnit);
        EXPECT_EQ((chrom.*row.name)(), "C");
        EXPECT_EQ(Get(row.param, 0, kSourceUnit), "3");

        Set(row.param, ParamValue::Byte(0), 3, kFirstPc);
        EXPECT_EQ((chrom.*row.name)(), "");
        EXPECT_EQ(Get(row.param), "0");
    }
    // The other method's choice is its own.
    Set(kAutoLoadNumber, ParamValue::Byte(1), 0, kFirstPc);
    EXPECT_EQ(chrom.GetAutoLoadMethodName(), "A");
    EXPECT_EQ(chrom.GetBlowingMethodName(), "");
}

// A number past the listing names no method: the choice stays, and never wraps onto a method of the
// listing (a sub-index of 257 would be method 1 in eight bits).
TEST_F(MethodRowsTest, NumberPastTheListingIsRefused) {
    Set(kAutoLoadNumber, ParamValue::Byte(2), 0, kFirstPc);
    Set(kAutoLoadNumber, ParamValue::Byte(4), 0, kFirstPc);
    Set(kAutoLoadNumber, ParamValue::Byte(0), 257, kSourceUnit);
    EXPECT_EQ(chrom.GetAutoLoadMethodName(), "B");
}

TEST_F(MethodRowsTest, ReadingTheNumberTracesEachComparison) {
    chrom.SetAutoLoadMethodName("B");
    console.Take();
    EXPECT_EQ(Get(kAutoLoadNumber), "2");
    EXPECT_EQ(console.Take(), "A B\nB B\nstrcmp 2\n");
    chrom.SetBlowingMethodName("B");
    EXPECT_EQ(Get(kBlowingNumber), "2");
    EXPECT_EQ(console.Take(), "");
    // A name no file holds reads "0" after every comparison.
    chrom.SetAutoLoadMethodName("Z");
    EXPECT_EQ(Get(kAutoLoadNumber), "0");
    EXPECT_EQ(console.Take(), "A Z\nB Z\nC Z\n");
}

TEST_F(MethodRowsTest, ChoicesAreNoneThenTheMethodsByNumber) {
    for (const uint32_t param : {kAutoLoadChoice, kBlowingChoice}) {
        SCOPED_TRACE(param);
        EXPECT_EQ(Get(param, 0), None());
        EXPECT_EQ(Get(param, 1), "A");
        EXPECT_EQ(Get(param, 3), "C");
        EXPECT_EQ(Get(param, 4), "0");
    }
}

// The lists the PCs load and delete from: the name at each position, "0" past the last.
TEST_F(MethodRowsTest, ListsNameTheMethodAtEachPosition) {
    for (const uint32_t param : {kListedMethod, kDeletedMethod}) {
        SCOPED_TRACE(param);
        EXPECT_EQ(GetListed(param, 0), "A");
        EXPECT_EQ(GetListed(param, 1), "B");
        EXPECT_EQ(GetListed(param, 3), "0");
        EXPECT_EQ(GetListed(param, 256), "0");
    }
    // Without its card the unit lists nothing.
    CPanel cardless;
    std::string out;
    EXPECT_EQ(GetParametr(cardless, kInstrumentClass, 0, kListedMethod, 0, out, kFirstPc), "0");
}

// The settings keep the file of a chosen method; "no method" while none is chosen.
TEST_F(MethodRowsTest, FileNamesOfTheChosenMethods) {
    EXPECT_EQ(Get(kAutoLoadFile, 0, kSourceUnit), None());
    EXPECT_EQ(Get(kBlowingFile, 0, kSourceUnit), None());
    chrom.SetAutoLoadMethodName("C");
    chrom.SetBlowingMethodName("A");
    EXPECT_EQ(Get(kAutoLoadFile, 0, kSourceUnit), fileOf[2]);
    EXPECT_EQ(Get(kBlowingFile, 0, kSourceUnit), fileOf[0]);
    // A method whose file has gone has no file name.
    chrom.SetAutoLoadMethodName("gone");
    EXPECT_EQ(Get(kAutoLoadFile, 0, kSourceUnit), "");
}

// A PC takes every name in UTF-8; the front panel shows it in its display code page.
TEST_F(MethodRowsTest, CyrillicNameReachesAPcInUtf8AndThePanelInTheDisplayCodePage) {
    const std::string name = "Метод 1";
    WriteMethod(fileOf[1], name);
    RescanMethodIndex(panel.GetMethodIndex(), *files);
    std::string display;
    Utf8ToDisplayString(display, name.c_str());
    display.pop_back();
    ASSERT_NE(display, name);

    EXPECT_EQ(GetListed(kListedMethod, 1), name);
    EXPECT_EQ(Get(kAutoLoadChoice, 2), name);
    Set(kAutoLoadNumber, ParamValue::Byte(2), 0, kFirstPc);
    EXPECT_EQ(chrom.GetAutoLoadMethodName(), name);
    EXPECT_EQ(Get(kAutoLoadNumber), "2");
    EXPECT_EQ(Get(kAutoLoadDisplayName, 0, kFirstPc), name);
    EXPECT_EQ(Get(kAutoLoadDisplayName, 0, kSourceUnit), display);
}
