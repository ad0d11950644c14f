// The rows of taps and multi-position valves.
#include <gtest/gtest.h>

#include "model/Clapan.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "params/RegulatedElementRig.h"

// Named, not anonymous: the unity build joins the test sources, whose helpers share names.
namespace tap_params_test {

using regulated_rig::kFirstPc;
using regulated_rig::kPanelSource;

// Parameter numbers of the tap rows.
constexpr uint32_t kTapThermostatNumber = 142;
constexpr uint32_t kTapFirstRegulatorNumber = 143;
constexpr uint32_t kTapSecondRegulatorNumber = 144;
constexpr uint32_t kTapGasType = 137;
constexpr uint32_t kTapGasTypeSecond = 181;
constexpr uint32_t kTapSwitch = 134;
constexpr uint32_t kTapName = 186;
constexpr uint32_t kTapPosCount = 364;
constexpr uint32_t kTapNewID = 367;

// Both plain taps and multi-position valves go into the chromatograph's tap list; the virtual type
// sets which row layout applies.
class TapParamsTest : public regulated_rig::RegulatedElementTest {
protected:
    CTap* AddTap(uint8_t virtualType = TAP_BOARD) {
        auto* tap = model_rig::Make<CTap>(TYPE_TAP);
        tap->SetVirtualType(virtualType);
        chrom.AddTap(tap);
        return tap;
    }
    CMultiPosValve* AddValve(uint8_t virtualType) {
        auto* valve = model_rig::Make<CMultiPosValve>(TYPE_TAP);
        valve->SetVirtualType(virtualType);
        chrom.AddTap(valve);
        return valve;
    }
};

// The second gas type is clamped to 4 and does not refresh the method; the first is clamped the
// same way, refreshes it, and leaves the second alone.
TEST_F(TapParamsTest, GasTypesAreClampedAndOnlyTheFirstRefreshesTheMethod) {
    CTap* tap = AddTap();
    tap->SetRegulator(0, AddRegulator(0, 0));
    tap->SetRegulator(1, AddRegulator(0, 1));

    SetByte(*tap, kTapGasTypeSecond, 2);
    EXPECT_EQ(Get(*tap, kTapGasTypeSecond), "2");
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 0);
    SetByte(*tap, kTapGasTypeSecond, 200);
    EXPECT_EQ(Get(*tap, kTapGasTypeSecond), "4");

    SetByte(*tap, kTapGasType, 9);
    EXPECT_EQ(Get(*tap, kTapGasType), "4");
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
    EXPECT_EQ(Get(*tap, kTapGasTypeSecond), "4");
}

// Rows 169 and 170 read gas channel 0 of the first and second regulators as equal number plus one:
// 0 + 1 = 1 and 3 + 1 = 4; rows 171 and 172 read "0".
TEST_F(TapParamsTest, GasChannelNumbersFollowTheGasIndices) {
    CTap* tap = AddTap();
    CRegulator* first = AddRegulator(0, 0);
    CRegulator* second = AddRegulator(0, 1, 2);
    first->GetGasChannel(0).SetEqualNumber(0);
    second->GetGasChannel(0).SetEqualNumber(3);
    second->GetGasChannel(1).SetEqualNumber(4);
    tap->SetRegulator(0, first);
    tap->SetRegulator(1, second);
    struct Case {
        uint32_t param;
        const char* reads;
    };
    for (const Case& c : {Case{169, "1"}, Case{170, "4"}, Case{171, "0"}, Case{172, "0"}}) {
        EXPECT_EQ(Get(*tap, c.param), c.reads) << c.param;
    }
    // A regulator of two channels in the first slot serves the second index itself.
    tap->SetRegulator(0, second);
    // Now row 170 reads the first regulator's own channel 1: 4 + 1 = 5.
    EXPECT_EQ(Get(*tap, 170), "5");
    EXPECT_EQ(Get(*tap, 172), "0");
}

