// The rows of an on/off valve and of the oven door.
#include <gtest/gtest.h>

#include "model/Channel.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/InPort.h"
#include "model/Tap.h"
#include "params/RegulatedElementRig.h"
#include "regulation/TempControl.h"

// Named, not anonymous: the unity build joins the test sources, whose helpers share names.
namespace valve_params_test {

using regulated_rig::kFirstPc;
using regulated_rig::kPanelSource;

// Row numbers for the valve's parameters, under the names these tests give them.
constexpr uint32_t kStartPosition = 166;
constexpr uint32_t kSwitchingsCount = 165;
constexpr uint32_t kSwitch = 134;
constexpr uint32_t kPrelaunch = 191;
constexpr uint32_t kRegulatorNumber = 143;
constexpr uint32_t kGasType = 137;
constexpr uint32_t kGasChannelA = 169;
constexpr uint32_t kIsoBar = 469;

// Each test gets one valve added to the rig's chromatograph. The rig's SetText, SetByte and Get
// take the source before the slot, the reverse of the thermostat tests' order.
class ValveParamsTest : public regulated_rig::RegulatedElementTest {
protected:
    void SetUp() override {
        RegulatedElementTest::SetUp();
        valve = model_rig::Make<CClapan>(TYPE_CLAPAN);
        chrom.AddClapan(valve);
    }

