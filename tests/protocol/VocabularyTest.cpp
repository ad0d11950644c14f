/*
 * Pins the two lookup tables the protocol translates with. Device text names join a type and
 * subtype key to a short name both ways, and parameter descriptors join a numeric id to a name, a
 * value type and a class. Each fixture registers the whole table into a fresh dictionary in SetUp.
 * The tests then compare row counts with dictionary counts, look up sample entries both ways, and
 * check that misses answer false. Rows may repeat an id or a name; the dictionaries keep one entry
 * per id and per name, and where two rows share one, the later registration decides.
 */
#include "model/Element.h"
#include "protocol/DevTextNames.h"
#include "protocol/KeyStrings.h"
#include "protocol/ParamDescriptors.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

class DevTextNamesTest : public ::testing::Test {
protected:
    // Registration runs again for each test, so every test starts from the full table and lookups
    // in one test cannot affect another.
    void SetUp() override { RegisterDevTextNames(names); }
    NameDictionary names;
};

// The loop below demands that each row's name and key lead back to each other. So the one row
// beyond the 52 keys and 52 names can only repeat an earlier row in both its key and its name.
TEST_F(DevTextNamesTest, FiftyThreeRegistrationsOverFiftyTwoKeys) {
    EXPECT_EQ(DevTextNameRows().size(), 53u);
    EXPECT_EQ(names.KeyCount(), 52u);
    EXPECT_EQ(names.NameCount(), 52u);
    // Every name belongs to exactly one key and answers it back.
    for (const DevTextNameRow& row : DevTextNameRows()) {
        DevNameKey key;
        ASSERT_TRUE(names.GetKey(row.Name, key)) << row.Name;
        EXPECT_EQ(key, (DevNameKey{row.Type, row.SubType})) << row.Name;
        std::string name;
        ASSERT_TRUE(names.GetName(key, name));
        EXPECT_EQ(name, row.Name);
    }
}

TEST_F(DevTextNamesTest, KeysOfNames) {
    // Lookup is by the exact name: "VV" and "VVT" are distinct subtypes of TYPE_TAP, not one a
    // prefix of the other.
    const std::pair<const char*, DevNameKey> cases[] = {
        {"R", {TYPE_REG, 0}},   {"VVT", {TYPE_TAP, 101}}, {"VV", {TYPE_TAP, 100}},  {"OTHER", {TYPE_DET, 11}},
        {"N", {TYPE_NULL, 0}},  {"FID", {TYPE_DET, 0}},   {"ASD", {TYPE_ED, 6}},    {"ED", {TYPE_ED, 12}},
        {"RE", {TYPE_ST, 5}},   {"PR", {TYPE_GI, 1}},     {"C", {TYPE_CHROM, 0}},   {"AUX", {TYPE_AUX, 0}},
        {"P", {TYPE_INPORT, 0}}, {"Amp", {TYPE_AMP, 0}},  {"CHB", {TYPE_ED, 11}},   {"TCD", {TYPE_DET, 5}},
    };
    for (const auto& [name, expected] : cases) {
        DevNameKey key;
        ASSERT_TRUE(names.GetKey(name, key)) << name;
        EXPECT_EQ(key, expected) << name;
    }
    std::string name;
    ASSERT_TRUE(names.GetName({TYPE_ED, 6}, name));
    EXPECT_EQ(name, "ASD");
}

TEST_F(DevTextNamesTest, UnregisteredKeysAndNamesFindNothing) {
    const DevNameKey keys[] = {{TYPE_ST, 0}, {TYPE_DET, 12}, {TYPE_TAP, 2}, {TYPE_GI, 2}, {TYPE_ED, 13},
                               {TYPE_CHAN, 1}, {1, 0}, {0, 0}};
    for (const DevNameKey& key : keys) {
        // The "kept" value shows that a failed lookup leaves its output as it was.
        std::string name = "kept";
        EXPECT_FALSE(names.GetName(key, name)) << key.Type << "/" << key.SubType;
        EXPECT_EQ(name, "kept");
    }
    // Names are case-sensitive and taken whole, so a different case or a trailing space misses.
    for (const char* name : {"fid", "Fid", "amp", "VVT ", "", "NoName"}) {
        DevNameKey key{1, 1};
        EXPECT_FALSE(names.GetKey(name, key)) << name;
        EXPECT_EQ(key, (DevNameKey{1, 1}));
    }
    // Failed lookups add nothing to the dictionary.
    EXPECT_EQ(names.KeyCount(), 52u);
    EXPECT_EQ(names.NameCount(), 52u);
}

