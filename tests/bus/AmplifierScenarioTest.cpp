// A flame-ionisation amplifier board on the simulated platform, read the way the bus scheduler reads it, with
// a power module whose ignition output lights its flame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "base/ByteOrder.h"
#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/PowerModule.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "regulation/Pid.h"

using platform::sim::SimSample;

namespace {

constexpr uint32_t kFid = 0x0F1D;
constexpr uint8_t kFidAddress = 4;
constexpr uint8_t kPowerAddress = 2;
constexpr uint64_t kPollMicros = 450000;  // frequency code 1: every fifth 90 ms cycle

class AmplifierScenario : public ::testing::Test {
protected:
    AmplifierScenario() {
        char pattern[] = "/tmp/ampscenario-XXXXXX";
        dataDir = ::mkdtemp(pattern);
        const char* args[] = {"chromunit",   "--data-dir", dataDir.c_str(), "--board", "0x0F1D:1:0:4",
                              "--board",     "0x200:2:0:2", "--peak",       "0x0F1D:10:400:0.8"};
        options = platform::sim::ParseSimOptions(static_cast<int>(std::size(args)), args);
        platform = std::make_unique<platform::sim::SimPlatform>(*options, clock, console);
        board = platform->AmplifierBoard(kFid);

        chrom.AddChannel(CChannel(nullptr));
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        hub.SetStartupComplete();
        amp = std::make_unique<CAmplifier>(platform->GetBus(), kFidAddress, busMutex, &hub);
        amp->SetType(1);
        amp->SetSubType(0);
        amp->SetBoardUniqueNumber(kFid);
        amp->SetHardVersion(1);
        amp->Run();
        detector = dynamic_cast<CPID*>(chrom.GetDetectorByBoardUniqueNumber(kFid));
        power = std::make_unique<CPowerModule>(platform->GetBus(), kPowerAddress, busMutex, &hub);
    }
    ~AmplifierScenario() override { std::filesystem::remove_all(dataDir); }

    // One amplifier step of the scheduler: the analysis flag when it changed, then the data read.
    uint16_t Poll(uint8_t analysing, uint64_t after = kPollMicros) {
        clock.Advance(after);
        std::lock_guard<platform::Mutex> lock(busMutex);
        if (analysing != amp->GetAnalysisFlag()) {
            amp->SendAnalysisFlag(analysing);
            amp->SetAnalysisFlag(analysing);
        }
        return amp->AmpRead();
    }
    std::vector<MessageRecord> Events() { return bustest::DrainEvents(events); }

    std::string dataDir;
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock{1000000};
    std::optional<platform::sim::SimOptions> options;
    std::unique_ptr<platform::sim::SimPlatform> platform;
    platform::sim::SimAmplifierBoard* board = nullptr;
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    std::unique_ptr<CAmplifier> amp;
    CPID* detector = nullptr;
    std::unique_ptr<CPowerModule> power;
};

}  // namespace

TEST_F(AmplifierScenario, SamplesReachTheDetectorAtTheBoardsRate) {
    ASSERT_NE(board, nullptr);
    ASSERT_NE(detector, nullptr);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(Poll(0), CAmplifier::kReadFailed);
    }
    // 9 s at 25 samples a second, the version and the source reports besides.
    EXPECT_EQ(detector->GetPointCounter(), 225u);
    EXPECT_EQ(amp->GetVersion(), "Amplifier FID v2.11.305");
    EXPECT_EQ(amp->GetShortVersion(), "v2.11.305");
    EXPECT_EQ(detector->GetSourceType(), 5);
    EXPECT_EQ(detector->GetSourceState(), 1u);  // a valid flame source: its supply goes on
    EXPECT_TRUE(Events().empty());
    const DetectorSamples& samples = detector->GetSamples();
    ASSERT_EQ(samples.GetRawSampleCount(0), 225u);
    // Past the first reply every sample's stamp rises, spread between the replies' stamps.
    for (size_t i = 12; i < 225; ++i) {
        EXPECT_GT(samples.PeekRaw(0, i)->time, samples.PeekRaw(0, i - 1)->time) << i;
    }
    EXPECT_NEAR(detector->GetCurrentValue(), 20.0f, 0.2f);
}

