/*
 * Tests CDetector and its subclasses through setters, AddPoints and the readiness checks.
 * MakeDetector builds a base CDetector with a given subtype, so subtype-driven answers can be
 * checked without a subclass, while CreateDetector picks the subclass. AddPoints takes a board
 * word, a sequence, a time, a hardware version and a count of missed points. It converts the code,
 * updates the current value and overload, and fills the sample queues. Several tests capture the
 * console to check the log lines.
 */
#include "regulation/Detector.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/CaptureConsole.h"
#include "regulation/Dtp.h"
#include "regulation/Ezd.h"
#include "regulation/Pid.h"

namespace {

// Sets only type and subtype on a base CDetector. Voltages, source bands and the thermostat need
// here follow from the subtype alone.
std::unique_ptr<CDetector> MakeDetector(uint16_t subtype) {
    auto d = std::make_unique<CDetector>();
    d->SetType(TYPE_DET);
    d->SetSubType(subtype);
    return d;
}

constexpr uint32_t kFullScaleWord = 0x00FFFFF0u;  // bits 4-23 set: code 16777200

}  // namespace

// The comp number is the detector number plus one (0 gives 1, 4 gives 5), and it reads the same
// through the CElement base.
TEST(DetectorTest, NewDetector) {
    auto d = MakeDetector(DET_FID);
    EXPECT_EQ(d->GetFrequency(), 1);
    EXPECT_EQ(d->GetTimeCheatWindow(), 50);
    EXPECT_EQ(d->GetGain(), 1);
    EXPECT_EQ(d->GetFlameControl(), 1);
    EXPECT_EQ(d->GetDetectorName(), "Detector");
    EXPECT_EQ(d->GetCompNumber(), 1);
    d->SetDetectorNumber(4);
    EXPECT_EQ(d->GetCompNumber(), 5);
    EXPECT_EQ(static_cast<CElement&>(*d).GetCompNumber(), 5);
}

// The board's unique number and the CElement one are separate fields: setting each one leaves the
// other as it was.
TEST(DetectorTest, BoardUniqueNumberIsApartFromTheElementsOwn) {
    auto d = MakeDetector(DET_FID);
    d->SetUniqueNumber(0x12345678);
    static_cast<CElement&>(*d).SetUniqueNumber(7);
    EXPECT_EQ(d->GetUniqueNumber(), 0x12345678u);
    EXPECT_EQ(static_cast<CElement&>(*d).GetUniqueNumber(), 7u);
}

// Frequency codes 1-6 map to windows 37, 75, 150, 300, 450 and 7, while 0, 7 and 255 fall back to
// 15. The code itself is kept as set.
TEST(DetectorTest, TimeCheatWindowPerFrequencyCode) {
    const struct {
        uint8_t code;
        uint16_t window;
    } cases[] = {{1, 37}, {2, 75}, {3, 150}, {4, 300}, {5, 450}, {6, 7}, {0, 15}, {7, 15}, {255, 15}};
    auto d = MakeDetector(DET_TCD);
    for (const auto& c : cases) {
        d->SetFrequency(c.code);
        EXPECT_EQ(d->GetFrequency(), c.code);
        EXPECT_EQ(d->GetTimeCheatWindow(), c.window) << static_cast<int>(c.code);
    }
}

TEST(DetectorTest, SubtypeDecidesTheClass) {
    for (uint16_t subtype = 0; subtype <= 12; ++subtype) {
        std::unique_ptr<CDetector> d = CreateDetector(subtype);
        EXPECT_EQ(d->GetType(), TYPE_DET);
        EXPECT_EQ(d->GetSubType(), subtype);
        // pid leaves out a CPFD, so subtype 3 counts only as CPFD even if it also casts to CPID.
        const bool pfd = dynamic_cast<CPFD*>(d.get()) != nullptr;
        const bool pid = dynamic_cast<CPID*>(d.get()) != nullptr && !pfd;
        const bool ezd = dynamic_cast<CEZD*>(d.get()) != nullptr;
        const bool dtp = dynamic_cast<CDTP*>(d.get()) != nullptr;
        EXPECT_EQ(pid, subtype <= 2) << subtype;
        EXPECT_EQ(pfd, subtype == 3) << subtype;
        EXPECT_EQ(ezd, subtype == 4) << subtype;
        EXPECT_EQ(dtp, subtype == 5 || subtype == 9) << subtype;
    }
}

