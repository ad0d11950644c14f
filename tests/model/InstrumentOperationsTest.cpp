/*
 * Checks CChromatograph's instrument-wide operations through the ChannelTest fixture: overheating
 * notices posted into an EventQueue, rerunning and resetting channel methods, the main-supply
 * check, the answers of an empty instrument, lookup by external port and the element dump.
 * Elements come from fixture helpers and go to the fixture's chromatograph. Results are read back
 * from the chromatograph, the queue, the elements and the captured console.
 */
#include <gtest/gtest.h>

#include "model/MessageQueue.h"
#include "model/Chromatograph.h"
#include "model/ChannelTestSupport.h"

using namespace channel_test;

namespace {

class InstrumentOperationsTest : public ChannelTest {
protected:
    // Sets the type itself, as element creators do, and passes the heap thermostat to the
    // chromatograph; the fixture never deletes it.
    CThermostat& AddThermostat(float maxTemp) {
        auto* thermostat = new CThermostat();
        thermostat->SetType(TYPE_THERM);
        thermostat->SetMaxTemp(maxTemp);
        chromatograph.AddThermostat(thermostat);
        return *thermostat;
    }

    CChromatograph chromatograph;
    EventQueue events;
};

}  // namespace

// The trip point sits at 120 for a thermostat whose maximum is 100: just below it CheckTemp
// answers 0, and at 120 it answers 1.
TEST_F(InstrumentOperationsTest, OverheatingPostsOncePerEpisode) {
    CThermostat& oven = AddThermostat(100.0f);
    HeatBelow(oven, 120.0f);
    EXPECT_EQ(chromatograph.CheckTemp(events), 0);
    EXPECT_EQ(GetMessageCount(events), 0u);

    // The first check of an episode stores one notice and raises the relay flag, which marks the
    // episode as reported.
    HeatTo(oven, 120.0f);
    EXPECT_EQ(chromatograph.CheckTemp(events), 1);
    EXPECT_TRUE(console.Contains("ERROR: CChromatograph::CheckTemp:OVERHEATING = 0\n"));
    EXPECT_EQ(oven.GetRelayFlag(), 1);
    MessageRecord record;
    PopMessageRecord(events, record);
    EXPECT_EQ(record.source, 0u);
    EXPECT_EQ(record.number, 0u);  // no element heats with it
    EXPECT_EQ(record.code, 1530u);

    // Still overheated, the check answers 1 again but posts nothing, because the relay flag is
    // already up.
    HeatTo(oven, 121.0f);
    EXPECT_EQ(chromatograph.CheckTemp(events), 1);
    EXPECT_TRUE(console.Contains("ERROR: CChromatograph::CheckTemp:OVERHEATING = 1\n"));
    EXPECT_EQ(GetMessageCount(events), 0u);

    // Cooling below the trip point lowers the flag, so the next overheating episode is reported
    // again.
    HeatBelow(oven, 120.0f);
    EXPECT_EQ(chromatograph.CheckTemp(events), 0);
    EXPECT_EQ(oven.GetRelayFlag(), 0);
}

TEST_F(InstrumentOperationsTest, OverheatingNoticeWaitsForRoomInAFullQueue) {
    CThermostat& oven = AddThermostat(100.0f);
    for (uint32_t i = 0; i < MessageQueue::kCapacity; ++i) {
        ASSERT_TRUE(events.Post(0, 0, 1));
    }
    HeatTo(oven, 125.0f);
    EXPECT_EQ(chromatograph.CheckTemp(events), 1);
    EXPECT_EQ(oven.GetRelayFlag(), 0);  // nothing was stored, so the episode is not yet reported

    MessageRecord record;
    // Popping one record frees one slot. The next check stores the delayed notice, raises the flag
    // and fills the queue again, and a further check adds nothing.
    PopMessageRecord(events, record);
    EXPECT_EQ(chromatograph.CheckTemp(events), 1);
    EXPECT_EQ(oven.GetRelayFlag(), 1);
    EXPECT_EQ(GetMessageCount(events), MessageQueue::kCapacity);
    EXPECT_EQ(chromatograph.CheckTemp(events), 1);
    EXPECT_EQ(GetMessageCount(events), MessageQueue::kCapacity);
}

