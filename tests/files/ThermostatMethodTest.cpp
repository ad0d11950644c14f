// Temperature programmes in a method file: written through the panel's own parameter access and read back
// into another method slot, step for step.
#include <gtest/gtest.h>

#include <string>

#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using model_rig::Make;

// One programme step: its value, its time in hundredths (12000 is two minutes) and its rate.
struct StepOfTest {
    float value;
    uint32_t hundredths;
    float rate;
};

class ThermostatMethodTest : public ::testing::Test {
protected:
    // Builds one channel of TYPE_CHAN and wires the chromatograph and the clock into the panel.
    void SetUp() override {
        CChannel channel(&rig.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
    }
    // Board and heater together form PhysicalNumberWithBoard in the file: board 0 with heater 13
    // gives 13, and board 1 with heater 3 gives 256 + 3 = 259.
    CThermostat* AddThermostat(uint16_t subType, uint8_t board, uint8_t heater) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        thermostat->SetBoardNumber(board);
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    static void Program(CThermostat& thermostat, uint8_t slot, std::initializer_list<StepOfTest> steps) {
        // The count is set first so that FindIsoTherm can reach steps 0 to n-1.
        thermostat.SetIsoThermsCount(slot, static_cast<uint16_t>(steps.size()));
        uint16_t i = 0;
        for (const StepOfTest& s : steps) {
            IsoTherm* step = thermostat.FindIsoTherm(slot, i++);
            step->SetValue(s.value);
            step->GetTime().Set(s.hundredths);
            step->SetRate(s.rate);
        }
    }
    // Value, time and rate of every step, as stored.
    static std::string Dump(const CThermostat& thermostat, uint8_t slot) {
        std::string text;
        for (uint16_t i = 0; i < thermostat.GetIsoThermsCount(slot); ++i) {
            const IsoTherm& step = thermostat.GetIsoTherm(slot, i);
            text += std::to_string(step.GetValue()) + "/" + std::to_string(step.GetTime().Get()) + "/" +
                    std::to_string(step.GetRate()) + ";";
        }
        return text;
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig;
    CChromatograph chrom;
    CPanel panel;
    // Declared after panel because it keeps a reference to the panel it is built from.
    PanelMethodParams params{panel};
};

}  // namespace

TEST_F(ThermostatMethodTest, ProgrammesOfEveryThermostatComeBackFromTheFile) {
    CChannel& channel = chrom.GetChannel(0);
    // A column of 2 + 15 (ramp) + 13 minutes, so the analysis time it leads stays at 30 minutes.
    CThermostat* oven = AddThermostat(0, 0, 13);
    auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    column->SetThermostat(oven);
    chrom.AddSingleTherm(column);
    channel.AddElement(column);
    // 50 held for 2 minutes, then a 15-minute ramp to 200 at 10 per minute, then 200 held for 13
    // minutes: 30 minutes in all.
    Program(*oven, METHOD_SLOT_WORK, {{50.0f, 12000, 10.0f}, {200.0f, 78000, 0.0f}});
    // Prelaunch is set only on the oven and must survive the round trip.
    oven->SetPrelaunch(METHOD_SLOT_WORK, 1);
    // A vaporizer of the same channel, on the second power module.
    CThermostat* inlet = AddThermostat(2, 1, 3);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(inlet);
    chrom.AddVaporizer(vaporizer);
    channel.AddElement(vaporizer);
    Program(*inlet, METHOD_SLOT_WORK, {{250.5f, 30000, 20.5f}, {300.0f, 6000, 0.0f}, {320.0f, 3000, 0.0f}});
    // One that heats nothing, with a single step.
    CThermostat* spare = AddThermostat(1, 0, 5);
    Program(*spare, METHOD_SLOT_WORK, {{75.25f, 0, 0.0f}});
    // 180000 hundredths is 30 minutes, matching the column's programme.
    channel.GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Set(180000);

    // Each step is written as three keys, value, time and rate: 50.00, then 2 (12000 hundredths as
    // minutes), then 10.0.
    const std::string text = MethodFileText("T", chrom, panel, params, METHOD_SLOT_WORK);
    EXPECT_NE(text.find("[THERMOSTAT]\nPhysicalNumberWithBoard=13\nIsoThermsCount=2\nIsoTherm0=50.00\n"
                        "IsoTherm1=2\nIsoTherm2=10.0\nIsoTherm3=200.00\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[THERMOSTAT]\nPhysicalNumberWithBoard=259\nIsoThermsCount=3\n"), std::string::npos);
    // Three steps take IsoTherm0 to IsoTherm8, so this line closes the vaporizer's section, whose
    // Prelaunch was never set.
    EXPECT_NE(text.find("IsoTherm8=0.0\nPrelaunch=0\n"), std::string::npos);

    // Read back into the new slot, so the programmes in the work slot serve as the reference.
    ReadMethodFromFile(text, chrom, params, METHOD_SLOT_NEW);
    for (const CThermostat* thermostat : {oven, inlet, spare}) {
        EXPECT_EQ(Dump(*thermostat, METHOD_SLOT_NEW), Dump(*thermostat, METHOD_SLOT_WORK))
            << thermostat->GetHeaterNumber();
    }
    EXPECT_EQ(oven->GetPrelaunch(METHOD_SLOT_NEW), 1);
    EXPECT_EQ(channel.GetMethod(METHOD_SLOT_NEW).GetAnalysisTime().Get(), 180000u);
}
