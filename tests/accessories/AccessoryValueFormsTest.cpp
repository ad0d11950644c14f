// How accessory values are kept: tenths in narrow fields, the headspace record taken from the sampler's
// configuration, and the cryo hub's refusal of a part that leaves no share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "accessories/AVS.h"
#include "accessories/CryoHub.h"
#include "accessories/TenthsField.h"

namespace {

// A value beyond a 16-bit field holds at the field's end instead of wrapping round it.
TEST(AccessoryTenths, NarrowFieldsHoldAtTheirEnds) {
    struct Case {
        float value;
        int64_t unsignedTenths;
        int64_t signedTenths;
    };
    const Case cases[] = {
        {123.45f, 1234, 1234},
        {150.27f, 1502, 1502},
        {7000.0f, 65535, 32767},  // not 446.4
        {6553.5f, 65535, 32767},
        {3276.7f, 32767, 32767},
        {-12.5f, 0, -125},        // an unsigned field takes no negative value
        {-4000.0f, 0, -32768},
        {-0.05f, 0, 0},           // the fraction of a tenth is dropped toward zero
        {std::numeric_limits<float>::infinity(), 65535, 32767},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampedTenths<uint16_t>(c.value), c.unsignedTenths) << c.value;
        EXPECT_EQ(ClampedTenths<int16_t>(c.value), c.signedTenths) << c.value;
    }
}

// The configuration frame's record is taken field by field through the degree forms.
TEST(HeadspaceRecord, AssignTakesEveryField) {
    AvsMethodRecord reported;
    reported.SetInjectionsCount(40000);
    reported.SetProbeTemp(150.2f);
    reported.SetTapTemp(85.5f);
    reported.GetBlowingTime().Set(3050);
    reported.GetSamplingTime().Set(1200);
    reported.SetPressure1(12.3f);
    reported.SetPressure2(0.7f);

    AvsMethodRecord record;
    record.Assign(reported);
    EXPECT_EQ(record.GetInjectionsCount(), 40000);
    EXPECT_EQ(record.GetProbeTempRaw(), 1502u);
    EXPECT_EQ(record.GetTapTempRaw(), 855u);
    EXPECT_EQ(record.GetBlowingTime().Get(), 3050u);
    EXPECT_EQ(record.GetSamplingTime().Get(), 1200u);
    EXPECT_EQ(record.GetPressure1Raw(), 123);
    EXPECT_EQ(record.GetPressure2Raw(), 7);

    // Every stored tenth survives the way through the degree form.
    for (uint32_t tenths = 0; tenths < 20000; ++tenths) {
        AvsMethodRecord source;
        source.SetTapTemp(static_cast<float>(tenths / 10.0));
        ASSERT_EQ(source.GetTapTempRaw(), tenths);
        AvsMethodRecord copy;
        copy.Assign(source);
        ASSERT_EQ(copy.GetTapTempRaw(), tenths);
    }
}

// 100 - part must stay above zero: a part of 100 or more would turn the share negative.
TEST(CryoHubPart, APartOfOneHundredOrMoreIsRefused) {
    struct Case {
        uint16_t part;
        uint16_t stored;
    };
    const Case cases[] = {{99, 99}, {100, 20}, {101, 20}, {150, 20}, {255, 20}, {65535, 20}, {0, 0}};
    for (const Case& c : cases) {
        CCryoHub hub;
        hub.SetMethodParam(CCryoHub::kPart, c.part);
        EXPECT_EQ(hub.GetMethodParam(CCryoHub::kPart), c.stored) << c.part;
        EXPECT_LE(hub.GetSW(), 120);
    }
}

}  // namespace
