/*
 * Tests how the link builds and queues what it sends to accessories: channel state frames,
 * configuration payloads, the command queue, removal of acknowledged data frames, the pace of the
 * periphery pass and the conditioner's set-point check, plus the deadline rules of
 * platform::Periodic. The fixture builds a model of two channels and initialises the link with no
 * platform, so sends only add to its queues, and the tests read queue counts, acknowledgement
 * waits and console lines. Place puts an accessory into the model and into the chosen channels.
 * State and Config turn a device into the payload bytes the unit would send.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "instrument/Panel.h"
#include "link/AccessoryFrames.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/Clock.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using SendBytes = std::vector<uint8_t>;

// Sentinels for Place's channel argument; -1 equals no channel index, so the device ends up in no
// channel.
constexpr int kSendNoChannel = -1;
// Puts the device into every channel, as a shared sampler is.
constexpr int kSendEveryChannel = -2;

// Two channels (start numbers 0 and 1), a link without a platform (its frames stay queued) and the
// accessories a test places.
class AccessorySendingTest : public ::testing::Test {
protected:
    AccessorySendingTest() {
        for (uint8_t i = 0; i < 2; ++i) {
            CChannel channel(&time);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(i);
            chrom.AddChannel(channel);
        }
        // The link reads the model and the clock through the panel's wiring, so both are set
        // before Init.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
        link.Init(&panel, nullptr);
    }

    // Each call takes the next unique number from 200 upwards and sets the port, 1 unless given.
    // The loop checks HasElement before both adding and removing, so channel membership ends as
    // asked whether or not AddExtDev already placed the device in a channel.
    template <typename T>
    T* Place(uint16_t kind, int channel, uint8_t port = 1) {
        auto* device = new T();
        device->SetType(TYPE_ED);
        device->SetSubType(kind);
        device->SetUniqueNumber(nextUnique++);
        device->SetPortNumber(port);
        chrom.AddExtDev(device);
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            CChannel& each = chrom.GetChannel(i);
            const bool wanted = channel == kSendEveryChannel || channel == i;
            if (each.HasElement(device->GetUniqueNumber()) && !wanted) {
                each.RemoveElement(device);
            } else if (!each.HasElement(device->GetUniqueNumber()) && wanted) {
                each.AddElement(device);
            }
        }
        return device;
    }

    // Fails the test if no state frame can be built, and returns only the first Length bytes of
    // the frame.
    SendBytes State(CExtDev& device) {
        PeripheralCadr cadr{};
        int32_t columnT = 0;
        EXPECT_TRUE(BuildChannelStateFrame(chrom, device, cadr, columnT));
        return SendBytes(cadr.Data, cadr.Data + cadr.Length);
    }
    // Returns an empty vector when BuildConfigPayload refuses, so a test checks empty() for
    // "nothing to send".
    SendBytes Config(CExtDev& device) {
        PeripheralCadr cadr{};
        if (!BuildConfigPayload(chrom, device, cadr)) {
            return {};
        }
        return SendBytes(cadr.Data, cadr.Data + cadr.Length);
    }

    platform::sim::CaptureConsole console;
    ClockThread time;
    CChromatograph chrom;
    CPanel panel;
    CExtPanel link;
    uint32_t nextUnique = 200;
};

// Stage numbers index this table, and a stage past its end, such as 255, gets code 1.
TEST(ChannelStateCodeTest, EveryStageHasItsCode) {
    const uint8_t expected[] = {0, 1, 8, 2, 3, 1, 6, 1, 7, 5, 1, 1};
    for (uint8_t stage = 0; stage < sizeof expected; ++stage) {
        EXPECT_EQ(ChannelStateCode(stage), expected[stage]) << "stage " << int(stage);
    }
    EXPECT_EQ(ChannelStateCode(255), 1);
}

// A state frame here is 1, the stage code of the device's channel, then a not-ready flag. It reads
// 1 only in work mode 0 when the channel is not ready. A device in no channel gets code 0 and flag
// 0.
TEST_F(AccessorySendingTest, ChannelStateFollowsTheStageAndReadinessOfTheAccessorysChannel) {
    auto* waiting = Place<CAGS>(EXT_DEV_GAS, 0);
    auto* analysing = Place<CALS>(EXT_DEV_AS, 1);
    auto* nowhere = Place<CAGS>(EXT_DEV_GAS, kSendNoChannel);
    chrom.GetChannel(0).SetStage(STAGE_WAIT_START);
    chrom.GetChannel(0).SetReady(0);
    chrom.GetChannel(1).SetStage(STAGE_ANALYSIS);
    chrom.SetWorkMode(0);
    EXPECT_EQ(State(*waiting), (SendBytes{1, 8, 1}));
    EXPECT_EQ(State(*analysing), (SendBytes{1, 5, 0}));
    EXPECT_EQ(State(*nowhere), (SendBytes{1, 0, 0}));
    // Outside work mode 0 no channel is reported not ready.
    chrom.SetWorkMode(1);
    EXPECT_EQ(State(*waiting), (SendBytes{1, 8, 0}));
}

// A device in both channels gets one code and flag pair per channel, channel 0 first: 5,0 for the
// analysis, then 3 with flag 0 in work mode 1 and flag 1 in work mode 0.
TEST_F(AccessorySendingTest, SharedSamplerHearsOfEveryChannelInOrder) {
    auto* shared = Place<CALS3D>(EXT_DEV_ASD, kSendEveryChannel);
    chrom.GetChannel(0).SetStage(STAGE_ANALYSIS);
    chrom.GetChannel(1).SetStage(STAGE_READY);
    chrom.GetChannel(1).SetReady(0);
    chrom.SetWorkMode(1);
    EXPECT_EQ(State(*shared), (SendBytes{1, 5, 0, 3, 0}));
    chrom.SetWorkMode(0);
    EXPECT_EQ(State(*shared), (SendBytes{1, 5, 0, 3, 1}));
}

TEST_F(AccessorySendingTest, ConditionerWithoutAColumnReadsZero) {
    auto* conditioner = Place<CConditioner>(EXT_DEV_CND, 0);
    chrom.GetChannel(0).SetStage(STAGE_READY);
    // A conditioner frame has two temperature bytes after the code, both 0 without a column.
    EXPECT_EQ(State(*conditioner), (SendBytes{1, 3, 0, 0}));
}

// The temperature is the column reading divided by 1000, truncated, and sent high byte first. A
// reading of 140000 would give t = 140, sent as 0 and 140. The assertion keeps t above zero, so
// the bytes differ from the no-column case.
TEST_F(AccessorySendingTest, ConditionerHearsTheColumnTemperatureInWholeThousandths) {
    auto* conditioner = Place<CConditioner>(EXT_DEV_CND, 0);
    auto* thermostat = new CThermostat();
    thermostat->SetType(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    auto* column = new CSingleTherm();
    column->SetType(TYPE_ST);
    column->SetSubType(1);
    column->SetThermostat(thermostat);
    chrom.AddSingleTherm(column);
    thermostat->AddReading(140000);
    const int32_t reading = chrom.GetColumnTemp(0);
    ASSERT_GT(reading, 1000);
    const int32_t t = reading / 1000;
    EXPECT_EQ(State(*conditioner), (SendBytes{1, 0, static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t & 0xFF)}));
}

TEST_F(AccessorySendingTest, ProgrammeDesorberWaitsForThePrelaunchOfAChannelWithProgrammes) {
    auto* desorber = Place<CDesorberPB>(EXT_DEV_DES, 0);
    auto* sampler = Place<CAGS>(EXT_DEV_GAS, 0, 2);
    chrom.GetChannel(0).SetStage(STAGE_PREPARATION);
    // With no programme in the channel, the desorber in preparation reports code 1, like any other
    // accessory.
    EXPECT_EQ(State(*desorber), (SendBytes{1, 1, 0}));
    auto* thermostat = new CThermostat();
    thermostat->SetType(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    thermostat->SetIsoThermsCount(METHOD_SLOT_WORK, 2);
    auto* oven = new CSingleTherm();
    oven->SetType(TYPE_ST);
    oven->SetSubType(1);
    oven->SetThermostat(thermostat);
    chrom.AddSingleTherm(oven);
    // The check keeps the oven from being added to channel 0 twice if AddSingleTherm already put
    // it there.
    if (!chrom.GetChannel(0).HasElement(oven->GetUniqueNumber())) {
        chrom.GetChannel(0).AddElement(oven);
    }
    ASSERT_TRUE(chrom.GetChannel(0).HasPrograms());
    // Once the channel has programmes, only the desorber reports 10 until the channel is
    // prelaunched. The sampler on the same channel still reads 1.
    EXPECT_EQ(State(*desorber), (SendBytes{1, 10, 0}));
    EXPECT_EQ(State(*sampler), (SendBytes{1, 1, 0}));
    chrom.GetChannel(0).SetPrelaunched();
    EXPECT_EQ(State(*desorber), (SendBytes{1, 1, 0}));
}

TEST_F(AccessorySendingTest, HydrogenSensorConfigurationCarriesItsSevenValues) {
    auto* sensor = Place<CHydroSensor>(EXT_DEV_HS, 0);
    const int32_t values[] = {1, 0, 2, -5, 300, 0, 1000};
    for (uint8_t i = 0; i < 7; ++i) {
        sensor->SetConfigValue(i, values[i]);
    }
    // After the leading 5, the first three values take one byte each, and the last four take two
    // bytes each, low byte first. So -5 gives 0xFB,0xFF, 300 gives 0x2C,0x01 and 1000 gives
    // 0xE8,0x03.
    EXPECT_EQ(Config(*sensor), (SendBytes{5, 1, 0, 2, 0xFB, 0xFF, 0x2C, 0x01, 0, 0, 0xE8, 0x03}));
    // One config frame is queued on port 1, and the config acknowledgement wait counts it.
    link.SendConfig(1);
    EXPECT_EQ(link.GetQueuedPeripheralFrames(1), 1u);
    EXPECT_EQ(link.GetAckWait(1, CExtPanel::kAckConfig), 1);
}

TEST_F(AccessorySendingTest, BonLimitsGoOnlyToABonRunningAProgrammeInAChannel) {
    auto* bon = Place<CBON>(EXT_DEV_BON, 0);
    for (uint8_t i = 0; i < CBON::kLimitCount; ++i) {
        bon->SetLimit(i, 300 + i);
    }
    // A 3, then each limit from 300 to 305 as two bytes, low first: 300 is 0x012C, sent as 0x2C,1.
    const SendBytes expected{3, 0x2C, 1, 0x2D, 1, 0x2E, 1, 0x2F, 1, 0x30, 1, 0x31, 1};
    EXPECT_EQ(Config(*bon), expected);
    // With step 1 erased from the working method, the BON has no configuration to send.
    bon->GetMethod(METHOD_SLOT_WORK)->EraseStep(1);
    EXPECT_TRUE(Config(*bon).empty());
    auto* outside = Place<CBON>(EXT_DEV_BON, kSendNoChannel, 2);
    EXPECT_TRUE(Config(*outside).empty());

    // The wait counts up whatever was sent, for any kind.
    Place<CAGS>(EXT_DEV_GAS, 0, 3);
    // Port 1 now holds a BON with nothing to send and port 3 a gas sampler. Neither queues a
    // frame, yet both waits reach 1.
    link.SendConfig(1);
    link.SendConfig(3);
    EXPECT_EQ(link.GetQueuedPeripheralFrames(1) + link.GetQueuedPeripheralFrames(3), 0u);
    EXPECT_EQ(link.GetAckWait(1, CExtPanel::kAckConfig), 1);
    EXPECT_EQ(link.GetAckWait(3, CExtPanel::kAckConfig), 1);
    EXPECT_TRUE(console.Contains("RUN: SendConfig\n"));
    EXPECT_TRUE(console.Contains("FINISHED: SendConfig\n"));
}

TEST_F(AccessorySendingTest, ACommandStaysQueuedUntilRemovedAndEachSendCountsAWait) {
    Place<CAGS>(EXT_DEV_GAS, 0);
    // Only the first queued command is sent, and it stays queued. Each send queues one more frame
    // and raises the command wait by one, so two sends give 2 frames and a wait of 2, and command
    // 3 is sent only once 2 is removed.
    link.SendCommandFrame(1);  // nothing queued: nothing sent
    EXPECT_EQ(link.GetQueuedPeripheralFrames(1), 0u);
    link.AddCommand(1, 2);
    link.AddCommand(1, 3);
    link.SendCommandFrame(1);
    link.SendCommandFrame(1);
    EXPECT_TRUE(console.Contains("Send Kadr Command 2\n"));
    EXPECT_FALSE(console.Contains("Send Kadr Command 3\n"));
    EXPECT_EQ(link.GetCommandCount(1), 2u);
    EXPECT_EQ(link.GetQueuedPeripheralFrames(1), 2u);
    EXPECT_EQ(link.GetAckWait(1, CExtPanel::kAckCommand), 2);
    link.RemoveFirstCommand(1);
    link.SendCommandFrame(1);
    EXPECT_TRUE(console.Contains("Send Kadr Command 3\n"));
    link.RemoveFirstCommand(1);
    EXPECT_FALSE(link.HasCommands(1));
    // Removing from an empty queue only logs an error naming the port.
    link.RemoveFirstCommand(1);
    EXPECT_TRUE(console.Contains("ERROR: CExtPanel::RemoveFirstCommand 1"));
}

TEST_F(AccessorySendingTest, AnAcknowledgedDataFrameLeavesOnlyTheQueuesOfSamplersAndTheDesorber) {
    auto* sampler = Place<CALS>(EXT_DEV_AS, 0, 1);
    auto* desorber = Place<CDesorberPB>(EXT_DEV_DES, 0, 3);
    PeripheralCadr data{};
    data.Length = 1;
    sampler->AddDataToSend(data);
    desorber->AddDataToSend(data);
    // The sampler's frame on port 1 goes, but the same call for port 3 leaves the desorber's frame
    // in place.
    link.RemoveFirstDataCadr(1);
    link.RemoveFirstDataCadr(3);
    EXPECT_EQ(sampler->GetDataToSendCount(), 0u);
    EXPECT_EQ(desorber->GetDataToSendCount(), 1u);
}

TEST_F(AccessorySendingTest, ThePaceQuickensWhileAccessoryFirmwareLoads) {
    Place<CAGS>(EXT_DEV_GAS, 0, 1);
    link.SetPortDevType(1, EXT_DEV_GAS);
    // The pass returns the period in microseconds until the next pass. With the ports' firmware
    // programming state at 3, it returns the loading period instead.
    EXPECT_EQ(link.StageCadrPeriferySendingPass(), CExtPanel::kPeriferyPassMicros);
    panel.Ports().SetExtDevProgState(3);
    EXPECT_EQ(link.StageCadrPeriferySendingPass(), CExtPanel::kPeriferyLoadingPassMicros);
}

TEST_F(AccessorySendingTest, AConditionerIsToldItsMethodAgainWhenTheColumnSetPointChanges) {
    auto* conditioner = Place<CConditioner>(EXT_DEV_CND, 0);
    link.SetPortDevType(1, EXT_DEV_CND);
    conditioner->SetLastColumnSetPoint(500);
    // With no column the set point reads 0, which differs from the stored 500. The pass marks the
    // method changed, stores 0 and logs it. The next pass finds 0 again and leaves the flag clear.
    link.StageCadrPeriferySendingPass();  // no column: the set point reads 0
    EXPECT_TRUE(conditioner->IsMethodChanged());
    EXPECT_EQ(conditioner->GetLastColumnSetPoint(), 0);
    EXPECT_TRUE(console.Contains("HOLODILKA value = 0\n"));
    conditioner->ClearMethodChanged();
    link.StageCadrPeriferySendingPass();
    EXPECT_FALSE(conditioner->IsMethodChanged());
}

// Each Wait moves the deadline on by one period from the deadline just reached: 1000 plus 1000
// gives 2000. SetPeriod counts again from that last deadline, so 1000 plus 100 gives 1100, then
// 1200, and 1100 plus 1000 gives 2100.
TEST(PeriodicPeriodTest, ANewPeriodCountsFromTheLastDeadline) {
    platform::sim::ManualClock clock;
    platform::StopToken never;
    platform::Periodic pace(clock, 1000);
    clock.Advance(1000);
    ASSERT_TRUE(pace.Wait(never));
    EXPECT_EQ(pace.Deadline(), 2000u);
    pace.SetPeriod(100);
    EXPECT_EQ(pace.Deadline(), 1100u);
    clock.Advance(100);
    ASSERT_TRUE(pace.Wait(never));
    EXPECT_EQ(pace.Deadline(), 1200u);
    pace.SetPeriod(1000);
    EXPECT_EQ(pace.Deadline(), 2100u);
    // A late pass with a shorter period runs at once and starts afresh from then.
    clock.Advance(1500);  // 2600
    // At 2600 the new deadline, 2100 plus 100 = 2200, has already passed, so Wait returns at once.
    // The next deadline is 2600 plus 100 = 2700, not 2300.
    pace.SetPeriod(100);
    ASSERT_TRUE(pace.Wait(never));
    EXPECT_EQ(pace.Deadline(), 2700u);
}

}  // namespace
