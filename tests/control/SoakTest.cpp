// A time-compressed soak: the default simulated instrument runs the test method back to back on the stepped
// clock, its detectors' data saved, with the unit's tick counter and the boards' millisecond time stamps
// started a few minutes before their 32-bit wraps. Every analysis must start and end on time and every
// data file hold exactly the points the boards marked for it, with nothing dropped on the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bus/Amplifier.h"
#include "control/DataFileBlocks.h"
#include "control/PanelRig.h"
#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "model/Channel.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"

namespace {

using namespace test_method;

constexpr uint64_t kMicrosPerMinute = 60000000;
// The tick counter counts hundredths of a second in 32 bits.
constexpr uint64_t kTickWrapMicros = (uint64_t{1} << 32) * 10000;
constexpr uint64_t kLeadMinutes = 10;
constexpr uint64_t kAnalysisMicros = 60000000;
constexpr uint64_t kAnalysisSlackMicros = 2000000;
// The start reaches the board a little after the channel's stage changes.
constexpr uint64_t kMarkLeadMicros = 5000000;
constexpr uint32_t kAmplifiers[] = {kFid, kTcd};

// Resident memory of this process, KiB; 0 when unknown.
long ResidentKib() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * 4;
}

struct AnalysisRun {
    uint64_t start = 0;
    uint64_t end = 0;
    // Per amplifier, the samples its board marked for saving during the run (the board keeps its last
    // few thousand, so they are counted before the next run starts).
    std::map<uint32_t, size_t> marked;
};

