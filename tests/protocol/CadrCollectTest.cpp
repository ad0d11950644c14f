/*
 * Tests the helpers that turn model parameters into text entries of a TextCadrTable. They cover
 * name lookups in the parameter and device dictionaries, fixed integer and typed entries, and
 * parameter entries that repeat a value. They also cover AddElementParam, which expands a
 * gas-channel or thermostat parameter into one prefixed entry for each element it feeds. Each test
 * starts from CollectRig's fresh panel, empty chromatograph and empty table, builds only the
 * elements it needs and compares results through EntryAt. The capacity tests first fill the table
 * with filler entries.
 */
#include "protocol/CadrCollect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectRig.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

using collect_rig::Entry;
using collect_rig::EntryAt;
using collect_rig::Make;

namespace {

constexpr uint32_t kModel = 113;        // "Model=", value type 0
constexpr uint32_t kMaxTemp = 503;      // "MaxTemp=", a thermostat's, value type 2
constexpr uint32_t kEconomyGas = 474;   // "EconomyGas=", a gas channel's
constexpr uint32_t kGasChannelNumber = 500;
constexpr uint16_t kPc = 1;

class CadrCollectTest : public collect_rig::CollectRig {
protected:
    // Adds a detector-type regulator with one gas channel numbered kGasChannelNumber, so element
    // parameters addressed by that number find the channel.
    CRegulator& AddRegulator() {
        auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
        regulator->SetChannelCount(1);
        chrom.AddRegulator(regulator);
        regulator->GetGasChannel(0).SetUniqueNumber(kGasChannelNumber);
        return *regulator;
    }
    // Physical numbers follow the order in which taps are added, so the first tap is 0. The
    // virtual type is passed through: ElementNamesByTheirKey shows that 100 gives the name "VV".
    CTap& AddTap(uint8_t virtualType = 0) {
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetPhysicalNumber(static_cast<uint8_t>(chrom.GetTapsCount()));
        tap->SetVirtualType(virtualType);
        chrom.AddTap(tap);
        return *tap;
    }
    // release() gives up the owning pointer, and the raw detector is handed to AddDetector.
    CDetector& AddDetector(uint16_t subtype) {
        CDetector* detector = CreateDetector(subtype).release();
        chrom.AddDetector(detector);
        return *detector;
    }
};

TEST_F(CadrCollectTest, LookupsOfNames) {
    const ParamDictionary& dictionary = paramNames;
    EXPECT_EQ(GetParamId(dictionary, "Model="), kModel);
    EXPECT_EQ(GetParamClass(dictionary, "Model="), PARAM_CLASS_CONFIG);
    EXPECT_EQ(GetParamType(dictionary, "Model="), PARAM_TYPE_BYTE);
    EXPECT_EQ(GetParamClass(dictionary, "RunMethod~"), PARAM_CLASS_COMMAND);
    EXPECT_EQ(GetParamType(dictionary, "MaxTemp="), PARAM_TYPE_FLOAT);
    // Lookups match exactly and are case sensitive. An empty name, a lower-case name and a
    // prefixed name all give id, class and type 0.
    for (const char* unknown : {"", "model=", "GCAMaxTemp=", "Nothing"}) {
        EXPECT_EQ(GetParamId(dictionary, unknown), 0u) << unknown;
        EXPECT_EQ(GetParamClass(dictionary, unknown), 0) << unknown;
        EXPECT_EQ(GetParamType(dictionary, unknown), 0) << unknown;
    }
    EXPECT_EQ(GetParamTypeLetter(dictionary, kMaxTemp), "f");
    // An id not in the dictionary, such as 99999, falls back to the letter "i".
    EXPECT_EQ(GetParamTypeLetter(dictionary, 72), "s");
    EXPECT_EQ(GetParamTypeLetter(dictionary, 99999), "i");
}

TEST_F(CadrCollectTest, UnregisteredParameterNameCarriesNoDigitButTheConsoleLineDoes) {
    const std::string name = CCadrCollect::GetParamTextName(paramNames, 4321);
    // The id 4321 appears only in the console line, never in the returned name. The expected
    // console text is that line followed by 17 newlines.
    EXPECT_EQ(name, "NoNameParam(CCadrCollect::GetParamTextName)_");
    EXPECT_EQ(name.find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(console.Text(), "NoNameParam(CCadrCollect::GetParamTextName) 4321" + std::string(17, '\n'));
    EXPECT_EQ(CCadrCollect::GetParamTextName(paramNames, kMaxTemp), "MaxTemp=");
}

TEST_F(CadrCollectTest, ElementNamesByTheirKey) {
    CTap& boardTap = AddTap(0);
    CTap& serialValve = AddTap(100);
    CDetector& tcd = AddDetector(DET_TCD);
    EXPECT_EQ(GetElementTextName(devNames, boardTap), Name(TYPE_TAP, 0));
    EXPECT_EQ(GetElementTextName(devNames, serialValve), "VV");
    EXPECT_EQ(GetElementTextName(devNames, tcd), "TCD");
    EXPECT_EQ(GetElementTextName(devNames, chrom), "C");
    CElement unnamed;
    unnamed.SetType(TYPE_ST);  // zone kind 0 has no name
    EXPECT_EQ(GetElementTextName(devNames, unnamed), "NoNameDevice(CCadrCollect::GetDevTextName)");
}

TEST_F(CadrCollectTest, ParamEntries) {
    chrom.SetModel(7);
    struct Case {
        uint32_t paramId;
        uint32_t count;
        const char* prefix;
        const char* name;
        const char* letter;
        uint32_t valuesCount;
    };
    // A count of 0 gives no values, 1 gives one, and 121 gives 120. The prefix goes in front of
    // the name, so "MaxTemp=" becomes "THRMaxTemp=".
    const Case cases[] = {
        {kModel, 0, "", "Model=", "i", 0},
        {kModel, 1, "", "Model=", "i", 1},
        {kModel, 121, "", "Model=", "i", 120},
        {kMaxTemp, 1, "THR", "THRMaxTemp=", "f", 1},
        {99999, 1, "", "NoNameParam(CCadrCollect::GetParamTextName)_", "i", 1},
    };
    for (const Case& c : cases) {
        ClearTextCadr(table);
        EXPECT_TRUE(AddParamEntry(panel, table, "C", 1, METHOD_SLOT_WORK, 0, c.paramId, kPc, c.count, c.prefix));
        ASSERT_EQ(table.CadrCount(), 1) << c.name;
        const TextCadr& cadr = table.Cadr(0);
        EXPECT_EQ(cadr.DevName, "C");
        EXPECT_EQ(cadr.DevNumber, 1);
        EXPECT_EQ(cadr.ParamName, c.name);
        EXPECT_EQ(cadr.TypeLetter, c.letter) << c.name;
        EXPECT_EQ(cadr.ValuesCount, c.valuesCount) << c.name << " " << c.count;
    }
    EXPECT_EQ(std::string("THRMaxTemp=").size(), 11u);
    ClearTextCadr(table);
    AddParamEntry(panel, table, "C", 1, METHOD_SLOT_WORK, 0, kModel, kPc, 121, "");
    // Each of the 120 kept values is the model number 7 as text; the first and the last are
    // checked.
    EXPECT_EQ(table.Cadr(0).Values[0], "7");
    EXPECT_EQ(table.Cadr(0).Values[119], "7");
}

TEST_F(CadrCollectTest, FixedEntries) {
    EXPECT_TRUE(AddIntEntry(table, "N", "CF", 1, "1"));
    EXPECT_TRUE(AddTypedEntry(table, "C", "Version", 2, "s", "v 1"));
    EXPECT_EQ(EntryAt(table, 0), (Entry{"N", 1, "CF", "i", {"1"}}));
    EXPECT_EQ(EntryAt(table, 1), (Entry{"C", 2, "Version", "s", {"v 1"}}));
}

TEST_F(CadrCollectTest, GasChannelParameterGoesOutUnderEveryElementItFeeds) {
    CRegulator& regulator = AddRegulator();
    CTap& tap = AddTap();
    tap.SetRegulator(0, &regulator);
    CDetector& detector = AddDetector(DET_FID);
    detector.SetRegulator(2, &regulator);

    // The address is the gas channel's unique number, not an element's. The parameter comes out
    // once for each element the channel feeds. The tap, fed on slot 0, gets "GCA", and the
    // detector, fed on slot 2, gets "GCC". The given "S" and 9 appear in neither entry.
    EXPECT_TRUE(AddElementParam(panel, table, "S", 9, METHOD_SLOT_WORK, kGasChannelNumber, kEconomyGas, kPc, 1));

    ASSERT_EQ(table.CadrCount(), 2);
    EXPECT_EQ(EntryAt(table, 0), (Entry{Name(TYPE_TAP), tap.GetCompNumber(), "GCAEconomyGas=", "f", {"0.0"}}));
    EXPECT_EQ(EntryAt(table, 1), (Entry{"FID", detector.GetCompNumber(), "GCCEconomyGas=", "f", {"0.0"}}));
}

TEST_F(CadrCollectTest, ThermostatParameterGoesOutOnlyUnderEnabledElements) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    thermostat->SetMaxTemp(210.0f);
    chrom.AddThermostat(thermostat);
    CTap& enabled = AddTap();
    enabled.SetThermostat(thermostat);
    CTap& disabled = AddTap();
    disabled.SetThermostat(thermostat);
    disabled.SetEnabled(0);

    // The address is the thermostat's unique number. The disabled tap is skipped, so only the
    // enabled tap gets an entry, carrying MaxTemp 210 as "210.0".
    EXPECT_TRUE(AddElementParam(panel, table, "H", 1, METHOD_SLOT_COMP2,
                                static_cast<CElement&>(*thermostat).GetUniqueNumber(), kMaxTemp, kPc, 1));

    ASSERT_EQ(table.CadrCount(), 1);
    EXPECT_EQ(EntryAt(table, 0), (Entry{Name(TYPE_TAP), enabled.GetCompNumber(), "THRMaxTemp=", "f", {"210.0"}}));
}

TEST_F(CadrCollectTest, FrontPanelSlotsAndOtherClassesAreNotExpanded) {
    CRegulator& regulator = AddRegulator();
    AddTap().SetRegulator(0, &regulator);
    // With address classes 4 and 5, the entry keeps the caller's device name "S", the number 9 and
    // the bare parameter name.
    for (uint32_t addrClass : {4u, 5u}) {
        ClearTextCadr(table);
        EXPECT_TRUE(AddElementParam(panel, table, "S", 9, addrClass, kGasChannelNumber, kEconomyGas, kPc, 1));
        ASSERT_EQ(table.CadrCount(), 1) << addrClass;
        EXPECT_EQ(EntryAt(table, 0), (Entry{"S", 9, "EconomyGas=", "f", {"0.0"}}));
    }
}

TEST_F(CadrCollectTest, NearlyFullTableTakesOnlyTheFirstEntryOfAnExpansion) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    std::vector<CTap*> taps;
    for (int i = 0; i < 3; ++i) {
        taps.push_back(&AddTap());
        taps.back()->SetThermostat(thermostat);
    }
    // With 1999 entries only one slot is left. The three-tap expansion therefore stores only the
    // first tap's entry, at position 1999, which fills the table to kTextCadrCapacity (2000), and
    // reports false.
    FillTable(1999);

