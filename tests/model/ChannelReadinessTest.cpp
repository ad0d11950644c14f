/*
 * Asks a channel whether it may run, after adding parts through the shared fixture. The checks
 * cover the not-ready and blocking verdicts, gas readiness, prelaunch, ignition permission and the
 * burning state. Check feeds the two external inputs, the supply and the PC flag to IsNotReady,
 * and returns its result with the blocking flag it writes.
 */
#include <gtest/gtest.h>

#include "accessories/TDesorber.h"
#include "model/ChannelTestSupport.h"
#include "regulation/Ezd.h"

using namespace channel_test;

namespace {

class ChannelReadinessTest : public ChannelTest {
protected:
    // Not ready, and blocking, for the inputs of a runtime cycle pass.
    std::pair<uint8_t, uint8_t> Check(uint8_t ext1 = 1, uint8_t ext2 = 1, uint8_t supply = 1, uint8_t pc = 1) {
        // Preset to 7, which no case expects, so each verdict shows the value that IsNotReady
        // wrote.
        uint8_t blocking = 7;
        uint8_t notReady = channel.IsNotReady(ext1, ext2, supply, pc, &blocking);
        return {notReady, blocking};
    }
    using Verdict = std::pair<uint8_t, uint8_t>;
};

}  // namespace

TEST_F(ChannelReadinessTest, NoPcAndNoBlowingRunBlocks) {
    // Without a PC the channel is not ready and blocks, unless a blowing run is going on.
    EXPECT_EQ(Check(1, 1, 1, 0), (Verdict{1, 1}));
    channel.SetBlowingRun();
    EXPECT_EQ(Check(1, 1, 1, 0), (Verdict{0, 0}));
    EXPECT_EQ(Check(), (Verdict{0, 0}));
}

TEST_F(ChannelReadinessTest, PassportPermitBlocksWhateverElseHolds) {
    channel.SetPassportPermit(1);
    EXPECT_EQ(Check(), (Verdict{1, 1}));
}

TEST_F(ChannelReadinessTest, ManualDeviceWaitsForItsOwnExternalInput) {
    ManualDevice(2);
    // Manual device 2 follows only the second external input; the first does not matter.
    EXPECT_EQ(Check(0, 1), (Verdict{0, 0}));
    EXPECT_EQ(Check(1, 0), (Verdict{1, 1}));
    EXPECT_EQ(Check(0, 0), (Verdict{1, 1}));
}

TEST_F(ChannelReadinessTest, ThermalDesorberHoldsOnlyOutsideASeries) {
    CTDesorber& desorber = Add<CTDesorber>(TYPE_ED, EXT_DEV_TDS);
    desorber.SetStateFlags(4);
    // State flag 4 of the desorber makes the channel not ready without blocking, but only outside
    // a series.
    EXPECT_EQ(Check(), (Verdict{1, 0}));
    channel.SetSeries(1);
    EXPECT_EQ(Check(), (Verdict{0, 0}));
}

TEST_F(ChannelReadinessTest, CaptureDetectorNotReadyDoesNotBlock) {
    CEZD& capture = Add<CEZD>(TYPE_DET, DET_ECD);
    EXPECT_EQ(Check(), (Verdict{0, 0}));
    capture.SetBoardVersion(1);
    capture.AddPoints(16777200, 0, 0, 0, 0);  // full scale: far above the ready band
    ASSERT_GT(capture.GetCurrentValue(), 9500.0f);
    // A capture detector reading above 9500 makes the channel not ready, yet it does not block.
    EXPECT_EQ(Check(), (Verdict{1, 0}));
}

TEST_F(ChannelReadinessTest, FlameOutAndMissingSupplyBlock) {
    CPID& flame = Add<CPID>(TYPE_DET, DET_FID);
    flame.SetFlameControl(1);
    EXPECT_EQ(Check(), (Verdict{1, 1}));  // no flame and no valid source without supply
    flame.SetFlameControl(0);
    flame.SetSourceCode(22000);  // source type 5 needs no supply
    // Without flame control and with source type 5, a missing supply no longer blocks.
    EXPECT_EQ(Check(1, 1, 0), (Verdict{0, 0}));
}