class Soak : public ::testing::Test {
protected:
    static simunit::SimUnitOptions Options() {
        simunit::SimUnitOptions options;
        options.clockStartMicros = kTickWrapMicros - kLeadMinutes * kMicrosPerMinute;
        options.beforeRun = [](platform::sim::SimPlatform& platform) {
            platform.SimulatedBus().SetTimeStampNow(std::numeric_limits<uint32_t>::max() -
                                                    static_cast<uint32_t>(kLeadMinutes * 60000));
        };
        return options;
    }
    CChromatograph& Chrom() { return unit.Unit().chrom; }
    CChannel& Channel() { return Chrom().GetChannel(0); }
    void PcCommand(uint32_t command) {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        unit.Unit().panel.RunCommand(0, Channel().GetUniqueNumber(), command, 0, kFromFirstPc);
    }
    // Runs the method and heats, lights and prelaunches up to the channel's first ready stage.
    void UntilFirstReady() {
        ASSERT_TRUE(unit.Start());
        ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 300)) << unit.Console().Text();
        {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            ASSERT_EQ(WriteTestMethod(Chrom(), unit.Unit().panel), "");
        }
        PcCommand(kRunMethod);
        CDetector* fid = nullptr;
        {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            fid = Chrom().GetDetectorByBoardUniqueNumber(kFid);
        }
        ASSERT_TRUE(unit.RunUntil([&] { return fid->GetCurrentValue() > 0.0f; }, 10));
        {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            fid->SaveSignalLevel();
        }
        ASSERT_TRUE(unit.RunUntil([&] { return static_cast<CPID*>(fid)->IsFlameOn(); }, 1800));
    }
    // One analysis from whatever stage follows the last: prelaunch when asked, start, run to its end.
    void OneAnalysis() {
        ASSERT_TRUE(unit.RunUntil(
            [&] { return Channel().GetStage() == STAGE_WAIT_START || Channel().GetStage() == STAGE_READY; },
            600));
        CountMarked();
        if (Stage() == STAGE_WAIT_START) {
            PcCommand(kStart);
            ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_READY; }, 120));
        }
        PcCommand(kStart);
        AnalysisRun run;
        ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() == STAGE_ANALYSIS; }, 1));
        run.start = unit.Clock().Now();
        ASSERT_TRUE(unit.RunUntil([&] { return Channel().GetStage() != STAGE_ANALYSIS; }, 90));
        run.end = unit.Clock().Now();
        runs.push_back(run);
        EXPECT_GE(run.end - run.start, kAnalysisMicros) << "run " << runs.size();
        EXPECT_LE(run.end - run.start, kAnalysisMicros + kAnalysisSlackMicros) << "run " << runs.size();
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        EXPECT_LT(Channel().GetDetSaveDataCount(), CChannel::kDetSaveDataCapacity);
        for (uint32_t board : kAmplifiers) {
            if (CDetector* detector = Chrom().GetDetectorByBoardUniqueNumber(board)) {
                EXPECT_LT(detector->GetSaveQueueSize(), DetectorSamples::kSaveCapacity) << std::hex << board;
            }
        }
    }
    // The marked samples of the last run, once it has ended and before the next one starts.
    void CountMarked() {
        if (runs.empty() || !runs.back().marked.empty()) {
            return;
        }
        for (uint32_t board : kAmplifiers) {
            size_t marked = 0;
            for (const platform::sim::SimSample& sample : unit.Platform().AmplifierBoard(board)->SentSamples()) {
                marked += (sample.word & 1u) != 0 && sample.time >= runs.back().start - kMarkLeadMicros ? 1 : 0;
            }
            runs.back().marked[board] = marked;
        }
    }
    uint8_t Stage() {
        const auto model = unit.TakeModel();
        return model.owns_lock() ? Channel().GetStage() : 0xFF;
    }

    // Runs analyses for `minutes` of unit time after the first ready stage, then checks every file.
    void SoakFor(uint64_t minutes) {
        UntilFirstReady();
        if (HasFatalFailure()) {
            return;
        }
        const uint64_t soakStart = unit.Clock().Now();
        const uint64_t end = soakStart + minutes * kMicrosPerMinute;
        const uint64_t firstPortionEnd = soakStart + std::min<uint64_t>(60, minutes / 4) * kMicrosPerMinute;
        long rssAfterFirst = 0;
        while (unit.Clock().Now() < end) {
            OneAnalysis();
            if (HasFatalFailure()) {
                return;
            }
            if (rssAfterFirst == 0 && unit.Clock().Now() >= firstPortionEnd) {
                rssAfterFirst = ResidentKib();
            }
        }
        // The saver's next round writes the rest and closes the last file.
        unit.Step(31000000);
        CountMarked();
        const long rssEnd = ResidentKib();
        std::printf("soak minutes=%llu analyses=%zu rss_first_kib=%ld rss_end_kib=%ld rss_growth_kib=%ld\n",
                    static_cast<unsigned long long>(minutes), runs.size(), rssAfterFirst, rssEnd,
                    rssEnd - rssAfterFirst);
        // Where the wrap falls depends on how long the heating took (a slow host stretches it); the unit
        // must have run across it either way.
        std::printf("soak first_analysis_s_after_wrap=%lld\n",
                    (static_cast<long long>(runs.front().start) - static_cast<long long>(kTickWrapMicros)) / 1000000);
        EXPECT_GT(runs.back().end, kTickWrapMicros) << "the tick counter never wrapped during the analyses";
        CheckFiles();
        for (uint32_t board : kAmplifiers) {
            for (const auto& device : unit.Unit().devices) {
                if (device->GetBoardUniqueNumber() == board) {
                    auto* amplifier = dynamic_cast<CAmplifier*>(device.get());
                    ASSERT_NE(amplifier, nullptr);
                    EXPECT_GT(amplifier->GetPointsProduced(), 0u) << std::hex << board;
                    EXPECT_EQ(amplifier->GetPointsMissed(), 0u) << std::hex << board;
                }
            }
        }
        for (const char* lost : {"values dropped", "Lost", " dropped"}) {
            EXPECT_EQ(panel_rig::CountOf(unit.Console(), lost), 0u) << lost;
        }
    }

    // Each run's file holds, per detector, the samples its board marked for saving during that run.
    void CheckFiles() {
        for (size_t k = 0; k < runs.size(); ++k) {
            SCOPED_TRACE("run " + std::to_string(k + 1));
            const std::string path = unit.DataPath("/mnt/mmc/Data/" + std::to_string(k + 1) + ".cnt");
            ASSERT_TRUE(std::filesystem::exists(path));
            const std::map<uint32_t, std::vector<size_t>> blocks = BlocksOf(path);
            for (uint32_t board : kAmplifiers) {
                size_t values = 0;
                if (auto found = blocks.find(board); found != blocks.end()) {
                    for (size_t size : found->second) {
                        values += (size - 8) / 4;
                    }
                }
                EXPECT_GT(values, 0u) << std::hex << board;
                EXPECT_EQ(values, runs[k].marked[board]) << std::hex << board;
            }
        }
    }

    simunit::SimUnitRig unit{Options()};
    std::vector<AnalysisRun> runs;
};

uint64_t SoakMinutes(uint64_t fallback) {
    const char* text = std::getenv("CHROMUNIT_SOAK_MINUTES");
    return text != nullptr && std::atoi(text) > 0 ? static_cast<uint64_t>(std::atoi(text)) : fallback;
}

}  // namespace

// Half an hour of unit time keeps the sanitizer build's run well under a minute; CHROMUNIT_SOAK_MINUTES
// sets another length by hand.
TEST_F(Soak, AnalysesBackToBackAcrossTheCounterWraps) { SoakFor(SoakMinutes(30)); }

// A day of analyses, by hand: --gtest_also_run_disabled_tests --gtest_filter='Soak.DISABLED_*'.
TEST_F(Soak, DISABLED_ADayOfAnalyses) { SoakFor(24 * 60); }
