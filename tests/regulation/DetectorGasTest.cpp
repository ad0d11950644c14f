/*
 * Tests how CDetector and its flame subclasses CPID and CPFD act through the gas channels of the
 * regulators attached to their slots. Rig builds a detector of one subtype with a three-channel
 * CRegulator in slot 0, so gas index i reaches that regulator's channel i. SetFirstPoint writes
 * the first programme point of a channel's slot. The cases cover the gas type a detector reports
 * per selector, readiness, and the hydrogen and air values taken from slot 0. They also cover the
 * modes forwarded to every attached regulator, the console report on a missing channel, and method
 * copies.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

// A detector fed by one three-channel regulator in slot 0: gas index 0 the third gas, 1 hydrogen, 2 air.
template <typename Det>
struct Rig {
    // Rig owns the detector; the regulator lives in the rig and the detector is given only its
    // address, so the rig must outlive any use of the detector.
    std::unique_ptr<Det> det = std::make_unique<Det>();
    CRegulator reg;

    explicit Rig(uint16_t subtype) {
        det->SetType(TYPE_DET);
        det->SetSubType(subtype);
        // Three channels are created before attaching, so gas(0) to gas(2) exist.
        reg.SetChannelCount(3);
        det->SetRegulator(0, &reg);
    }
    CGasChannel& gas(uint8_t index) { return reg.GetGasChannel(index); }
};

void SetFirstPoint(CGasChannel& g, uint8_t slot, float value) {
    IsoBar* point = g.FindProgramPoint(slot, 0);
    ASSERT_NE(point, nullptr);
    point->SetValue(value);
}

}  // namespace

TEST(DetectorGasTest, GasTypeForRegulator) {
    const struct {
        uint16_t subtype;
        uint8_t gasType;
        uint8_t selector;
        uint8_t expected;
    } cases[] = {
        {DET_FID, 7, 1, 4}, {DET_FID, 7, 2, 3}, {DET_FID, 7, 0, 7}, {DET_NPD, 7, 3, 7}, {DET_FPD, 7, 1, 4},
        {DET_PID, 7, 1, 7}, {DET_ECD, 6, 2, 6}, {DET_TCD, 5, 0, 5}, {DET_CCD, 0, 0, 3}, {DET_CCD, 1, 0, 4},
        {DET_CCD, 2, 0, 0}, {DET_ADC, 7, 0, 0}, {DET_HID, 7, 1, 0}, {DET_AAD, 7, 0, 0}, {DET_OTHER, 7, 0, 0},
    };
    // For FID, selectors 1 and 2 answer fixed types 4 and 3, and selector 0 answers the channel's
    // own type. FPD selector 1 also answers 4. NPD, PID, ECD and TCD answer the channel's type.
    // CCD maps channel types 0, 1 and 2 to 3, 4 and 0. ADC, HID, AAD and OTHER answer 0.
    for (const auto& c : cases) {
        Rig<CDetector> rig(c.subtype);
        rig.gas(0).SetGasType(c.gasType);
        EXPECT_EQ(rig.det->GetGasTypeForReg(c.selector), c.expected)
            << "subtype " << c.subtype << " selector " << static_cast<int>(c.selector);
    }
    // Without a gas channel for index 0 even a flame detector answers 0, whatever the selector.
    CDetector bare;
    bare.SetSubType(DET_FID);
    for (uint8_t selector : {0, 1, 2}) {
        EXPECT_EQ(bare.GetGasTypeForReg(selector), 0);
    }
}

TEST(DetectorGasTest, Readiness) {
    Rig<CDetector> rig(DET_FID);
    for (uint8_t i = 0; i < 3; ++i) {
        rig.gas(i).SetDesired(10.0f);
        rig.gas(i).SetFirstReading(10.5f);
    }
    // A reading of 10.5 against a desired 10 counts as ready, while 12 against 10 does not.
    EXPECT_TRUE(rig.det->IsReady());
    rig.gas(2).SetFirstReading(12.0f);
    EXPECT_FALSE(rig.det->IsGasReady(2));
    EXPECT_FALSE(rig.det->IsReady());
    rig.gas(2).SetFirstReading(10.0f);
    // A restarting ignition holds readiness back even with every gas ready; the thermostat
    // override below then lets readiness through.
    rig.det->SetIgnitionState(CDetector::IGN_RESTART);
    EXPECT_FALSE(rig.det->IsReady());
    rig.det->SetIgnitionState(CDetector::IGN_LIT);

    CThermostat therm;
    therm.SetReadyOverride(1);
    rig.det->SetThermostat(&therm);
    EXPECT_TRUE(rig.det->IsReady());

    // A gas index that no regulator serves is no reason to wait.
    CDetector bare;
    EXPECT_TRUE(bare.IsGasReady(1));
    EXPECT_TRUE(bare.IsGasReady(3));
    EXPECT_TRUE(bare.IsReady());
}

TEST(DetectorGasTest, FlameGasesReachHydrogenAndAir) {
    Rig<CDetector> rig(DET_FID);
    SetFirstPoint(rig.gas(1), 0, 30.0f);
    SetFirstPoint(rig.gas(2), 0, 300.0f);
    // Slot 1's 99 is ignored: the desired flows come from slot 0's first point.
    SetFirstPoint(rig.gas(1), 1, 99.0f);
    EXPECT_FLOAT_EQ(rig.det->GetDesiredH2FromMethod(), 30.0f);
    EXPECT_FLOAT_EQ(rig.det->GetDesiredAirFromMethod(), 300.0f);
    // The current-flow setters write the channel's burning gas, and the getters read it back.
    rig.det->SetCurrBurningH2(45.0f);
    rig.det->SetCurrBurningO2(350.0f);
    EXPECT_FLOAT_EQ(rig.gas(1).GetCurrBurningGas(), 45.0f);
    EXPECT_FLOAT_EQ(rig.gas(2).GetCurrBurningGas(), 350.0f);
    EXPECT_FLOAT_EQ(rig.det->GetCurrBurningH2(), 45.0f);
    EXPECT_FLOAT_EQ(rig.det->GetCurrBurningO2(), 350.0f);
    rig.det->SetCurrSlowChangeH2(5.0f);
    rig.det->SetCurrSlowChangeAir(50.0f);
    EXPECT_FLOAT_EQ(rig.gas(1).GetSlowChangeGas(), 5.0f);
    EXPECT_FLOAT_EQ(rig.gas(2).GetSlowChangeGas(), 50.0f);
}

TEST(DetectorGasTest, MissingGasChannelIsReportedAndAnswersZero) {
    platform::sim::CaptureConsole console;
    CDetector d;
    d.SetSubType(DET_FID);
    EXPECT_FLOAT_EQ(d.GetCurrBurningH2(), 0.0f);
    d.SetCurrBurningO2(3.0f);
    EXPECT_FLOAT_EQ(d.GetDesiredAirFromMethod(), 0.0f);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{
                                   "ERROR: CDetector::GetCurrBurningH2 - GasChannel is't exist",
                                   "ERROR: CDetector::SetCurrBurningO2 - GasChannel is't exist",
                                   "ERROR: CDetector::GetDesiredAirFromMethod - GasChannel is't exist",
                               }));
    // The regulator-wide operations simply find no regulator.
    d.StartBurningMode(0);
    d.StartGasOff(5);
    // The gas-off flag is set even with no regulator, and no console line is added.
    EXPECT_EQ(d.IsGasOff(), 1);
    EXPECT_EQ(console.Lines().size(), 3u);
}

TEST(DetectorGasTest, ModesReachEveryRegulator) {
    Rig<CDetector> rig(DET_FID);
    CRegulator air;
    rig.det->SetRegulator(2, &air);
    // Both regulators get a first point of 40, so a restored desired value is non-zero.
    for (CBasePress* r : {static_cast<CBasePress*>(&rig.reg), static_cast<CBasePress*>(&air)}) {
        IsoBar* p = r->GetGasChannel(0).FindProgramPoint(0, 0);
        ASSERT_NE(p, nullptr);
        p->SetValue(40.0f);
    }

    rig.det->StartBurningMode(0);
    EXPECT_EQ(rig.reg.IsBurningMode(), 1);
    EXPECT_EQ(air.IsBurningMode(), 1);

    // Gas off zeroes the desired value of the air regulator in slot 2, and StopGasOff restores it.
    rig.det->StartGasOff(120);
    EXPECT_EQ(rig.det->IsGasOff(), 1);
    EXPECT_EQ(rig.det->GetPulseStartTime(), 120u);
    EXPECT_FLOAT_EQ(air.GetDesiredValue(0), 0.0f);
    rig.det->StopGasOff();
    EXPECT_EQ(rig.det->IsGasOff(), 0);
    EXPECT_NE(air.GetDesiredValue(0), 0.0f);

    // The ignition pulse shares one pulse start time with gas off.
    rig.det->StartIgnitionPulse(130);
    EXPECT_EQ(rig.det->IsIgnitionPulse(), 1);
    EXPECT_EQ(rig.det->GetPulseStartTime(), 130u);
    rig.det->StopIgnitionPulse();
    EXPECT_EQ(rig.det->IsIgnitionPulse(), 0);

    rig.det->StartSlowChange(140);
    EXPECT_EQ(rig.det->IsSlowChange(), 1);
    EXPECT_EQ(rig.det->GetSlowChangeStartTime(), 140u);
    rig.det->StopSlowChange();
    EXPECT_EQ(rig.det->IsSlowChange(), 0);

    rig.gas(1).SetBurningGas(20.0f);
    rig.det->SetCurrBurningH2(26.0f);
    // ResetBurningFlows sets the current hydrogen flow back to the channel's burning gas, 20.
    rig.det->ResetBurningFlows();
    EXPECT_FLOAT_EQ(rig.det->GetCurrBurningH2(), 20.0f);
}

TEST(DetectorGasTest, CopyMethodReachesTheGasProgrammes) {
    Rig<CDetector> rig(DET_TCD);
    SetFirstPoint(rig.gas(0), 2, 17.0f);
    // Slot 2 of the gas programme is copied into slot 0.
    rig.det->CopyMethod(0, 2);
    EXPECT_FLOAT_EQ(rig.gas(0).GetProgramPoint(0, 0).GetValue(), 17.0f);
    EXPECT_EQ(static_cast<CElement&>(*rig.det).GetCompNumber(), 1);
}

TEST(PidGasTest, IncreaseBurningGas) {
    Rig<CPID> fid(DET_FID);
    fid.det->SetCurrBurningH2(30.0f);
    fid.det->SetCurrBurningO2(300.0f);
    fid.det->SetHydrogenInc(2.5f);
    // CPID adds HydrogenInc to hydrogen: 30 + 2.5 = 32.5, with air unchanged.
    fid.det->IncreaseBurningGas();
    EXPECT_FLOAT_EQ(fid.det->GetCurrBurningH2(), 32.5f);
    EXPECT_FLOAT_EQ(fid.det->GetCurrBurningO2(), 300.0f);

    Rig<CPFD> fpd(DET_FPD);
    fpd.det->SetCurrBurningH2(30.0f);
    fpd.det->SetCurrBurningO2(300.0f);
    // CPFD raises air instead, from 300 to 302, with no increment set, and leaves hydrogen alone.
    fpd.det->IncreaseBurningGas();
    EXPECT_FLOAT_EQ(fpd.det->GetCurrBurningH2(), 30.0f);
    EXPECT_FLOAT_EQ(fpd.det->GetCurrBurningO2(), 302.0f);
}

TEST(PidGasTest, EndBurning) {
    Rig<CPFD> rig(DET_FPD);
    // arm restores the same burning state before each call, so the three outcomes start alike.
    auto arm = [&] {
        rig.det->StartBurning();
        rig.det->SetIgnitionAttempts(5);
        rig.det->SetFlameStep(CPID::FLAME_NOT_LIT);
        rig.det->StartBurningMode(0);
    };
    arm();
    // A first argument of 1 sets the burn error and stops burning, but keeps the attempts, the
    // flame step and the regulator's burning mode.
    rig.det->EndBurning(1, 1, 0);
    EXPECT_EQ(rig.det->GetBurnError(), 1);
    EXPECT_EQ(rig.det->IsBurning(), 0);
    EXPECT_EQ(rig.det->GetIgnitionAttempts(), 5);
    EXPECT_EQ(rig.det->GetFlameStep(), CPID::FLAME_NOT_LIT);
    EXPECT_EQ(rig.reg.IsBurningMode(), 1);

    arm();
    rig.det->EndBurning(0, 1, 1);  // a successful ignition keeps the step and the count
    EXPECT_EQ(rig.det->GetBurnError(), 0);
    EXPECT_EQ(rig.det->GetIgnitionAttempts(), 5);
    EXPECT_EQ(rig.det->GetFlameStep(), CPID::FLAME_NOT_LIT);
    EXPECT_EQ(rig.reg.IsBurningMode(), 1);

    arm();
    // With every argument 0, attempts and flame step are cleared and the regulator's burning mode
    // ends too.
    rig.det->EndBurning(0, 0, 0);
    EXPECT_EQ(rig.det->GetIgnitionAttempts(), 0);
    EXPECT_EQ(rig.det->GetFlameStep(), CPID::FLAME_NONE);
    EXPECT_EQ(rig.det->IsBurning(), 0);
    EXPECT_EQ(rig.reg.IsBurningMode(), 0);
}

TEST(PidGasTest, CopyMethodCopiesTheLampProgrammeOfAPidOnly) {
    for (uint16_t subtype : {DET_FID, DET_PID}) {
        Rig<CPID> rig(subtype);
        SetFirstPoint(rig.gas(1), 3, 12.0f);
        Switching step;
        step.SetPosition(1);
        rig.det->AddSwitching(3, step);
        // Both subtypes copy the gas programme, but only a PID subtype also copies its switchings,
        // so slot 0 then counts 2 against 1.
        rig.det->CopyMethod(0, 3);
        EXPECT_FLOAT_EQ(rig.gas(1).GetProgramPoint(0, 0).GetValue(), 12.0f) << subtype;
        EXPECT_EQ(rig.det->GetSwitchingsCount(0), subtype == DET_PID ? 2 : 1) << subtype;
    }
}
