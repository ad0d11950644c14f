/*
 * Checks the detector subtype table: each code 0-11 has a row with its short name and class, and
 * the flame, thermostat and class helpers agree with that row. Codes past the table find no row,
 * are not flame types, still need a thermostat and fall into the Plain class.
 */
#include "regulation/DetectorSubtype.h"

#include <gtest/gtest.h>

TEST(DetectorSubtypeTest, TableRows) {
    struct Case {
        uint16_t code;
        const char* name;
        DetectorClass kind;
        bool flame;
        bool thermostat;
    };
    // Flame holds only for FID, NPD and FPD, and the thermostat is off only for ADC, HID, PDD and
    // AAD. Code 11, OTHER, is Plain but still needs a thermostat.
    const Case cases[] = {
        {0, "FID", DetectorClass::Pid, true, true},     {1, "NPD", DetectorClass::Pid, true, true},
        {2, "PID", DetectorClass::Pid, false, true},    {3, "FPD", DetectorClass::Pfd, true, true},
        {4, "ECD", DetectorClass::Ezd, false, true},    {5, "TCD", DetectorClass::Dtp, false, true},
        {6, "ADC", DetectorClass::Plain, false, false}, {7, "HID", DetectorClass::Plain, false, false},
        {8, "PDD", DetectorClass::Plain, false, false}, {9, "CCD", DetectorClass::Dtp, false, true},
        {10, "AAD", DetectorClass::Plain, false, false}, {11, "OTHER", DetectorClass::Plain, false, true},
    };
    for (const Case& c : cases) {
        const DetectorSubtypeRow* row = FindDetectorSubtype(c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_EQ(row->code, c.code);
        EXPECT_EQ(row->shortName, c.name);
        EXPECT_EQ(row->kind, c.kind) << c.code;
        EXPECT_EQ(IsFlameSubtype(c.code), c.flame) << c.code;
        EXPECT_EQ(SubtypeNeedsThermostat(c.code), c.thermostat) << c.code;
        EXPECT_EQ(DetectorClassOf(c.code), c.kind) << c.code;
    }
}

TEST(DetectorSubtypeTest, CodesBeyondTheTable) {
    EXPECT_EQ(FindDetectorSubtype(12), nullptr);
    EXPECT_FALSE(IsFlameSubtype(12));
    EXPECT_TRUE(SubtypeNeedsThermostat(200));
    EXPECT_EQ(DetectorClassOf(65535), DetectorClass::Plain);
}