TEST_F(ChannelReadinessTest, GasReadinessAsksEveryPart) {
    EXPECT_EQ(channel.IsGasReady(), 1);
    CClapan& clapan = Clapan();
    CRegulator& gas = Regulator();
    clapan.SetRegulator(0, &gas);
    // The channel's gas readiness equals the clapan's, whichever it is here.
    EXPECT_EQ(channel.IsGasReady(), clapan.IsGasChannelReady() ? 1 : 0);
}

TEST_F(ChannelReadinessTest, VaporizerCryoPrelaunchIsAPrelaunch) {
    EXPECT_EQ(channel.HasPrelaunch(), 0);
    CThermostat& zone = Thermostat(Vaporizer());
    zone.SetCryo(1);
    EXPECT_EQ(channel.HasPrelaunch(), 0);
    zone.SetCryoPrelaunch(1);
    // Cryo alone is no prelaunch; only the cryo prelaunch flag makes one.
    EXPECT_EQ(channel.HasPrelaunch(), 1);
}

TEST_F(ChannelReadinessTest, IgnitionWaitsTenSecondsOfFlameOut) {
    CPID& flame = FlameDetector();
    flame.SetFlameControl(1);
    HeatTo(*flame.GetThermostat(), 150.0f);
    flame.SetIgnitionStateTime(1000);
    // 1010 is exactly 10 after the state time of 1000 and is refused, so the wait must be
    // exceeded, as at 1011.
    EXPECT_EQ(channel.IsIgnitionAllowed(1010), 0);
    EXPECT_EQ(channel.IsIgnitionAllowed(1011), 1);
    // A burning flame renews its time, so the wait starts again.
    flame.SetFlameStep(1);
    flame.SetSubType(DET_FPD);
    // A photometric detector on flame step 1 counts as burning, so ignition is refused and its
    // state time moves to 2000.
    EXPECT_EQ(channel.IsIgnitionAllowed(2000), 0);
    EXPECT_EQ(flame.GetIgnitionStateTime(), 2000u);
}

TEST_F(ChannelReadinessTest, IgnitionTemperatureRules) {
    CPID& flame = FlameDetector();
    flame.SetFlameControl(1);
    CThermostat& zone = *flame.GetThermostat();
    HeatBelow(zone, 150.0f);
    EXPECT_EQ(channel.IsIgnitionAllowed(100), 0);
    HeatTo(zone, 150.0f);
    EXPECT_EQ(channel.IsIgnitionAllowed(100), 1);

    // With a nitrogen-phosphorus detector every flame zone must sit within 1.0 of its set point.
    flame.SetSubType(DET_NPD);
    zone.SetProgram(0, Programme({{200.0f, 0}}));
    zone.SetAnalysisMode();
    HeatTo(zone, 198.5f);
    // 198.5 is 1.5 away from the 200.0 set point and is refused; 199.5 is within 1.0.
    EXPECT_EQ(channel.IsIgnitionAllowed(100), 0);
    HeatTo(zone, 199.5f);
    EXPECT_EQ(channel.IsIgnitionAllowed(100), 1);
}

TEST_F(ChannelReadinessTest, IgnitionWaitsForTheZoneToSettle) {
    CPID& flame = FlameDetector();
    flame.SetFlameControl(1);
    HeatTo(*flame.GetThermostat(), 200.0f);
    flame.SetHeatWait(1);
    flame.SetTempReached(1);
    flame.SetTempReachedTime(1000);
    EXPECT_EQ(channel.IsIgnitionAllowed(1899), 0);
    // Settling takes 900 after the reached time of 1000, so 1899 is refused and 1900 allowed. Once
    // the temperature is no longer reached, no amount of time helps.
    EXPECT_EQ(channel.IsIgnitionAllowed(1900), 1);
    flame.SetTempReached(0);
    EXPECT_EQ(channel.IsIgnitionAllowed(5000), 0);
}

TEST_F(ChannelReadinessTest, PhotometricFlameLitByTheStartIsNotShownAsBurning) {
    CPID& photometer = FlameDetector(DET_FPD);
    photometer.StartBurning();
    EXPECT_EQ(channel.IsBurning(), 1);
    photometer.SetStartIgnition(1);
    // With start ignition set, the burning photometric flame is hidden from the channel's burning
    // state.
    EXPECT_EQ(channel.IsBurning(), 0);
}
