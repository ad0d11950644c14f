// A method written through the panel's own parameter access keeps the regulators' programmes and their gas
// channels' prelaunch flags when it is read back into another slot.
#include <gtest/gtest.h>

#include <string>

#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

namespace {

using model_rig::Make;

// Builds two regulators with programmes in the current method slot and writes the method text with
// MethodFileText through PanelMethodParams. It then reads that text into the new slot with
// ReadMethodFromFile and compares every point and prelaunch flag of the two slots. Each
// GasRoundTripStep gives one programme point: a value, a time in hundredths of a second, and a
// rate.
struct GasRoundTripStep {
    float value;
    uint32_t hundredths;
    float rate;
};

class GasMethodRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel reaches the model and the clock through its wiring, so both are set before any
        // method is written.
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.SetChannelCount(1);
    }

    CRegulator* AddRegulator(uint8_t board, uint8_t onBoard, uint8_t channels) {
        auto* regulator = Make<CRegulator>(TYPE_REG);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    static void SetProgram(CGasChannel& gas, uint8_t slot, std::initializer_list<GasRoundTripStep> steps) {
        // The point count is set first; the loop then fills points 0 to count - 1 in the order
        // given.
        gas.SetProgramPointCount(slot, static_cast<uint16_t>(steps.size()));
        uint16_t i = 0;
        for (const GasRoundTripStep& step : steps) {
            IsoBar* point = gas.FindProgramPoint(slot, i++);
            point->SetValue(step.value);
            point->GetTime().Set(step.hundredths);
            point->SetRate(step.rate);
        }
    }
    static void ExpectSamePrograms(const CGasChannel& gas, uint8_t written, uint8_t read) {
        // ASSERT stops here when the counts differ, so the loop never reads past the points of the
        // read slot.
        ASSERT_EQ(gas.GetProgramPointCount(read), gas.GetProgramPointCount(written));
        for (uint16_t i = 0; i < gas.GetProgramPointCount(written); ++i) {
            SCOPED_TRACE(i);
            const IsoBar& a = gas.GetProgramPoint(written, i);
            const IsoBar& b = gas.GetProgramPoint(read, i);
            EXPECT_FLOAT_EQ(b.GetValue(), a.GetValue());
            EXPECT_EQ(b.GetTime().Get(), a.GetTime().Get());
            // Rates are compared raw, so the stored form must survive the trip exactly, not just
            // as a close float.
            EXPECT_EQ(b.GetRateRaw(), a.GetRateRaw());
        }
        EXPECT_EQ(gas.GetPrelaunch(read), gas.GetPrelaunch(written));
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    CChromatograph chrom;
    CPanel panel;
};

TEST_F(GasMethodRoundTripTest, RegulatorProgrammesAndPrelaunchesComeBack) {
    CRegulator* three = AddRegulator(1, 2, 3);
    CRegulator* one = AddRegulator(0, 4, 1);
    // Board 1, number 2 gives PhysicalNumberWithBoard 258 = 1 × 256 + 2, which is checked in the
    // text below.
    SetProgram(three->GetGasChannel(0), METHOD_SLOT_CURR, {{120.5f, 6000, 2.5f}, {150.0f, 9000, 0.0f}});
    SetProgram(three->GetGasChannel(1), METHOD_SLOT_CURR, {{30.0f, 0, 0.0f}});
    // The last time, 120000 hundredths, is 1200 s or 20 minutes.
    SetProgram(three->GetGasChannel(2), METHOD_SLOT_CURR,
               {{5.5f, 300, 1.0f}, {7.5f, 600, 1.5f}, {9.5f, 120000, 0.0f}});
    SetProgram(one->GetGasChannel(0), METHOD_SLOT_CURR, {{80.0f, 3000, 4.0f}, {60.0f, 0, 0.0f}});
    // Prelaunch is set on only some channels, so both set and unset flags are compared.
    three->GetGasChannel(1).SetPrelaunch(METHOD_SLOT_CURR, 1);
    one->GetGasChannel(0).SetPrelaunch(METHOD_SLOT_CURR, 1);

    PanelMethodParams params(panel);
    const std::string text = MethodFileText("G", chrom, panel, params, METHOD_SLOT_CURR);
    EXPECT_NE(text.find("PhysicalNumberWithBoard=258"), std::string::npos) << text;
    EXPECT_NE(text.find("IsoBarsThirdCount=3"), std::string::npos) << text;
    EXPECT_NE(text.find("IsoBarFirst0=120.5"), std::string::npos) << text;
    // The first point's 6000 hundredths of a second is 60 s, which is 1 minute.
    EXPECT_NE(text.find("IsoBarFirst1=1"), std::string::npos) << text;  // the time in minutes

    // Reading into the new slot leaves the current slot untouched as the reference for the
    // comparison.
    ReadMethodFromFile(text, chrom, params, METHOD_SLOT_NEW);
    for (CRegulator* regulator : {three, one}) {
        for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
            SCOPED_TRACE(std::to_string(regulator->GetPhysicalNumberWithBoard()) + "/" + std::to_string(c));
            ExpectSamePrograms(regulator->GetGasChannel(c), METHOD_SLOT_CURR, METHOD_SLOT_NEW);
        }
    }
    // Nothing went to the working values.
    EXPECT_EQ(three->GetGasChannel(2).GetProgramPointCount(METHOD_SLOT_WORK), 1);
}

}  // namespace
