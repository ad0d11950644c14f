// Programme times against a channel's analysis time, over a model built here: programmes cut at the analysis
// time, the column programme stretched and followed, and an injector's split, pressure split and dead time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "params/ProgramTimes.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using model_rig::Make;

// Row 203 is the channel's analysis time. Row 505 is a thermostat's steps, announced with sub 0
// when a programme is cut or stretched.
constexpr uint32_t kTimesAnalysisTimeParam = 203;
constexpr uint32_t kTimesIsoThermParam = 505;

// One programme step: a temperature, how long it is held, and the rate of the ramp towards the
// next step's value.
struct StepSpec {
    float value;
    uint32_t hold;  // hundredths
    float rate;
};

class ProgramTimesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel gets the chromatograph, the running clock and one channel, which every test
        // fetches with Channel().
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(1);
    }

    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }
    CChannel& Channel() { return chrom.GetChannel(0); }

    CThermostat* AddThermostat() {
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    // The count is set first. The loop then relies on FindIsoTherm returning a step for every
    // index below it.
    static void SetProgram(CThermostat& thermostat, uint8_t slot, const std::vector<StepSpec>& steps) {
        thermostat.SetIsoThermsCount(slot, static_cast<uint16_t>(steps.size()));
        for (uint16_t i = 0; i < steps.size(); ++i) {
            IsoTherm* step = thermostat.FindIsoTherm(slot, i);
            step->SetValue(steps[i].value);
            step->GetTime().Set(steps[i].hold);
            step->SetRate(steps[i].rate);
        }
    }
    // The vaporizer joins the channel and gets its own thermostat; the tests work on that
    // thermostat's programme.
    CThermostat* AddVaporizer() {
        auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
        chrom.AddVaporizer(vaporizer);
        Channel().AddElement(vaporizer);
        CThermostat* thermostat = AddThermostat();
        vaporizer->SetThermostat(thermostat);
        return thermostat;
    }
    CThermostat* AddColumn() {
        auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
        chrom.AddSingleTherm(column);
        // The column is added to the channel only if it is not already a member.
        if (!Channel().HasElement(column)) {
            Channel().AddElement(column);
        }
        CThermostat* thermostat = AddThermostat();
        column->SetThermostat(thermostat);
        return thermostat;
    }
    // A capillary injector whose in-port holds one regulator of two gas channels: carrier and split.
    struct Inlet {
        CInjector* injector;
        CInPort* inPort;
        CGasChannel* carrier;
        CGasChannel* split;
    };
    Inlet AddInlet() {
        auto* regulator = Make<CRegulator>(TYPE_REG, 1);
        regulator->SetChannelCount(2);
        chrom.AddRegulator(regulator);
        auto* inPort = Make<CInPort>(TYPE_INPORT, 1);
        chrom.AddInPort(inPort);
        inPort->SetRegulator(0, regulator);
        auto* injector = Make<CInjector>(TYPE_INJ, 1);
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        // The returned gas channels are those the injector reports for its carrier and second gas.
        return {injector, inPort, injector->GetGasChannel(INJ_GAS_CARRIER), injector->GetGasChannel(INJ_GAS_SECOND)};
    }
    static void SetFirstValue(CGasChannel& gas, uint8_t slot, float value) {
        // This relies on point 0 existing in the slot's programme.
        gas.FindProgramPoint(slot, 0)->SetValue(value);
    }
    // Pops the source's queued change addresses until none is left, in queue order. A later
    // Count(source) of 0 therefore means nothing new has been queued since the drain.
    std::vector<ParamAddress> Drain(uint8_t source) {
        std::vector<ParamAddress> records;
        while (panel.Connections().Changes().Count(source) > 0) {
            records.push_back(panel.Connections().Changes().Pop(source));
        }
        return records;
    }
    static size_t CountOf(const std::vector<ParamAddress>& records, const ParamAddress& address) {
        // Counts exact matches of slot, unique number, row and sub-index.
        return static_cast<size_t>(std::count(records.begin(), records.end(), address));
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
};

// The programme holds 300 s, ramps (20 − 10) / 5 = 2 min = 120 s, and holds 300 s, ending at 720
// s. The analysis time is 60000 hundredths, or 600 s. Step 1's hold starts at 420 s and runs past
// 600 s, so step 1 is kept with a hold of 0.
TEST_F(ProgramTimesTest, VaporizerProgrammeIsCutWhereItPassesTheAnalysisTime) {
    CThermostat* thermostat = AddVaporizer();
    // 10.0 held 300 s, a ramp at 5.0 per minute (120 s), 20.0 held 300 s: 720 s in all.
    SetProgram(*thermostat, METHOD_SLOT_COMP1, {{10.0f, 30000, 5.0f}, {20.0f, 30000, 0.0f}});

    SetAnalysisTime(panel, Channel(), 60000, METHOD_SLOT_COMP1);
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_COMP1), 2);
    EXPECT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_COMP1, 0).GetTime().Get(), 30000u);
    EXPECT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_COMP1, 1).GetTime().Get(), 0u);
    // A cut at a hold is announced twice.
    EXPECT_EQ(CountOf(Drain(1), {METHOD_SLOT_COMP1, Uid(*thermostat), kTimesIsoThermParam, 0}), 2u);

    // 520 s fit.
    SetProgram(*thermostat, METHOD_SLOT_COMP1, {{10.0f, 30000, 5.0f}, {20.0f, 10000, 0.0f}});
    // 300 + 120 + 100 = 520 s ends inside 600 s, so nothing changes and source 1's queue stays
    // empty.
    SetAnalysisTime(panel, Channel(), 60000, METHOD_SLOT_COMP1);
    EXPECT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_COMP1, 1).GetTime().Get(), 10000u);
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
}