    EXPECT_FALSE(AddElementParam(panel, table, "H", 1, METHOD_SLOT_WORK,
                                 static_cast<CElement&>(*thermostat).GetUniqueNumber(), kMaxTemp, kPc, 1));

    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_EQ(EntryAt(table, 1999).devNumber, taps[0]->GetCompNumber());
    EXPECT_EQ(EntryAt(table, 1999).paramName, "THRMaxTemp=");
}

TEST_F(CadrCollectTest, FullTableRefusesEveryAdder) {
    // Each adder returns false on a full table and leaves the last filler entry in place.
    FillTable(kTextCadrCapacity);
    EXPECT_FALSE(AddIntEntry(table, "N", "CF", 1, "1"));
    EXPECT_FALSE(AddTypedEntry(table, "N", "CF", 1, "s", "1"));
    EXPECT_FALSE(AddParamEntry(panel, table, "C", 1, METHOD_SLOT_WORK, 0, kModel, kPc, 1, ""));
    EXPECT_FALSE(AddElementParam(panel, table, "C", 1, METHOD_SLOT_WORK, 0, kModel, kPc, 1));
    EXPECT_FALSE(AddStarParamEntry(panel, table, "C", 1, METHOD_SLOT_WORK, 0, kModel, "Model", "i", kPc));
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).ParamName, "Filler");
}

TEST_F(CadrCollectTest, MethodSlotAddressOfNoElementAddsNothing) {
    // A unique number that no element has adds no entry under METHOD_SLOT_COMP1, and the call
    // returns false.
    EXPECT_FALSE(AddElementParam(panel, table, "T", 1, METHOD_SLOT_COMP1, 4242, kModel, kPc, 1));
    EXPECT_EQ(table.CadrCount(), 0);
    // Boards and the instrument are not looked up in the model.
    EXPECT_TRUE(AddElementParam(panel, table, "PM", 1, TYPE_PM, 4242, kModel, kPc, 1));
    EXPECT_EQ(table.CadrCount(), 1);
}

TEST_F(CadrCollectTest, StarEntryTakesTheCallersNameAndLetter) {
    chrom.SetModel(12);
    // The caller's name gets "*" appended and its letter is used as given, while the value, 12,
    // still comes from the model.
    EXPECT_TRUE(AddStarParamEntry(panel, table, "C", 1, METHOD_SLOT_WORK, 0, kModel, "Mdl", "f", kPc));
    EXPECT_EQ(EntryAt(table, 0), (Entry{"C", 1, "Mdl*", "f", {"12"}}));
}

}  // namespace
