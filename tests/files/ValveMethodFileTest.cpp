// A valve's switching programme and prelaunch flag saved in a method file through the panel's parameter
// access and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/MethodFiles.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ModelRig.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// Builds a scratch method directory under /tmp, a chromatograph with one channel and a valve
// numbered 2, and wires the panel to that model, clock and file system. The test fills the valve's
// new-method slot, saves it, checks the text and reads the file back into the work slot.
class ValveMethodFileTest : public ::testing::Test {
protected:
    ValveMethodFileTest() {
        char tmpl[] = "/tmp/valvemethod-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place, and root takes a copy before tmpl leaves
        // scope.
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        std::filesystem::create_directories(root + kMethodsDir);
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        valve = model_rig::Make<CClapan>(TYPE_CLAPAN);
        valve->SetPhysicalNumber(2);
        chrom.AddClapan(valve);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().fileSystem = files.get();
    }
    // Deletes the whole scratch tree, saved method file included.
    ~ValveMethodFileTest() override { std::filesystem::remove_all(root); }

    std::string Read(const std::string& file) const {
        std::ifstream in(root + kMethodsDir + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    platform::sim::CaptureConsole console;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    model_rig::RunningClock rig;
    CChromatograph chrom;
    CClapan* valve = nullptr;
    CPanel panel;
    // Declared after panel, so the panel it refers to is already constructed when params is built.
    PanelMethodParams params{panel};
};

TEST_F(ValveMethodFileTest, SwitchingsAndPrelaunchSurviveSaveAndLoad) {
    constexpr uint8_t kSaved = METHOD_SLOT_NEW;
    valve->SetSwitchingsCount(kSaved, 3);
    const uint32_t times[] = {9000, 18000, 27000};
    const uint8_t enabled[] = {1, 0, 1};
    for (uint16_t i = 0; i < 3; ++i) {
        valve->FindSwitching(kSaved, i)->GetTime().Set(times[i]);
        valve->FindSwitching(kSaved, i)->SetEnabled(enabled[i]);
    }
    valve->SetPrelaunch(kSaved, 1);

    std::string file;
    ASSERT_TRUE(SaveMethod(*files, "valve", kSaved, panel, params, file));
    const std::string text = Read(file);
    // Each switching is written as its enabled flag and then its time divided by 6000, so 9000
    // gives Switch1=1.5 and 27000 gives Switch5=4.5. StartEvent carries the prelaunch flag.
    EXPECT_NE(text.find("[VALVE]\nPhysicalNumber=2\nStartEvent=1\nSwitchCount=3\n"
                        "Switch0=1\nSwitch1=1.5\nSwitch2=0\nSwitch3=3\nSwitch4=1\nSwitch5=4.5\n"),
              std::string::npos)
        << text;

    // Reading fills the work slot, not the new slot that was saved, so the checks below look at
    // METHOD_SLOT_WORK.
    ReadMethod(*files, file, chrom, panel, params);
    ASSERT_EQ(valve->GetSwitchingsCount(METHOD_SLOT_WORK), 3);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_WORK, i).GetTime().Get(), times[i]) << i;
        EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_WORK, i).IsEnabled(), enabled[i]) << i;
    }
    EXPECT_EQ(valve->GetPrelaunch(METHOD_SLOT_WORK), 1);
}

}  // namespace
