// A time-compressed soak: the full simulated instrument runs the test method (its column, carrier and valve
// programmes) back to back on the stepped clock, its detectors' data saved, with the unit's tick counter and the boards' millisecond time stamps
// started a few minutes before their 32-bit wraps, and a PC connected over TCP reading all the while. The
// boards' narrower counters wrap on their own many times a run: the amplifiers' and aux board's 7-bit
// sequences, the power board's, gas modules' and regulator's 8-bit ones, and the time stamp's low 16 bits,
// which the detector's spreading of sample times counts modulo 65536, every 65.5 s. Every
// analysis must start and end on time and every data file hold exactly the points the boards marked for it,
// with nothing dropped on the way; the PC gets good frames, its stage frames on time and every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bus/Amplifier.h"
#include "bus/BusAccess.h"
#include "control/DataFileBlocks.h"
#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "pcclient/PcClient.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"

namespace {

using namespace test_method;

constexpr uint64_t kMicrosPerMinute = 60000000;
// The tick counter counts hundredths of a second in 32 bits.
constexpr uint64_t kTickWrapMicros = (uint64_t{1} << 32) * 10000;
// The full instrument's board search and heating take about 19 minutes of unit time: the counters wrap some
// minutes into the analyses.
constexpr uint64_t kLeadMinutes = 25;
constexpr uint64_t kAnalysisMicros = 60000000;
constexpr uint64_t kAnalysisSlackMicros = 2000000;
// The start reaches the board a little after the channel's stage changes.
constexpr uint64_t kMarkLeadMicros = 5000000;
// The full instrument's FID, TCD and ECD.
constexpr uint32_t kAmplifiers[] = {kFid, kTcd, 0x0ECD};
// The unit sends a PC its stage frame every 100 ms and the PC may wait 200 ms at most. The PC here reads
// after every step of the clock, so it sees a frame up to one step after it was sent.
constexpr uint64_t kStageGapLimitMicros = 200000 + simunit::SimUnitRig::kStepMicros;
// Resident memory may move this much after the first hour (allocator pages, records filling to their
// limits): a leak of some kilobytes an analysis (a console or a board record kept whole) outgrows it in a day.
constexpr long kResidentSlackKib = 1024;
// The third PC connection stays unused: its queues keep the newest samples. Replies come every bus pass or
// two, so a second between neighbours means a time stamp that jumped.
constexpr uint8_t kUndrainedConnection = 2;
constexpr uint32_t kSampleStepLimitMillis = 1000;
// What the unit logs when it loses data.
constexpr const char* kLostPieces[] = {"values dropped", "Lost", " dropped"};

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
    // Per amplifier as in kAmplifiers, the samples its board marked for saving during the run (the board
    // keeps its last few thousand, so they are counted before the next run starts).
    bool counted = false;
    std::array<size_t, std::size(kAmplifiers)> marked{};
};

// The PC's side: reads what the unit sent after every step of the clock, so each frame is stamped with the
// unit time of the step that brought it.
struct SoakPc {
    std::optional<pcclient::StreamClient> stream;
    uint64_t frames = 0;
    uint64_t unparsed = 0;
    uint64_t stageFrames = 0;
    uint64_t lastStage = 0;
    uint64_t stageGapMax = 0;

    void Read(uint64_t now) {
        while (const std::optional<pcclient::Bytes> body = stream->ReceiveBody(0)) {
            ++frames;
            const std::optional<std::vector<pcclient::Entry>> entries = pcclient::ParseEntries(*body);
            if (!entries) {
                ++unparsed;
                continue;
            }
            if (pcclient::FindEntry(*entries, "H", "Stage") != nullptr) {
                if (stageFrames++ != 0) {
                    stageGapMax = std::max(stageGapMax, now - lastStage);
                }
                lastStage = now;
            }
        }
    }
};