TEST_F(DevTextNamesTest, DeviceKeyStringsAreRegisteredNames) {
    // Each device string of KeyStrings must be one of the registered names, resolving to subtype 0
    // of its type.
    const std::pair<std::string_view, DevNameKey> cases[] = {
        {KeyStrings::kInstrument, {TYPE_NULL, 0}}, {KeyStrings::kChromatograph, {TYPE_CHROM, 0}},
        {KeyStrings::kAmplifier, {TYPE_AMP, 0}},   {KeyStrings::kPowerModule, {TYPE_PM, 0}},
        {KeyStrings::kGasModule, {TYPE_GM, 0}},    {KeyStrings::kFuncRegulator, {TYPE_FR, 0}},
        {KeyStrings::kAux, {TYPE_AUX, 0}},
    };
    for (const auto& [name, expected] : cases) {
        DevNameKey key;
        ASSERT_TRUE(names.GetKey(name, key)) << name;
        EXPECT_EQ(key, expected) << name;
    }
}

class ParamDescriptorsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterParamDescriptors(params); }

    // The helpers use EXPECT rather than ASSERT, so a missing entry is recorded and the test goes
    // on. The value returned is then whatever the failed lookup left in the output.
    uint32_t Id(std::string_view name) const {
        uint32_t id = 0;
        EXPECT_TRUE(params.GetId(name, id)) << name;
        return id;
    }
    std::string Name(uint32_t id) const {
        std::string name;
        EXPECT_TRUE(params.GetName(id, name)) << id;
        return name;
    }
    uint8_t Type(uint32_t id) const {
        uint8_t valueType = 0xFF;
        EXPECT_TRUE(params.GetType(id, valueType)) << id;
        return valueType;
    }
    uint8_t Class(uint32_t id) const {
        uint8_t paramClass = 0xFF;
        EXPECT_TRUE(params.GetClass(id, paramClass)) << id;
        return paramClass;
    }

    ParamDictionary params;
};

// The 566 rows collapse to 553 ids and 560 names, so 13 rows repeat an id and 6 repeat a name. The
// dictionary holds one set of attributes per id.
TEST_F(ParamDescriptorsTest, TotalsAndPerClassCounts) {
    size_t rows = 0;
    std::map<uint8_t, size_t> perClass;
    std::set<uint32_t> ids;
    for (std::span<const ParamDescriptor> table : ParamRegistrationSequence()) {
        for (const ParamDescriptor& row : table) {
            ++rows;
            ++perClass[row.Class];
            ids.insert(row.Id);
            // Ids run from 4 to 1800, the ids of "MethodSaved" and "ErrorNumber" in the descriptor
            // cases below.
            EXPECT_GE(row.Id, 4u) << row.Name;
            EXPECT_LE(row.Id, 1800u) << row.Name;
            EXPECT_LT(row.ValueType, kParamValueTypeCount) << row.Name;
            EXPECT_FALSE(row.Name.empty());
        }
    }
    EXPECT_EQ(rows, 566u);
    EXPECT_EQ(ids.size(), 553u);
    // The eight class totals add up to the 566 rows: 139 + 103 + 199 + 4 + 50 + 36 + 33 + 2.
    const std::map<uint8_t, size_t> expected = {
        {PARAM_CLASS_MEASURED, 139}, {PARAM_CLASS_METHOD, 103}, {PARAM_CLASS_CONFIG, 199},
        {PARAM_CLASS_PHYS_NUMBER, 4}, {PARAM_CLASS_ERROR, 50},  {PARAM_CLASS_EVENT, 36},
        {PARAM_CLASS_COMMAND, 33},   {PARAM_CLASS_DATA, 2},
    };
    EXPECT_EQ(perClass, expected);

    EXPECT_EQ(params.IdCount(), 553u);
    EXPECT_EQ(params.AttributesCount(), 553u);
    EXPECT_EQ(params.NameCount(), 560u);
}

TEST_F(ParamDescriptorsTest, TableSizesInRegistrationOrder) {
    // Later tables override earlier ones on a repeated id or name, so this order decides the
    // lookups checked further down. The six sizes add up to 566.
    const auto sequence = ParamRegistrationSequence();
    EXPECT_EQ(sequence[0].size(), 239u);  // elements
    EXPECT_EQ(sequence[1].size(), 53u);   // instrument settings and board values
    EXPECT_EQ(sequence[2].size(), 145u);  // external devices
    EXPECT_EQ(sequence[3].size(), 22u);   // events
    EXPECT_EQ(sequence[4].size(), 61u);   // errors
    EXPECT_EQ(sequence[5].size(), 46u);   // commands, global values, data
    EXPECT_EQ(sequence[0].front().Name, "S");
    EXPECT_EQ(sequence[0].back().Name, "Multiplier=");
    EXPECT_EQ(sequence[5].back().Name, "RemoveConfig");
}

