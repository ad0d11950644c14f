/*
 * Checks how the LED driver turns beeper, alarm and channel-stage changes into writes to the LED
 * slave and the I/O expander on a simulated I2C bus, by reading the selectors and lamp byte back
 * from the bus. The beeper is sent only on a change, while the stage display is sent on every
 * call. A derived fixture builds a two-channel chromatograph with an oven and a column zone. It
 * then checks the free function that sets the column-temperature and not-ready LEDs from that
 * model. Every test shares one driver, so cases in a table run in order and see the outputs the
 * earlier cases left.
 */
#include "ui/LedDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimI2CBus.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/I2CPanel.h"

namespace {

using platform::sim::SimI2CBus;

class LedDriverTest : public ::testing::Test {
protected:
    void SetUp() override { SetPanelI2CBus(&bus); }
    void TearDown() override { SetPanelI2CBus(nullptr); }

    // Counts only the transfers sent to the LED slave, leaving out writes to the display and
    // expander.
    size_t LedWrites() const {
        size_t count = 0;
        for (const SimI2CBus::Transfer& transfer : bus.Transfers()) {
            count += transfer.slave == SimI2CBus::kLedSlave ? 1 : 0;
        }
        return count;
    }
    // Reads back the code that the bus's selector bytes hold for output n.
    uint8_t Output(int n) const { return SimI2CBus::OutputCode(bus.Snapshot().ledSelectors, n); }

    platform::sim::CaptureConsole console;
    SimI2CBus bus;
    CLedDriver leds;
};

// The codes the selectors hold for a lit, a dark and a blinking output.
constexpr uint8_t kLit = 0;
constexpr uint8_t kDark = 1;
constexpr uint8_t kBlink = 2;

}  // namespace

TEST_F(LedDriverTest, BeeperIsSentOnlyWhenItChanges) {
    EXPECT_FALSE(leds.IsBeeping());
    // The beeper's selector byte starts at 0x55.
    EXPECT_EQ(leds.GetLedState()[3], 0x55);
    // The first BeepOn sends one LED write, which returns 2.
    EXPECT_EQ(leds.BeepOn(), 2);
    EXPECT_EQ(LedWrites(), 1u);
    EXPECT_TRUE(leds.IsBeeping());
    EXPECT_EQ(Output(15), kLit);
    leds.BeepOn();
    // A second BeepOn logs again but sends nothing, because the state is unchanged.
    EXPECT_EQ(LedWrites(), 1u);

    leds.BeepOff();
    EXPECT_EQ(leds.GetLedState()[3], 0x40);
    EXPECT_EQ(LedWrites(), 2u);
    // Each BeepOn logs, including the one that was not sent; BeepOff logs twice.
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"Run: BeepOn", "Run: BeepOn", "Run: BeepOff", "fl = 1"}));
    leds.BeepOffNow();
    // BeepOffNow sends even though the beeper is already off.
    EXPECT_EQ(LedWrites(), 3u);
}

TEST_F(LedDriverTest, AlarmHoldsThroughBeepOffAndEndsWithTheBeeperOn) {
    leds.AlarmOn();
    EXPECT_TRUE(leds.IsAlarmOn());
    // With the alarm on, BeepOff returns 1, and the byte becomes 0xC0 rather than the 0x40 it
    // becomes without the alarm.
    EXPECT_EQ(leds.BeepOff(), 1);
    EXPECT_EQ(leds.GetLedState()[3], 0xC0);
    EXPECT_EQ(bus.Snapshot().ledSelectors[3], 0xC0);

    leds.AlarmOff();
    EXPECT_EQ(leds.GetLedState()[3], 0x00);
    // Ending the alarm leaves the beeper on, so a separate BeepOff is needed.
    EXPECT_TRUE(leds.IsBeeping());
    leds.BeepOff();
    EXPECT_FALSE(leds.IsBeeping());
}

