#include "regulation/Pid.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/CaptureConsole.h"
#include "regulation/Ezd.h"

namespace {

template <typename Det = CPID>
std::unique_ptr<Det> Make(uint16_t subtype) {
    auto d = std::make_unique<Det>();
    d->SetType(TYPE_DET);
    d->SetSubType(subtype);
    return d;
}

// Drives the detector's current value through one board point.
void SetSignal(CDetector& d, uint32_t code) {
    d.AddPoints(code & 0x00FFFFF0u, 0, 0, 0, 0);
}

}  // namespace

TEST(PidTest, NewDetector) {
    auto d = Make(DET_FID);
    EXPECT_FLOAT_EQ(d->GetBurningLevel(), 2.0f);
    EXPECT_FLOAT_EQ(d->GetHydrogenInc(), 2.0f);
    EXPECT_FLOAT_EQ(d->GetZeroBackground(), 0.0f);
    EXPECT_EQ(d->GetCandle(), 0);
    EXPECT_FALSE(d->HasCandle());
    EXPECT_EQ(d->GetFlameStep(), 0);
    EXPECT_EQ(d->GetStartIgnition(), 0);
}

TEST(PidTest, TenthsSettings) {
    auto d = Make(DET_FPD);
    d->SetBurningLevel(2.57f);
    EXPECT_FLOAT_EQ(d->GetBurningLevel(), 2.5f);
    d->SetHydrogenInc(0.99f);
    EXPECT_FLOAT_EQ(d->GetHydrogenInc(), 0.9f);
    d->SetZeroBackground(-12.34f);
    EXPECT_FLOAT_EQ(d->GetZeroBackground(), -12.3f);
    // Unsigned tenths take no negative value.
    d->SetBurningLevel(-1.0f);
    EXPECT_FLOAT_EQ(d->GetBurningLevel(), 0.0f);
}

TEST(PidTest, FlameOnIsAStrictRiseOverTheSavedLevel) {
    // The signal only comes through the conversion, so the comparison is shown where it is exact: a rise of
    // 0.0 over a level of 0.0 is no flame.
    auto d = Make(DET_FID);
    SetSignal(*d, 0x00040000u);  // about 238 (975000 x (1/64)^2)
    d->SaveSignalLevel();
    d->SetBurningLevel(0.0f);
    EXPECT_FALSE(d->IsFlameOn());

    // Around the default level of 2.0: one code step below and one above.
    d->SetBurningLevel(2.0f);
    uint32_t code = 0x00040000u;
    while (d->ConvertCode(code + 16, 0) - d->GetSavedSignalLevel() <= 2.0f) {
        code += 16;
    }
    SetSignal(*d, code);
    EXPECT_FALSE(d->IsFlameOn()) << d->GetCurrentValue();
    SetSignal(*d, code + 16);
    EXPECT_TRUE(d->IsFlameOn()) << d->GetCurrentValue();

    // The NPD compares the same way.
    d->SetSubType(DET_NPD);
    EXPECT_TRUE(d->IsFlameOn());
}

TEST(PidTest, FlameStateByKind) {
    auto fpd = Make<CPFD>(DET_FPD);
    for (uint8_t step : {0, 3, 4, 5, 6}) {
        fpd->SetFlameStep(step);
        EXPECT_FALSE(fpd->IsFlameOn()) << static_cast<int>(step);
    }
    fpd->SetFlameStep(CPID::FLAME_BURNING);
    EXPECT_TRUE(fpd->IsFlameOn());

    // A PID has no flame, however high its signal.
    auto pid = Make(DET_PID);
    SetSignal(*pid, 0x00F00000u);
    EXPECT_FALSE(pid->IsFlameOn());
}

TEST(PidTest, FlameOut) {
    auto fid = Make(DET_FID);
    EXPECT_TRUE(fid->IsFlameOut());
    fid->SetStartIgnition(1);  // the analysis start lights it; no alarm meanwhile
    EXPECT_FALSE(fid->IsFlameOut());
    fid->SetStartIgnition(0);
    fid->SetFlameControl(0);
    EXPECT_FALSE(fid->IsFlameOut());
    fid->SetFlameControl(1);
    SetSignal(*fid, 0x00F00000u);
    EXPECT_FALSE(fid->IsFlameOut());
}

TEST(PidTest, SupplyNeedsAFittingSource) {
    platform::sim::CaptureConsole console;
    auto fpd = Make<CPFD>(DET_FPD);
    fpd->SetSourceCode(19000);  // band 4
    fpd->SetSupplyFEY(1);
    EXPECT_EQ(fpd->GetSupplyFEY(), 1);
    EXPECT_EQ(fpd->GetSourceState(), 1u);
    fpd->SetSupplyFEY(0);
    EXPECT_EQ(fpd->GetSourceState(), 0u);

    fpd->SetSourceCode(100);  // no band
    fpd->SetSupplyFEY(1);
    EXPECT_EQ(fpd->GetSupplyFEY(), 0);
    EXPECT_EQ(fpd->GetSourceState(), 0u);
}

TEST(PidTest, PerConnectionCaches) {
    auto d = Make(DET_FID);
    d->SetSentFlameOut(0, 1);
    d->SetSentSupply(2, 1);
    d->SetSentFlameOut(3, 1);
    EXPECT_EQ(d->GetSentFlameOut(0), 1);
    EXPECT_EQ(d->GetSentSupply(2), 1);
    EXPECT_EQ(d->GetSentFlameOut(3), 0);
    EXPECT_EQ(d->GetSentSupply(3), 0);
}

TEST(EzdTest, CurrentIsTheSourceState) {
    platform::sim::CaptureConsole console;
    auto d = Make<CEZD>(DET_ECD);
    d->SetUniqueNumber(5);
    d->SetCurrent(300);
    EXPECT_EQ(d->GetCurrent(), 300);
    EXPECT_EQ(d->GetSourceState(), 300u);
    EXPECT_EQ(console.Text(), "5 SetSourceState 300\n");
}