// How the name suffixes fall over the classes: a check of every row's name and class at once.
TEST_F(ParamDescriptorsTest, SuffixesByClass) {
    // A name ending in none of the six suffix characters counts under ' '. back() needs every name
    // non-empty, which the totals test checks.
    auto suffixOf = [](std::string_view name) {
        const char last = name.back();
        return std::string_view("=~#+!*").find(last) != std::string_view::npos ? last : ' ';
    };
    std::map<std::pair<char, int>, int> counts;
    for (std::span<const ParamDescriptor> table : ParamRegistrationSequence()) {
        for (const ParamDescriptor& row : table) {
            ++counts[{suffixOf(row.Name), row.Class}];
        }
    }
    // Summed over the suffixes, classes 0 to 7 give 139, 103, 199, 4, 50, 36, 33 and 2, the same
    // figures as the per-class totals.
    const std::map<std::pair<char, int>, int> expected = {
        {{'=', 2}, 173}, {{'=', 3}, 4},  {{'=', 0}, 4},
        {{'~', 1}, 93},  {{'~', 2}, 3},  {{'~', 6}, 3},
        {{'#', 2}, 11},  {{'#', 1}, 3},
        {{'+', 0}, 13},
        {{'!', 0}, 4},   {{'!', 2}, 1},
        {{'*', 0}, 15},  {{'*', 1}, 1},
        {{' ', 0}, 103}, {{' ', 1}, 6},  {{' ', 2}, 11}, {{' ', 4}, 50}, {{' ', 5}, 36}, {{' ', 6}, 30}, {{' ', 7}, 2},
    };
    EXPECT_EQ(counts, expected);
}

TEST_F(ParamDescriptorsTest, LaterRegistrationsDecideRepeatedIdentifiersAndNames) {
    // 662-673 first as gas-channel values, then under their starred names.
    EXPECT_EQ(Name(662), "FC*");
    EXPECT_EQ(Type(662), PARAM_TYPE_FLOAT);
    EXPECT_EQ(Name(663), "FP*");
    EXPECT_EQ(Name(673), "TF*");
    EXPECT_EQ(Type(673), PARAM_TYPE_FLOAT);
    EXPECT_EQ(Class(673), PARAM_CLASS_MEASURED);
    // The names of the earlier table stay in the name map and still lead to their ids, while the
    // id answers the later name, type and class.
    EXPECT_EQ(Id("FP"), 662u);
    EXPECT_EQ(Id("FC+"), 673u);
    EXPECT_EQ(Id("TF"), 672u);
    // "SC" and "SS" end up as the instrument commands.
    EXPECT_EQ(Id("SC"), 8u);
    EXPECT_EQ(Class(8), PARAM_CLASS_COMMAND);
    EXPECT_EQ(Id("SS"), 10u);
    EXPECT_EQ(Class(10), PARAM_CLASS_COMMAND);
    // "PT" of three external-device values.
    EXPECT_EQ(Id("PT"), 1142u);
    // All three ids keep the name "PT", but the name leads only to 1142, the id registered last.
    for (uint32_t id : {1047u, 1101u, 1142u}) {
        EXPECT_EQ(Name(id), "PT");
        EXPECT_EQ(Class(id), PARAM_CLASS_MEASURED);
    }
    // Two ids share one name. The name leads to the later 1714, while 1713 still answers the name.
    EXPECT_EQ(Id("ErrorTapSensor"), 1714u);
    EXPECT_EQ(Name(1713), "ErrorTapSensor");
    EXPECT_EQ(Name(1714), "ErrorTapSensor");
    EXPECT_EQ(Id("SSC"), 1420u);
    EXPECT_EQ(Class(1420), PARAM_CLASS_EVENT);
}