    CClapan* valve = nullptr;
};

TEST_F(ValveParamsTest, StartPositionIsASwitchAndRerunsTheRunningChannels) {
    // Three channels in the stages off, ready and cooling show which stages a start-position
    // change disturbs.
    for (uint8_t stage : {STAGE_OFF, STAGE_READY, STAGE_COOLING}) {
        CChannel channel(&rig.clock);
        channel.SetStage(stage);
        chrom.AddChannel(channel);
    }
    // A byte of 5 is stored as 1. Only the ready channel goes back to preparation; the off and
    // cooling ones keep their stage.
    SetByte(*valve, kStartPosition, 5);
    EXPECT_EQ(valve->GetStartPosition(), 1);
    EXPECT_EQ(Get(*valve, kStartPosition), "1");
    EXPECT_EQ(chrom.GetChannel(0).GetStage(), STAGE_OFF);
    EXPECT_EQ(chrom.GetChannel(1).GetStage(), STAGE_PREPARATION);
    EXPECT_EQ(chrom.GetChannel(2).GetStage(), STAGE_COOLING);

    SetByte(*valve, kStartPosition, 0);
    EXPECT_EQ(Get(*valve, kStartPosition), "0");
}

// Switching fields sit two to a step: sub 2·n is step n's on/off byte and sub 2·n + 1 its time, so
// sub 5 is step 2's time.
TEST_F(ValveParamsTest, OnlyAPcLengthensOrCutsTheProgrammeItWritesInto) {
    constexpr uint8_t kSlot = 2;
    valve->SetSwitchingsCount(kSlot, 2);

    // The front panel writes nothing past the programme's end.
    SetText(*valve, kSwitch, "3", 5, kPanelSource, kSlot);
    EXPECT_EQ(valve->GetSwitchingsCount(kSlot), 2);

    // From a PC the same write adds step 2 at 3 minutes, 3·60·100 = 18000 hundredths.
    SetText(*valve, kSwitch, "3", 5, kFirstPc, kSlot);
    EXPECT_EQ(valve->GetSwitchingsCount(kSlot), 3);
    EXPECT_EQ(valve->GetSwitching(kSlot, 2).GetTime().Get(), 18000u);
    EXPECT_EQ(Get(*valve, kSwitchingsCount, 0, kPanelSource, kSlot), "3");

    // A PC's write to an earlier step drops the steps after it.
    SetText(*valve, kSwitch, "0", 0, kFirstPc, kSlot);
    EXPECT_EQ(valve->GetSwitchingsCount(kSlot), 1);
    EXPECT_EQ(Get(*valve, kSwitch, 0, kPanelSource, kSlot), "0");
    EXPECT_EQ(valve->GetSwitchingsCount(0), 1);  // other slots keep theirs

    // The panel's enabled byte is the number itself; a PC's is text.
    SetByte(*valve, kSwitch, 1, 0, kPanelSource, kSlot);
    EXPECT_EQ(Get(*valve, kSwitch, 0, kPanelSource, kSlot), "1");
    SetText(*valve, kSwitchingsCount, "65537", 0, kPanelSource, kSlot);  // low 16 bits
    EXPECT_EQ(valve->GetSwitchingsCount(kSlot), 1);
}

TEST_F(ValveParamsTest, SwitchingTimesTravelInMinutes) {
    struct Case {
        const char* text;
        uint32_t hundredths;
        const char* reads;
    };
    // Times are minutes in and hundredths stored: 1.5 gives 9000 and 0.5 gives 3000. 200000 is
    // capped at 100000 minutes, 600000000 hundredths.
    for (const Case& c : {Case{"1.5", 9000, "1.5"}, Case{"200000", 600000000, "100000"}, Case{"0.5", 3000, "0.5"}}) {
        SetText(*valve, kSwitch, c.text, 1);
        EXPECT_EQ(valve->GetSwitching(0, 0).GetTime().Get(), c.hundredths) << c.text;
        EXPECT_EQ(Get(*valve, kSwitch, 1), c.reads) << c.text;
    }
    EXPECT_EQ(Get(*valve, kSwitch, 0), "0");   // a new valve's first step is disabled
    EXPECT_EQ(Get(*valve, kSwitch, 41), "0");  // beyond the programme: a default step
}

class SplitValveTest : public ValveParamsTest {
protected:
    // Links an inlet to the valve and to a regulator with three gas channels, each with a
    // programme point in slot 3. Each channel gets a unique number from 700 so Noticed can address
    // it, and the valve holds one step in that slot.
    void SetUp() override {
        ValveParamsTest::SetUp();
        inPort = model_rig::Make<CInPort>(TYPE_INPORT);
        chrom.AddInPort(inPort);
        inPort->SetValve(valve);
        CRegulator* regulator = AddRegulator(0, 0, 3);
        inPort->SetRegulator(0, regulator);
        for (uint8_t c = 0; c < 3; ++c) {
            regulator->GetGasChannel(c).SetUniqueNumber(700u + c);
            regulator->GetGasChannel(c).AddProgramPoint(kSlot, IsoBar());
        }
        valve->SetSwitchingsCount(kSlot, 1);
    }
    uint32_t PointTime(uint8_t gasIndex) const {
        return inPort->GetGasChannel(gasIndex)->GetProgramPoint(kSlot, 0).GetTime().Get();
    }
    // Looks for a kIsoBar row change of that gas channel in connection 1's queue.
    bool Noticed(uint8_t gasIndex) const {
        return panel.Connections().Changes().HasQueued(
            1, {0, inPort->GetGasChannel(gasIndex)->GetUniqueNumber(), kIsoBar, 0});
    }

