// The rows of gas indicators and single thermostats.
#include <gtest/gtest.h>

#include "model/Channel.h"
#include "model/GasIndicator.h"
#include "model/Vaporizer.h"
#include "params/RegulatedElementRig.h"
#include "regulation/SingleTherm.h"

// Named, not anonymous: the unity build joins the test sources, whose helpers share names.
namespace single_therm_params_test {

using regulated_rig::kFirstPc;
using regulated_rig::kPanelSource;

// Parameter numbers shared by the indicator and the single thermostat.
constexpr uint32_t kSingleGasType = 137;
constexpr uint32_t kSinglePrelnch = 302;
constexpr uint32_t kSingleThermostat = 123;

// Before each test, the fixture adds one gas indicator and one single thermostat of the column
// subtype to chrom.
class SingleThermParamsTest : public regulated_rig::RegulatedElementTest {
protected:
    void SetUp() override {
        RegulatedElementTest::SetUp();
        indicator = model_rig::Make<CGasIndicator>(TYPE_GI);
        chrom.AddGasIndicator(indicator);
        single = model_rig::Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
        chrom.AddSingleTherm(single);
    }
    // Gives the thermostat exactly one isothermal step at the given value in every method slot.
    static void SetFirstSteps(CThermostat& thermostat, float value) {
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            thermostat.SetIsoThermsCount(slot, 1);
            thermostat.FindIsoTherm(slot, 0)->SetValue(value);
        }
    }

    CGasIndicator* indicator = nullptr;
    CSingleTherm* single = nullptr;
};

// The same byte is clamped to 5 for an indicator and to 4 for a single thermostat; 9 reads "5" and
// "4".
TEST_F(SingleThermParamsTest, GasTypeLimitsDifferByKind) {
    indicator->SetRegulator(0, AddRegulator(0, 0));
    single->SetRegulator(0, AddRegulator(0, 1));
    struct Case {
        uint8_t byte;
        const char* indicatorReads;
        const char* singleReads;
    };
    for (const Case& c : {Case{3, "3", "3"}, Case{5, "5", "4"}, Case{9, "5", "4"}}) {
        SetByte(*indicator, kSingleGasType, c.byte);
        SetByte(*single, kSingleGasType, c.byte);
        EXPECT_EQ(Get(*indicator, kSingleGasType), c.indicatorReads) << int(c.byte);
        EXPECT_EQ(Get(*single, kSingleGasType), c.singleReads) << int(c.byte);
    }
    // After all six writes the refresh flag reads 1.
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
}

// Factor row 421 reads back with two decimals; text that is not a number ("nan") leaves the stored
// factor unchanged.
TEST_F(SingleThermParamsTest, IndicatorFactorAndRangeSwitch) {
    SetText(*indicator, 421, "1.5");
    EXPECT_EQ(indicator->GetFactor(), 1.5f);
    EXPECT_EQ(Get(*indicator, 421), "1.50");
    SetText(*indicator, 421, "nan");
    EXPECT_EQ(Get(*indicator, 421), "1.50");

    // The range switch takes 0 or 1; a 2 reads back as "0", not as the earlier 1.
    SetByte(*indicator, 422, 1);
    EXPECT_EQ(Get(*indicator, 422), "1");
    SetByte(*indicator, 422, 2);
    EXPECT_EQ(Get(*indicator, 422), "0");

    // The indicator's own rows are not the single thermostat's.
    SetText(*single, 421, "3");
    EXPECT_EQ(Get(*single, 421), "0");
}

// Prelaunch takes 0 or 1; a 2 reads "0" and sends no notice on channel 1.
TEST_F(SingleThermParamsTest, PrelaunchFollowsIntoTheThermostatsSixSlotsWithOneNotice) {
    CThermostat* thermostat = AddThermostat(2);
    thermostat->SetUniqueNumber(310);
    single->SetThermostat(thermostat);

    SetByte(*single, kSinglePrelnch, 2);
    EXPECT_EQ(Get(*single, kSinglePrelnch), "0");
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);

    // A valid value is copied to every method slot of the linked thermostat, with one change
    // notice addressed by the thermostat's unique number 310.
    SetByte(*single, kSinglePrelnch, 1);
    EXPECT_EQ(Get(*single, kSinglePrelnch), "1");
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(thermostat->GetPrelaunch(slot), 1) << int(slot);
    }
    ASSERT_EQ(panel.Connections().Changes().Count(1), 1u);
    EXPECT_EQ(panel.Connections().Changes().Pop(1), (ParamAddress{0, 310, 191, 0}));

    // Once unlinked, a write changes only the single thermostat's own prelaunch, and the
    // thermostat keeps 1.
    single->SetThermostat(nullptr);
    SetByte(*single, kSinglePrelnch, 0);
    EXPECT_EQ(single->GetPrelaunch(), 0);
    EXPECT_EQ(thermostat->GetPrelaunch(4), 1);
}

