// What a PC is told of a method save that a PC or the front panel starts: the notice carries what the writer
// returned, so a save that wrote its file and one that the card refused read differently on the wire.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FrameRig.h"
#include "files/MethodFiles.h"
#include "files/SettingsFile.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimThreads.h"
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
    void FromPc(const std::string& devName, int devNumber, const std::string& paramName,
                const std::string& value = "1") {
        CompTextRecord record;
        record.DevName = devName;
        record.DevNumber = devNumber;
        record.ParamName = paramName;
        record.TypeLetter = "i";
        record.Values = {value};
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

// Settings saves a PC asks back to back, each after a change, while the card's worker writes the first one's
// DHCP file: each is told it was written, and the file holds the last change.
TEST_F(SaveNoticeTest, SettingsSavesAskedBackToBackAreEachToldWritten) {
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    platform::SteadyClock clock;
    platform::sim::SimThreads threads;
    platform::sim::SimFileSystem card(root);
    // The first sync holds the worker in the first write until the PC has asked everything.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<void> entered;
    std::future<void> inside = entered.get_future();
    bool first = true;
    card.SetSyncHook([&] {
        if (std::exchange(first, false)) {
            entered.set_value();
        }
        opened.wait();
    });
    panel.Wiring().fileSystem = &card;
    FileWriter& writer = panel.GetFileWriter();
    ASSERT_TRUE(writer.Start(clock, threads, mainMutex));
    const auto change = [&](int i) {
        std::lock_guard<platform::Mutex> model(mainMutex);
        FromPc("C", chrom.GetCompNumber(), "TimeFailWait=", std::to_string(20 + i));
        FromPc("N", 1, "SS");
    };
    Told("SSC");
    change(0);
    inside.wait();
    for (int i = 1; i < 5; ++i) {
        change(i);
    }
    gate.set_value();
    writer.Stop();
    panel.Wiring().fileSystem = files.get();
    EXPECT_EQ(Told("SSC"), (std::vector<std::string>{"1", "1", "1", "1", "1"}));
    std::ifstream in(root + kSettingsDir + kSettingsFileName);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nTimeFailureWait=24\n"), std::string::npos) << text.str();
}