TEST_F(ParamDescriptorsTest, RegisteredDescriptors) {
    struct Case {
        const char* name;
        uint32_t id;
        uint8_t valueType;
        uint8_t paramClass;
    };
    // Value types and classes are given as raw numbers. Each case is looked up both ways, so a
    // renamed row or a changed id fails here.
    const Case cases[] = {
        {"S", 121, 3, 0},           {"Channel=", 122, 0, 2},        {"IsoTherm~", 505, 1, 1},
        {"PhysicalNumber=", 190, 4, 3}, {"FirstVial~", 1002, 4, 1}, {"C", 1020, 5, 1},
        {"ForcedStop", 1021, 4, 6}, {"Type=", 188, 0, 2},           {"Version", 365, 5, 0},
        {"BlowingTime~", 89, 2, 1}, {"RunMethod~", 92, 4, 6},       {"X", 761, 5, 7},
        {"MSX", 766, 5, 7},         {"ErrorInt100Hz", 1510, 4, 5},  {"New", 1546, 4, 5},
        {"ErrorNumber", 1800, 4, 4}, {"MethodSaved", 4, 4, 5},      {"WorkMode=", 54, 0, 2},
        {"EPW", 106, 2, 0},         {"Vaporizer#", 282, 0, 2},      {"CE!", 655, 2, 2},
        {"T*", 502, 2, 1},          {"RegPhysNumberWithBoard=", 636, 4, 3},
        {"ThermostatNumber_Remove_me_please=", 142, 0, 2},           {"Part~", 1187, 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Id(c.name), c.id) << c.name;
        EXPECT_EQ(Name(c.id), c.name) << c.id;
        EXPECT_EQ(Type(c.id), c.valueType) << c.name;
        EXPECT_EQ(Class(c.id), c.paramClass) << c.name;
    }
}

TEST_F(ParamDescriptorsTest, UnregisteredIdentifiersAndNamesFindNothing) {
    // These ids lie in gaps between registered ones. A miss leaves the name unchanged but sets the
    // type and class outputs to 0.
    const uint32_t ids[] = {0, 1, 3, 117, 118, 119, 120, 136, 152, 163, 189, 1022, 1031, 1102, 1105, 1107,
                            1243, 1399, 1437, 1801};
    for (uint32_t id : ids) {
        std::string name = "kept";
        uint8_t valueType = 9;
        uint8_t paramClass = 9;
        EXPECT_FALSE(params.GetName(id, name)) << id;
        EXPECT_EQ(name, "kept");
        EXPECT_FALSE(params.GetType(id, valueType)) << id;
        EXPECT_EQ(valueType, 0);
        EXPECT_FALSE(params.GetClass(id, paramClass)) << id;
        EXPECT_EQ(paramClass, 0);
    }
    // The suffix is part of the name, so "Channel" misses although "Channel=" is registered; case
    // and trailing spaces count too.
    for (const char* name : {"Channel", "channel=", "SC ", "", "Start", "errorNumber"}) {
        uint32_t id = 77;
        EXPECT_FALSE(params.GetId(name, id)) << name;
        EXPECT_EQ(id, 77u);
    }
    EXPECT_EQ(params.IdCount(), 553u);
    EXPECT_EQ(params.AttributesCount(), 553u);
    EXPECT_EQ(params.NameCount(), 560u);
}

TEST(KeyStrings, TypeLettersAndFirmwareTexts) {
    // One letter per value type, indexed by type: types 1 and 2 share "f" and types 0 and 4 share
    // "i". Type 1's "f" matches the one after "IsoTherm~" in the thermostat change frame.
    const char* letters[] = {"i", "f", "f", "b", "i", "s"};
    for (uint8_t type = 0; type < kParamValueTypeCount; ++type) {
        EXPECT_EQ(KeyStrings::kParamTypeLetters[type], letters[type]) << int(type);
    }
    EXPECT_EQ(KeyStrings::kHexWordTypeLetter, "F");
    EXPECT_EQ(KeyStrings::kVersionText, "v 03.21.17.754");
    EXPECT_EQ(KeyStrings::kBuildDate, "07.02.2023 15:16:47");
    EXPECT_EQ(KeyStrings::kVersionText.size(), 14u);
    EXPECT_EQ(KeyStrings::kBuildDate.size(), 19u);
}

// The programme-step lists and the "#" link values are the only value-type-1 rows.
TEST_F(ParamDescriptorsTest, StepListAndLinkValuesCarryValueType1) {
    // Every row of value type PARAM_TYPE_STEPS is collected, so a new step-list row or a retyped
    // one changes the set.
    std::set<std::string_view> typeOne;
    for (std::span<const ParamDescriptor> table : ParamRegistrationSequence()) {
        for (const ParamDescriptor& row : table) {
            if (row.ValueType == PARAM_TYPE_STEPS) {
                typeOne.insert(row.Name);
            }
        }
    }
    const std::set<std::string_view> expected = {
        "IsoBar~", "IsoBarSecond~", "IsoBarThird~", "IsoPress~", "IsoSpeed~", "IsoFlow~", "IsoTherm~",
        "Thermostat#", "RegulatorFirst#", "RegulatorSecond#", "RegulatorThird#", "Regulator#"};
    EXPECT_EQ(typeOne, expected);
}

}  // namespace