    static constexpr uint8_t kSlot = 3;
    CInPort* inPort = nullptr;
};

TEST_F(SplitValveTest, TheSplitsCarrierProgrammesStartWithTheValvesFirstStep) {
    inPort->SetSplitMode(kSlot, 2);
    // In split mode 2, the valve's step 0 time of 1.5 minutes becomes the first point time, 9000,
    // of gas channels 1 and 2, and each is queued. Gas channel 0 is neither moved nor queued.
    SetText(*valve, kSwitch, "1.5", 1, kPanelSource, kSlot);
    EXPECT_EQ(PointTime(0), 0u);
    EXPECT_EQ(PointTime(1), 9000u);
    EXPECT_EQ(PointTime(2), 9000u);
    EXPECT_TRUE(Noticed(1));
    EXPECT_TRUE(Noticed(2));
    EXPECT_FALSE(Noticed(0));

    // Only the first step's time moves them.
    SetText(*valve, kSwitch, "2", 3, kFirstPc, kSlot);
    EXPECT_EQ(PointTime(1), 9000u);
}

TEST_F(SplitValveTest, AnotherSplitModeLeavesTheCarrierProgrammesAlone) {
    inPort->SetSplitMode(kSlot, 1);
    // Split mode 1 stores the valve's time but leaves the gas channels untouched and unqueued.
    SetText(*valve, kSwitch, "1.5", 1, kPanelSource, kSlot);
    EXPECT_EQ(valve->GetSwitching(kSlot, 0).GetTime().Get(), 9000u);
    EXPECT_EQ(PointTime(1), 0u);
    EXPECT_FALSE(Noticed(1));
}

TEST_F(SplitValveTest, PrelaunchIsKeptOnWhileTheSplitFollowsTheValve) {
    inPort->SetSplitMode(kSlot, 2);
    // While split mode 2 holds, a prelaunch of 0 reads back 1. In mode 1 a 0 is stored, and 7 is
    // taken as 1.
    SetByte(*valve, kPrelaunch, 0, 0, kPanelSource, kSlot);
    EXPECT_EQ(Get(*valve, kPrelaunch, 0, kPanelSource, kSlot), "1");

    inPort->SetSplitMode(kSlot, 1);
    SetByte(*valve, kPrelaunch, 0, 0, kPanelSource, kSlot);
    EXPECT_EQ(valve->GetPrelaunch(kSlot), 0);
    SetByte(*valve, kPrelaunch, 7, 0, kPanelSource, kSlot);
    EXPECT_EQ(valve->GetPrelaunch(kSlot), 1);
}

TEST_F(ValveParamsTest, RegulatorByBoardAndChannelIsTakenFromItsOwner) {
    CRegulator* wanted = AddRegulator(1, 2);
    auto* tap = model_rig::Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    // The regulator is linked to a tap first, so the test shows the valve taking it from the tap.
    tap->SetRegulator(0, wanted);

    // 258 picks the regulator made by AddRegulator(1, 2). The tap is left with none, and the new
    // method is flagged for refresh.
    SetText(*valve, kRegulatorNumber, "258");
    EXPECT_EQ(valve->GetRegulator(0), wanted);
    EXPECT_EQ(tap->GetRegulator(0), nullptr);
    EXPECT_EQ(Get(*valve, kRegulatorNumber), "258");
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);

    wanted->GetGasChannel(0).SetEqualNumber(4);
    // Gas channel A reads the equal number plus one, so 4 gives 5. A gas type byte of 9 reads back
    // 4.
    EXPECT_EQ(Get(*valve, kGasChannelA), "5");
    SetByte(*valve, kGasType, 9);
    EXPECT_EQ(Get(*valve, kGasType), "4");

    SetText(*valve, kRegulatorNumber, "259");  // no such regulator
    EXPECT_EQ(valve->GetRegulator(0), nullptr);
    // With no regulator, every row that goes through it reads 0.
    for (uint32_t param : {kRegulatorNumber, kGasChannelA, kGasType, kIsoBar, uint32_t{472}}) {
        EXPECT_EQ(Get(*valve, param), "0") << param;
    }
}

TEST_F(ValveParamsTest, ModeIsWrittenIntoTheWorkingSlotWhoeverWrites) {
    CRegulator* regulator = AddRegulator(0, 0);
    FeedCapillaryInjector(regulator);
    valve->SetRegulator(0, regulator);
    regulator->SetMode(2, 0, 1);

    // A PC writing mode 2 into slot 2 changes the mode at index 0 and leaves the 1 at index 2 as
    // it was.
    Set(*valve, 472, 0, ParamValue::Byte(2), kFirstPc, 2, 2);
    EXPECT_EQ(regulator->GetMode(0, 0), 2);
    EXPECT_EQ(regulator->GetMode(2, 0), 1);
    EXPECT_EQ(Get(*valve, 472, 0, kFirstPc, 2), "1");  // read in the connection's own slot
    EXPECT_EQ(Get(*valve, 472, 0, kFirstPc, 0), "2");
}

