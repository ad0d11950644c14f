// Element frames chosen by kind: one element re-sent (record 163), every element's configuration or methods,
// and the change notices that re-send them (98, and class 10 records 5, 30 and 31).
#include "protocol/ElementCadrsDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "model/GasIndicator.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "protocol/ElementCadrs.h"
#include "protocol/ModifiedCadrs.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace element_cadrs_dispatch_test {

using frame_rig::Make;
using Lines = std::vector<std::string>;

// PC connection number passed to every builder; the 98 notice below also compares its own first
// field against it.
constexpr uint16_t kPc = 2;

class ElementCadrsDispatchTest : public frame_rig::FrameTest {
protected:
    CThermostat& AddThermostat() {
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        chrom.AddThermostat(thermostat);
        return *thermostat;
    }
    CRegulator& AddRegulator() {
        auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
        // One channel, so each regulator contributes a small, fixed set of frames.
        regulator->SetChannelCount(1);
        chrom.AddRegulator(regulator);
        return *regulator;
    }
    // A board tap heated by its own thermostat and fed by two regulators.
    CTap& AddHeatedTap() {
        // The fixture keeps pointers to the tap's thermostat and regulators so tests can build the
        // expected frames from each part.
        thermostat = &AddThermostat();
        first = &AddRegulator();
        second = &AddRegulator();
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetThermostat(thermostat);
        tap->SetRegulator(0, first);
        tap->SetRegulator(1, second);
        chrom.AddTap(tap);
        return *tap;
    }
    // What `build` appends to an empty table, and the count it answers.
    std::pair<Lines, uint16_t> Built(const std::function<uint16_t()>& build) {
        // Clears first so the lines and the count cover only what `build` adds.
        ClearTextCadr(table);
        const uint16_t count = build();
        return {TakeEntries(), count};
    }
    // Elements are chosen by this unique number in every dispatch call.
    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

    CThermostat* thermostat = nullptr;
    CRegulator* first = nullptr;
    CRegulator* second = nullptr;
};

TEST_F(ElementCadrsDispatchTest, AThermostatIsResentWithItsConfigurationOnly) {
    CThermostat& heater = AddThermostat();
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(&heater);
    chrom.AddVaporizer(vaporizer);
    // The expected output is built from the thermostat's own configuration builder; dispatch by
    // its unique number must match it line for line, count included.
    const auto expected = Built([&] { return CollectThermostatConfigCadr(panel, table, heater, kPc); });
    const auto got = Built([&] { return CollectElementCadrs(panel, table, 0, Uid(heater), kPc); });
    EXPECT_EQ(got, expected);
    // "EqualNumber=" under the thermostat itself, the rest under the vaporizer it heats.
    EXPECT_TRUE(std::any_of(got.first.begin(), got.first.end(),
                            [](const std::string& line) { return line.rfind("T/", 0) == 0; }));
    EXPECT_TRUE(std::any_of(got.first.begin(), got.first.end(),
                            [](const std::string& line) { return line.rfind("I/0/THR", 0) == 0; }));
    EXPECT_TRUE(std::none_of(got.first.begin(), got.first.end(),
                             [](const std::string& line) { return line.find("/CM/") != std::string::npos; }));
}

TEST_F(ElementCadrsDispatchTest, AHeatedTapBringsItsThermostatAndBothRegulatorsMethods) {
    CTap& tap = AddHeatedTap();
    // Expected order: tap configuration, tap methods, then the methods of the thermostat and of
    // both regulators.
    const auto expected = Built([&] {
        uint16_t count = CollectTapConfigCadr(panel, table, tap, kPc);
        count = static_cast<uint16_t>(count + CollectTapMethodCadr(panel, table, tap, kPc, 0));
        count = static_cast<uint16_t>(count + CollectThermostatMethodCadr(panel, table, *thermostat, kPc, 0));
        count = static_cast<uint16_t>(count + CollectRegulatorMethodCadr(panel, table, *first, kPc, 0));
        return static_cast<uint16_t>(count + CollectRegulatorMethodCadr(panel, table, *second, kPc, 0));
    });
    const auto got = Built([&] { return CollectElementCadrs(panel, table, 0, Uid(tap), kPc); });
    EXPECT_EQ(got, expected);
    ASSERT_GE(got.first.size(), 2u);
    EXPECT_EQ(got.first[0], "RV/1/CC/i=1");
    // Two regulators, yet "RV/1/CM/i=1" appears only once.
    EXPECT_EQ(std::count(got.first.begin(), got.first.end(), "RV/1/CM/i=1"), 1);
}

