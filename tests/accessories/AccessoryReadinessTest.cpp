/*
 * Tests how accessory models judge readiness and keep their data. Sampler temperatures are
 * compared with the working slot's set point, and out-of-range method slots fall back to the
 * working slot with a console error. Set points are stored in whole tenths, and readings are
 * queued per connection. Further tests check the conditioner, desorber and cryo hub status words.
 * Each test builds its own objects, and the loop tests build one per case, so no case sees
 * another's readings.
 */
#include <gtest/gtest.h>

#include "accessories/AGS.h"
#include "accessories/AVS.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/TDesorber.h"
#include "platform/sim/CaptureConsole.h"

namespace {

// The set point is in degrees, the measured value in tenths, and ready is the expected answer.
struct BandCase {
    float setPoint;
    uint32_t measuredTenths;
    bool ready;
};

// The band of 1.0 degree around the working method's set point is inclusive at both ends.
const BandCase kBand[] = {
    {80.0f, 790, true},  {80.0f, 810, true},  {80.0f, 789, false}, {80.0f, 811, false},
    {80.0f, 800, true},  {70.0f, 710, true},  {70.0f, 711, false}, {0.0f, 10, true},
    {0.0f, 11, false},   {150.5f, 1495, true}, {150.5f, 1494, false},
};

// For 80.0, the set point is 800 tenths, so 790 and 810 are the inclusive edges and 789 and 811
// fall outside. For 150.5, 1495 is the lower edge.
TEST(AccessoryReadiness, GasSamplerTapWithinOneDegree) {
    for (const BandCase& c : kBand) {
        CAGS ags;
        ags.GetMethod(METHOD_SLOT_WORK)->SetTapTemp(c.setPoint);
        ags.AddMeasuredTapTemp(c.measuredTenths);
        EXPECT_EQ(ags.IsTapTempReady(), c.ready) << c.setPoint << " " << c.measuredTenths;
    }
}

// The tap is given a set point 50 degrees higher and a reading 500 tenths higher, so it must give
// the same answer as the probe. The last part then separates them: the probe at 70 reads 71.0 and
// is ready, while the tap at 90 reads 70.0 and is not.
TEST(AccessoryReadiness, HeadspaceProbeAndTapAreTestedApart) {
    for (const BandCase& c : kBand) {
        CAVS avs;
        AvsMethodRecord* work = avs.GetMethod(METHOD_SLOT_WORK);
        work->SetProbeTemp(c.setPoint);
        work->SetTapTemp(c.setPoint + 50.0f);
        avs.AddMeasuredProbeTemp(c.measuredTenths);
        avs.AddMeasuredTapTemp(c.measuredTenths + 500);
        EXPECT_EQ(avs.IsProbeTempReady(), c.ready) << c.setPoint << " " << c.measuredTenths;
        EXPECT_EQ(avs.IsTapTempReady(), c.ready) << c.setPoint << " " << c.measuredTenths;
    }
    CAVS avs;
    avs.GetMethod(METHOD_SLOT_WORK)->SetProbeTemp(70.0f);
    avs.GetMethod(METHOD_SLOT_WORK)->SetTapTemp(90.0f);
    avs.AddMeasuredProbeTemp(710);
    avs.AddMeasuredTapTemp(700);
    EXPECT_TRUE(avs.IsProbeTempReady());
    EXPECT_FALSE(avs.IsTapTempReady());
}

// A set point only in COMP1 does not count. Copying COMP1 into the working slot makes the
// 1000-tenth reading match 100.0.
TEST(AccessoryReadiness, OnlyTheWorkingSlotCounts) {
    CAGS ags;
    ags.GetMethod(METHOD_SLOT_COMP1)->SetTapTemp(100.0f);
    ags.AddMeasuredTapTemp(1000);
    EXPECT_FALSE(ags.IsTapTempReady());
    ags.CopyMethod(METHOD_SLOT_WORK, METHOD_SLOT_COMP1);
    EXPECT_TRUE(ags.IsTapTempReady());
}

// Slot 9 on the AVS and slot 6 on the AGS return the working record and print an error.
// SetMethod(6) and ResetMethod(9) leave the working probe set point at 700 tenths. Afterwards the
// measured temperatures read 0, while pressure 1 still reads its 25 tenths as 2.5.
TEST(AccessoryReadiness, SamplerMethodSlotsOutOfRange) {
    platform::sim::CaptureConsole console;
    CAVS avs;
    avs.GetMethod(METHOD_SLOT_WORK)->SetProbeTemp(70.0f);
    avs.AddMeasuredProbeTemp(700);
    avs.AddMeasuredTapTemp(650);
    avs.AddMeasuredPressure(1, 25);
    EXPECT_EQ(avs.GetMethod(9), avs.GetMethod(METHOD_SLOT_WORK));
    EXPECT_TRUE(console.Contains("ERROR: CAVS::GetMethod 9\n"));
    AvsMethodRecord other;
    other.SetProbeTemp(20.0f);
    avs.SetMethod(6, &other);
    avs.ResetMethod(9);
    EXPECT_EQ(avs.GetMethod(METHOD_SLOT_WORK)->GetProbeTempRaw(), 700u);
    EXPECT_EQ(avs.GetMeasuredProbeTemp(), 0.0f);
    EXPECT_EQ(avs.GetMeasuredTapTemp(), 0.0f);
    EXPECT_FLOAT_EQ(avs.GetMeasuredPressure(1), 2.5f);

    CAGS ags;
    ags.GetMethod(METHOD_SLOT_WORK)->SetTapTemp(80.0f);
    ags.AddMeasuredTapTemp(800);
    EXPECT_EQ(ags.GetMethod(6), ags.GetMethod(METHOD_SLOT_WORK));
    EXPECT_TRUE(console.Contains("ERROR: CAGS::GetMethod\n"));
    ags.ResetMethod(7);
    EXPECT_EQ(ags.GetMethod(METHOD_SLOT_WORK)->GetTapTempRaw(), 800u);
    EXPECT_EQ(ags.GetMeasuredTapTemp(), 0.0f);
}

// 12.34 becomes 123.4 tenths and is cut to 123, not rounded.
TEST(AccessoryReadiness, SetPointsStoreTenthsWithoutRounding) {
    AgsMethodRecord ags;
    ags.SetTapTemp(12.34f);
    EXPECT_EQ(ags.GetTapTempRaw(), 123u);
    // An unsigned field takes no negative value: it stores 0 instead of a wrapped word.
    ags.SetTapTemp(-5.0f);
    EXPECT_EQ(ags.GetTapTempRaw(), 0u);
    AvsMethodRecord avs;
    // A pressure keeps the low 16 bits of its tenths, as the sampler reads the field back.
    avs.SetPressure1(7000.0f);
    // 7000.0 gives 70000 tenths, which does not fit in 16 bits, so only the low 16 bits are kept.
    EXPECT_EQ(avs.GetPressure1Raw(), 70000 & 0xFFFF);
    avs.SetPressure2(1.25f);
    // 1.25 gives 12.5 tenths, which is cut to 12.
    EXPECT_EQ(avs.GetPressure2Raw(), 12);
}

// A connection's queue holds 1024 readings, and a full queue drops the newer ones. Connection 0
// emptied its queue at i = 4, so readings 5 to 1028 fill it and its first pop is 5 tenths, which
// is 0.5. The measured value still follows the last reading: 1029 tenths, which is 102.9.
// Connection 3 has no queue at all.
TEST(AccessoryReadiness, SamplerReadingsPerConnection) {
    CAGS ags;
    for (int i = 0; i < 1030; ++i) {
        ags.AddMeasuredTapTemp(static_cast<uint32_t>(i));
        if (i < 5) {
            ags.PopComputerData(0);
        }
    }
    EXPECT_EQ(ags.GetComputerDataCount(2), 1024u);
    EXPECT_EQ(ags.GetComputerDataCount(0), 1024u);
    EXPECT_FLOAT_EQ(ags.GetMeasuredTapTemp(), 102.9f);
    EXPECT_FLOAT_EQ(ags.PopComputerData(0), 0.5f);
    EXPECT_EQ(ags.PopComputerData(3), 0.0f);
    EXPECT_EQ(ags.GetComputerDataCount(3), 0u);
    ags.ClearComputerData(2);
    EXPECT_EQ(ags.GetComputerDataCount(2), 0u);
    EXPECT_EQ(ags.GetComputerDataCount(1), 1024u);

    CAVS avs;
    avs.AddMeasuredProbeTemp(1);
    avs.AddMeasuredTapTemp(2);
    avs.AddMeasuredPressure(0, 3);
    avs.AddMeasuredPressure(2, 4);  // no such pressure
    avs.ClearComputerData(1);
    EXPECT_EQ(avs.GetProbeTempCount(1), 0u);
    EXPECT_EQ(avs.GetTapTempCount(1), 0u);
    EXPECT_EQ(avs.GetPressureCount(0, 1), 1u);
    EXPECT_EQ(avs.GetPressureCount(2, 1), 0u);
    EXPECT_EQ(avs.PopPressure(2, 0), 0.0f);
    EXPECT_FLOAT_EQ(avs.PopPressure(0, 0), 0.3f);
    EXPECT_FLOAT_EQ(avs.PopProbeTemp(0), 0.1f);
    EXPECT_FLOAT_EQ(avs.PopTapTemp(2), 0.2f);
}

// Each case lists a status byte with the expected readiness and the CMT, FNS and DRS fields; for
// example, 0x19 is ready with CMT 1 and DRS 1.
TEST(AccessoryReadiness, ConditionerStatusBits) {
    struct Case {
        uint8_t status;
        bool ready;
        uint8_t cmt, fns, drs;
    };
    const Case cases[] = {
        {0x10, true, 0, 0, 0}, {0x06, false, 0, 2, 0}, {0x02, false, 0, 1, 0},
        {0x04, false, 0, 0, 0}, {0x19, true, 1, 0, 1}, {0xEF, false, 1, 2, 1},
    };
    for (const Case& c : cases) {
        CConditioner cnd;
        cnd.SetStatus(c.status);
        EXPECT_EQ(cnd.IsReady(), c.ready) << int(c.status);
        EXPECT_EQ(cnd.GetCMT(), c.cmt) << int(c.status);
        EXPECT_EQ(cnd.GetFNS(), c.fns) << int(c.status);
        EXPECT_EQ(cnd.GetDRS(), c.drs) << int(c.status);
    }
}

// The defaults are 400 tenths for the limit and the compressor times shown; the conditioner has no
// method record. 65.0 would be 650 tenths but is stored as 500. 12.34 is stored as 123 and reads
// back as 12.3.
TEST(AccessoryReadiness, ConditionerSettings) {
    CConditioner cnd;
    EXPECT_FALSE(cnd.IsReady());
    EXPECT_EQ(cnd.GetLimitTempRaw(), 400u);
    EXPECT_EQ(cnd.GetComprWorkTime().Get(), 540000u);
    EXPECT_EQ(cnd.GetComprMeltTime().Get(), 120000u);
    EXPECT_EQ(cnd.GetMethod(0), nullptr);
    cnd.SetLimitTemp(65.0f);
    EXPECT_EQ(cnd.GetLimitTempRaw(), 500u);
    cnd.SetLimitTemp(12.34f);
    EXPECT_EQ(cnd.GetLimitTempRaw(), 123u);
    EXPECT_FLOAT_EQ(cnd.GetLimitTemp(), 12.3f);
}

// The flag word reads back exactly as written, and SetAuto() makes IsAuto() true.
TEST(AccessoryReadiness, ThermalDesorberFlagWord) {
    CTDesorber tds;
    EXPECT_EQ(tds.GetStateFlags(), 0);
    EXPECT_FALSE(tds.IsAuto());
    tds.SetStateFlags(0x8001);
    EXPECT_EQ(tds.GetStateFlags(), 0x8001);
    tds.SetAuto();
    EXPECT_TRUE(tds.IsAuto());
}

// Readiness follows bit 0 of value 4: 0x0001 is ready, 0x001E is not. A write to value 8 is not
// kept; it reads 0 and value 4 is unchanged.
TEST(AccessoryReadiness, DesorberStatusWordBitZero) {
    CDesorberPB des;
    EXPECT_FALSE(des.IsReady());
    des.SetMeasuredValue(4, 0x0001);
    EXPECT_TRUE(des.IsReady());
    des.SetMeasuredValue(4, 0x001E);
    EXPECT_FALSE(des.IsReady());
    des.SetMeasuredValue(8, 0xFFFF);
    EXPECT_EQ(des.GetMeasuredValue(8), 0);
    EXPECT_EQ(des.GetMeasuredValue(4), 0x001E);
}

// The hub is ready only once status 5 is 2 and no error is pending. The error code together with
// the cleared no-error flag blocks readiness, ResetErrorCodes() restores it, and status 6 does not
// affect it.
TEST(AccessoryReadiness, CryoHubNeedsStageTwoAndNoError) {
    CCryoHub hub;
    EXPECT_TRUE(hub.IsNotReady());  // stage 0
    hub.SetStatus(5, 1);
    EXPECT_TRUE(hub.IsNotReady());
    hub.SetStatus(5, 2);
    EXPECT_FALSE(hub.IsNotReady());
    hub.SetErrorCode(3);
    hub.ClearNoErrorFlag();
    EXPECT_TRUE(hub.IsNotReady());
    hub.ResetErrorCodes();
    EXPECT_FALSE(hub.IsNotReady());
    hub.SetStatus(6, 0);
    EXPECT_EQ(hub.GetStatus(6), 0);
    EXPECT_FALSE(hub.IsNotReady());
}

// Eight method parameters have the defaults listed, and index 8 reads 0. Only kind 0 data is
// queued. After ClearComputerData(1), the counts with first argument 0 and with first argument 1
// both read 0.
TEST(AccessoryReadiness, CryoHubKeepsOneMethodAndClearsEveryQueue) {
    CCryoHub hub;
    const uint16_t initial[] = {1000, 30, 500, 10, 20, 540, 0, 1};
    for (uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(hub.GetMethodParam(i), initial[i]);
    }
    EXPECT_EQ(hub.GetMethodParam(8), 0);
    EXPECT_EQ(hub.GetCharge(), 200);
    hub.AddComputerData(0, 42);
    hub.AddComputerData(1, 43);  // only kind 0 is queued
    EXPECT_EQ(hub.GetComputerDataCount(0, 0), 1u);
    EXPECT_EQ(hub.GetComputerDataCount(2, 1), 0u);
    EXPECT_EQ(hub.PopComputerData(2, 0), 42u);
    hub.ClearComputerData(1);
    EXPECT_EQ(hub.GetComputerDataCount(0, 0), 0u);
    EXPECT_EQ(hub.GetComputerDataCount(1, 0), 0u);
}

}  // namespace