TEST_F(ValveParamsTest, ProgrammeRowsReachTheRegulatorsGasChannel) {
    CRegulator* regulator = AddRegulator(0, 0);
    valve->SetRegulator(0, regulator);
    // Row 466 sets the programme point count of the regulator's gas channel 0 in slot 4.
    SetText(*valve, 466, "3", 0, kPanelSource, 4);
    EXPECT_EQ(regulator->GetGasChannel(0).GetProgramPointCount(4), 3);
    EXPECT_EQ(Get(*valve, 466, 0, kPanelSource, 4), "3");
    SetText(*valve, kIsoBar, "2.5", 4, kPanelSource, 4);  // step 1's time
    EXPECT_EQ(Get(*valve, kIsoBar, 4, kFirstPc, 4), "2.5");
}

TEST_F(ValveParamsTest, ReadOnlyRows) {
    valve->SetCounter(12);
    valve->SetPhysicalNumber(3);
    valve->SetHWPosition(0);
    // Row 1429 reads the counter and 190 the physical number. A row the valve lacks, 9999, reads
    // 0.
    EXPECT_EQ(Get(*valve, 1429), "12");
    EXPECT_EQ(Get(*valve, 190), "3");
    EXPECT_EQ(Get(*valve, 167, 0, kFirstPc), "2");
    EXPECT_EQ(Get(*valve, 1520), "1");
    EXPECT_EQ(Get(*valve, 9999), "0");
}

// Door ------------------------------------------------------------------------------------------------------------

class DoorParamsTest : public regulated_rig::RegulatedElementTest {
protected:
    void SetUp() override {
        RegulatedElementTest::SetUp();
        door = model_rig::Make<CDoor>(TYPE_DOOR);
        chrom.AddDoor(door);
    }
    CDoor* door = nullptr;
};

TEST_F(DoorParamsTest, DriveSettingsAreClamped) {
    struct Case {
        uint32_t param;
        const char* text;
        const char* reads;
    };
    // 401 caps at 50000, and 402 and 403 cap at 250. 65536 on 403 is not capped to 250 but reads
    // 0.
    for (const Case& c : {Case{401, "60000", "50000"}, Case{401, "1200", "1200"}, Case{402, "300", "250"},
                          Case{402, "20", "20"}, Case{403, "251", "250"}, Case{403, "65536", "0"}}) {
        SetText(*door, c.param, c.text);
        EXPECT_EQ(Get(*door, c.param), c.reads) << c.param << " " << c.text;
    }
    // Byte 0 is kept and 2 is taken as 1.
    SetByte(*door, 404, 0);
    EXPECT_EQ(Get(*door, 404), "0");
    SetByte(*door, 404, 2);
    EXPECT_EQ(door->GetReverse(), 1);
}

TEST_F(DoorParamsTest, GainsLiveInThePowerModule) {
    // Without a power module, the door gain is neither stored nor read.
    SetText(*door, 628, "0.5");
    EXPECT_EQ(Get(*door, 628), "0");

    CPowerModule& power = AddPowerModule();
    EXPECT_EQ(power.GetTempControl().GetDoorKoef(0), -1.0f);  // nothing was kept without it
    SetText(*door, 629, "0.25");
    // Door gains read with six decimals. Row 628 still shows the start value -1, since the 0.5
    // write went nowhere.
    EXPECT_EQ(Get(*door, 629), "0.250000");
    EXPECT_EQ(Get(*door, 628), "-1.000000");
    // After a nan write, row 630 reads -0.005000.
    SetText(*door, 630, "nan");
    EXPECT_EQ(Get(*door, 630), "-0.005000");
}

}  // namespace valve_params_test