// Every subtype except ADC, HID, PDD and AAD needs a thermostat, including 11 and 12.
TEST(DetectorTest, SubtypeDecidesFlameAndThermostat) {
    for (uint16_t subtype = 0; subtype <= 12; ++subtype) {
        auto d = MakeDetector(subtype);
        EXPECT_EQ(d->IsFlameDetector(), subtype == 0 || subtype == 1 || subtype == 3) << subtype;
        EXPECT_EQ(d->NeedsThermostat(), !(subtype == 6 || subtype == 7 || subtype == 8 || subtype == 10)) << subtype;
    }
}

TEST(DetectorTest, FullScaleWordPerSubtype) {
    const struct {
        uint16_t subtype;
        uint16_t version;
        float value;
    } cases[] = {{DET_FID, 0, 975000.0f}, {DET_TCD, 0, 100000.0f}, {DET_ECD, 2, 20000.0f}, {DET_ECD, 1, 10000.0f}};
    for (const auto& c : cases) {
        auto d = MakeDetector(c.subtype);
        // Bits 0-3 and 24-31 of the word are dropped, so the last code is 16777200 whatever those
        // bits hold. The returned value equals the current value.
        EXPECT_FLOAT_EQ(d->AddPoints(kFullScaleWord | 0xFF00000Fu, 1, 100, c.version, 0), c.value) << c.subtype;
        EXPECT_EQ(d->GetLastCode(), 16777200u);
        EXPECT_FLOAT_EQ(d->GetCurrentValue(), c.value);
    }
}

TEST(DetectorTest, OverloadBand) {
    // Codes next to the band's ends (10.0 and 99990.0 fall between two codes).
    const struct {
        uint16_t subtype;
        uint8_t polarity;
        uint32_t code;
        uint8_t overload;
    } cases[] = {
        {DET_ADC, 0, 0, 1},         // 0.0
        {DET_ADC, 1, 0, 1},         // -5000.0
        {DET_ADC, 0, 33552, 1},     // 9.9993
        {DET_ADC, 0, 33568, 0},     // 10.004
        {DET_TCD, 0, 16776352, 0},  // 99989.9
        {DET_TCD, 0, 16776368, 1},  // 99990.1
        {DET_TCD, 0, 16777200, 1},  // 100000.0
    };
    for (const auto& c : cases) {
        auto d = MakeDetector(c.subtype);
        d->SetPolarity(c.polarity);
        // An ADC at code 0 reads 0.0 unipolar or -5000.0 bipolar; both are below 10.0 and count as
        // overload, as do TCD values from 99990.0 up.
        const float v = d->AddPoints(c.code, 0, 0, 0, 0);
        EXPECT_EQ(d->GetOverload(), c.overload) << v;
    }
}

TEST(DetectorTest, MissedPointsFillTheQueuesAndCountOnce) {
    auto d = MakeDetector(DET_ADC);
    // ADC unipolar: value = code / 16777200 x 5000; code 100663 x 16 gives about 480.
    const uint32_t word = (100663u << 4) | 1u;
    const float first = d->AddPoints(word, 5, 1000, 0, 0);
    const uint32_t word2 = (201326u << 4) | 1u;
    // Two missed points put three steps between first and second, giving four records per
    // connection. The point counter counts calls, so it reads 2.
    const float second = d->AddPoints(word2, 8, 1030, 0, 2);
    EXPECT_EQ(d->GetPointCounter(), 2u);
    for (uint8_t c = 0; c < 3; ++c) {
        ASSERT_EQ(d->GetRawSampleCount(c), 4u);
        EXPECT_FLOAT_EQ(d->PopRawSample(c), first);
        EXPECT_FLOAT_EQ(d->PopRawSample(c), first + (second - first) / 3 * 1);
        EXPECT_FLOAT_EQ(d->PopRawSample(c), first + (second - first) / 3 * 2);
        EXPECT_FLOAT_EQ(d->PopRawSample(c), second);
        // Both words carry bit 0, and each connection's raw flag reads 1 after the pops.
        EXPECT_EQ(d->GetRawFlag(c), 1);
    }
}