// Regulators are looked up by number: 258 = 1 * 256 + 2 finds the regulator added with 1 and 2,
// which is taken away from the valve that held it.
TEST_F(TapParamsTest, RegulatorsByBoardAndChannel) {
    CRegulator* wanted = AddRegulator(1, 2);
    CRegulator* other = AddRegulator(0, 1);
    CClapan* valve = model_rig::Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(valve);
    valve->SetRegulator(0, wanted);
    CTap* tap = AddTap();

    SetText(*tap, kTapFirstRegulatorNumber, "258");
    EXPECT_EQ(tap->GetRegulator(0), wanted);
    EXPECT_EQ(valve->GetRegulator(0), nullptr);
    EXPECT_EQ(Get(*tap, kTapFirstRegulatorNumber), "258");
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);

    // The second regulator gives no flow of its own in any method.
    SetText(*tap, kTapSecondRegulatorNumber, "1");
    EXPECT_EQ(tap->GetRegulator(1), other);
    EXPECT_EQ(Get(*tap, kTapSecondRegulatorNumber), "1");
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(other->GetMode(slot, 0), 3) << int(slot);
    }

    // No such regulator: the first slot empties, and the second with it.
    SetText(*tap, kTapFirstRegulatorNumber, "777");
    EXPECT_EQ(tap->GetRegulator(0), nullptr);
    EXPECT_EQ(tap->GetRegulator(1), nullptr);
    EXPECT_EQ(Get(*tap, kTapFirstRegulatorNumber), "0");
}

// With only the second slot filled, none of these gas rows stores anything.
TEST_F(TapParamsTest, GasRowsNeedTheFirstRegulator) {
    CTap* tap = AddTap();
    tap->SetRegulator(1, AddRegulator(0, 1));
    for (uint32_t param : {uint32_t{490}, uint32_t{469}, uint32_t{457}, uint32_t{472}}) {
        SetText(*tap, param, "12.5");
        EXPECT_EQ(Get(*tap, param), "0") << param;
    }
}

// Row 457 goes to the first regulator and row 458 to the second; 458 reads back with one decimal.
TEST_F(TapParamsTest, GasRowsGoToTheChannelOfTheirIndex) {
    CTap* tap = AddTap();
    CRegulator* first = AddRegulator(0, 0);
    CRegulator* second = AddRegulator(0, 1);
    tap->SetRegulator(0, first);
    tap->SetRegulator(1, second);

    SetText(*tap, 457, "4");
    SetText(*tap, 458, "6");
    EXPECT_EQ(first->GetGasChannel(0).GetCoolingGas(), 4.0f);
    EXPECT_EQ(second->GetGasChannel(0).GetCoolingGas(), 6.0f);
    EXPECT_EQ(Get(*tap, 458), "6.0");
    // The point count in slot 3 changes only on the second regulator; the first keeps its 1.
    SetText(*tap, 467, "2", 0, kPanelSource, 3);
    EXPECT_EQ(second->GetGasChannel(0).GetProgramPointCount(3), 2);
    EXPECT_EQ(first->GetGasChannel(0).GetProgramPointCount(3), 1);

    // The mode goes to the first regulator in the asked slot.
    FeedCapillaryInjector(first);
    Set(*tap, 472, 0, ParamValue::Byte(2), kFirstPc, 3, 3);
    EXPECT_EQ(first->GetMode(3, 0), 2);
    EXPECT_EQ(first->GetMode(0, 0), 0);
    EXPECT_EQ(Get(*tap, 472, 0, kFirstPc, 3), "2");
}

// A plain tap has two fields per switching, so index 3 is the time of switching 1: 3000 reads
// "0.5", a ratio of 6000 per displayed unit.
TEST_F(TapParamsTest, SwitchingFieldsAreReadByTheValvesLayout) {
    CTap* tap = AddTap();
    tap->SetSwitchingsCount(0, 2);
    tap->FindSwitching(0, 1)->GetTime().Set(3000);
    EXPECT_EQ(Get(*tap, kTapSwitch, 3), "0.5");
    EXPECT_EQ(Get(*tap, kTapSwitch, 2), "1");

    // A serial valve has three fields per switching, so switching 1 sits at indices 3 to 5:
    // position 6, and time 9000 reads "1.5".
    CMultiPosValve* valve = AddValve(TAP_MPV_SERIAL);
    valve->SetPosCount(8);
    valve->SetSwitchingsCount(0, 2);
    valve->FindSwitching(0, 1)->SetPosition(6);
    valve->FindSwitching(0, 1)->GetTime().Set(9000);
    EXPECT_EQ(Get(*valve, kTapSwitch, 4), "6");
    EXPECT_EQ(Get(*valve, kTapSwitch, 5), "1.5");
    EXPECT_EQ(Get(*valve, kTapSwitch, 3), "1");

    // Written through the shared routine, by the same layout.
    SetText(*valve, kTapSwitch, "2.5", 8, kFirstPc);
    EXPECT_EQ(valve->GetSwitchingsCount(0), 3);
    EXPECT_EQ(Get(*valve, kTapSwitch, 8), "2.5");
}

