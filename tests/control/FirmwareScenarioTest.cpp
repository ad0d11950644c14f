// A PC writes new firmware into the flame detector's amplifier board while the unit runs: the upload, the
// command, the loader on the simulated board, the bus thread kept off the boards but running its passes in
// the writer's gaps, and the hot-plug search that renews the board afterwards. Time is a manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/BusSheduler.h"
#include "control/MainRoutine.h"
#include "control/FirmwareRig.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAmplifierBoard.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimI2CBus.h"
#include "platform/sim/SimLanguageFile.h"
#include "regulation/Detector.h"
#include "base/TextUtils.h"
#include "model/LangStringNumbers.h"
#include "files/LanguageFiles.h"
#include "ui/I2CPanel.h"

namespace {

constexpr uint32_t kFidUnique = 0x41;
constexpr uint32_t kDetectorElement = 7000;

class FirmwareScenarioTest : public ::testing::Test {
protected:
    FirmwareScenarioTest() {
        CChannel channel(&running.clock);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(0);
        chrom.AddChannel(channel);
        hub.SetChrom(&chrom);
        hub.SetDeviceList(&devices);
        hub.SetEventQueue(&events);
        hub.SetGlobalTime(&running.clock);
        hub.SetRemoveList(&removeList);
        hub.SetStartupComplete();
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().removeList = &removeList;
        panel.Wiring().deviceList = &devices;
        panel.Wiring().bus = &bus;
        panel.Wiring().busMutex = &busMutex;
        panel.Wiring().mainMutex = &mainMutex;
        chrom.SetBusEnabled(1);
        // The progress screens are drawn on the simulated panel, in the shipped language.
        LoadLanguageText(UnitLanguageTable(), platform::sim::ShippedLanguageFile());
        SetPanelI2CBus(&panelI2C);
    }
    ~FirmwareScenarioTest() override { SetPanelI2CBus(nullptr); }

    std::string PanelRow(int row) const {
        const auto snapshot = panelI2C.Snapshot();
        const auto& bytes = snapshot.rows[static_cast<size_t>(row)];
        return {bytes.begin(), bytes.end()};
    }
    static std::string DisplayText(uint16_t langString) {
        std::string text;
        Utf8ToDisplayString(text, GetLangString(langString, 0).c_str());
        return text.c_str();
    }

    // Runs `work` on its own thread, as the PC reading thread would, while this thread moves the clock. When
    // the worker sleeps with mainMutex free, `inGap` runs first. Answers how often it ran.
    int RunStepping(const std::function<void()>& work, const std::function<void()>& inGap) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done.store(true);
        });
        int gaps = 0;
        while (!done.load()) {
            if (!clock.WaitForSleepers(1, std::chrono::milliseconds(20))) {
                continue;
            }
            if (inGap && mainMutex.try_lock()) {
                mainMutex.unlock();
                inGap();
                ++gaps;
            }
            clock.Advance(1000000);
        }
        worker.join();
        return gaps;
    }
    void Passes(int count) {
        RunStepping([&] {
            for (int i = 0; i < count; ++i) {
                sheduler.Pass();
            }
        }, nullptr);
    }
    CDevice* Fid() {
        for (const auto& device : devices) {
            if (device->GetBoardUniqueNumber() == kFidUnique) {
                return device.get();
            }
        }
        return nullptr;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock running;
    platform::sim::ManualClock clock{1000000};
    platform::sim::SimBus bus{clock};
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    RemoveList removeList;
    DeviceList devices;
    CAdapter hub;
    CPanel panel;
    CBusSheduler sheduler{bus, busMutex, hub, PanelShedulerHooks(panel), mainMutex};
    platform::sim::SimI2CBus panelI2C;
};