TEST(DetectorTest, MissedPointsFromZeroToThirty) {
    // An ADC reads about 30.0 at this code; the fill-ins divide the step from 0.0 into thirds.
    auto d = MakeDetector(DET_ADC);
    const uint32_t code = 100672;
    const float v = d->ConvertCode(code, 0);
    // With no earlier point the step starts from 0.0, so two missed points give v/3, 2v/3 and v.
    // Each record keeps time 77, sequence 3 and the raw code.
    d->AddPoints(code, 3, 77, 0, 2);
    for (uint8_t c = 0; c < 3; ++c) {
        const SampleRecord* r0 = d->GetSamples().PeekRaw(c, 0);
        const SampleRecord* r1 = d->GetSamples().PeekRaw(c, 1);
        const SampleRecord* r2 = d->GetSamples().PeekRaw(c, 2);
        ASSERT_NE(r2, nullptr);
        EXPECT_FLOAT_EQ(r0->value, v / 3);
        EXPECT_FLOAT_EQ(r1->value, v / 3 * 2);
        EXPECT_FLOAT_EQ(r2->value, v);
        EXPECT_EQ(r0->time, 77u);
        EXPECT_EQ(r1->sequence, 3);
        EXPECT_EQ(r2->code, code);
    }
}

TEST(DetectorTest, FilteredStreamOnlyWithUseFilter) {
    auto d = MakeDetector(DET_ADC);
    const uint32_t word = 100663u << 4;
    // Until SetUseFilter(1) no filtered records are made. After it, three missed points plus the
    // new one give four filtered records.
    d->AddPoints(word, 0, 0, 0, 0);
    EXPECT_EQ(d->GetFilteredSampleCount(0), 0u);
    d->SetUseFilter(1);
    d->AddPoints(word, 1, 1, 0, 3);
    EXPECT_EQ(d->GetFilteredSampleCount(0), 4u);
    // The window saw the new value for every record, never the fill-ins.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d->PopFilteredSample(0), d->GetCurrentValue());
    }
}

TEST(DetectorTest, SaveQueueDropsAreReportedOncePerRun) {
    platform::sim::CaptureConsole console;
    auto d = MakeDetector(DET_FID);
    d->SetUniqueNumber(42);
    // Five pushes past capacity count five drops but print one error naming unique number 42.
    for (int i = 0; i < 1024 + 5; ++i) {
        d->PushSaveValue(static_cast<float>(i));
    }
    EXPECT_EQ(d->GetSaveQueueSize(), 1024u);
    EXPECT_EQ(d->GetSaveDropCount(), 5u);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"ERROR: CDetector 42: save queue full, values dropped"}));
    // A pop makes room for one push, so the next one overflows again, prints a second line and
    // brings the drop count to 6.
    d->PopSaveValue();
    d->PushSaveValue(1.0f);
    d->PushSaveValue(2.0f);
    EXPECT_EQ(console.Lines().size(), 2u);
    EXPECT_EQ(d->GetSaveDropCount(), 6u);
}

