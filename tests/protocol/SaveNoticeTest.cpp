// What a PC is told of a method save that a PC or the front panel starts: the notice carries what the writer
// returned, so a save that wrote its file and one that the card refused read differently on the wire.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "files/MethodFiles.h"
#include "platform/FileSystem.h"
#include "protocol/CompProtocolHandler.h"
#include "protocol/CompTextRecord.h"
#include "protocol/ModifiedCadrs.h"

namespace {

constexpr uint16_t kSaveNoticePc = 1;

class SaveNoticeTest : public frame_rig::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        char pattern[] = "/tmp/save-notices-XXXXXX";
        root = ::mkdtemp(pattern);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        std::filesystem::create_directories(root + kMethodsDir);
        panel.Wiring().fileSystem = files.get();
        panel.SetChannelCount(1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // An entry from the PC, as its frame brings it.
    void FromPc(const std::string& devName, int devNumber, const std::string& paramName) {
        CompTextRecord record;
        record.DevName = devName;
        record.DevNumber = devNumber;
        record.ParamName = paramName;
        record.TypeLetter = "i";
        record.Values = {"1"};
        record.ValuesCount = 1;
        const CompProtocolHandler handler(panel, devNames, paramNames);
        handler(record, kSaveNoticePc);
    }
    // The values the PC reads in the entries `paramName` built from the changes queued for it so far.
    std::vector<std::string> Told(const std::string& paramName) {
        ClearTextCadr(table);
        while (panel.Connections().Changes().Count(kSaveNoticePc) > 0) {
            CollectModifiedCadrs(panel, table, panel.Connections().Changes().Pop(kSaveNoticePc), kSaveNoticePc);
        }
        std::vector<std::string> values;
        for (const collect_rig::Entry& entry : collect_rig::Entries(table)) {
            if (entry.paramName == paramName) {
                values.insert(values.end(), entry.values.begin(), entry.values.end());
            }
        }
        return values;
    }

    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
};

}  // namespace

TEST_F(SaveNoticeTest, AMethodSaveTheCardRefusedReadsOtherwiseThanOneThatWroteItsFile) {
    struct Case {
        const char* what;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"SM from a PC", [this] { FromPc("N", 1, "SM"); }},
        {"RunMethod~ from a PC keeps LastMethod",
         [this] { FromPc(Name(TYPE_CHAN), chrom.GetChannel(0).GetCompNumber(), "RunMethod~"); }},
        {"panel: save the current method", [this] { panel.RunCommand(TYPE_NULL, 0, 19, 0, 0); }},
        {"panel: save the new method", [this] { panel.RunCommand(TYPE_NULL, 0, 21, 0, 0); }},
        {"panel: save the working values", [this] { panel.RunCommand(TYPE_NULL, 0, 37, 0, 0); }},
        {"panel: SM", [this] { panel.RunCommand(TYPE_NULL, 0, 38, 0, 0); }},
    };
    for (const Case& c : cases) {
        files->SetWriteProtected(false);
        Told("SMC");
        c.save();
        EXPECT_EQ(Told("SMC"), std::vector<std::string>{"1"}) << c.what;
        EXPECT_EQ(panel.Status().GetCommandResult(), 1) << c.what;

        files->SetWriteProtected(true);
        console.Clear();
        c.save();
        EXPECT_EQ(Told("SMC"), std::vector<std::string>{"0"}) << c.what;
        EXPECT_EQ(panel.Status().GetCommandResult(), 0) << c.what;
        EXPECT_TRUE(console.Contains("File not opened")) << c.what;
    }
}