class Soak : public ::testing::Test {
protected:
    static simunit::SimUnitOptions Options() {
        simunit::SimUnitOptions options;
        options.args = {"--instrument", "full"};
        options.defaultInstrument = false;
        options.clockStartMicros = kTickWrapMicros - kLeadMinutes * kMicrosPerMinute;
        options.beforeRun = [](platform::sim::SimPlatform& platform) {
            platform.SimulatedBus().SetTimeStampNow(std::numeric_limits<uint32_t>::max() -
                                                    static_cast<uint32_t>(kLeadMinutes * 60000));
        };
        return options;
    }
    CChromatograph& Chrom() { return unit.Unit().chrom; }
    CChannel& Channel() { return Chrom().GetChannel(0); }
    void PcCommand(uint32_t command) { ASSERT_TRUE(unit.ChannelCommandFromFirstPc(command)); }
    // Connects the PC once the unit listens and reads from then on; the points the unit dropped for the
    // connection before its PC came count against no PC.
    void ConnectPc() {
        pc.stream.emplace(unit.ConnectTcpPc(300));
        ASSERT_TRUE(pc.stream->Connected()) << unit.Console().Text();
        unit.SetStepHook([this] { pc.Read(unit.Clock().Now()); });
        ASSERT_TRUE(unit.RunUntil([&] { return pc.stageFrames > 0; }, 30));
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        pointsBefore = unit.Unit().link.GetSignalCounters(0);
    }
    // Runs the method and heats, lights and prelaunches up to the channel's first ready stage.
    void UntilFirstReady() {
        ASSERT_TRUE(unit.Start());
        ConnectPc();
        if (HasFatalFailure()) {
            return;
        }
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
        ReadConsole();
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
                CheckSampleTimes(*detector, board);
            }
        }
    }
    // The newest sample times of a connection no PC drains run forward, across the time stamp's 16-bit
    // steps and its 32-bit wrap alike.
    void CheckSampleTimes(const CDetector& detector, uint32_t board) {
        const DetectorSamples& samples = detector.GetSamples();
        for (size_t i = 1; const SampleRecord* record = samples.PeekRaw(kUndrainedConnection, i); ++i) {
            const uint32_t step = record->time - samples.PeekRaw(kUndrainedConnection, i - 1)->time;
            if (step > kSampleStepLimitMillis) {
                ADD_FAILURE() << std::hex << board << std::dec << " run " << runs.size() << " sample " << i
                              << ": time " << samples.PeekRaw(kUndrainedConnection, i - 1)->time << " then "
                              << record->time;
                return;
            }
        }
    }
    // The marked samples of the last run, once it has ended and before the next one starts.
    void CountMarked() {
        if (runs.empty() || runs.back().counted) {
            return;
        }
        for (size_t a = 0; a < std::size(kAmplifiers); ++a) {
            size_t marked = 0;
            for (const platform::sim::SimSample& sample :
                 unit.Platform().AmplifierBoard(kAmplifiers[a])->SentSamples()) {
                marked += (sample.word & 1u) != 0 && sample.time >= runs.back().start - kMarkLeadMicros ? 1 : 0;
            }
            runs.back().marked[a] = marked;
        }
        runs.back().counted = true;
    }
    // Counts the losses the console reported since the last read and lets its text go, so resident memory
    // measures the unit rather than the capture.
    void ReadConsole() {
        const std::string text = unit.TakeConsole();
        for (size_t k = 0; k < std::size(kLostPieces); ++k) {
            for (size_t at = text.find(kLostPieces[k]); at != std::string::npos;
                 at = text.find(kLostPieces[k], at + 1)) {
                ++lost[k];
            }
        }
    }
    uint8_t Stage() { return unit.ChannelStage(); }

    // Runs analyses for `minutes` of unit time after the first ready stage, then checks every file.
    void SoakFor(uint64_t minutes) {
        UntilFirstReady();
        if (HasFatalFailure()) {
            return;
        }
        ReadConsole();
        const uint64_t soakStart = unit.Clock().Now();
        const uint64_t end = soakStart + minutes * kMicrosPerMinute;
        const uint64_t firstPortionEnd = soakStart + std::min<uint64_t>(60, minutes / 4) * kMicrosPerMinute;
        long rssAfterFirst = 0;
        uint64_t nextHour = soakStart + 60 * kMicrosPerMinute;
        runs.reserve(minutes);
        while (unit.Clock().Now() < end) {
            OneAnalysis();
            if (HasFatalFailure()) {
                return;
            }
            if (rssAfterFirst == 0 && unit.Clock().Now() >= firstPortionEnd) {
                rssAfterFirst = ResidentKib();
            }
            // A long run shows its memory hour by hour.
            if (unit.Clock().Now() >= nextHour) {
                std::printf("soak hour=%llu analyses=%zu rss_kib=%ld\n",
                            static_cast<unsigned long long>((nextHour - soakStart) / (60 * kMicrosPerMinute)),
                            runs.size(), ResidentKib());
                std::fflush(stdout);
                nextHour += 60 * kMicrosPerMinute;
            }
        }
        // The saver's next round writes the rest and closes the last file.
        unit.Step(31000000);
        CountMarked();
        ReadConsole();
        const long rssEnd = ResidentKib();
        std::printf("soak minutes=%llu analyses=%zu rss_first_kib=%ld rss_end_kib=%ld rss_growth_kib=%ld\n",
                    static_cast<unsigned long long>(minutes), runs.size(), rssAfterFirst, rssEnd,
                    rssEnd - rssAfterFirst);
        // A short run's first portion is too short for the allocator to settle: there the figure is printed.
        if (minutes >= 120) {
            EXPECT_LE(rssEnd - rssAfterFirst, kResidentSlackKib) << "resident memory grew after the first hour";
        }
        CheckPc();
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
        for (size_t k = 0; k < std::size(kLostPieces); ++k) {
            EXPECT_EQ(lost[k], 0u) << kLostPieces[k];
        }
    }

    // Every frame the PC got was good, its stage frames kept coming, and no point was dropped for it.
    void CheckPc() {
        pc.Read(unit.Clock().Now());
        CExtPanel::CompSignalCounters points;
        {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            points = unit.Unit().link.GetSignalCounters(0);
        }
        points.queued -= pointsBefore.queued;
        points.sent -= pointsBefore.sent;
        points.dropped -= pointsBefore.dropped;
        std::printf("soak pc frames=%llu unparsed=%llu bad=%d stage_frames=%llu stage_gap_max_ms=%llu "
                    "points_queued=%llu points_sent=%llu points_dropped=%llu\n",
                    static_cast<unsigned long long>(pc.frames), static_cast<unsigned long long>(pc.unparsed),
                    pc.stream->Decoder().BadFrames(), static_cast<unsigned long long>(pc.stageFrames),
                    static_cast<unsigned long long>(pc.stageGapMax / 1000),
                    static_cast<unsigned long long>(points.queued), static_cast<unsigned long long>(points.sent),
                    static_cast<unsigned long long>(points.dropped));
        EXPECT_EQ(pc.stream->Decoder().BadFrames(), 0);
        EXPECT_EQ(pc.unparsed, 0u);
        EXPECT_LE(pc.stageGapMax, kStageGapLimitMicros);
        // Stage frames up to the end: the last came within the bound of it.
        EXPECT_LE(unit.Clock().Now() - pc.lastStage, kStageGapLimitMicros);
        EXPECT_GT(points.sent, 0u);
        EXPECT_EQ(points.dropped, 0u);
    }

    // Each run's file holds, per detector, the samples its board marked for saving during that run.
    void CheckFiles() {
        for (size_t k = 0; k < runs.size(); ++k) {
            SCOPED_TRACE("run " + std::to_string(k + 1));
            const std::string path = unit.DataPath("/mnt/mmc/Data/" + std::to_string(k + 1) + ".cnt");
            ASSERT_TRUE(std::filesystem::exists(path));
            const std::map<uint32_t, std::vector<size_t>> blocks = BlocksOf(path);
            for (size_t a = 0; a < std::size(kAmplifiers); ++a) {
                const uint32_t board = kAmplifiers[a];
                size_t values = 0;
                if (auto found = blocks.find(board); found != blocks.end()) {
                    for (size_t size : found->second) {
                        values += (size - 8) / 4;
                    }
                }
                EXPECT_GT(values, 0u) << std::hex << board;
                EXPECT_EQ(values, runs[k].marked[a]) << std::hex << board;
            }
        }
    }

    simunit::SimUnitRig unit{Options()};
    std::vector<AnalysisRun> runs;
    SoakPc pc;
    CExtPanel::CompSignalCounters pointsBefore;
    std::array<size_t, std::size(kLostPieces)> lost{};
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
