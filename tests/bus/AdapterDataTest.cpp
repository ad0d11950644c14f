/*
 * Tests how the hub routes a detector's saved values into data blocks on the channel that holds
 * the detector, and how it stops channels for an element. The fixture builds a two-channel
 * chromatograph on a running clock, adds one detector and wires the hub to both. Each test feeds
 * values through SaveDetectorValue with a mark: 1 while saving, 0 to end the run. It then drains
 * the channel's block queue with Blocks and decodes the header and big-endian floats with
 * BigEndianAt and FloatAt.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "bus/Adapter.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"

namespace {

// A chromatograph of two channels (start numbers 0 and 1) on a running clock, wired into a hub.
class AdapterDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint8_t i = 0; i < 2; ++i) {
            CChannel channel(&rig.clock);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(i);
            chrom.AddChannel(channel);
        }
        hub.SetChrom(&chrom);
        hub.SetGlobalTime(&rig.clock);
        // The 5 given here comes back as byte 4 of every block this detector saves.
        detector = model_rig::Make<CDetector>(TYPE_DET, 5);
        // These four bytes open every block of this detector, most significant first.
        detector->SetUniqueNumber(0x01020304);  // its board's
        chrom.AddDetector(detector);
        // Cleared so that each test's console checks see only what its own calls print.
        console.Clear();
    }

    // Pops until PopDetSaveData returns an empty optional, in queue order, so afterwards the
    // channel holds no blocks.
    std::vector<std::string> Blocks(CChannel& channel) {
        std::vector<std::string> blocks;
        while (std::optional<std::string> block = channel.PopDetSaveData()) {
            blocks.push_back(*block);
        }
        return blocks;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    CChromatograph chrom;
    CAdapter hub;
    CDetector* detector = nullptr;
};

// The caller must keep offset + 4 within the block. The cast to uint8_t keeps a byte with its top
// bit set from sign-extending into the upper bits; bytes 01 02 03 04 give 0x01020304.
uint32_t BigEndianAt(const std::string& block, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<uint8_t>(block[offset + i]);
    }
    return v;
}

// Reinterprets the big-endian word's bits as a float, so the bytes 3F 00 00 00 give 0.5.
float FloatAt(const std::string& block, size_t offset) {
    const uint32_t bits = BigEndianAt(block, offset);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

TEST_F(AdapterDataTest, TheHundredthSampleBuildsOneBlockAndMarkZeroFlushesTheTail) {
    CChannel& channel = chrom.GetChannel(0);
    ASSERT_EQ(chrom.GetChannelByElement(detector->CElement::GetUniqueNumber()), &channel);
    // These 99 values run from 0.5 to 98.5; none of them fills a block yet, but the detector
    // already counts as saving on its channel.
    for (int k = 0; k < 99; ++k) {
        hub.SaveDetectorValue(detector, static_cast<float>(k) + 0.5f, 1);
    }
    EXPECT_EQ(channel.GetDetSaveDataCount(), 0u);
    EXPECT_EQ(channel.GetSavingDetCount(), 1);
    hub.SaveDetectorValue(detector, 99.5f, 1);
    EXPECT_EQ(detector->GetSaveQueueSize(), 0u);
    EXPECT_EQ(console.Text(), "RUN: SaveToLog\n");
    std::vector<std::string> blocks = Blocks(channel);
    ASSERT_EQ(blocks.size(), 1u);
    const std::string& block = blocks[0];
    // 408 bytes are an 8-byte header plus 100 floats of 4 bytes each.
    ASSERT_EQ(block.size(), 408u);
    EXPECT_EQ(BigEndianAt(block, 0), 0x01020304u);
    EXPECT_EQ(static_cast<uint8_t>(block[4]), 5);
    EXPECT_EQ(static_cast<uint8_t>(block[5]), static_cast<uint8_t>(detector->GetCompNumber()));
    EXPECT_EQ(static_cast<uint8_t>(block[6]), detector->GetFrequency());
    EXPECT_EQ(static_cast<uint8_t>(block[7]), 100);
    EXPECT_EQ(FloatAt(block, 8), 0.5f);
    // Offset 8 + 4 × 99 = 404 holds the hundredth and last value.
    EXPECT_EQ(FloatAt(block, 8 + 4 * 99), 99.5f);
    // The first value's bytes as the data file keeps them: 0.5 is 0x3F000000.
    EXPECT_EQ(block.substr(8, 4), std::string("\x3F\x00\x00\x00", 4));

    // Three more, then the run ends: the tail goes out though no data file is open.
    ASSERT_EQ(channel.IsDetSaveFileOpened(), 0);
    // A partial tail starts after the full block.
    for (float v : {1.0f, -2.0f, 3.25f}) {
        hub.SaveDetectorValue(detector, v, 1);
    }
    // Mark 0 flushes the tail as 8 + 3 × 4 = 20 bytes, with count byte 3; the second value, -2.0,
    // sits at offset 12.
    hub.SaveDetectorValue(detector, 42.0f, 0);
    blocks = Blocks(channel);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 8u + 12u);
    EXPECT_EQ(static_cast<uint8_t>(blocks[0][7]), 3);
    EXPECT_EQ(FloatAt(blocks[0], 12), -2.0f);
    EXPECT_EQ(channel.GetSavingDetCount(), 0);
    EXPECT_EQ(detector->IsSaving(), 0);

    // A mark 0 of a detector that is not saving leaves the count at 0 (it does not wrap).
    hub.SaveDetectorValue(detector, 1.0f, 0);
    EXPECT_EQ(channel.GetSavingDetCount(), 0);
    EXPECT_EQ(channel.GetDetSaveDataCount(), 0u);
}

TEST_F(AdapterDataTest, EachDetectorCountsItselfOnAndOffItsChannelOnce) {
    CChannel& channel = chrom.GetChannel(0);
    // The count of 2 below shows this second detector also lands on channel 0.
    CDetector* second = model_rig::Make<CDetector>(TYPE_DET, 5);
    chrom.AddDetector(second);
    hub.SaveDetectorValue(detector, 1.0f, 1);
    hub.SaveDetectorValue(detector, 1.0f, 1);
    hub.SaveDetectorValue(second, 1.0f, 1);
    EXPECT_EQ(channel.GetSavingDetCount(), 2);
    hub.SaveDetectorValue(detector, 1.0f, 0);
    EXPECT_EQ(channel.GetSavingDetCount(), 1);
    hub.SaveDetectorValue(second, 1.0f, 0);
    EXPECT_EQ(channel.GetSavingDetCount(), 0);
    // Each detector's mark 0 flushes its own tail, so there is one block per detector.
    EXPECT_EQ(Blocks(channel).size(), 2u);
}

TEST_F(AdapterDataTest, ADetectorInNoChannelSavesNothing) {
    // With no channel holding the detector, the hub finds nowhere to save.
    chrom.GetChannel(0).RemoveElement(detector);
    hub.SaveDetectorValue(detector, 1.0f, 1);
    EXPECT_EQ(detector->GetSaveQueueSize(), 0u);
    EXPECT_EQ(detector->IsSaving(), 0);
}

TEST_F(AdapterDataTest, StopElementAnalysisStopsTheChannelsThatHoldTheElement) {
    model_rig::CountingElement element;
    element.SetUniqueNumber(500);
    // In no channel: nothing happens.
    hub.StopElementAnalysis(&element);
    EXPECT_EQ(chrom.GetChannel(0).IsEndSignal(), 0);
    EXPECT_EQ(chrom.GetChannel(1).IsEndSignal(), 0);
    EXPECT_EQ(console.Text(), "");
    // In the second channel only.
    chrom.GetChannel(1).AddElement(&element);
    hub.StopElementAnalysis(&element);
    EXPECT_EQ(chrom.GetChannel(0).IsEndSignal(), 0);
    EXPECT_EQ(chrom.GetChannel(1).IsEndSignal(), 1);
    // Shared by all channels: every channel stops.
    chrom.GetChannel(1).ClearEndSignal();
    chrom.GetChannel(0).AddElement(&element);
    hub.StopElementAnalysis(&element);
    EXPECT_EQ(chrom.GetChannel(0).IsEndSignal(), 1);
    EXPECT_EQ(chrom.GetChannel(1).IsEndSignal(), 1);
    // The element is a local, so it is taken out of both channels before it goes out of scope.
    chrom.GetChannel(0).RemoveElement(&element);
    chrom.GetChannel(1).RemoveElement(&element);
}
