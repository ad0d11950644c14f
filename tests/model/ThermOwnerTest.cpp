/*
 * Checks CThermOwner, which wraps an optional thermostat. Without one it is ready and ignores
 * method copies. With one it forwards copies and takes the thermostat's readiness, except that a
 * ready flag set on a cryo zone counts only while both the cryo and cryo-prelaunch settings are
 * on.
 */
#include "model/ThermOwner.h"

#include <gtest/gtest.h>

#include "regulation/Thermostat.h"

namespace {

// A programme step above the heater's limit keeps the thermostat from ever being ready.
void MakeNotReady(CThermostat& t) {
    t.SetMaxTemp(50.0f);
    t.FindIsoTherm(0, 0)->SetValue(100.0f);
}

}  // namespace

TEST(ThermOwnerTest, WithoutThermostatReadyAndCopyDoesNothing) {
    CThermOwner owner;
    EXPECT_FALSE(owner.HasThermostat());
    EXPECT_EQ(owner.GetThermostat(), nullptr);
    EXPECT_TRUE(owner.IsReady());
    owner.CopyMethod(0, 1);
}

TEST(ThermOwnerTest, ReadinessIsTheThermostatsUnlessACryoZoneWasDeclaredReady) {
    CThermostat t;
    MakeNotReady(t);
    ASSERT_FALSE(t.IsReady());
    CThermOwner owner;
    owner.SetThermostat(&t);
    EXPECT_FALSE(owner.IsReady());
    t.SetCryo(1);
    t.SetCryoPrelaunch(1);
    EXPECT_FALSE(owner.IsReady());
    t.SetReady(1);
    EXPECT_TRUE(owner.IsReady());
    t.SetCryoPrelaunch(0);
    EXPECT_FALSE(owner.IsReady());
    owner.ClearThermostat();
    // Dropping the thermostat makes the owner ready again.
    EXPECT_TRUE(owner.IsReady());
}

TEST(ThermOwnerTest, CopyMethodCopiesTheProgrammeSlot) {
    CThermostat t;
    t.SetIsoThermsCount(2, 3);
    t.SetPrelaunch(2, 1);
    CThermOwner owner;
    owner.SetThermostat(&t);
    owner.CopyMethod(0, 2);
    EXPECT_EQ(t.GetIsoThermsCount(0), 3);
    EXPECT_EQ(t.GetPrelaunch(0), 1);
}
