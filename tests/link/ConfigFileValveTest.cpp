// A multi-position valve gets its saved section of the configuration file once the link knows it: a serial
// valve when it answers its position count or the last line of its version, a valve on the ID bus after its
// version.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LinkTestSupport.h"
#include "files/ConfigFile.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "link/ValveAnswers.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/MultiPosValve.h"
#include "params/ParamAccess.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "services/RemoveList.h"

namespace {

// Builds one valve answer as the link receives it; the text must fit in a byte-sized Length and in
// Data, since the copy does not check.
PeripheralCadr ValveLine(const std::string& text) {
    PeripheralCadr line{};
    line.Length = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), line.Data);
    return line;
}

class ConfigFileValveTest : public ::testing::Test {
protected:
    ConfigFileValveTest() : unit(linktest::LoopbackOptions("/tmp/configvalve-test-unused"), clock, console) {
        char tmpl[] = "/tmp/configvalve-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place and returns it, so root copies the name
        // before tmpl leaves scope; each test gets a fresh directory, and no saved section leaks
        // into another test.
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
        panel.Wiring().removeList = &removeList;
        panel.Wiring().fileSystem = files.get();
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        // Init's four thread starts fail, so nothing reads the ports and each answer reaches the
        // link only through ValveAnswerProcessing in the test.
        unit.SimulatedThreads().FailNextStarts(4);  // the link's threads are not needed
        link->Init(&panel, &mainMutex);
    }
    ~ConfigFileValveTest() override {
        // The link is destroyed before its directory is removed, so it never outlives the files it
        // was given.
        link.reset();
        std::filesystem::remove_all(root);
    }

    // The section is keyed by the valve's physical number and sets NotRetToStartPos=1, while the
    // valve reads "0" before loading, so "1" shows the section was applied.
    void SaveSection(uint8_t physical) {
        std::filesystem::create_directories(root + kConfigDir);
        std::ofstream(root + kConfigPath) << "[TAP]\nVirtualType=100\nPhysicalNumber=" << int(physical)
                                          << "\nStartPosition=1\nNotRetToStartPos=1\n\n";
    }
    // Reads parameter 194 of the valve, found by its unique number, as text.
    std::string NotRetToStartPos(const CElement& valve) {
        std::string out;
        return GetParametr(panel, 0, valve.GetUniqueNumber(), 194, 0, out, kSourceUnit);
    }

    // Order matters: console and clock come before unit, which the constructor builds from them,
    // and panel is destroyed before the objects its wiring points to.
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    CChromatograph chrom;
    ClockThread time;
    RemoveList removeList;
    CPanel panel;
    std::unique_ptr<CExtPanel> link;
};

}  // namespace

TEST_F(ConfigFileValveTest, ASerialValveGetsItsSectionWhenItAnswersItsPositionCount) {
    link->CreateSerialValve(1);
    CMultiPosValve* valve = chrom.GetMultiPosValveByPort(1);
    ASSERT_NE(valve, nullptr);
    SaveSection(valve->GetPhysicalNumber());
    EXPECT_EQ(NotRetToStartPos(*valve), "0");

    // The last command tells the link which request the answer belongs to; "NP=6" answers the
    // position count.
    valve->SetLastCommand("NP");
    ValveAnswerProcessing(*link, 1, ValveLine("NP=6\r"));
    EXPECT_EQ(NotRetToStartPos(*valve), "1");
}

TEST_F(ConfigFileValveTest, ASerialValveGetsItsSectionAfterTheLastVersionLine) {
    link->CreateSerialValve(1);
    CMultiPosValve* valve = chrom.GetMultiPosValveByPort(1);
    ASSERT_NE(valve, nullptr);
    SaveSection(valve->GetPhysicalNumber());

    valve->SetLastCommand("VR");
    // The first version line alone leaves the section unloaded; only the line after it, the last,
    // loads it.
    ValveAnswerProcessing(*link, 1, ValveLine("VER 2.1\r"));
    EXPECT_EQ(NotRetToStartPos(*valve), "0");
    ValveAnswerProcessing(*link, 1, ValveLine("12.03.2020\r"));
    EXPECT_EQ(NotRetToStartPos(*valve), "1");
}
