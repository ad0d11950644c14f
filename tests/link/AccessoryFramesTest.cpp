/*
 * Builds a chromatograph with two channels, adds accessories of each kind to chosen channels, and
 * checks the method payload BuildMethodPayload produces for each, byte by byte where the encoding
 * matters. Every non-empty payload starts with 3. Temperatures go out in tenths or whole degrees
 * and times, kept as hundredths of a second, in whole seconds, packed high or low byte first
 * according to the kind. The last test drives CExtPanel::SendMetodica and checks the
 * acknowledgement waits and queued frames it leaves on each port.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/ManualExtDev.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "instrument/Panel.h"
#include "link/AccessoryFrames.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "platform/sim/CaptureConsole.h"

namespace {

using AccBytes = std::vector<uint8_t>;

// Where a test accessory sits: a channel by position, no channel, or every channel.
constexpr int kAccNoChannel = -1;
constexpr int kAccEveryChannel = -2;

// Two channels (start numbers 0 and 1) and the accessories a test adds, placed as it asks.
class AccessoryFramesTest : public ::testing::Test {
protected:
    // Channels take start numbers 0 and 1, which AddAccessory's channel argument names by
    // position; the panel is wired to this chromatograph and clock.
    AccessoryFramesTest() {
        for (uint8_t i = 0; i < 2; ++i) {
            CChannel channel(&time);
            channel.SetType(TYPE_CHAN);
            channel.SetStartNumber(i);
            chrom.AddChannel(channel);
        }
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &time;
    }

    template <typename T>
    T* AddAccessory(uint16_t kind, int channel, uint8_t port = 1) {
        auto* device = new T();
        device->SetType(TYPE_ED);
        device->SetSubType(kind);
        // Unique numbers start at 100 and rise by one, so the channel membership checks below can
        // tell accessories apart.
        device->SetUniqueNumber(nextUnique++);
        device->SetPortNumber(port);
        chrom.AddExtDev(device);
        // Whatever membership AddExtDev leaves, each channel ends up holding the device exactly
        // when the test asked for it, or all channels for kAccEveryChannel.
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            CChannel& each = chrom.GetChannel(i);
            const bool wanted = channel == kAccEveryChannel || channel == i;
            if (each.HasElement(device->GetUniqueNumber()) && !wanted) {
                each.RemoveElement(device);
            } else if (!each.HasElement(device->GetUniqueNumber()) && wanted) {
                each.AddElement(device);
            }
        }
        return device;
    }

    // The method payload, or nothing when no frame is built.
    AccBytes Method(CExtDev& device) {
        PeripheralCadr cadr{};
        if (!BuildMethodPayload(chrom, device, cadr)) {
            return {};
        }
        return AccBytes(cadr.Data, cadr.Data + cadr.Length);
    }

    platform::sim::CaptureConsole console;
    ClockThread time;
    CChromatograph chrom;
    CPanel panel;
    uint32_t nextUnique = 100;
};

TEST_F(AccessoryFramesTest, GasSamplerSendsItsFieldsHighByteFirstSamplingBeforeAnalysis) {
    auto* ags = AddAccessory<CAGS>(EXT_DEV_GAS, 1);
    AgsMethodRecord& record = *ags->GetMethod(METHOD_SLOT_WORK);
    record.SetInjectionsCount(3);
    record.SetTapTemp(50.0f);
    record.GetSamplingTime() = TimeValue(3000);
    record.GetAnalysisTime() = TimeValue(60000);
    // Traced: 3 injections as 0x0003, 50.0 degrees as 500 tenths (0x01F4), 3000 hundredths as 30 s
    // (0x001E) and 60000 as 600 s (0x0258).
    EXPECT_EQ(Method(*ags), (AccBytes{0x03, 0x00, 0x03, 0x01, 0xF4, 0x00, 0x1E, 0x02, 0x58}));
}

TEST_F(AccessoryFramesTest, PayloadLengthsOfEveryKindWithAMethodFrame) {
    auto* avs2 = AddAccessory<CAVS>(EXT_DEV_HSS, 0);
    avs2->SetModification(2);
    auto* avs1 = AddAccessory<CAVS>(EXT_DEV_HSS, 0);
    avs1->SetModification(1);
    auto* automatic = AddAccessory<CTDesorber>(EXT_DEV_TDS, kAccNoChannel);
    automatic->SetAuto();
    struct Row {
        CExtDev* device;
        size_t length;
    };
    // The two AVS modifications give different lengths, 11 and 15; the hydro sensor and the manual
    // accessory build no frame at all.
    const Row rows[] = {
        {AddAccessory<CALS>(EXT_DEV_AS, 0), 16},
        {avs1, 11},
        {avs2, 15},
        {AddAccessory<CAGS>(EXT_DEV_GAS, 0), 9},
        {AddAccessory<CConditioner>(EXT_DEV_CND, 0), 11},
        {AddAccessory<CTDesorber>(EXT_DEV_TDS, 0), 38},
        {automatic, 2},
        {AddAccessory<CPyrolysis>(EXT_DEV_PYR, 0), 17},
        {AddAccessory<CALS3D>(EXT_DEV_ASD, kAccEveryChannel), 2},
        {AddAccessory<CBON>(EXT_DEV_BON, 0), 9},
        {AddAccessory<CPyrolysisPB>(EXT_DEV_PRL, 0), 59},
        {AddAccessory<CDesorberPB>(EXT_DEV_DES, 0), 36},
        {AddAccessory<CCryoHub>(EXT_DEV_CHB, 0), 15},
        {AddAccessory<CHydroSensor>(EXT_DEV_HS, 0), 0},
        {AddAccessory<CManualExtDev>(EXT_DEV_ED, 0), 0},
    };
    for (const Row& row : rows) {
        const AccBytes payload = Method(*row.device);
        EXPECT_EQ(payload.size(), row.length) << "kind " << row.device->GetSubType();
        if (!payload.empty()) {
            EXPECT_EQ(payload[0], 3);
        }
    }
    // The automatic desorber sends only the leading 3 and a 0 and writes its AUTO line to the
    // console.
    EXPECT_EQ(Method(*automatic), (AccBytes{3, 0}));
    EXPECT_TRUE(console.Contains("PERIF_TYPE_CTDESORBER AUTO "));
}

TEST_F(AccessoryFramesTest, OutsideEveryChannelOnlyTheSharedSamplerAndTheAutomaticDesorberGetAMethod) {
    // Off every channel the gas sampler, the liquid sampler and a desorber not set to automatic
    // build nothing, while the shared sampler still sends {3, 1}.
    EXPECT_TRUE(Method(*AddAccessory<CAGS>(EXT_DEV_GAS, kAccNoChannel)).empty());
    EXPECT_TRUE(Method(*AddAccessory<CALS>(EXT_DEV_AS, kAccNoChannel)).empty());
    EXPECT_TRUE(Method(*AddAccessory<CTDesorber>(EXT_DEV_TDS, kAccNoChannel)).empty());
    EXPECT_EQ(Method(*AddAccessory<CALS3D>(EXT_DEV_ASD, kAccNoChannel)), (AccBytes{3, 1}));
}

TEST_F(AccessoryFramesTest, LiquidSamplerTimesKeepTheirLowByte) {
    auto* als = AddAccessory<CALS>(EXT_DEV_AS, 1);
    AlsMethodRecord& record = *als->GetMethod(METHOD_SLOT_WORK);
    record.SetFirstVial(1);
    record.SetLastVial(12);
    record.GetRinseTime() = TimeValue(30000);       // 300 s
    record.GetInjectionTime() = TimeValue(25599);   // 255.99 s: whole seconds
    record.SetRinseLinerVolume(7);
    const AccBytes payload = Method(*als);
    ASSERT_EQ(payload.size(), 16u);
    EXPECT_EQ(payload[1], 1);
    EXPECT_EQ(payload[2], 12);
    // A rinse time of 300 s does not fit one byte, so only 300 - 256 = 44 is sent; 25599
    // hundredths truncate to 255 s.
    EXPECT_EQ(payload[6], 44);
    EXPECT_EQ(payload[7], 255);
    EXPECT_EQ(payload[15], 7);
}

TEST_F(AccessoryFramesTest, BonSendsTwoStepsLowByteFirstAndNothingWithOneStep) {
    auto* bon = AddAccessory<CBON>(EXT_DEV_BON, 0);
    BonMethodRecord& program = *bon->GetMethod(METHOD_SLOT_WORK);
    program.GetStep(0).SetValue(300.0f);  // 3000 tenths
    program.GetStep(0).GetTime() = TimeValue(12000);
    program.GetStep(0).SetRate(10.0f);
    program.GetStep(1).SetValue(25.5f);
    // Step 0: 3000 = 0x0BB8 low byte first, 12000 hundredths = 120 s = 0x78, rate 10.0 = 100
    // tenths = 0x64; step 1: 25.5 = 255 tenths = 0xFF.
    EXPECT_EQ(Method(*bon), (AccBytes{3, 0xB8, 0x0B, 0x78, 0x00, 0x64, 0x00, 0xFF, 0x00}));
    program.EraseStep(1);
    // With the second step erased the program is too short and no frame is built.
    EXPECT_TRUE(Method(*bon).empty());
}

TEST_F(AccessoryFramesTest, PyrolyserNeedsThreeStepsAndSendsHighByteFirst) {
    auto* pyrolysis = AddAccessory<CPyrolysis>(EXT_DEV_PYR, 0);
    PyrolysisMethodRecord& program = *pyrolysis->GetMethod(METHOD_SLOT_WORK);
    program.GetStep(2).SetValue(600.0f);
    program.GetStep(2).GetTime() = TimeValue(1000);
    const AccBytes payload = Method(*pyrolysis);
    ASSERT_EQ(payload.size(), 17u);
    // Step 2: 600.0 degrees = 6000 tenths = 0x1770 and 1000 hundredths = 10 s, both high byte
    // first at bytes 13 to 16.
    EXPECT_EQ(AccBytes(payload.begin() + 13, payload.end()), (AccBytes{0x17, 0x70, 0x00, 0x0A}));
    program.EraseStep(2);
    EXPECT_TRUE(Method(*pyrolysis).empty());
}

TEST_F(AccessoryFramesTest, ProgrammePyrolyserSendsWholeDegreesAndItsBaking) {
    auto* pyrolysis = AddAccessory<CPyrolysisPB>(EXT_DEV_PRL, 0);
    PyrolysisPBMethodRecord& record = *pyrolysis->GetMethod(METHOD_SLOT_WORK);
    record.GetStep(0, 0).SetRate(-25.0f);   // -250 tenths: -25 degrees a minute
    record.GetStep(2, 2).SetRate(12.5f);    // 125 tenths: 12 degrees a minute
    pyrolysis->GetBakingTime() = TimeValue(6000);
    pyrolysis->SetBakingTemp(3005);
    const AccBytes payload = Method(*pyrolysis);
    ASSERT_EQ(payload.size(), 59u);
    // -25 whole degrees go low byte first as 0xFFE7; 125 tenths truncate to 12 at byte 53.
    EXPECT_EQ(payload[5], 0xE7);
    EXPECT_EQ(payload[6], 0xFF);
    EXPECT_EQ(payload[53], 12);
    // Baking: 6000 hundredths = 60 s, and 3005 tenths = 300 whole degrees = 0x012C, both low byte
    // first.
    EXPECT_EQ(AccBytes(payload.begin() + 55, payload.end()), (AccBytes{60, 0, 0x2C, 0x01}));
    // Erasing one step of program 1 is enough to withhold the whole frame.
    record.GetProgram(1).EraseStep(2);
    EXPECT_TRUE(Method(*pyrolysis).empty());
}

TEST_F(AccessoryFramesTest, ThermalDesorberTemperaturesAsWholeDegreesCutToTheirField) {
    auto* desorber = AddAccessory<CTDesorber>(EXT_DEV_TDS, 0);
    TDesorberMethodRecord& record = *desorber->GetMethod(METHOD_SLOT_WORK);
    record.TapTemp().Set(300.0f);        // 300 degrees: 44 in one byte
    record.TrapTempLow().Set(-30.5f);    // -30 degrees, toward zero
    record.TubeTempPreparing().Set(280.0f);
    record.GetCleaningTime() = TimeValue(7000000);  // 70000 s in 24 bits
    const AccBytes payload = Method(*desorber);
    ASSERT_EQ(payload.size(), 38u);
    EXPECT_EQ(payload[3], 44);
    // The tube temperature 280 = 0x0118 goes low byte first at bytes 12 and 13, and -30 as one
    // byte is 0xE2.
    EXPECT_EQ(payload[12], 0x18);
    EXPECT_EQ(payload[13], 0x01);
    EXPECT_EQ(payload[14], 0xE2);
    // 70000 = 0x011170, sent as three bytes low first.
    EXPECT_EQ(AccBytes(payload.begin() + 32, payload.begin() + 35), (AccBytes{0x70, 0x11, 0x01}));
}

TEST_F(AccessoryFramesTest, ConditionerWithoutAColumnSendsZeroForTheColumnFields) {
    auto* conditioner = AddAccessory<CConditioner>(EXT_DEV_CND, 0);
    const AccBytes payload = Method(*conditioner);
    ASSERT_EQ(payload.size(), 11u);
    EXPECT_EQ(AccBytes(payload.begin() + 1, payload.begin() + 5), (AccBytes{0, 0, 0, 0}));
    // High byte first: 0x0190 = 400, 0x1518 = 5400 and 0x04B0 = 1200; the last two also appear in
    // the logged line.
    EXPECT_EQ(AccBytes(payload.begin() + 5, payload.end()), (AccBytes{0x01, 0x90, 0x15, 0x18, 0x04, 0xB0}));
    EXPECT_TRUE(console.Contains("Send Kadr Metodiki HOLODILKA (5400 1200) :   3   0   0 "));
}

TEST_F(AccessoryFramesTest, CryoHubSendsItsMethodValuesAndDerivedOnes) {
    auto* hub = AddAccessory<CCryoHub>(EXT_DEV_CHB, 0);
    const AccBytes payload = Method(*hub);
    ASSERT_EQ(payload.size(), 15u);
    // The value 1000 goes low byte first at bytes 1 and 2; bytes 5 and 9 carry the low bytes of
    // the hub's own HU and SW values.
    EXPECT_EQ(payload[1], 1000 & 0xFF);
    EXPECT_EQ(payload[2], 1000 >> 8);
    EXPECT_EQ(payload[5], hub->GetHU() & 0xFF);
    EXPECT_EQ(payload[9], hub->GetSW() & 0xFF);
    EXPECT_EQ(payload[13], 0);
    EXPECT_EQ(payload[14], 1);
}

TEST_F(AccessoryFramesTest, SendMetodicaCountsTheMethodWaitAlsoWhenNothingIsSent) {
    CExtPanel link;
    // The link gets the panel but no platform object.
    link.Init(&panel, nullptr);  // no platform: nothing opens, nothing starts
    AddAccessory<CHydroSensor>(EXT_DEV_HS, 0, 1);
    AddAccessory<CAGS>(EXT_DEV_GAS, 0, 3);
    // The hydro sensor on port 1 builds no frame, yet its method wait is still counted; the gas
    // sampler on port 3 queues one frame and counts one wait; port 0 has no accessory and counts
    // none.
    link.SendMetodica(1);
    link.SendMetodica(3);
    link.SendMetodica(0);  // no accessory there
    EXPECT_EQ(link.GetAckWait(1, CExtPanel::kAckMethod), 1);
    EXPECT_EQ(link.GetQueuedPeripheralFrames(1), 0u);
    EXPECT_EQ(link.GetAckWait(3, CExtPanel::kAckMethod), 1);
    EXPECT_EQ(link.GetQueuedPeripheralFrames(3), 1u);
    EXPECT_EQ(link.GetAckWait(0, CExtPanel::kAckMethod), 0);
    EXPECT_TRUE(console.Contains("RUN: SendMetodica\n"));
    EXPECT_TRUE(console.Contains("FINISHED: SendMetodica\n"));
}

}  // namespace
