/*
 * Tests the detector record CDTP. Each test builds a detector through MakeDtp, drives its setters,
 * and checks three things: the getters, the packed source-state word, and the lines captured by a
 * simulated console. The source-state word holds flag bits in its upper half and the offset code
 * in its lower half. The setters shown here send it as three console lines.
 */
#include "regulation/Dtp.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/CaptureConsole.h"

namespace {

std::unique_ptr<CDTP> MakeDtp() {
    // Fixed type and subtype so every test starts from the same kind of detector.
    auto d = std::make_unique<CDTP>();
    d->SetType(TYPE_DET);
    d->SetSubType(DET_TCD);
    return d;
}

}  // namespace

TEST(DtpTest, NewDetector) {
    platform::sim::CaptureConsole console;
    auto d = MakeDtp();
    // A new detector starts with balance control 1 and everything else 0, and sending the state of
    // a fresh detector gives the word 0.
    EXPECT_EQ(d->GetBalanceControl(), 1);
    EXPECT_EQ(d->GetPower(), 0);
    EXPECT_EQ(d->GetOffset(), 0u);
    EXPECT_EQ(d->GetSpiral(), 0);
    EXPECT_EQ(d->IsSpiralOn(), 0);
    EXPECT_EQ(d->GetSpiralMode(), 0);
    EXPECT_EQ(d->GetBalanceCountdown(), 0);
    d->SendSourceState();
    EXPECT_EQ(d->GetSourceState(), 0u);
}

TEST(DtpTest, OffsetCode) {
    const struct {
        uint16_t offset;
        uint16_t code;
    } cases[] = {{0, 0}, {1, 207}, {100, 2072}, {1000, 6553}, {5000, 14654}, {65535, 53053}};
    // The pairs pin the offset-to-code mapping at fixed points: 0 stays 0, and the mapping is not
    // linear, since 100 gives 2072 rather than 100 times the code of 1.
    for (const auto& c : cases) {
        EXPECT_EQ(CDTP::OffsetCode(c.offset), c.code) << c.offset;
    }
}

TEST(DtpTest, SourceStateWord) {
    platform::sim::CaptureConsole console;
    auto d = MakeDtp();
    d->SetUniqueNumber(77);
    d->SetPower(1);
    // Power alone is 4 × 65536 = 262144. The three console lines are the detector number with the
    // word, then the two fields.
    EXPECT_EQ(d->GetSourceState(), 262144u);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{"77 SetSourceState 262144", "SC = 0", "State = 262144"}));

    d->SetInversion(1);
    d->SetOffset(100);
    d->SetSpiralOn(1);
    // Spiral on alone is 65536, as the spiral test shows, so inversion and power add 2 and 4 to
    // the upper half: 7 × 65536 = 458752. The offset code 2072 for 100 fills the lower half,
    // giving 460824.
    EXPECT_EQ(d->GetSourceState(), 7u * 65536u + 2072u);
    EXPECT_EQ(console.Lines().back(), "State = 460824");
}

TEST(DtpTest, SpiralOnNeedsTheSpiralSetting) {
    platform::sim::CaptureConsole console;
    auto d = MakeDtp();
    d->SetOverheat(1);
    // Without the spiral setting, SpiralOn sets no mode, prints no console line and keeps the
    // overheat flag.
    d->SpiralOn(2);
    EXPECT_EQ(d->IsSpiralOn(), 0);
    EXPECT_EQ(d->GetSpiralMode(), 0);
    EXPECT_EQ(d->GetOverheat(), 1);
    EXPECT_EQ(console.Text(), "");

    d->SetSpiral(1);
    EXPECT_EQ(d->IsSpiralOn(), 0);  // allowed, not switched on
    // Once allowed, SpiralOn sets the mode and clears overheat, and the word gains only the spiral
    // bit, 65536.
    d->SpiralOn(3);
    EXPECT_EQ(d->IsSpiralOn(), 1);
    EXPECT_EQ(d->GetSpiralMode(), 3);
    EXPECT_EQ(d->GetOverheat(), 0);
    EXPECT_EQ(console.Lines().front(), "CDTP: spiral on");
    EXPECT_EQ(d->GetSourceState(), 65536u);
}

TEST(DtpTest, SpiralOnWhileRunning) {
    const struct {
        uint8_t balance;
        bool continued;
    } cases[] = {{1, true}, {0, false}, {2, false}};
    for (const auto& c : cases) {
        auto d = MakeDtp();
        d->SetSpiral(1);
        d->SpiralOn(1);
        d->SetBalanceState(c.balance);
        // The console is created after the first SpiralOn, so only the second call's lines are
        // compared.
        platform::sim::CaptureConsole console;
        d->SpiralOn(2);
        EXPECT_EQ(d->GetSpiralMode(), 2);
        // Only balance state 1 keeps the balance running and leaves the forced flag 0; states 0
        // and 2 mark the spiral as forced.
        EXPECT_EQ(d->IsForcedSpiral(), c.continued ? 0 : 1);
        EXPECT_EQ(console.Text(), c.continued ? "CDTP: spiral forced on\nCDTP: DTP spiral balans continued\n"
                                              : "CDTP: spiral forced on\n");
    }
}

TEST(DtpTest, SpiralSettingOffSwitchesItOff) {
    platform::sim::CaptureConsole console;
    auto d = MakeDtp();
    d->SetSpiral(1);
    d->SpiralOn(1);
    console.Clear();
    // Switching the setting off also switches the spiral off and resends the word. Switching it
    // back on does not restart the spiral.
    d->SetSpiral(0);
    EXPECT_EQ(d->IsSpiralOn(), 0);
    EXPECT_EQ(d->GetSourceState(), 0u);
    EXPECT_EQ(console.Lines().size(), 3u);  // the state was sent again
    d->SetSpiral(1);
    EXPECT_EQ(d->IsSpiralOn(), 0);
}

TEST(DtpTest, OverheatBookkeeping) {
    auto d = MakeDtp();
    d->SetOverheat(1);
    d->SetOverheatTime(1234);
    d->IncOverheatCount();
    d->IncOverheatCount();
    EXPECT_EQ(d->GetOverheatCount(), 2);
    d->ClearOverheatCount();
    EXPECT_EQ(d->GetOverheatCount(), 0);
    d->SetSentOverheatTime(1, 250);
    // Index 3 is not kept: reading it back gives 0.
    d->SetSentOverheatTime(3, 99);
    EXPECT_EQ(d->GetSentOverheatTime(1), 250);
    EXPECT_EQ(d->GetSentOverheatTime(3), 0);
    d->SetBalanceCountdown(2);
    d->DecBalanceCountdown();
    EXPECT_EQ(d->GetBalanceCountdown(), 1);
}
