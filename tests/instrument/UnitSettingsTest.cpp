/*
 * Tests UnitSettings' factory values and its config-reading toggle, which treats any nonzero value
 * as on.
 */
#include "instrument/UnitSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(UnitSettingsTest, StartsWithTheFactorySettings) {
    const UnitSettings settings;
    EXPECT_EQ(settings.GetLanguageFile(), "rus.ini");
    EXPECT_EQ(settings.GetPressUnits(), 0);
    EXPECT_EQ(settings.GetAccessFlag(), 0);
    EXPECT_EQ(settings.GetFullEditFlag(), 0);
    EXPECT_EQ(settings.GetConfigReadingEnable(), 1);
}

TEST(UnitSettingsTest, ConfigReadingToggleTreatsAnyNonzeroAsOn) {
    // Toggling gives 0 for 2 or 255 as well as for 1, so the toggle is not a flip of the low bit.
    for (auto [before, after] : {std::pair{0, 1}, {1, 0}, {2, 0}, {255, 0}}) {
        UnitSettings settings;
        settings.SetConfigReadingEnable(static_cast<uint8_t>(before));
        settings.ToggleConfigReadingEnable();
        EXPECT_EQ(settings.GetConfigReadingEnable(), after) << before;
    }
}

}  // namespace
