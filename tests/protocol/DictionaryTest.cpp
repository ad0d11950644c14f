/*
 * Tests NameDictionary, a two-way map between device names and DevNameKey pairs, and
 * ParamDictionary, which maps parameter names to numeric identifiers and keeps a value type and
 * class per identifier. Adding an identical pair again changes nothing. Re-adding a key under a
 * new name, or a name under a new key, points the lookup from that side at the newest entry while
 * the older ones stay reachable. A miss returns false and leaves outputs and counts untouched,
 * except ParamDictionary's type and class getters, which zero their outputs.
 */
#include "services/NameDictionary.h"
#include "protocol/ParamDictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameDictionary, SameKeyAndNameTwiceChangesNothing) {
    NameDictionary dictionary;
    // Adding the identical pair twice leaves one key and one name.
    dictionary.Add("R", {78, 0});
    dictionary.Add("R", {78, 0});
    EXPECT_EQ(dictionary.KeyCount(), 1u);
    EXPECT_EQ(dictionary.NameCount(), 1u);
    DevNameKey key;
    ASSERT_TRUE(dictionary.GetKey("R", key));
    EXPECT_EQ(key, (DevNameKey{78, 0}));
}

// After both adds, the key answers "NEW", while "OLD" and "NEW" both still lead to the key.
TEST(NameDictionary, KeyUnderANewNameAnswersTheNewNameAndBothNamesLeadToIt) {
    NameDictionary dictionary;
    dictionary.Add("OLD", {74, 3});
    dictionary.Add("NEW", {74, 3});
    std::string name;
    ASSERT_TRUE(dictionary.GetName({74, 3}, name));
    EXPECT_EQ(name, "NEW");
    DevNameKey key;
    ASSERT_TRUE(dictionary.GetKey("OLD", key));
    EXPECT_EQ(key, (DevNameKey{74, 3}));
    ASSERT_TRUE(dictionary.GetKey("NEW", key));
    EXPECT_EQ(key, (DevNameKey{74, 3}));
}

TEST(NameDictionary, NameUnderANewKeyLeadsToTheNewKeyAndBothKeysAnswerIt) {
    NameDictionary dictionary;
    dictionary.Add("X", {82, 1});
    dictionary.Add("X", {82, 2});
    DevNameKey key;
    ASSERT_TRUE(dictionary.GetKey("X", key));
    EXPECT_EQ(key, (DevNameKey{82, 2}));
    std::string name;
    ASSERT_TRUE(dictionary.GetName({82, 1}, name));
    EXPECT_EQ(name, "X");
    ASSERT_TRUE(dictionary.GetName({82, 2}, name));
    EXPECT_EQ(name, "X");
}

// Keys order by the first field, then by the second compared as unsigned, so 0x80000000 sorts
// above 1 even though it would be negative as a signed value.
TEST(NameDictionary, KeysOrderByTypeThenUnsignedSubType) {
    EXPECT_LT((DevNameKey{74, 0xFFFFFFFFu}), (DevNameKey{75, 0}));
    EXPECT_LT((DevNameKey{77, 1}), (DevNameKey{77, 0x80000000u}));
}

TEST(NameDictionary, MissLeavesOutputsAndDictionaryAsTheyWere) {
    NameDictionary dictionary;
    dictionary.Add("Amp", {11, 0});
    DevNameKey key{1, 2};
    // Name lookup is exact: a different case, a trailing space or an empty name all miss.
    EXPECT_FALSE(dictionary.GetKey("amp", key));
    EXPECT_FALSE(dictionary.GetKey("Amp ", key));
    EXPECT_FALSE(dictionary.GetKey("", key));
    EXPECT_EQ(key, (DevNameKey{1, 2}));
    std::string name = "kept";
    EXPECT_FALSE(dictionary.GetName({11, 1}, name));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(dictionary.KeyCount(), 1u);
    EXPECT_EQ(dictionary.NameCount(), 1u);
}

TEST(ParamDictionary, StoresNameIdAndAttributes) {
    ParamDictionary dictionary;
    // The first four arguments are read back here as name, identifier, value type and class.
    dictionary.Add("Channel=", 122, 0, 2, 0);
    uint32_t id = 0;
    ASSERT_TRUE(dictionary.GetId("Channel=", id));
    EXPECT_EQ(id, 122u);
    std::string name;
    ASSERT_TRUE(dictionary.GetName(122, name));
    EXPECT_EQ(name, "Channel=");
    uint8_t valueType = 9;
    uint8_t paramClass = 9;
    ASSERT_TRUE(dictionary.GetType(122, valueType));
    ASSERT_TRUE(dictionary.GetClass(122, paramClass));
    EXPECT_EQ(valueType, 0);
    EXPECT_EQ(paramClass, 2);
}

// Trace: 662 now answers "FC*", yet "FP" still leads to 662. "SC" leads to 8, yet 663 still
// answers "SC" with its class 0 kept. That leaves three identifiers (662, 663, 8), three names
// (FP, FC*, SC) and one attribute set per identifier.
TEST(ParamDictionary, LaterRegistrationReplacesPerKey) {
    ParamDictionary dictionary;
    dictionary.Add("FP", 662, 2, 0, 0);
    dictionary.Add("FC*", 662, 2, 0, 0);   // same identifier, new name
    dictionary.Add("SC", 663, 2, 0, 0);
    dictionary.Add("SC", 8, 4, 6, 0);      // same name, new identifier
    std::string name;
    uint32_t id = 0;
    ASSERT_TRUE(dictionary.GetName(662, name));
    EXPECT_EQ(name, "FC*");
    ASSERT_TRUE(dictionary.GetId("FP", id));
    EXPECT_EQ(id, 662u);
    ASSERT_TRUE(dictionary.GetId("SC", id));
    EXPECT_EQ(id, 8u);
    ASSERT_TRUE(dictionary.GetName(663, name));
    EXPECT_EQ(name, "SC");
    uint8_t paramClass = 0;
    ASSERT_TRUE(dictionary.GetClass(663, paramClass));
    EXPECT_EQ(paramClass, 0);
    ASSERT_TRUE(dictionary.GetClass(8, paramClass));
    EXPECT_EQ(paramClass, 6);
    EXPECT_EQ(dictionary.IdCount(), 3u);
    EXPECT_EQ(dictionary.AttributesCount(), 3u);
    EXPECT_EQ(dictionary.NameCount(), 3u);
}

TEST(ParamDictionary, MissLeavesNamesAndIdsAndZeroesTypeAndClass) {
    ParamDictionary dictionary;
    dictionary.Add("Channel=", 122, 0, 2, 0);
    uint8_t valueType = 7;
    uint8_t paramClass = 7;
    // A miss writes 0 to the type and class outputs, unlike the name and identifier lookups below.
    EXPECT_FALSE(dictionary.GetType(0, valueType));
    EXPECT_FALSE(dictionary.GetClass(0, paramClass));
    EXPECT_EQ(valueType, 0);
    EXPECT_EQ(paramClass, 0);
    std::string name = "kept";
    EXPECT_FALSE(dictionary.GetName(0, name));
    EXPECT_FALSE(dictionary.GetName(123, name));
    EXPECT_EQ(name, "kept");
    uint32_t id = 55;
    EXPECT_FALSE(dictionary.GetId("Channel", id));
    EXPECT_FALSE(dictionary.GetId("channel=", id));
    EXPECT_EQ(id, 55u);
    EXPECT_EQ(dictionary.IdCount(), 1u);
    EXPECT_EQ(dictionary.NameCount(), 1u);
    EXPECT_EQ(dictionary.AttributesCount(), 1u);
}

}  // namespace
