// Accessory supervision on the whole simulated unit, on a stepped clock: a detected gas sampler in a series,
// its status frames to a PC and its removal when silent; multi-position valves with IDs on a serial port
// found, moved and dropped when silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "accessories/AGS.h"
#include "control/TestMethod.h"
#include "instrument/Panel.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/MultiPosValve.h"
#include "platform/sim/SimValve.h"

namespace supervision_scenario_test {

// The end of what the unit said, for a failure's message.
std::string ConsoleEnd(simunit::SimUnitRig& rig) {
    const std::string text = rig.TakeConsole();
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

constexpr uint8_t kValveBusPort = 1;
constexpr uint8_t kValveBusMode = 2;

// The unit with three valves of IDs 1, 2 and 3 on port 1, the valves looking at their line after every
// step of the unit's time.
class SupervisionScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.DriveUntil("WaitProcThread created!!!\n", 120)) << ConsoleEnd(rig);
        valves = std::make_unique<platform::sim::SimValve>(rig.Platform().SimulatedSerialPorts(),
                                                            CExtPanel::kPortNames[kValveBusPort], rig.Clock(),
                                                            platform::sim::SimValveSetup{.mode = kValveBusMode,
                                                                                         .ids = {1, 2, 3}});
        // What the valves answer reaches the unit's reading thread before the clock moves on.
        rig.SetStepHook([this] { valves->Step(); });
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        rig.Unit().panel.Ports().SetComPortMode(kValveBusPort, kValveBusMode);
    }
    // The reading thread starts the sending threads for the valve port on its next look at it, within a
    // wait on its ports (a second at most); it sets the flag holding the model's lock.
    bool SendersStarted() {
        return rig.RunUntil([this] { return rig.Unit().link.IsPeriferyThreadStarted(); }, 2);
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
    ASSERT_TRUE(SendersStarted());
    // One ID a second is asked; each valve that answers is made and asked for its version (the answers
    // of the version are read as the valve answer tests show).
    ASSERT_TRUE(rig.RunUntil(
        [this] {
            for (uint8_t id = 1; id <= 3; ++id) {
                if (Valve(id) == nullptr) {
                    return false;
                }
            }
            return true;
        },
        60));
    // The version query of the last one found reaches it with the next step.
    rig.Step(1000000);
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        // Each was asked for its version as it was found.
        for (const char* query : {"1VR", "2VR", "3VR"}) {
            EXPECT_TRUE(Heard(query)) << query;
        }
        EXPECT_EQ(Valve(0), nullptr);
        EXPECT_EQ(rig.Unit().link.GetPortDevType(kValveBusPort), CExtPanel::kValvesWithIdsDevice);
        rig.Unit().chrom.GetChannel(0).AddElement(Valve(2));
    }
    // The valve's channel runs; its switching turns the valve as a programme step does.
    ASSERT_TRUE(rig.ChannelCommandFromFirstPc(test_method::kRunMethod));
    ASSERT_TRUE(rig.RunUntil([this] { return rig.Unit().chrom.GetChannel(0).GetStage() != STAGE_OFF; }, 5));
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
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

// Whether a frame holds an entry of that device, number and parameter (with those values, when given).
bool HasEntry(const std::vector<pcclient::Entry>& frame, const std::string& device, int number,
              const std::string& param, const std::vector<std::string>* values = nullptr) {
    for (const pcclient::Entry& entry : frame) {
        if (entry.device == device && entry.number == number && entry.param == param &&
            (values == nullptr || entry.values == *values)) {
            return true;
        }
    }
    return false;
}

TEST(SupervisionGasSamplerScenario, DetectedSamplerTakesPartInASeriesReportsEveryPassAndLeavesWhenSilent) {
    simunit::SimUnitRig unit({.args = {"--accessory", "0=GAS"}});
    ASSERT_TRUE(unit.Start());
    pcclient::StreamClient pc = unit.ConnectTcpPc(120);
    ASSERT_TRUE(pc.Connected());
    std::vector<std::vector<pcclient::Entry>> frames;
    unit.SetStepHook([&] {
        while (auto body = pc.ReceiveBody(0)) {
            if (auto entries = pcclient::ParseEntries(*body)) {
                frames.push_back(std::move(*entries));
            }
        }
    });
    ASSERT_TRUE(unit.DriveUntil("DETECT AGS ttyNum = 0\n", 30));
    platform::sim::SimAccessory* sampler = unit.Platform().AccessoryOnPort(0);
    ASSERT_NE(sampler, nullptr);
    CChromatograph& chrom = unit.Unit().chrom;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CExtDev* gas = chrom.GetExtDevByPortNumber(0);
        ASSERT_NE(gas, nullptr);
        if (chrom.GetElementStartNumber(gas->GetUniqueNumber()) == chrom.GetNoChannelNumber()) {
            chrom.GetChannel(0).AddElement(gas);
        }
        chrom.GetChannel(0).SetSeries(1);
    }
    // The series start goes to the sampler once as command 1.
    const std::vector<uint8_t> seriesStart = {2, 1};
    const auto heard = [&](const std::vector<uint8_t>& payload) {
        const auto commands = sampler->FramesOfType(2);
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), payload));
    };
    ASSERT_TRUE(unit.RunUntil([&] { return heard(seriesStart) > 0; }, 5));
    unit.Step(2000000);
    // Repeated only until acknowledged, never queued again while the series lasts.
    const size_t once = heard(seriesStart);
    unit.Step(3000000);
    EXPECT_EQ(heard(seriesStart), once);

    // Once the PC has its upload, the sampler's status frame reaches it on every pass of the PC sender (ten a
    // second), with the tap readings as they come.
    const auto isStatus = [](const std::vector<pcclient::Entry>& frame) {
        return HasEntry(frame, "GAS", 1, "P*") && HasEntry(frame, "GAS", 1, "TT*") && HasEntry(frame, "GAS", 1, "P");
    };
    for (int s = 0; s < 60 && std::none_of(frames.begin(), frames.end(), isStatus); ++s) {
        unit.Step(1000000);
    }
    frames.clear();
    unit.Step(3000000);
    const auto statusFrames = std::count_if(frames.begin(), frames.end(), isStatus);
    bool readings = false;
    for (const auto& frame : frames) {
        readings = readings || HasEntry(frame, "GAS", 1, "TT");
    }
    EXPECT_GE(statusFrames, 25);
    EXPECT_TRUE(readings);

    // Silent, it is removed after more than 21 s and the PC hears it is lost.
    frames.clear();
    sampler->SetSilent(true);
    ASSERT_TRUE(unit.RunUntil([&] { return chrom.GetExtDevByPortNumber(0) == nullptr; }, 30));
    EXPECT_NE(unit.TakeConsole().find("DeviceCadres don't received(((\n"), std::string::npos);
    const std::vector<std::string> lost = {"1"};
    bool heardLost = false;
    for (int s = 0; s < 5 && !heardLost; ++s) {
        unit.Step(1000000);
        for (const auto& frame : frames) {
            heardLost = heardLost || HasEntry(frame, "GAS", 1, "Lost", &lost);
        }
    }
    EXPECT_TRUE(heardLost);
    unit.SetStepHook({});
    unit.Stop();
}

}  // namespace supervision_scenario_test
