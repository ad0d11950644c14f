// Accessory supervision on the whole simulated unit: multi-position valves with IDs on a serial port found,
// moved and dropped when silent, on a stepped clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/MultiPosValve.h"
#include "platform/sim/SimValve.h"

namespace supervision_scenario_test {

constexpr uint8_t kValveBusPort = 1;
constexpr uint8_t kValveBusMode = 2;

// The unit with three valves of IDs 1, 2 and 3 on port 1, the valves looking at their line after every
// step of the unit's time.
class SupervisionScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.DriveUntil("WaitProcThread created!!!\n"));
        valves = std::make_unique<platform::sim::SimValve>(rig.Platform().SimulatedSerialPorts(),
                                                            CExtPanel::kPortNames[kValveBusPort], rig.Clock(),
                                                            platform::sim::SimValveSetup{.mode = kValveBusMode,
                                                                                         .ids = {1, 2, 3}});
        rig.SetStepHook([this] { valves->Step(); });
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        rig.Unit().panel.SetComPortMode(kValveBusPort, kValveBusMode);
    }
    void TearDown() override {
        rig.SetStepHook({});
        rig.Stop();
    }

    CMultiPosValve* Valve(uint8_t id) { return rig.Unit().chrom.GetMultiPosValveByPortAndID(kValveBusPort, id); }
    bool Heard(const std::string& line) {
        const std::vector<std::string> lines = valves->Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    simunit::SimUnitRig rig;
    std::unique_ptr<platform::sim::SimValve> valves;
};

TEST_F(SupervisionScenarioTest, ValvesAreFoundMovedAndDroppedWhenSilentUntilTheyAnswerAgain) {
    // One ID a second is asked; each valve that answers is made and asked for its version.
    ASSERT_TRUE(rig.RunUntil(
        [this] {
            for (uint8_t id = 1; id <= 3; ++id) {
                if (Valve(id) == nullptr || Valve(id)->IsPosCountKnown() == 0) {
                    return false;
                }
            }
            return true;
        },
        30));
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_EQ(Valve(2)->GetVersion(), platform::sim::SimValve::kVersion);
        EXPECT_EQ(Valve(2)->GetDate(), platform::sim::SimValve::kDate);
        EXPECT_EQ(Valve(0), nullptr);
        EXPECT_EQ(rig.Unit().link.GetPortDevType(kValveBusPort), CExtPanel::kValvesWithIdsDevice);
        // The valve joins channel 0, whose switching turns it as its programme does.
        rig.Unit().chrom.GetChannel(0).AddElement(Valve(2));
        Valve(2)->Rotate();
    }
    ASSERT_TRUE(rig.RunUntil([this] { return Heard("2GOB"); }, 5));
    // The next position query after the travel finds it at B.
    const size_t before = valves->Lines().size();
    ASSERT_TRUE(rig.RunUntil(
        [&] {
            const std::vector<std::string> lines = valves->Lines();
            return std::find(lines.begin() + static_cast<long>(before), lines.end(), "2CP") != lines.end();
        },
        15));
    EXPECT_EQ(valves->Position(1), 1);
    EXPECT_EQ(valves->Position(0), 0);

    // Valve 3 falls silent: it leaves after more than 41 s and comes back once it answers again.
    valves->SetSilent(2, true);
    ASSERT_TRUE(rig.RunUntil([this] { return Valve(3) == nullptr; }, 70));
    EXPECT_NE(rig.TakeConsole().find("DeviceCadres don't received 2pos vv(((\n"), std::string::npos);
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_NE(Valve(1), nullptr);
        EXPECT_NE(Valve(2), nullptr);
    }
    valves->SetSilent(2, false);
    ASSERT_TRUE(rig.RunUntil([this] { return Valve(3) != nullptr; }, 20));
}

}  // namespace supervision_scenario_test