// Step 0 holds 100 s, then ramps (10 − 0) / 1 = 10 min = 600 s, ending at 700 s, past 600 s. Only
// step 0 survives, with its hold intact.
TEST_F(ProgramTimesTest, ARampThatPassesTheTimeDropsTheStepsAfterIt) {
    CThermostat* thermostat = AddVaporizer();
    // 100 s, then a ramp of 600 s (1.0 per minute over 10 degrees), then more steps; a zero rate is no ramp.
    SetProgram(*thermostat, METHOD_SLOT_WORK,
               {{0.0f, 10000, 1.0f}, {10.0f, 0, 0.0f}, {200.0f, 0, 0.0f}, {30.0f, 100, 0.0f}});
    SetAnalysisTime(panel, Channel(), 60000, METHOD_SLOT_WORK);
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_WORK), 1);
    EXPECT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_WORK, 0).GetTime().Get(), 10000u);

    // With zero rates there is no ramp time, so 100 + 100 = 200 s fits despite the jump from 0 to
    // 900.
    SetProgram(*thermostat, METHOD_SLOT_WORK, {{0.0f, 10000, 0.0f}, {900.0f, 10000, 0.0f}});
    SetAnalysisTime(panel, Channel(), 60000, METHOD_SLOT_WORK);
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_WORK), 2);
}

// The column programme's length decides the time. Asking for 60 s against a 120 s programme sets
// the analysis time to 12000, and the channel's row 203 is announced to source 2.
TEST_F(ProgramTimesTest, ColumnProgrammeSetsTheAnalysisTime) {
    CThermostat* column = AddColumn();
    SetProgram(*column, METHOD_SLOT_COMP2, {{50.0f, 12000, 0.0f}});
    SetAnalysisTime(panel, Channel(), 6000, METHOD_SLOT_COMP2);
    EXPECT_EQ(Channel().GetMethod(METHOD_SLOT_COMP2).GetAnalysisTime().Get(), 12000u);
    EXPECT_EQ(Drain(2), (std::vector<ParamAddress>{{METHOD_SLOT_COMP2, Uid(Channel()), kTimesAnalysisTimeParam, 0}}));

    // A shorter column programme is stretched at its last hold instead.
    SetAnalysisTime(panel, Channel(), 30000, METHOD_SLOT_COMP2);
    // Asking for 300 s stretches the single hold from 12000 to 30000. This time the column's row
    // 505 is announced, not the channel's row.
    EXPECT_EQ(column->GetIsoTherm(METHOD_SLOT_COMP2, 0).GetTime().Get(), 30000u);
    EXPECT_EQ(Channel().GetMethod(METHOD_SLOT_COMP2).GetAnalysisTime().Get(), 30000u);
    EXPECT_EQ(Drain(2), (std::vector<ParamAddress>{{METHOD_SLOT_COMP2, Uid(*column), kTimesIsoThermParam, 0}}));

    // A programme of no length says nothing about the time.
    SetProgram(*column, METHOD_SLOT_COMP2, {{50.0f, 0, 0.0f}});
    SyncAnalysisTimeToColumn(panel, Channel(), METHOD_SLOT_COMP2);
    // After a zero-length programme, the analysis time stays at 30000.
    EXPECT_EQ(Channel().GetMethod(METHOD_SLOT_COMP2).GetAnalysisTime().Get(), 30000u);
}

