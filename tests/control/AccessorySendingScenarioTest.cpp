// The accessory sending thread over simulated serial ports, with a simulated accessory on the far end and
// every thread stepped by a manual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/Conditioner.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "link/LinkTestSupport.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAccessory.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using ScenarioFrames = std::vector<std::vector<uint8_t>>;

constexpr uint8_t kScenarioPort = 1;
constexpr uint64_t kScenarioStepMicros = 100000;

// One channel, a link whose reading, listen and discovery threads the test replaces by its own reading
// passes, the instrument's clock thread, and an accessory on port 1 ("/dev/ttyS4").
class AccessorySendingScenarioTest : public ::testing::Test {
protected:
    AccessorySendingScenarioTest()
        : unit(linktest::LoopbackOptions("/tmp/accessory-sending-unused"), clock, console),
          mainMutex(platform::Mutex::Rank::Main, "mainMutex") {
        CChannel channel(&time);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(0);
        chrom.AddChannel(channel);
        chrom.SetWorkMode(0);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
        time.SetPlatform(clock, unit.GetThreads());
        // 58.5 s past the minute: the sender's passes on whole seconds read the clock half a second off its
        // steps, whichever of the two threads runs first.
        time.SetBase(5850);
        time.Start();
        clock.WaitForSleepers(1);
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        unit.SimulatedThreads().FailNextStarts(4);  // the reading, listen, discovery and waiting threads
        link->Init(&panel, &mainMutex);
        // Stands in for the acknowledgement handler of the frame handlers.
        link->GetReadRoutes().frameHandlers[0] = [](CExtPanel& l, uint8_t port, const PeripheralCadr& frame) {
            if (frame.Data[1] == 2) {
                l.SetAckWait(port, CExtPanel::kAckCommand, 0);
                l.RemoveFirstCommand(port);
            } else if (frame.Data[1] == 3) {
                l.SetAckWait(port, CExtPanel::kAckMethod, 0);
            }
        };
        accessory = &unit.PlaceAccessory(CExtPanel::kPortNames[kScenarioPort]);
    }
    ~AccessorySendingScenarioTest() override {
        link.reset();
        time.Stop();
    }

    template <typename T>
    T* Place(uint16_t kind, uint8_t port = kScenarioPort) {
        auto* device = new T();
        device->SetType(TYPE_ED);
        device->SetSubType(kind);
        device->SetUniqueNumber(300u + port);
        device->SetPortNumber(port);
        std::lock_guard lock(mainMutex);
        chrom.AddExtDev(device);  // into channel 0
        link->SetPortDevType(port, static_cast<uint8_t>(kind));
        return device;
    }
    // The first peer on the port starts the sending threads: with the clock thread and the accessory, four
    // threads sleep on the clock from then on.
    void Connect() {
        std::lock_guard lock(mainMutex);
        link->PrepareConnection(kScenarioPort);
    }
    static constexpr int kSleepers = 4;