// The column thermostat's steps at 350 are lowered to the vaporizer thermostat's 200 in every
// method slot.
TEST_F(SingleThermParamsTest, KeepingBelowTheVaporizersLimitsEveryMethod) {
    CChannel channel(&rig.clock);
    chrom.AddChannel(channel);
    auto* vaporizer = model_rig::Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    // The vaporizer sits in channel 0, and its thermostat holds 200 in every slot.
    chrom.GetChannel(0).AddElement(vaporizer);
    CThermostat* hot = AddThermostat(1);
    SetFirstSteps(*hot, 200.0f);
    vaporizer->SetThermostat(hot);
    CThermostat* column = AddThermostat(2);
    SetFirstSteps(*column, 350.0f);
    single->SetThermostat(column);

    // Row 303 takes 3 but reads "1".
    SetByte(*single, 303, 3);
    EXPECT_EQ(Get(*single, 303), "1");
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        EXPECT_EQ(column->GetIsoTherm(slot, 0).GetValue(), 200.0f) << int(slot);
    }
    SetByte(*single, 301, 1);
    EXPECT_EQ(Get(*single, 301), "1");
}

TEST_F(SingleThermParamsTest, ThermostatReferenceByAsker) {
    AddThermostat(1);
    AddThermostat(2);
    AddThermostat(3, 450.0f, 1);
    // None linked: "0" to a PC, the count of column thermostats (the list's "none") to the panel.
    EXPECT_EQ(Get(*single, kSingleThermostat, 0, kFirstPc), "0");
    EXPECT_EQ(Get(*single, kSingleThermostat, 0, kPanelSource), "2");
    SetByte(*single, kSingleThermostat, 0);  // read only
    EXPECT_EQ(single->GetThermostat(), nullptr);

    // With equal number 1, the linked thermostat is answered to the panel as "1".
    CThermostat* linked = chrom.GetThermostat(1);
    linked->SetEqualNumber(1);
    single->SetThermostat(linked);
    EXPECT_EQ(Get(*single, kSingleThermostat, 0, kPanelSource), "1");
}

// Both the indicator and the single thermostat handle rows 143 and 169 the same way: 258 = 1 * 256
// + 2 finds the regulator added with 1 and 2, and row 169 reads its gas channel's equal number
// plus one, 2 + 1 = 3.
TEST_F(SingleThermParamsTest, RegulatorRowsAreShared) {
    CRegulator* regulator = AddRegulator(1, 2);
    regulator->GetGasChannel(0).SetEqualNumber(2);
    for (CElement* element : {static_cast<CElement*>(indicator), static_cast<CElement*>(single)}) {
        SetText(*element, 143, "258");
        EXPECT_EQ(Get(*element, 143), "258") << element->GetType();
        EXPECT_EQ(Get(*element, 169), "3") << element->GetType();
    }
    // Taken from the indicator by the single thermostat.
    EXPECT_EQ(indicator->GetRegulator(0), nullptr);
    EXPECT_EQ(Get(*indicator, 169), "0");
    // Writing "0" unlinks the regulator.
    SetText(*single, 143, "0");
    EXPECT_EQ(single->GetRegulator(0), nullptr);
}


// The same write of mode 2 lands in slot 0 of the indicator's regulator but in the asked slot 1 of
// the single thermostat's regulator.
TEST_F(SingleThermParamsTest, ModeReachesTheWorkingSlotOfAnIndicatorAndTheAskedSlotOfASingleThermostat) {
    CRegulator* forIndicator = AddRegulator(0, 0);
    CRegulator* forSingle = AddRegulator(0, 1);
    FeedCapillaryInjector(forIndicator);
    FeedCapillaryInjector(forSingle);
    indicator->SetRegulator(0, forIndicator);
    single->SetRegulator(0, forSingle);

    Set(*indicator, 472, 0, ParamValue::Byte(2), kFirstPc, 1, 1);
    EXPECT_EQ(forIndicator->GetMode(0, 0), 2);
    EXPECT_EQ(forIndicator->GetMode(1, 0), 0);
    Set(*single, 472, 0, ParamValue::Byte(2), kFirstPc, 1, 1);
    EXPECT_EQ(forSingle->GetMode(1, 0), 2);
    EXPECT_EQ(forSingle->GetMode(0, 0), 0);
    // Read from slot 1, the indicator's row gives "0" because its mode went to slot 0.
    EXPECT_EQ(Get(*single, 472, 0, kFirstPc, 1), "2");
    EXPECT_EQ(Get(*indicator, 472, 0, kFirstPc, 1), "0");
}

// Row 457 writes the cooling gas of gas channel 0 of the single thermostat's regulator; an
// indicator reads "0" even when it has a regulator.
TEST_F(SingleThermParamsTest, CoolingGasIsTheSingleThermostatsOnly) {
    CRegulator* regulator = AddRegulator(0, 0);
    single->SetRegulator(0, regulator);
    SetText(*single, 457, "12.5");
    EXPECT_EQ(regulator->GetGasChannel(0).GetCoolingGas(), 12.5f);
    EXPECT_EQ(Get(*single, 457), "12.5");

    indicator->SetRegulator(0, AddRegulator(0, 1));
    SetText(*indicator, 457, "3");
    EXPECT_EQ(Get(*indicator, 457), "0");
}

}  // namespace single_therm_params_test