TEST_F(LedDriverTest, BeeperSendWithoutTheBusAnswersMinusOne) {
    bus.SetMissing(true);  // the send fails with -1: not a short write, so the state is kept
    EXPECT_EQ(leds.BeepOn(), -1);
    EXPECT_TRUE(leds.IsBeeping());
}

TEST_F(LedDriverTest, ChannelStagesAreSentEvenWhenNothingChanged) {
    leds.ShowChannelStages(0, 0);
    leds.ShowChannelStages(0, 0);
    // Identical calls still send every time: two LED writes and two expander writes.
    EXPECT_EQ(LedWrites(), 2u);
    size_t lampWrites = 0;
    for (const SimI2CBus::Transfer& transfer : bus.Transfers()) {
        lampWrites += transfer.slave == SimI2CBus::kExpanderSlave ? 1 : 0;
    }
    EXPECT_EQ(lampWrites, 2u);
}

TEST_F(LedDriverTest, ChannelStagesDriveTheirLedsAndLamps) {
    // The stages of the two channels, the expected code of each of the six outputs the stages
    // drive, and the expected expander lamp byte.
    struct Case {
        uint8_t stage1;
        uint8_t stage2;
        uint8_t led0, led2, led6, led7, led8, led1;
        uint8_t lamps;
    };
    // Channel 1 stage 4 lights outputs 0 and 7 and turns the lamp byte to 0x01. Channel 2 stage 4
    // lights output 1 and turns it to 0x02. The other rows leave the lamps at 0x03.
    const Case cases[] = {
        {0, 0, kDark, kDark, kDark, kDark, kDark, kDark, 0x03},
        {1, 0, kDark, kDark, kDark, kDark, kLit, kDark, 0x03},
        {2, 0, kDark, kDark, kDark, kBlink, kBlink, kDark, 0x03},
        {3, 0, kDark, kDark, kDark, kDark, kBlink, kDark, 0x03},
        {4, 0, kLit, kDark, kDark, kLit, kDark, kDark, 0x01},
        {5, 0, kDark, kBlink, kDark, kDark, kBlink, kDark, 0x03},
        {6, 0, kDark, kLit, kDark, kDark, kDark, kDark, 0x03},
        {7, 0, kDark, kDark, kDark, kBlink, kDark, kDark, 0x03},
        {8, 0, kDark, kDark, kDark, kDark, kLit, kDark, 0x03},
        {9, 0, kDark, kDark, kLit, kDark, kDark, kDark, 0x03},
        {9, 2, kDark, kDark, kLit, kDark, kDark, kBlink, 0x03},
        {9, 4, kDark, kDark, kLit, kDark, kDark, kLit, 0x02},
        {9, 9, kDark, kDark, kLit, kDark, kDark, kDark, 0x03},
        // An unknown stage of channel 1 leaves its outputs as they were.
        {10, 4, kDark, kDark, kLit, kDark, kDark, kLit, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.stage1) << "/" << int(c.stage2));
        leds.ShowChannelStages(c.stage1, c.stage2);
        EXPECT_EQ(Output(0), c.led0);
        EXPECT_EQ(Output(2), c.led2);
        EXPECT_EQ(Output(6), c.led6);
        EXPECT_EQ(Output(7), c.led7);
        EXPECT_EQ(Output(8), c.led8);
        EXPECT_EQ(Output(1), c.led1);
        EXPECT_EQ(bus.Snapshot().expanderOutput, c.lamps);
    }
}