TEST_F(FirmwareScenarioTest, PcWritesTheFlameAmplifierAndTheHotPlugRenewsIt) {
    using platform::sim::SimBoardRecord;
    auto& sim = static_cast<platform::sim::SimAmplifierBoard&>(
        bus.PlugIn(std::make_unique<platform::sim::SimAmplifierBoard>(SimBoardRecord{kFidUnique, "FID", 1, 0, 1, "FID"},
                                                                      63, clock)));
    // The board is found and started as at start-up.
    RunStepping([&] {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        sheduler.SearchProc();
    }, nullptr);
    ASSERT_NE(Fid(), nullptr);
    const uint8_t address = Fid()->GetAddress();
    ASSERT_NE(address, kBusWaitingAddress);
    CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(kFidUnique);
    ASSERT_NE(detector, nullptr);
    static_cast<CElement&>(*detector).SetUniqueNumber(kDetectorElement);
    Passes(10);
    EXPECT_EQ(Fid()->GetVersion(), "Amplifier FID v2.11.305");
    chrom.GetChannel(0).SetStage(STAGE_READY);

    // 200 bytes: blocks of 64, 64, 64, the rest of 8 and an empty one.
    const std::vector<uint8_t> image = firmware_rig::BoardImage(200, 1, 0, 1, "Amplifier FID v2.12.001\n");
    bus.SetRequestLogging(true);
    bus.ClearRequestLog();
    std::vector<float> progress;
    std::set<uint8_t> busEnabledInGaps;
    std::set<uint8_t> stagesInGaps;
    std::vector<std::string> progressRows;
    const int gaps = RunStepping(
        [&] {
            std::lock_guard<platform::Mutex> hold(mainMutex);
            firmware_rig::Upload(panel, image);
            panel.RunCommand(0, kDetectorElement, 758, 0, 1);
        },
        [&] {
            // mainMutex is free: a scheduler pass runs, and what the PCs read is there.
            sheduler.Pass();
            progress.push_back(panel.Status().GetProgProgress());
            busEnabledInGaps.insert(chrom.IsBusEnabled());
            stagesInGaps.insert(chrom.GetChannel(0).GetStage());
            progressRows.push_back(PanelRow(1));
        });
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(gaps, 5);
    EXPECT_EQ(progress, (std::vector<float>{32.0f, 64.0f, 96.0f, 100.0f, 100.0f}));
    EXPECT_EQ(busEnabledInGaps, std::set<uint8_t>{0});
    EXPECT_EQ(stagesInGaps, std::set<uint8_t>{STAGE_OFF});
    // The panel showed the writing screen with the progress of each block, right-aligned beside the cursor.
    const std::string title = DisplayText(kLangProgressTitle);
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(PanelRow(0).substr((20 - title.size()) / 2, title.size()), title);
    const std::string writing = DisplayText(kLangProgressWriting);
    const std::vector<std::string> values = {"32.0%", "64.0%", "96.0%", "100.0%", "100.0%"};
    ASSERT_EQ(progressRows.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(progressRows[i].substr(0, writing.size()), writing);
        EXPECT_EQ(progressRows[i].substr(19 - values[i].size(), values[i].size()), values[i]);
    }
    EXPECT_EQ(panelI2C.Snapshot().layoutFaults, 0u);
    EXPECT_EQ(sim.LoadedImage(), image);
    // Only the writer spoke on the bus: to the board at its address, then at 63 (and the drain poll).
    int blocks = 0;
    int finishes = 0;
    for (const platform::sim::SimBusRequest& request : bus.RequestLog()) {
        EXPECT_TRUE(request.address == address || request.address == kBusWaitingAddress || request.address == 0x38)
            << static_cast<int>(request.address);
        blocks += request.kind == platform::sim::SimExchange::DataWrite ? 1 : 0;
        finishes += request.kind == platform::sim::SimExchange::Command && request.code == 0xFB ? 1 : 0;
    }
    EXPECT_EQ(blocks, 5);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);

    // Back on the bus: the hot-plug search finds the board at 63 and renews its object.
    bus.SetRequestLogging(false);
    Passes(20);
    ASSERT_NE(Fid(), nullptr);
    EXPECT_NE(Fid()->GetAddress(), kBusWaitingAddress);
    EXPECT_EQ(Fid()->GetVersion(), "Amplifier FID v2.12.001");
    EXPECT_TRUE(console.Contains("SearchProc Finished\n"));
}

}  // namespace