TEST_F(ElementCadrsDispatchTest, RecordsThatNameNoElementFrameAddNothing) {
    CTap& tap = AddHeatedTap();
    AddChannels(1);
    struct Case {
        const char* what;
        uint32_t addrClass;
        uint32_t number;
    };
    // Class 2, regulators, channels, the instrument itself and unknown numbers all take no element
    // frame from this call.
    const Case cases[] = {
        {"class 2", 2, Uid(tap)},
        {"a regulator", 0, Uid(*first)},
        {"a channel", 0, Uid(chrom.GetChannel(0))},
        {"the instrument", 0, Uid(chrom)},
        {"no element", 0, 4000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollectElementCadrs(panel, table, c.addrClass, c.number, kPc), 0) << c.what;
        EXPECT_EQ(table.CadrCount(), 0) << c.what;
    }
}

TEST_F(ElementCadrsDispatchTest, ConfigurationsPutThermostatsSecondAndMethodsPutThemNextToLast) {
    AddChannels(1);
    CTap& tap = AddHeatedTap();
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(thermostat);
    chrom.AddVaporizer(vaporizer);
    CChannel& channel = chrom.GetChannel(0);

    // The order that CollectAllConfigCadrs must reproduce: channels, thermostats, regulators,
    // vaporizers, taps.
    const auto configs = Built([&] {
        uint16_t c = CollectChannelConfigCadr(panel, table, channel, kPc);
        c = static_cast<uint16_t>(c + CollectThermostatConfigCadr(panel, table, *thermostat, kPc));
        c = static_cast<uint16_t>(c + CollectRegulatorConfigCadr(panel, table, *first, kPc));
        c = static_cast<uint16_t>(c + CollectRegulatorConfigCadr(panel, table, *second, kPc));
        c = static_cast<uint16_t>(c + CollectVaporizerConfigCadr(panel, table, *vaporizer, kPc));
        return static_cast<uint16_t>(c + CollectTapConfigCadr(panel, table, tap, kPc));
    });
    EXPECT_EQ(Built([&] { return CollectAllConfigCadrs(panel, table, kPc); }), configs);

    // Any nonzero slot works; it is passed unchanged to every method builder.
    const uint16_t slot = 3;
    // Method order differs: channels, vaporizers, taps, then thermostats and regulators last.
    const auto methods = Built([&] {
        uint16_t c = CollectChannelMethodCadr(panel, table, channel, kPc, slot);
        c = static_cast<uint16_t>(c + CollectVaporizerMethodCadr(panel, table, *vaporizer, kPc, slot));
        c = static_cast<uint16_t>(c + CollectTapMethodCadr(panel, table, tap, kPc, slot));
        c = static_cast<uint16_t>(c + CollectThermostatMethodCadr(panel, table, *thermostat, kPc, slot));
        c = static_cast<uint16_t>(c + CollectRegulatorMethodCadr(panel, table, *first, kPc, slot));
        return static_cast<uint16_t>(c + CollectRegulatorMethodCadr(panel, table, *second, kPc, slot));
    });
    EXPECT_EQ(Built([&] { return CollectAllMethodCadrs(panel, table, kPc, slot); }), methods);
}

TEST_F(ElementCadrsDispatchTest, AnEmptyInstrumentHasNoFrames) {
    EXPECT_EQ(CollectAllConfigCadrs(panel, table, kPc), 0);
    EXPECT_EQ(CollectAllMethodCadrs(panel, table, kPc, 0), 0);
    EXPECT_EQ(table.CadrCount(), 0);
}

// --- the change notices that re-send frames ---

TEST_F(ElementCadrsDispatchTest, AllMethodsModifiedStopsAtAFullTableButCountsEveryBuilder) {
    AddChannels(2);
    AddHeatedTap();
    const uint16_t whole = CollectAllMethodCadrs(panel, table, kPc, 0);
    ASSERT_GT(table.CadrCount(), 10);
    ClearTextCadr(table);
    console.Clear();

    // Ten free slots are fewer than a full method set needs.
    FillTable(kTextCadrCapacity - 10);
    // Notice 31 re-sends all methods. The table fills to capacity, yet the returned count equals
    // the full count from an empty table, so it adds up every builder's count rather than only the
    // entries stored.
    EXPECT_EQ(CollectModifiedCadrs(panel, table, ParamAddress{TYPE_NULL, 0, 31, 0}, kPc), whole);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_NE(console.Text().find("TYPE_NULL_METHOD_MODIFEID 0\n"), std::string::npos);
    EXPECT_NE(console.Text().find("2 TYPE_NULL_METHOD_MODIFEID " + std::to_string(whole) + "\n"), std::string::npos);
}