TEST_F(AmplifierScenario, AnAnalysisRunFillsTheChannelsDataQueue) {
    chrom.SetDataSaveEnable(1);
    CChannel& channel = chrom.GetChannel(0);
    Poll(0);
    // 25 s of analysis in 450 ms steps, the last one longer so the flag falls on the 25th second; the
    // first sample after it carries no mark and ends the run.
    for (int i = 0; i < 55; ++i) {
        Poll(1);
    }
    Poll(0, 700000);
    EXPECT_EQ(channel.GetDetSaveDataCount(), 6u);
    Poll(0);

    std::vector<float> saved;
    std::vector<size_t> sizes;
    while (std::optional<std::string> block = channel.PopDetSaveData()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(block->data());
        sizes.push_back(block->size());
        ASSERT_GE(block->size(), 8u);
        EXPECT_EQ(GetBigEndian32(bytes), kFid);
        EXPECT_EQ(bytes[4], DET_FID);
        EXPECT_EQ(bytes[7], (block->size() - 8) / 4);
        for (size_t k = 8; k + 4 <= block->size(); k += 4) {
            const uint32_t bits = GetBigEndian32(bytes + k);
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            saved.push_back(value);
        }
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{408, 408, 408, 408, 408, 408, 108}));

    // The values are the board's signal of the marked samples, within the conversion's precision; the
    // peak at 10 s is among them.
    std::vector<double> marked;
    for (const SimSample& sample : board->SentSamples()) {
        if ((sample.word & 1) != 0) {
            marked.push_back(sample.value);
        }
    }
    ASSERT_EQ(saved.size(), marked.size());
    double top = 0.0;
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_NEAR(saved[i], marked[i], 0.01 + 1e-4 * marked[i]) << i;
        top = std::max<double>(top, saved[i]);
    }
    EXPECT_NEAR(top, 420.0, 1.0);
    EXPECT_EQ(detector->IsSaving(), 0);
}

TEST_F(AmplifierScenario, ALostReplyPostsOneGapAndIsFilled) {
    Poll(0);
    Poll(0);
    const uint32_t before = detector->GetRawSampleCount(0);
    const size_t sent = board->SentSamples().size();
    board->LoseNextReply();
    EXPECT_EQ(Poll(0), 0);  // the retry finds the board's buffer empty
    EXPECT_TRUE(Events().empty());
    Poll(0);
    const std::vector<MessageRecord> posted = Events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, 1501u);
    EXPECT_EQ(posted[0].number, detector->CElement::GetUniqueNumber());
    // Every sample the board sent reached the queues, the lost ones as fill-ins.
    EXPECT_EQ(detector->GetRawSampleCount(0) - before, board->SentSamples().size() - sent);
    EXPECT_TRUE(console.Contains(") 11\n") || console.Contains(") 12\n")) << console.Text();
}

TEST_F(AmplifierScenario, TheIgnitionOutputLightsTheFlame) {
    power->Run();
    for (int i = 0; i < 4; ++i) {
        Poll(0);
    }
    const float unlit = detector->GetCurrentValue();
    detector->SaveSignalLevel();
    EXPECT_FALSE(detector->IsFlameOn());
    {
        std::lock_guard<platform::Mutex> lock(busMutex);
        power->SetIgnition(1, 1);
    }
    uint64_t waited = 0;
    while (waited < 2000000 && detector->GetCurrentValue() - unlit <= detector->GetBurningLevel()) {
        Poll(0);
        waited += kPollMicros;
    }
    EXPECT_GT(detector->GetCurrentValue() - unlit, detector->GetBurningLevel());
    EXPECT_LE(waited, 2000000u);
    EXPECT_TRUE(detector->IsFlameOn());
    EXPECT_TRUE(board->FlameLit());

    // Put out, it stays out until a new ignition.
    board->PutOutFlame();
    {
        std::lock_guard<platform::Mutex> lock(busMutex);
        power->SetIgnition(1, 0);
    }
    for (int i = 0; i < 6; ++i) {
        Poll(0);
    }
    EXPECT_FALSE(detector->IsFlameOn());
}