TEST(DetectorTest, SourceBandsAndValidity) {
    const struct {
        uint16_t code;
        uint8_t type;
    } bands[] = {{6955, 0},  {6956, 1},  {7875, 1},  {7876, 0},  {10826, 2}, {12152, 2}, {15000, 3},
                 {16682, 3}, {18583, 4}, {20503, 4}, {21690, 5}, {23769, 5}, {25889, 6}, {28113, 6},
                 {28114, 0}, {0, 0},     {65535, 0}};
    // DET_OTHER accepts no band, so its valid type stays 0 while GetSourceType reports 1-6 inside
    // the listed band ends and 0 outside them.
    auto d = MakeDetector(DET_OTHER);
    for (const auto& b : bands) {
        d->SetSourceCode(b.code);
        EXPECT_EQ(d->GetSourceType(), b.type) << b.code;
        EXPECT_EQ(d->GetValidSourceType(), 0) << b.code;
    }

    // Band codes 1-6 and the subtypes that accept them.
    const uint16_t bandCode[7] = {0, 7000, 11000, 16000, 19000, 22000, 26000};
    const struct {
        uint16_t subtype;
        uint8_t accepted[6];  // per band 1-6
    } fits[] = {
        {DET_FID, {0, 1, 0, 0, 1, 0}}, {DET_NPD, {0, 1, 0, 0, 0, 0}}, {DET_PID, {1, 1, 1, 0, 0, 0}},
        {DET_FPD, {0, 0, 0, 1, 0, 0}}, {DET_ECD, {0, 0, 0, 0, 0, 0}}, {DET_HID, {0, 0, 0, 0, 0, 1}},
        {DET_TCD, {0, 0, 0, 0, 0, 0}}, {DET_AAD, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& f : fits) {
        auto det = MakeDetector(f.subtype);
        for (uint8_t band = 1; band <= 6; ++band) {
            det->SetSourceCode(bandCode[band]);
            // The band comes back only where the subtype accepts it: FID bands 2 and 5, NPD 2, PID
            // 1-3, FPD 4 and HID 6. ECD, TCD and AAD accept none.
            EXPECT_EQ(det->GetValidSourceType(), f.accepted[band - 1] ? band : 0)
                << "subtype " << f.subtype << " band " << static_cast<int>(band);
        }
    }
}

TEST(DetectorTest, SupplyVoltages) {
    const struct {
        uint16_t subtype;
        float volts;  // at code 32768
    } cases[] = {{DET_FID, 165.0f}, {DET_PID, 165.0f}, {DET_FPD, 560.0f}, {DET_HID, 375.0f},
                 {DET_ECD, 32768.0f}, {DET_TCD, 32768.0f}, {DET_ADC, 32768.0f}, {DET_PDD, 32768.0f}};
    // At code 32768, FID and PID read 165 V, FPD 560 V and HID 375 V, while ECD, TCD, ADC and PDD
    // return the code itself.
    for (const auto& c : cases) {
        auto d = MakeDetector(c.subtype);
        d->SetMainSupplyCode(32768);
        EXPECT_FLOAT_EQ(d->GetMainSypplyVoltage(), c.volts) << c.subtype;
    }
    platform::sim::CaptureConsole console;
    auto ccd = MakeDetector(DET_CCD);
    // CCD logs an exception line and still answers the raw code, 1234.
    ccd->SetMainSupplyCode(1234);
    EXPECT_FLOAT_EQ(ccd->GetMainSypplyVoltage(), 1234.0f);
    EXPECT_EQ(console.Text(), "CDetector::GetMainSypplyVoltage() ____EXEPTION___\n");

    auto pid = MakeDetector(DET_PID);
    // The second supply is scaled only for PID, giving 2.5 at code 32768; for FID it stays the raw
    // code.
    pid->SetSecondSupplyCode(32768);
    EXPECT_FLOAT_EQ(pid->GetSecondSupplyVoltage(), 2.5f);
    auto fid = MakeDetector(DET_FID);
    fid->SetSecondSupplyCode(32768);
    EXPECT_FLOAT_EQ(fid->GetSecondSupplyVoltage(), 32768.0f);
}

TEST(DetectorTest, SourceReadiness) {
    platform::sim::CaptureConsole console;
    // FPD: valid source (band 4) and 400.0-1200.0 V; code x 224 x 5 / 65536 volts, at most 1119.98 V.
    auto fpd = MakeDetector(DET_FPD);
    fpd->SetSourceCode(19000);
    fpd->SetMainSupplyCode(23405);  // 399.99 V
    EXPECT_FALSE(fpd->IsSourceReady());
    fpd->SetMainSupplyCode(23406);  // 400.004 V
    EXPECT_TRUE(fpd->IsSourceReady());
    fpd->SetMainSupplyCode(65535);
    EXPECT_TRUE(fpd->IsSourceReady());
    // With no valid source the FPD is not ready, even at full supply.
    fpd->SetSourceCode(0);
    EXPECT_FALSE(fpd->IsSourceReady());

    // PID: supervision off, or lamp source 1 or 3.
    auto pid = MakeDetector(DET_PID);
    pid->SetSourceCode(11000);  // band 2
    EXPECT_FALSE(pid->IsSourceReady());
    pid->SetSourceCode(16000);  // band 3
    EXPECT_TRUE(pid->IsSourceReady());
    // With flame control 0 the missing source no longer matters.
    pid->SetSourceCode(0);
    pid->SetFlameControl(0);
    EXPECT_TRUE(pid->IsSourceReady());

    // HID: valid source and within 100 V of the set voltage (code x 150 x 5 / 65536 volts).
    auto hid = MakeDetector(DET_HID);
    // A set voltage of 500 gives a 400-600 V window, and the codes below sit one step either side
    // of each end.
    hid->SetVoltage(500.0f);
    hid->SetSourceCode(26000);
    hid->SetMainSupplyCode(34953);  // 400.005 V
    EXPECT_TRUE(hid->IsSourceReady());
    hid->SetMainSupplyCode(34952);  // 399.998 V
    EXPECT_FALSE(hid->IsSourceReady());
    hid->SetMainSupplyCode(52428);  // 599.99 V
    EXPECT_TRUE(hid->IsSourceReady());
    hid->SetMainSupplyCode(52429);  // 600.004 V
    EXPECT_FALSE(hid->IsSourceReady());
    hid->SetSourceCode(0);
    EXPECT_FALSE(hid->IsSourceReady());

    // A FID is ready as made.
    EXPECT_TRUE(MakeDetector(DET_FID)->IsSourceReady());
}

TEST(DetectorTest, EcdAndBalanceReadiness) {
    // The ECD reads code / 1677.72 (doubled on hardware version 2); the codes sit next to the limits.
    auto ecd = MakeDetector(DET_ECD);
    // Sets the board version, passes it to AddPoints and reads the converted value, so each limit
    // can be checked at the codes on either side of it.
    auto valueAt = [&](uint32_t c, uint16_t version) {
        ecd->SetBoardVersion(static_cast<uint8_t>(version));
        ecd->AddPoints(c, 0, 0, version, 0);
        return ecd->GetCurrentValue();
    };
    // 9500 × 1677.72 = 15938340 lies between the two codes. On version 2 the doubling puts 15500
    // at 13002330, between 13002320 and 13002336.
    EXPECT_LE(valueAt(15938336, 1), 9500.0f);
    EXPECT_TRUE(ecd->IsECDReady());
    EXPECT_GT(valueAt(15938352, 1), 9500.0f);
    EXPECT_FALSE(ecd->IsECDReady());
    // Hardware version 2 doubles the value and raises the limit to 15500.0.
    EXPECT_LE(valueAt(13002320, 2), 15500.0f);
    EXPECT_TRUE(ecd->IsECDReady());
    EXPECT_GT(valueAt(13002336, 2), 15500.0f);
    EXPECT_FALSE(ecd->IsECDReady());

    auto tcd = MakeDetector(DET_TCD);
    // IsBalanced is true here with status CS 1 and no overload. Balance state 2, code 0 (an
    // overload) and status CS 0 each make it false in turn.
    tcd->SetStatusCS(1);
    tcd->AddPoints(0x00100000u, 0, 0, 0, 0);  // mid-scale, no overload
    ASSERT_EQ(tcd->GetOverload(), 0);
    EXPECT_TRUE(tcd->IsBalanced());
    tcd->SetBalanceState(2);
    EXPECT_FALSE(tcd->IsBalanced());
    tcd->SetBalanceState(0);
    tcd->AddPoints(0, 0, 0, 0, 0);
    EXPECT_FALSE(tcd->IsBalanced());
    tcd->AddPoints(0x00100000u, 0, 0, 0, 0);
    tcd->SetStatusCS(0);
    EXPECT_FALSE(tcd->IsBalanced());
}

TEST(DetectorTest, IgnitionSettled) {
    auto d = MakeDetector(DET_PID);
    const bool settled[6] = {true, false, true, false, false, false};
    // With flame control on only ignition states 0 and 2 count as settled; with it off every state
    // does.
    for (uint8_t state = 0; state < 6; ++state) {
        d->SetFlameControl(1);
        d->SetIgnitionState(state);
        EXPECT_EQ(d->IsIgnitionSettled(), settled[state]) << static_cast<int>(state);
        d->SetFlameControl(0);
        EXPECT_TRUE(d->IsIgnitionSettled());
    }
}

TEST(DetectorTest, SourceStateSetters) {
    platform::sim::CaptureConsole console;
    auto hid = MakeDetector(DET_HID);
    hid->SetUniqueNumber(9);
    // The HID voltage is capped at 650.0 and stored as source state × 10, 6500, with a log line. A
    // negative voltage gives 0.
    hid->SetVoltage(700.0f);
    EXPECT_FLOAT_EQ(hid->GetVoltage(), 650.0f);
    EXPECT_EQ(hid->GetSourceState(), 6500u);
    EXPECT_EQ(console.Lines().back(), "9 SetSourceState 6500");
    hid->SetVoltage(-3.0f);
    EXPECT_EQ(hid->GetSourceState(), 0u);

    auto adc = MakeDetector(DET_ADC);
    // For the ADC, polarity 1 adds 256 to the default gain 1, giving 257, and gain 3 then gives
    // 259. For the AAD, range 1 alone gives 256.
    adc->SetPolarity(1);
    EXPECT_EQ(adc->GetSourceState(), 257u);
    adc->SetGain(3);
    EXPECT_EQ(adc->GetSourceState(), 259u);

    auto aad = MakeDetector(DET_AAD);
    aad->SetRange(1);
    EXPECT_EQ(aad->GetSourceState(), 256u);

    // The settings of other kinds never touch a detector's source state.
    auto fid = MakeDetector(DET_FID);
    fid->SetSourceState(1);
    fid->SetPolarity(1);
    fid->SetRange(1);
    EXPECT_EQ(fid->GetSourceState(), 1u);
}

TEST(DetectorTest, DacCode) {
    auto fid = MakeDetector(DET_FID);
    fid->AddPoints(0x00400000u, 0, 0, 0, 0);  // 60937.5 ...
    // An offset above the current value gives code 0. Offset 0 with KoefDAC 13 gives 262143.
    fid->SetOffsetDAC(fid->GetCurrentValue() + 1.0f);
    EXPECT_EQ(fid->GetDACCode(), 0u);
    fid->SetOffsetDAC(0.0f);
    fid->SetKoefDAC(13);
    EXPECT_EQ(fid->GetDACCode(), 262143u);

    // One signal unit of a TCD at gain 2^0: 0.00956166419 x 262143 / 9.56166419 = 262.143 -> 262.
    auto tcd = MakeDetector(DET_TCD);
    const float v = tcd->AddPoints(0x00400000u, 0, 0, 0, 0);
    tcd->SetOffsetDAC(v - 1.0f);
    EXPECT_EQ(tcd->GetDACCode(), 262u);
    EXPECT_FLOAT_EQ(tcd->GetDACFactor(), 1.0f);
    // KoefDAC 3 makes the factor 2^3 = 8, so 262.143 × 8 = 2097.1, which is truncated to 2097.
    tcd->SetKoefDAC(3);
    EXPECT_FLOAT_EQ(tcd->GetDACFactor(), 8.0f);
    EXPECT_EQ(tcd->GetDACCode(), 2097u);

    auto other = MakeDetector(DET_OTHER);
    other->AddPoints(0x00400000u, 0, 0, 0, 0);
    // DET_OTHER gives code 0 at the default offset.
    EXPECT_EQ(other->GetDACCode(), 0u);
}

TEST(DetectorTest, ResetMethodOfSlotZeroOnly) {
    auto d = MakeDetector(DET_FID);
    auto arm = [&] {
        d->StartBurning();
        d->SetIgnitionAttempts(3);
        d->SetBurnError(1);
        d->SetGasNotReadyTime(10);
        d->SetSlowChangeStartTime(11);
        d->SetPulseStartTime(12);
        d->SetIgnitionState(CDetector::IGN_WAITING);
        d->SetHeatWait(1);
        d->AddPoints(0x00400000u, 0, 0, 0, 0);
        d->SaveSignalLevel();
    };
    arm();
    // ResetMethod(1) leaves every armed field alone. ResetMethod(0) clears burning, attempts, burn
    // error, the three times and the saved level, but keeps the ignition state and heat wait.
    d->ResetMethod(1);
    EXPECT_EQ(d->IsBurning(), 1);
    EXPECT_EQ(d->GetIgnitionAttempts(), 3);
    d->ResetMethod(0);
    EXPECT_EQ(d->IsBurning(), 0);
    EXPECT_EQ(d->GetIgnitionAttempts(), 0);
    EXPECT_EQ(d->GetBurnError(), 0);
    EXPECT_EQ(d->GetGasNotReadyTime(), 0u);
    EXPECT_EQ(d->GetSlowChangeStartTime(), 0u);
    EXPECT_EQ(d->GetPulseStartTime(), 0u);
    EXPECT_FLOAT_EQ(d->GetSavedSignalLevel(), 0.0f);
    EXPECT_EQ(d->GetIgnitionState(), CDetector::IGN_WAITING);
    EXPECT_EQ(d->GetHeatWait(), 1);
}

TEST(DetectorTest, PerConnectionCachesIgnoreConnectionsAboveTwo) {
    auto d = MakeDetector(DET_FID);
    // Only connections 0-2 are stored: writes to 3 are ignored and reads of 3 give 0.
    d->SetSentWaitTime(2, 300);
    d->SetSentWaitTime(3, 400);
    d->SetPrevStage(0, 9);
    d->SetPrevStage(3, 1);
    EXPECT_EQ(d->GetSentWaitTime(2), 300);
    EXPECT_EQ(d->GetSentWaitTime(3), 0);
    EXPECT_EQ(d->GetPrevStage(0), 9);
    EXPECT_EQ(d->GetPrevStage(3), 0);
}

// The source, supply and filament answers each kind gives the amplifier's pass: the lamp of the photo-
// ionisation detector, the photomultiplier of the flame-photometric one (its supply starts switched off) and
// the filament of both bridge kinds; every other kind answers no.
TEST(DetectorTest, KindDecidesTheSourceAndFilamentAnswers) {
    for (uint16_t subtype = 0; subtype <= 11; ++subtype) {
        std::unique_ptr<CDetector> d = CreateDetector(subtype);
        const bool lamp = subtype == DET_PID;
        const bool bridge = subtype == DET_TCD || subtype == DET_CCD;
        EXPECT_EQ(d->IsSupplyReadingVoid(), subtype == DET_FPD) << subtype;
        // A switch-on never answers true, and a switch-off does only for the PID's lamp.
        EXPECT_FALSE(d->NoteSourceSwitch(true, 40)) << subtype;
        EXPECT_EQ(d->NoteSourceSwitch(false, 100), lamp) << subtype;
        if (auto* tcd = dynamic_cast<CDTP*>(d.get())) {
            // Only CDTP offers SetForcedSpiral, so the flag is set on bridge kinds alone and can
            // be taken once.
            tcd->SetForcedSpiral();
        }
        EXPECT_EQ(d->TakeForcedSpiral(), bridge) << subtype;
        EXPECT_FALSE(d->TakeForcedSpiral()) << subtype;  // taken once
        // Overheat at time 70 sets the flag, raises the count to 1 and keeps the time.
        EXPECT_EQ(d->NoteOverheat(70), bridge) << subtype;
        if (auto* tcd = dynamic_cast<CDTP*>(d.get())) {
            EXPECT_EQ(tcd->GetOverheat(), 1);
            EXPECT_EQ(tcd->GetOverheatCount(), 1);
            EXPECT_EQ(tcd->GetOverheatTime(), 70u);
        }
    }
}

// The lamp counts its seconds from the last switch to a switch-off; a switch-on only notes the time.
TEST(DetectorTest, ThePhotoIonisationLampCountsItsSecondsOn) {
    std::unique_ptr<CDetector> d = CreateDetector(DET_PID);
    auto& pid = static_cast<CPID&>(*d);
    pid.NoteSourceSwitch(true, 40);
    EXPECT_EQ(pid.GetLampSwitchTime(), 40u);
    EXPECT_EQ(pid.GetCounter(), 0u);
    // Switched on at 40 and off at 100, the counter gains 100 - 40 = 60 and the switch time moves
    // to 100.
    EXPECT_TRUE(pid.NoteSourceSwitch(false, 100));
    EXPECT_EQ(pid.GetCounter(), 60u);
    EXPECT_EQ(pid.GetLampSwitchTime(), 100u);
}