TEST_F(InstrumentOperationsTest, RerunLeavesChannelsOffOrCoolingAlone) {
    const uint8_t stages[] = {STAGE_OFF, STAGE_PREPARATION, STAGE_READY, STAGE_BLOWING, STAGE_COOLING, STAGE_ANALYSIS};
    for (uint8_t stage : stages) {
        CChannel copy(&clock);
        copy.SetStage(stage);
        copy.SetBlowingRun();
        chromatograph.AddChannel(copy);
    }
    // Off and cooling channels keep their stage, and preparation stays as it is. Ready, blowing
    // and analysis channels go back to preparation, and the blowing-run mark survives on all six.
    EXPECT_EQ(chromatograph.ReRunMethod(5), 1);
    EXPECT_TRUE(console.Contains("RERUNNING METHOD FROM CHROMATOGRAPH ChannelsCount = 6\n"));
    const uint8_t after[] = {STAGE_OFF, STAGE_PREPARATION, STAGE_PREPARATION, STAGE_PREPARATION, STAGE_COOLING,
                             STAGE_PREPARATION};
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        EXPECT_EQ(chromatograph.GetChannel(i).GetStage(), after[i]) << i;
        EXPECT_EQ(chromatograph.GetChannel(i).IsBlowingRun(), 1) << i;
    }

    chromatograph.GetChannel(1).SetStage(STAGE_ANALYSIS);
    // ResetChannelStages puts a channel that was in analysis back to off, and RunCooling then
    // moves channel 0 into cooling.
    chromatograph.ResetChannelStages();
    EXPECT_EQ(chromatograph.GetChannel(1).GetStage(), STAGE_OFF);
    EXPECT_EQ(chromatograph.RunCooling(6), 1);
    EXPECT_EQ(chromatograph.GetChannel(0).GetStage(), STAGE_COOLING);
}

TEST_F(InstrumentOperationsTest, MainSupplyIsGoodStrictlyInsideItsRange) {
    auto* detector = new CPID();
    detector->SetType(TYPE_DET);
    detector->SetSubType(DET_FID);
    chromatograph.AddDetector(detector);
    detector->SetMainSupplyCode(39718);  // about 200 V
    EXPECT_FALSE(chromatograph.IsMainSupplyVoltageOk());  // no valid source
    detector->SetSourceCode(22000);
    EXPECT_TRUE(chromatograph.IsMainSupplyVoltageOk());
    // 150 V and 250 V lie between these codes.
    const std::pair<uint16_t, bool> cases[] = {{29789, false}, {29790, true}, {49648, true}, {49649, false}};
    // These are the neighbouring codes on each side of both limits: the codes just inside are
    // accepted and the codes just outside are not.
    for (const auto& [code, ok] : cases) {
        detector->SetMainSupplyCode(code);
        EXPECT_EQ(chromatograph.IsMainSupplyVoltageOk(), ok) << code;
    }
}

TEST_F(InstrumentOperationsTest, MinimaAndNeutralAnswers) {
    // With no detectors or vaporizers both minima answer 1000. An empty instrument reports carrier
    // gas present, no flame detector, no channel on port 2 and a comp number of 1.
    EXPECT_EQ(chromatograph.GetMinDetectorTemp(), 1000.0f);
    EXPECT_EQ(chromatograph.GetMinVaporizerTemp(), 1000.0f);
    EXPECT_TRUE(chromatograph.IsCarrierGasPresent());
    EXPECT_FALSE(chromatograph.HasFlameDetector());
    EXPECT_EQ(chromatograph.GetChannelByExtPort(2), nullptr);
    EXPECT_FALSE(chromatograph.IsExtPortChannelReady(2));
    EXPECT_EQ(chromatograph.GetCompNumber(), 1);
    EXPECT_EQ(chromatograph.CheckTemp(events), 0);

    // Two flame detectors are set to 150 and 80.5, and the minimum detector temperature picks the
    // cooler one.
    CPID& hot = FlameDetector();
    HeatTo(*hot.GetThermostat(), 150.0f);
    CPID& cool = FlameDetector();
    HeatTo(*cool.GetThermostat(), 80.5f);
    chromatograph.AddChannel(channel);
    EXPECT_NEAR(chromatograph.GetMinDetectorTemp(), 80.5f, 0.01f);
}

TEST_F(InstrumentOperationsTest, ExternalInputServesTheChannelOfItsManualDevice) {
    // After a manual device on external port 2 and the fixture channel are added, port 2 finds a
    // channel and port 1 finds none.
    ManualDevice(2);
    chromatograph.AddChannel(channel);
    CChannel* served = chromatograph.GetChannelByExtPort(2);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(chromatograph.GetChannelByExtPort(1), nullptr);
    served->SetStage(STAGE_PREPARATION);
    EXPECT_FALSE(chromatograph.IsExtPortChannelReady(2));
    served->SetStage(STAGE_READY);
    EXPECT_TRUE(chromatograph.IsExtPortChannelReady(2));
}

TEST_F(InstrumentOperationsTest, DumpNamesEveryQueue) {
    // Every element queue is printed under its own title. The regulator and gas-channel titles end
    // their line, and the others are followed by a space.
    chromatograph.PrintElements();
    for (const char* title : {"THERMOSTATS: ", "TAPS: ", "CLAPANS: ", "VAPORIZERS: ", "COMMONELEMENTS: ", "CHANNELS: ",
                              "DETECTORS: ", "SINGLETHERMS: ", "REGULATORS: \n", "GAS CHANNELS: \n", "DOORS: ",
                              "GAS INDICATORS: ", "INJECTORS: ", "INPORTS: ", "EXTDEVS: "}) {
        EXPECT_TRUE(console.Contains(title)) << title;
    }
}