namespace {

// Two channels; the column zone runs in the first.
class PanelLedsTest : public LedDriverTest {
protected:
    // Adds two channels with start numbers 1 and 2, an oven thermostat, and a column zone tied to
    // that oven and placed in channel 0. It then clears the console, so messages from the setup
    // are not counted.
    void SetUp() override {
        LedDriverTest::SetUp();
        for (uint8_t i = 0; i < 2; ++i) {
            CChannel channel(&rig.clock);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(static_cast<uint8_t>(i + 1));
            chrom.AddChannel(channel);
        }
        oven = model_rig::Make<CThermostat>(TYPE_THERM, 0);
        chrom.AddThermostat(oven);
        column = model_rig::Make<CSingleTherm>(TYPE_ST, 1);
        column->SetThermostat(oven);
        chrom.AddSingleTherm(column);
        chrom.GetChannel(0).AddElement(column);
        // Sets the chromatograph's work mode to 1 before the LEDs are updated.
        chrom.SetWorkMode(1);
        // The top of the sensor table: a whole number of degrees.
        oven->AddReading(0xFFFFFFFFu);
        console.Clear();
    }

    model_rig::RunningClock rig;
    CChromatograph chrom;
    CThermostat* oven = nullptr;
    CSingleTherm* column = nullptr;
};

}  // namespace

TEST_F(PanelLedsTest, ColumnLedsCompareTheTemperatureWithTheSetPointOutsideOneDegree) {
    const float t = oven->GetTemperature();
    // A whole-degree temperature makes t + 1.0f and t - 1.0f exact, so the boundary rows test
    // exactly one degree.
    ASSERT_EQ(t, std::floor(t));
    // The column element's own stage is off, so the LEDs below follow channel 0's ready stage.
    ASSERT_EQ(chrom.GetElementStage(column->GetUniqueNumber()), STAGE_OFF);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    // In blowing mode, the set point given below is the one the oven reports as desired.
    oven->SetBlowingMode();
    struct Case {
        float setPoint;
        uint8_t falling, steady, rising;
    };
    // A set point more than one degree above the temperature lights rising, and more than one
    // below lights falling. Within one degree, and exactly at it, only an equal set point lights
    // steady.
    const Case cases[] = {
        {t + 1.0f, kDark, kDark, kDark},  // exactly S - 1.0
        {t - 1.0f, kDark, kDark, kDark},  // exactly S + 1.0
        {t, kDark, kLit, kDark},
        {t + 5.0f, kDark, kDark, kLit},
        {t - 5.0f, kLit, kDark, kDark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setPoint);
        oven->SetBlowingTemp(c.setPoint);
        ASSERT_EQ(oven->GetDesiredTemp(0), c.setPoint);
        UpdatePanelLeds(chrom, leds);
        EXPECT_EQ(Output(3), c.falling);
        EXPECT_EQ(Output(4), c.steady);
        EXPECT_EQ(Output(5), c.rising);
    }
    // Outside the stages that compare, all three go dark.
    chrom.GetChannel(0).SetStage(STAGE_BLOWING);
    // Only outputs 4 and 5 are checked dark here.
    UpdatePanelLeds(chrom, leds);
    EXPECT_EQ(Output(4), kDark);
    EXPECT_EQ(Output(5), kDark);
}

TEST_F(PanelLedsTest, NotReadyLedFollowsTheChannelsAndGoesDarkWhenAllAreOff) {
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    chrom.GetChannel(0).SetReady(0);
    chrom.GetChannel(1).SetReady(1);
    UpdatePanelLeds(chrom, leds);
    // Channel 0 is not ready, so output 9 is lit, even though channel 1 is ready.
    EXPECT_EQ(Output(9), kLit);
    chrom.GetChannel(0).SetReady(1);
    UpdatePanelLeds(chrom, leds);
    // Both channels are ready, so output 9 goes dark.
    EXPECT_EQ(Output(9), kDark);
    chrom.GetChannel(0).SetReady(0);
    UpdatePanelLeds(chrom, leds);
    ASSERT_EQ(Output(9), kLit);
    chrom.GetChannel(0).SetStage(STAGE_OFF);
    UpdatePanelLeds(chrom, leds);
    // With channel 0 off, its not-ready flag no longer lights output 9.
    EXPECT_EQ(Output(9), kDark);
}