    // Steps the clock; after each step every thread has had its pass, and the test's reading pass takes
    // what the accessory answered.
    void Run(uint64_t micros) {
        for (uint64_t done = 0; done < micros; done += kScenarioStepMicros) {
            clock.Advance(kScenarioStepMicros);
            ASSERT_TRUE(clock.WaitForSleepers(kSleepers));
            ASSERT_TRUE(link->ExtReadPass(0));
        }
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    platform::Mutex mainMutex;
    ClockThread time;
    CChromatograph chrom;
    CPanel panel;
    std::unique_ptr<CExtPanel> link;
    platform::sim::SimAccessory* accessory = nullptr;
};

TEST_F(AccessorySendingScenarioTest, AnAccessoryGetsItsMethodItsChannelStateEverySecondAndItsCommands) {
    auto* sampler = Place<CAGS>(EXT_DEV_GAS);
    AgsMethodRecord& record = *sampler->GetMethod(METHOD_SLOT_WORK);
    record.SetInjectionsCount(3);
    record.SetTapTemp(50.0f);
    record.GetSamplingTime() = TimeValue(3000);
    record.GetAnalysisTime() = TimeValue(60000);
    Connect();
    {
        std::lock_guard lock(mainMutex);
        link->SendMetodica(kScenarioPort);  // as the detection does
    }
    ASSERT_TRUE(clock.WaitForSleepers(kSleepers));
    Run(1200000);
    EXPECT_EQ(accessory->FramesOfType(3), (ScenarioFrames{{3, 0, 3, 1, 0xF4, 0, 0x1E, 2, 0x58}}));
    EXPECT_EQ(accessory->FramesOfType(1), (ScenarioFrames{{1, 0, 0}}));
    EXPECT_EQ(link->GetAckWait(kScenarioPort, CExtPanel::kAckMethod), 0);

    {
        std::lock_guard lock(mainMutex);
        chrom.GetChannel(0).SetStage(STAGE_WAIT_START);
        chrom.GetChannel(0).SetReady(0);
    }
    Run(1000000);
    EXPECT_EQ(accessory->FramesOfType(1).back(), (std::vector<uint8_t>{1, 8, 1}));

    // A command goes out as the waiting thread sends it, and is repeated until the accessory acknowledges.
    accessory->SetWithholdAcks(true);
    {
        std::lock_guard lock(mainMutex);
        link->AddCommand(kScenarioPort, 2);
        link->SendCommandFrame(kScenarioPort);
    }
    Run(1200000);
    EXPECT_TRUE(link->HasCommands(kScenarioPort));
    accessory->SetWithholdAcks(false);
    {
        std::lock_guard lock(mainMutex);
        link->SendCommandFrame(kScenarioPort);
    }
    Run(1200000);
    EXPECT_FALSE(link->HasCommands(kScenarioPort));
    EXPECT_EQ(link->GetAckWait(kScenarioPort, CExtPanel::kAckCommand), 0);
    EXPECT_EQ(accessory->FramesOfType(2), (ScenarioFrames{{2, 2}, {2, 2}}));
    // One channel-state frame a second.
    EXPECT_EQ(accessory->FramesOfType(1).size(), 4u);
}

TEST_F(AccessorySendingScenarioTest, AConditionerGetsItsMethodAgainWithinAPeriodOfASetPointChange) {
    auto* thermostat = new CThermostat();
    thermostat->SetType(TYPE_THERM);
    auto* column = new CSingleTherm();
    column->SetType(TYPE_ST);
    column->SetSubType(1);
    column->SetThermostat(thermostat);
    {
        std::lock_guard lock(mainMutex);
        chrom.AddThermostat(thermostat);
        chrom.AddSingleTherm(column);
        thermostat->SetBlowingTemp(80.5f);
        thermostat->SetBlowingMode();
    }
    auto* conditioner = Place<CConditioner>(EXT_DEV_CND);
    conditioner->SetLastColumnSetPoint(805);
    Connect();
    ASSERT_TRUE(clock.WaitForSleepers(kSleepers));
    // The waiting thread's step: a changed method is sent again.
    const auto waitingStep = [this, conditioner] {
        std::lock_guard lock(mainMutex);
        if (conditioner->IsMethodChanged()) {
            conditioner->ClearMethodChanged();
            link->SendMetodica(kScenarioPort);
        }
    };
    Run(1200000);
    waitingStep();
    EXPECT_TRUE(accessory->FramesOfType(3).empty());
    {
        std::lock_guard lock(mainMutex);
        thermostat->SetBlowingTemp(90.0f);
    }
    Run(1000000);
    waitingStep();
    Run(1000000);
    const ScenarioFrames methods = accessory->FramesOfType(3);
    ASSERT_EQ(methods.size(), 1u);
    ASSERT_EQ(methods[0].size(), 11u);
    EXPECT_EQ(methods[0][3], 900 >> 8);
    EXPECT_EQ(methods[0][4], 900 & 0xFF);
}

TEST_F(AccessorySendingScenarioTest, WatchdogsCountSecondsAcrossTheMinuteAlsoAtTheLoadingPace) {
    Place<CAGS>(EXT_DEV_GAS);
    Connect();  // lastSec 58
    ASSERT_TRUE(clock.WaitForSleepers(kSleepers));
    EXPECT_EQ(link->GetLastSec(kScenarioPort), 58);
    Run(4000000);  // 02 s of the next minute
    EXPECT_EQ(link->GetLastSec(kScenarioPort), 2);
    EXPECT_EQ(link->GetNoStateSec(kScenarioPort), 4);
    EXPECT_EQ(link->GetNoParamSec(kScenarioPort), 4);

    {
        std::lock_guard lock(mainMutex);
        panel.Ports().SetExtDevProgState(1);
    }
    const size_t before = accessory->FramesOfType(1).size();
    Run(2200000);
    // From the pass that sees the load on, ten passes a second; the watchdogs still count seconds.
    EXPECT_GE(accessory->FramesOfType(1).size() - before, 11u);
    EXPECT_EQ(link->GetNoStateSec(kScenarioPort), 6);
    EXPECT_EQ(link->GetNoParamSec(kScenarioPort), 6);
}

TEST_F(AccessorySendingScenarioTest, ThePcLineGetsNoChannelState) {
    Place<CAGS>(EXT_DEV_GAS);
    Place<CAGS>(EXT_DEV_GAS, CExtPanel::kRsPort);
    auto& onPcLine = unit.PlaceAccessory(CExtPanel::kPortNames[CExtPanel::kRsPort]);
    {
        std::lock_guard lock(mainMutex);
        link->SetRsDevice(0);
        link->ConfigPort(CExtPanel::kRsPort);  // 115200 for the PC
    }
    Connect();
    const int sleepers = kSleepers + 1;
    ASSERT_TRUE(clock.WaitForSleepers(sleepers));
    for (int i = 0; i < 12; ++i) {
        clock.Advance(kScenarioStepMicros);
        ASSERT_TRUE(clock.WaitForSleepers(sleepers));
    }
    EXPECT_TRUE(onPcLine.Frames().empty());
    EXPECT_EQ(onPcLine.LostBytes(), 0u);
    EXPECT_EQ(accessory->FramesOfType(1).size(), 1u);
}

TEST_F(AccessorySendingScenarioTest, TheThreadStopsAtOnceFromItsWait) {
    Place<CAGS>(EXT_DEV_GAS);
    Connect();
    ASSERT_TRUE(clock.WaitForSleepers(kSleepers));
    link->Stop();
    accessory->Stop();
    ASSERT_TRUE(clock.WaitForSleepers(1));  // only the clock thread still sleeps
}

}  // namespace