// With blowing set, a 900 s vaporizer hold passes the 600 s asked for and is still kept. The
// analysis time takes the column's 120 s.
TEST_F(ProgramTimesTest, BlowingRunTrimsNothingButFollowsTheColumn) {
    CThermostat* vaporizer = AddVaporizer();
    SetProgram(*vaporizer, METHOD_SLOT_NEW, {{10.0f, 90000, 0.0f}});
    CThermostat* column = AddColumn();
    SetProgram(*column, METHOD_SLOT_NEW, {{50.0f, 12000, 0.0f}});
    Channel().GetMethod(METHOD_SLOT_NEW).SetBlowing(1);

    SetAnalysisTime(panel, Channel(), 60000, METHOD_SLOT_NEW);
    EXPECT_EQ(vaporizer->GetIsoTherm(METHOD_SLOT_NEW, 0).GetTime().Get(), 90000u);
    EXPECT_EQ(column->GetIsoTherm(METHOD_SLOT_NEW, 0).GetTime().Get(), 12000u);
    EXPECT_EQ(Channel().GetMethod(METHOD_SLOT_NEW).GetAnalysisTime().Get(), 12000u);
}

TEST_F(ProgramTimesTest, AnalysisTimeRowTrimsItsSlotOnly) {
    CThermostat* thermostat = AddVaporizer();
    for (uint8_t slot : {METHOD_SLOT_WORK, METHOD_SLOT_NEW}) {
        SetProgram(*thermostat, slot, {{10.0f, 100000, 0.0f}, {20.0f, 100, 0.0f}});
    }
    // The text is minutes: 12.5 × 6000 = 75000 hundredths. Only the new slot, named by the address
    // class, is trimmed. Its 1000 s hold passes 750 s, so step 0 keeps a hold of 0 and step 1
    // goes; the working slot keeps both steps.
    SetParametr(panel, METHOD_SLOT_NEW, Uid(Channel()), kTimesAnalysisTimeParam, 0, ParamValue::Text("12.5"), 0);
    EXPECT_EQ(Channel().GetMethod(METHOD_SLOT_NEW).GetAnalysisTime().Get(), 75000u);
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_NEW), 1);
    EXPECT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_NEW, 0).GetTime().Get(), 0u);
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_WORK), 2);
}

TEST_F(ProgramTimesTest, GasProgrammesOfTheChannelsInjectorsAreCut) {
    Inlet inlet = AddInlet();  // the new injector joins the first channel
    ASSERT_TRUE(Channel().HasElement(inlet.injector));
    inlet.carrier->SetProgramPointCount(METHOD_SLOT_WORK, 3);
    inlet.carrier->FindProgramPoint(METHOD_SLOT_WORK, 1)->GetTime().Set(70000);
    // Point 1 at 700 s passes 600 s, so the count drops from 3 to 2 and point 1's time becomes 0.
    SetAnalysisTime(panel, Channel(), 60000, METHOD_SLOT_WORK);
    EXPECT_EQ(inlet.carrier->GetProgramPointCount(METHOD_SLOT_WORK), 2);
    EXPECT_EQ(inlet.carrier->GetProgramPoint(METHOD_SLOT_WORK, 1).GetTime().Get(), 0u);
    // These changes reach source 1 with address class 0. Rows 490 to 492 of the carrier each come
    // at least three times, and the split channel's row 469 at least once.
    const std::vector<ParamAddress> records = Drain(1);
    for (uint32_t param : {490u, 491u, 492u}) {
        EXPECT_GE(CountOf(records, {0, Uid(*inlet.carrier), param, 0}), 3u) << param;
    }
    EXPECT_GE(CountOf(records, {0, Uid(*inlet.split), 469, 0}), 1u);
}

