/*
 * Exercises ElementRecords: a bounded table of lost elements that closes up on removal, two
 * counter arrays indexed by a physical number, and a bounded list of kept detector counters. Each
 * test fills a fresh instance through the Add and Set calls and reads it back at and past each
 * capacity.
 */
#include "instrument/ElementRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Collects the lost-element names in stored order; a uint8_t index suffices because the table
// never holds more than 64 entries.
std::vector<std::string> Names(const ElementRecords& records) {
    std::vector<std::string> names;
    for (uint8_t i = 0; i < records.GetLostElementsCount(); ++i) {
        names.push_back(records.GetLostElement(i).Name);
    }
    return names;
}

TEST(ElementRecordsTest, RemovalClosesUpAndKeepsTheOrder) {
    struct Case {
        uint8_t index;
        std::vector<std::string> left;
    };
    // Removing index 0 shifts B, C and D down one place, while index 4 or 255 lies at or past the
    // count of four and leaves the list untouched.
    const std::vector<Case> cases = {
        {0, {"B", "C", "D"}},
        {2, {"A", "B", "D"}},
        {3, {"A", "B", "C"}},
        {4, {"A", "B", "C", "D"}},  // beyond the list
        {255, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        ElementRecords records;
        for (const char* name : {"A", "B", "C", "D"}) {
            records.AddLostElement(name, 1, 0);
        }
        records.RemoveLostElement(c.index);
        EXPECT_EQ(Names(records), c.left) << int{c.index};
    }
}

TEST(ElementRecordsTest, FullListTakesNoMoreAndAFreedPlaceIsReused) {
    ElementRecords records;
    for (uint16_t i = 0; i < ElementRecords::kMaxLostElements; ++i) {
        records.AddLostElement("Tap", i, 1);
    }
    // The table already holds kMaxLostElements entries, so this add is dropped and entry 63 keeps
    // Number 63.
    records.AddLostElement("Extra", 99, 0);
    ASSERT_EQ(records.GetLostElementsCount(), 64);
    EXPECT_EQ(records.GetLostElement(63).Number, 63);
    // Entries 11 to 63 move down one place, so index 10 then holds Number 11 and the freed last
    // place takes the second Extra.
    records.RemoveLostElement(10);
    records.AddLostElement("Extra", 99, 0);
    EXPECT_EQ(records.GetLostElementsCount(), 64);
    EXPECT_EQ(records.GetLostElement(10).Number, 11);
    EXPECT_EQ(records.GetLostElement(63).Name, "Extra");
    EXPECT_EQ(records.GetLostElement(63).Origin, 0);
    // Reads outside the table fall back to entry 0, whatever the count.
    EXPECT_EQ(records.GetLostElement(64).Number, 0);
    EXPECT_EQ(records.GetLostElement(255).Number, 0);
}

TEST(ElementRecordsTest, CountersByPhysicalNumber) {
    struct Case {
        uint8_t number;
        bool tapStored;
        bool valveStored;
    };
    // Tap counters exist for numbers 0 to 24 and valve counters for 0 to 9; beyond that a set is
    // dropped and a get reads 0.
    const std::vector<Case> cases = {
        {0, true, true}, {9, true, true}, {10, true, false}, {24, true, false}, {25, false, false}, {255, false, false},
    };
    for (const Case& c : cases) {
        ElementRecords records;
        records.SetTapCounter(c.number, -7);
        records.SetValveCounter(c.number, 70000);
        EXPECT_EQ(records.GetTapCounter(c.number), c.tapStored ? -7 : 0) << int{c.number};
        EXPECT_EQ(records.GetValveCounter(c.number), c.valveStored ? 70000 : 0) << int{c.number};
    }
}

TEST(ElementRecordsTest, KeptDetectorCountersStopAtTen) {
    ElementRecords records;
    // Twelve adds against a capacity of ten drop the last two, and index 10 reads entry 0, whose
    // number is 500.
    for (uint32_t i = 0; i < 12; ++i) {
        records.AddKeptDetectorCounter(500 + i, static_cast<int32_t>(i));
    }
    EXPECT_EQ(records.GetKeptDetectorCount(), 10);
    EXPECT_EQ(records.GetKeptDetectorCounter(9).BoardUniqueNumber, 509u);
    EXPECT_EQ(records.GetKeptDetectorCounter(10).BoardUniqueNumber, 500u);
}

}  // namespace
