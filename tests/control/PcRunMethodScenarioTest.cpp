// pc_run_method's dialogue (pcclient::MethodRun) with the whole simulated unit on the stepped clock: a method
// the unit does not list is refused at once, and the minutes of preparation show the stage and the zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "pcclient/MethodRun.h"
#include "pcclient/PcClient.h"

namespace pc_run_method_scenario {

struct ClientRun {
    std::vector<std::string> lines;
    bool finished = false;
    int status = -1;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The time a line begins with, and what it says after it.
double TimeOf(const std::string& line) { return std::atof(line.c_str()); }
std::string TextOf(const std::string& line) { return line.substr(line.find(" s  ") + 4); }

class PcRunMethodScenario : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<simunit::SimUnitRig>(simunit::SimUnitOptions{.factoryState = true});
        ASSERT_TRUE(rig->Start());
    }
    void TearDown() override {
        rig->SetStepHook({});
        rig.reset();
    }

    double Now() { return static_cast<double>(rig->Clock().Now()) / 1e6; }

    // A PC connects and runs the dialogue, fed after every step with what came, until it ends or
    // `limitSeconds` of unit time have passed; the connection closes after it.
    ClientRun RunClient(const pcclient::MethodRunOptions& options, uint64_t limitSeconds) {
        ClientRun result;
        pcclient::StreamClient pc = rig->ConnectTcpPc(120);
        EXPECT_TRUE(pc.Connected());
        pcclient::MethodRun run(
            options, [&result](const std::string& line) { result.lines.push_back(line); },
            [&pc](const std::vector<pcclient::Entry>& entries) { return pc.SendEntries(entries); }, Now());
        rig->SetStepHook([&] {
            while (!run.Finished()) {
                const std::optional<pcclient::Bytes> body = pc.ReceiveBody(0);
                if (!body) {
                    break;
                }
                run.Take(pcclient::ParseEntries(*body).value_or(std::vector<pcclient::Entry>{}), Now());
            }
            run.Tick(Now());
        });
        const uint64_t end = rig->Clock().Now() + limitSeconds * 1000000;
        while (!run.Finished() && rig->Clock().Now() < end && !rig->Ended()) {
            rig->Step(simunit::SimUnitRig::kStepMicros);
        }
        rig->SetStepHook({});
        result.finished = run.Finished();
        result.status = run.ExitStatus();
        return result;
    }

    std::unique_ptr<simunit::SimUnitRig> rig;
};

// The factory state lists one method: index 1 is the first past the list. The dialogue ends at once, says
// what the unit lists, and sends no run: the channel stays off.
TEST_F(PcRunMethodScenario, AMethodTheUnitDoesNotListEndsTheRunWithoutRunningAnything) {
    for (const int method : {1, 7}) {
        SCOPED_TRACE(method);
        const ClientRun run = RunClient({.method = method}, 120);
        ASSERT_TRUE(run.finished) << Joined(run.lines);
        EXPECT_EQ(run.status, 1);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(TextOf(run.lines.back()),
                  "the unit lists no method " + std::to_string(method) + " (it lists 1: 0 Factory)");
        EXPECT_EQ(Joined(run.lines).find("loaded and run"), std::string::npos) << Joined(run.lines);
        rig->StepMillis(3000);
        EXPECT_EQ(rig->ChannelStage(), 0);
    }
}

// Every 30 s from the run on, a line gives the channel's stage and each heated zone's temperature, its set
// point and how far it is from it; the first of them come while the zones heat up.
TEST_F(PcRunMethodScenario, TheStageAndTheZonesAreShownEveryHalfMinute) {
    const ClientRun run = RunClient({.method = 0, .shortRun = true}, 1200);
    ASSERT_TRUE(run.finished) << Joined(run.lines);
    EXPECT_EQ(run.status, 0) << Joined(run.lines);

    double ranAt = -1.0;
    std::vector<std::string> progress;
    for (const std::string& line : run.lines) {
        if (line.find("loaded and run") != std::string::npos) {
            ranAt = TimeOf(line);
        } else if (line.find("; zones now/set: ") != std::string::npos) {
            progress.push_back(line);
        }
    }
    ASSERT_GE(ranAt, 0.0) << Joined(run.lines);
    ASSERT_GE(progress.size(), 2u) << Joined(run.lines);
    // Due every 30 s; a line comes at the first step (0.1 s) at or after that, its time printed to 0.1 s.
    double due = ranAt;
    for (const std::string& line : progress) {
        due += 30.0;
        EXPECT_NEAR(TimeOf(line), due, 0.21) << line;
    }
    EXPECT_NE(progress.front().find("stage 1 (preparation); "), std::string::npos) << progress.front();

    // "NAME now/set (difference)", the difference the one of the values shown.
    const std::regex zone(R"(([A-Z]+[0-9]+) (-?[0-9]+\.[0-9])/(-?[0-9]+\.[0-9]) \(([-+][0-9]+\.[0-9])\))");
    std::vector<std::string> names;
    const std::string& first = progress.front();
    for (auto it = std::sregex_iterator(first.begin(), first.end(), zone); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        names.push_back(m[1]);
        EXPECT_NEAR(std::atof(m[2].str().c_str()) - std::atof(m[3].str().c_str()), std::atof(m[4].str().c_str()),
                    0.11)
            << m[0];
        if (m[1] == "FID1") {
            EXPECT_EQ(m[3], "250.0");
        }
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "O1"), names.end()) << first;
    EXPECT_NE(std::find(names.begin(), names.end(), "FID1"), names.end()) << first;
}

}  // namespace pc_run_method_scenario