// A split flow of 0 turns division 5 into 0. Only source 2, whose slot is COMP2, is told, through
// row 261 of both the injector and the in-port.
TEST_F(ProgramTimesTest, SplitDivisionFromAZeroSplitFlowIsZeroAndToldToTheSlotsPcOnly) {
    Inlet inlet = AddInlet();
    inlet.injector->SetDivision(METHOD_SLOT_COMP2, 5.0f);
    SetFirstValue(*inlet.carrier, METHOD_SLOT_COMP2, 100.0f);
    SetFirstValue(*inlet.split, METHOD_SLOT_COMP2, 0.0f);

    RecalcInjectorGasProgram(panel, chrom, Uid(*inlet.injector), 0, METHOD_SLOT_COMP2);
    EXPECT_FLOAT_EQ(inlet.injector->GetDivision(METHOD_SLOT_COMP2), 0.0f);
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
    EXPECT_EQ(Drain(2), (std::vector<ParamAddress>{{METHOD_SLOT_COMP2, Uid(*inlet.injector), 261, 0},
                                                    {METHOD_SLOT_COMP2, Uid(*inlet.inPort), 261, 0}}));

    // With the notify class set the values change silently.
    chrom.SetNotifyClass(1);
    inlet.injector->SetDivision(METHOD_SLOT_COMP2, 5.0f);
    RecalcInjectorGasProgram(panel, chrom, Uid(*inlet.injector), 0, METHOD_SLOT_COMP2);
    EXPECT_FLOAT_EQ(inlet.injector->GetDivision(METHOD_SLOT_COMP2), 0.0f);
    // The division still becomes 0, but source 2 receives nothing.
    EXPECT_EQ(panel.Connections().Changes().Count(2), 0u);
}

TEST_F(ProgramTimesTest, SplitFlowFromTheDivisionOfAFlowCarrier) {
    Inlet inlet = AddInlet();
    inlet.carrier->SetKind(1);  // a flow channel
    inlet.carrier->SetMode(METHOD_SLOT_COMP3, 2);
    SetFirstValue(*inlet.carrier, METHOD_SLOT_COMP3, 2.0f);
    inlet.injector->SetDivision(METHOD_SLOT_COMP3, 10.0f);

    // With a flow carrier in mode 2, split = carrier × division = 2 × 10 = 20. It is announced
    // only to source 3, as row 469 of the split channel.
    RecalcInjectorGasProgram(panel, chrom, Uid(*inlet.injector), 1, METHOD_SLOT_COMP3);
    EXPECT_NEAR(inlet.split->GetProgramPoint(METHOD_SLOT_COMP3, 0).GetValue(), 20.0f, 0.01f);
    EXPECT_EQ(Drain(3), (std::vector<ParamAddress>{{METHOD_SLOT_COMP3, Uid(*inlet.split), 469, 0}}));
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);

    // Not an injector: nothing.
    RecalcInjectorGasProgram(panel, chrom, Uid(*inlet.inPort), 1, METHOD_SLOT_COMP3);
    EXPECT_EQ(panel.Connections().Changes().Count(3), 0u);
}

TEST_F(ProgramTimesTest, DeadTimeFollowsTheCarriersLinearSpeed) {
    Inlet inlet = AddInlet();
    inlet.injector->SetColumnLength(30.0f);
    inlet.carrier->SetKind(1);
    inlet.carrier->SetMode(METHOD_SLOT_WORK, 1);
    SetFirstValue(*inlet.carrier, METHOD_SLOT_WORK, 20.0f);

    UpdateInjectorDeadTime(panel, *inlet.injector, METHOD_SLOT_WORK);
    EXPECT_FLOAT_EQ(inlet.injector->GetDeadTime(), 2.5f);  // 30 m / 20 cm/s x 5 / 3
    // The new dead time is announced to source 1 as the injector's row 268, under class 0.
    EXPECT_EQ(Drain(1), (std::vector<ParamAddress>{{0, Uid(*inlet.injector), 268, 0}}));

    // Without speed the dead time cannot be derived: it stays.
    SetFirstValue(*inlet.carrier, METHOD_SLOT_WORK, 0.0f);
    UpdateInjectorDeadTime(panel, *inlet.injector, METHOD_SLOT_WORK);
    EXPECT_FLOAT_EQ(inlet.injector->GetDeadTime(), 2.5f);
    // A speed of 0 leaves the dead time at 2.5 and queues nothing.
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
}

TEST_F(ProgramTimesTest, InPortGasProgramLastHoldFillsTheAnalysisTime) {
    Inlet inlet = AddInlet();  // the new injector joins the first channel
    ASSERT_TRUE(Channel().HasElement(inlet.injector));
    Channel().GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Set(60000);
    inlet.carrier->SetProgramPointCount(METHOD_SLOT_WORK, 2);
    inlet.carrier->FindProgramPoint(METHOD_SLOT_WORK, 0)->GetTime().Set(20000);

    // With an analysis time of 600 s and point 0 at 200 s, the last point's time is filled to 600
    // − 200 = 400 s, or 40000 hundredths.
    FitInPortGasProgram(panel, *inlet.inPort, *inlet.carrier, METHOD_SLOT_WORK);
    EXPECT_EQ(inlet.carrier->GetProgramPoint(METHOD_SLOT_WORK, 1).GetTime().Get(), 40000u);
}

}  // namespace
