// A sampler in the channel takes over the start, on the whole simulated unit on the stepped clock: the default
// instrument with the usual accessories and a gas sampler, a PC that runs a short method as the command-line
// client does and starts it when the channel waits or is ready; the start begins the sampler's series, the
// sampler starts the analysis, and the series ends after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "control/FactoryState.h"
#include "pcclient/PcClient.h"

namespace sampler_series_scenario {

constexpr int kStageWaitStart = 2;
constexpr int kStageReady = 4;
constexpr int kStageBlowing = 6;
constexpr int kStageAnalysis = 9;

// The end of what the unit said, for a failure's message.
std::string ConsoleEnd(const std::string& text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; }

TEST(SamplerSeriesScenario, AShortMethodRunFromAPcReachesItsAnalysisThroughTheSamplerAndEnds) {
    simunit::SimUnitRig rig({.args = {"--accessories", "--accessory", "1=GAS"}, .factoryState = true});
    ASSERT_TRUE(rig.Start());
    pcclient::StreamClient pc = rig.ConnectTcpPc(120);
    ASSERT_TRUE(pc.Connected());

    // What the PC takes: the channel and column of the upload, its end, and the channel's stages as they change.
    int channel = -1;
    int column = -1;
    bool uploaded = false;
    std::vector<int> stages;
    rig.SetStepHook([&] {
        while (const auto body = pc.ReceiveBody(0)) {
            for (const pcclient::Entry& e : pcclient::ParseEntries(*body).value_or(std::vector<pcclient::Entry>{})) {
                if (e.device == "H" && channel < 0) {
                    channel = e.number;
                } else if (e.device == "O" && column < 0) {
                    column = e.number;
                } else if (e.device == "N" && e.param == "CF") {
                    uploaded = true;
                } else if (e.device == "H" && e.number == channel && e.param == "Stage") {
                    const auto stage = pcclient::IntValue(e, 0);
                    if (stage && (stages.empty() || stages.back() != *stage)) {
                        stages.push_back(static_cast<int>(*stage));
                    }
                }
            }
        }
    });
    std::string console;
    const auto stepUntil = [&](auto done, uint64_t limitSeconds) {
        for (uint64_t s = 0; s < limitSeconds * 10 && !done(); ++s) {
            rig.Step(simunit::SimUnitRig::kStepMicros);
            console += rig.TakeConsole();
        }
        return done();
    };
    ASSERT_TRUE(stepUntil([&] { return uploaded; }, 120)) << ConsoleEnd(console);
    ASSERT_GE(channel, 0);
    ASSERT_GE(column, 0);
    ASSERT_NE(console.find("DETECT AGS ttyNum = 1"), std::string::npos);

    // The factory method with the short column programme and analysis, run.
    ASSERT_TRUE(pc.SendEntries({
        {"N", 0, "LM", 'i', {std::to_string(factory::kMethodIndex)}},
        {"O", column, "THRIsoTherm~", 'f', {"40.0", "0.1", "60.0", "50.0", "0.1", "0.0"}},
        {"O", column, "THRCountIsoTherm~", 'i', {"2"}},
        {"H", channel, "AnalysisTime~", 'f', {"0.5"}},
        {"H", channel, "RunMethod~", 'i', {"0"}},
    }));

    // Started whenever the channel waits for a start or is ready, until its analysis comes.
    size_t answered = 0;
    const auto analysed = [&] {
        for (; answered < stages.size(); ++answered) {
            if (stages[answered] == kStageAnalysis) {
                return true;
            }
            if (stages[answered] == kStageWaitStart || stages[answered] == kStageReady) {
                EXPECT_TRUE(pc.SendEntries({{"H", channel, "Start~", 'i', {"0"}}}));
            }
        }
        return false;
    };
    ASSERT_TRUE(stepUntil(analysed, 900)) << "no analysis; stages " << ::testing::PrintToString(stages) << "\n"
                                          << ConsoleEnd(console);
    // Ready, the start became the sampler's series, and the sampler started the analysis.
    EXPECT_NE(console.find("PeriferyStartProcessing EXT_COMMAND_START"), std::string::npos) << ConsoleEnd(console);

    // The analysis ends by itself; after its one injection the sampler ends the series.
    const auto ended = [&] {
        return stages.back() != kStageAnalysis && stages.back() != kStageBlowing;
    };
    ASSERT_TRUE(stepUntil(ended, 120)) << ::testing::PrintToString(stages);
    ASSERT_TRUE(stepUntil([&] { return console.find("PERIFERY END") != std::string::npos; }, 30))
        << ConsoleEnd(console);
    // One injection, one start: the ready channel that follows starts nothing more.
    stepUntil([] { return false; }, 60);
    size_t starts = 0;
    for (size_t at = console.find("EXT_COMMAND_START"); at != std::string::npos;
         at = console.find("EXT_COMMAND_START", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_NE(stages.back(), kStageAnalysis);
    rig.SetStepHook({});
    rig.Stop();
}

}  // namespace sampler_series_scenario