TEST_F(ElementCadrsDispatchTest, ConfigurationModifiedResendsEveryConfiguration) {
    AddChannels(1);
    AddHeatedTap();
    const auto expected = Built([&] { return CollectAllConfigCadrs(panel, table, kPc); });
    // Notice 30 re-sends every configuration and logs the total count.
    const auto got = Built([&] { return CollectModifiedCadrs(panel, table, {TYPE_NULL, 0, 30, 0}, kPc); });
    EXPECT_EQ(got, expected);
    EXPECT_NE(console.Text().find("2 TYPE_NULL_CONFIG_MODIFEID " + std::to_string(expected.second) + "\n"),
              std::string::npos);
}

TEST_F(ElementCadrsDispatchTest, MethodModifiedSendsTheConnectionsOwnSlotAfterTheChangedEntry) {
    AddChannels(1);
    AddHeatedTap();
    const auto ownSlot = Built([&] { return CollectAllMethodCadrs(panel, table, kPc, kPc); });
    // The record of the connection's own copy: the instrument's entry of 98, then the frames of its slot.
    const auto got = Built([&] { return CollectModifiedCadrs(panel, table, {kPc, Uid(chrom), 98, 0}, kPc); });
    ASSERT_EQ(got.first.size(), ownSlot.first.size() + 1);
    EXPECT_EQ(Lines(got.first.begin() + 1, got.first.end()), ownSlot.first);
    EXPECT_EQ(got.second, ownSlot.second + 1);
    EXPECT_NE(console.Text().find("TYPE_CHROM_METHOD_MODIFEID 1\n"), std::string::npos);
    // Another connection's copy is not this connection's business.
    EXPECT_EQ(CollectModifiedCadrs(panel, table, {1, Uid(chrom), 98, 0}, kPc), 0);
    EXPECT_EQ(table.CadrCount(), 0);
}

TEST_F(ElementCadrsDispatchTest, ResendMethodOfOneElementByKind) {
    CTap& tap = AddHeatedTap();
    const auto expected = Built([&] {
        uint16_t c = CollectTapMethodCadr(panel, table, tap, kPc, 0);
        c = static_cast<uint16_t>(c + CollectThermostatMethodCadr(panel, table, *thermostat, kPc, 0));
        c = static_cast<uint16_t>(c + CollectRegulatorMethodCadr(panel, table, *first, kPc, 0));
        return static_cast<uint16_t>(c + CollectRegulatorMethodCadr(panel, table, *second, kPc, 0));
    });
    // Notice 5 for a tap sends its methods followed by those of its thermostat and both
    // regulators.
    EXPECT_EQ(Built([&] { return CollectModifiedCadrs(panel, table, {TYPE_NULL, Uid(tap), 5, 0}, kPc); }), expected);
    // The instrument itself: every method frame of the working values.
    const auto all = Built([&] { return CollectAllMethodCadrs(panel, table, kPc, 0); });
    // Notice 5 for the instrument's own number sends every method frame of slot 0.
    EXPECT_EQ(Built([&] { return CollectModifiedCadrs(panel, table, {TYPE_NULL, Uid(chrom), 5, 0}, kPc); }), all);
    // A thermostat, a regulator or an unknown number: nothing.
    for (const uint32_t number : {Uid(*thermostat), Uid(*first), 4000u}) {
        EXPECT_EQ(CollectModifiedCadrs(panel, table, {TYPE_NULL, number, 5, 0}, kPc), 0) << number;
        EXPECT_EQ(table.CadrCount(), 0) << number;
    }
}

// A gas indicator's notice 5 sends its own methods, then its regulator's methods once more.
TEST_F(ElementCadrsDispatchTest, ResendMethodOfAGasIndicatorSendsItsRegulatorOnceMore) {
    CRegulator& regulator = AddRegulator();
    auto* indicator = Make<CGasIndicator>(TYPE_GI, 0);
    indicator->SetRegulator(0, &regulator);
    chrom.AddGasIndicator(indicator);
    const auto expected = Built([&] {
        const uint16_t c = CollectGasIndicatorMethodCadr(panel, table, *indicator, kPc, 0);
        return static_cast<uint16_t>(c + CollectRegulatorMethodCadr(panel, table, regulator, kPc, 0));
    });
    EXPECT_EQ(Built([&] { return CollectModifiedCadrs(panel, table, {TYPE_NULL, Uid(*indicator), 5, 0}, kPc); }),
              expected);
}

}  // namespace element_cadrs_dispatch_test