// On a plain tap the valve rows answer " ", even after a name was written, and the new ID reads
// "0".
TEST_F(TapParamsTest, MultiPositionRowsAnswerAPlainTapWithABlank) {
    CTap* tap = AddTap();
    SetText(*tap, kTapName, "Rotor");
    for (uint32_t param : {kTapName, kTapPosCount, uint32_t{365}, uint32_t{366}}) {
        EXPECT_EQ(Get(*tap, param), " ") << param;
    }
    EXPECT_EQ(Get(*tap, kTapNewID), "0");

    CMultiPosValve* framed = AddValve(TAP_MPV_FRAMED);
    framed->SetPosCount(6);
    framed->SetVersion("2.1");
    // A framed valve answers " " for the position count even with 6 set, but reports its version
    // at row 365.
    EXPECT_EQ(Get(*framed, kTapPosCount), " ");
    EXPECT_EQ(Get(*framed, 365), "2.1");
    framed->SetValveName(std::string(50, 'x'));
    EXPECT_EQ(Get(*framed, kTapName), "0");  // too long to show
}

// A framed valve stores new ID 7, and a 12 resets it to 0; a serial valve ignores the write and
// reads "0".
TEST_F(TapParamsTest, NewIdIsOnlyForFramedValves) {
    CMultiPosValve* framed = AddValve(TAP_MPV_FRAMED);
    SetByte(*framed, kTapNewID, 7);
    EXPECT_EQ(Get(*framed, kTapNewID), "7");
    SetByte(*framed, kTapNewID, 12);
    EXPECT_EQ(framed->GetNewID(), 0);

    CMultiPosValve* serial = AddValve(TAP_MPV_SERIAL);
    serial->SetNewID(5);
    SetByte(*serial, kTapNewID, 3);
    EXPECT_EQ(serial->GetNewID(), 5);
    EXPECT_EQ(Get(*serial, kTapNewID), "0");
}

// Row 142 links the thermostat whose number is 7.
TEST_F(TapParamsTest, ANewValveNameLowersItsThermostatsMaximum) {
    CMultiPosValve* valve = AddValve(TAP_MPV_SERIAL);
    CThermostat* thermostat = AddThermostat(7, 300.0f);
    SetText(*valve, kTapThermostatNumber, "7");
    ASSERT_EQ(valve->GetThermostat(), thermostat);
    EXPECT_EQ(Get(*valve, kTapThermostatNumber), "7");

    // Linking applied the valve's limit already; raise the maximum again to see the name apply it.
    thermostat->SetMaxTemp(300.0f);
    SetText(*valve, kTapName, "Valve\n[TAP]");
    EXPECT_EQ(Get(*valve, kTapName), "Valve [TAP]");  // the line feed does not reach the store
    // The name "Valve\n[TAP]" lowers the maximum from 300 to 225.
    EXPECT_EQ(thermostat->GetMaxTemp(), 225.0f);

    // A maximum already at 200 stays at 200 after the rename.
    thermostat->SetMaxTemp(200.0f);
    SetText(*valve, kTapName, "Other");
    EXPECT_EQ(thermostat->GetMaxTemp(), 200.0f);
}

// Subtype 2 reads "1" at row 353; the physical number and the counter read as set; an unknown row
// reads "0".
TEST_F(TapParamsTest, ReadOnlyRows) {
    CTap* tap = AddTap();
    tap->SetSubType(2);
    tap->SetPhysicalNumber(4);
    tap->SetCounter(9);
    EXPECT_EQ(Get(*tap, 353), "1");
    EXPECT_EQ(Get(*tap, 190), "4");
    EXPECT_EQ(Get(*tap, 1429), "9");
    for (uint32_t param : {uint32_t{1520}, uint32_t{1521}, uint32_t{1522}}) {
        EXPECT_EQ(Get(*tap, param), "1") << param;
    }
    EXPECT_EQ(Get(*tap, 9999), "0");
    EXPECT_EQ(Get(*tap, kTapThermostatNumber, 0, kPanelSource), "0");
}

}  // namespace tap_params_test
