// A change of a thermostat's programme step, as a PC's change frame carries it: the whole programme of the
// slot, for each element the thermostat heats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameRig.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "protocol/ModifiedCadrs.h"
#include "regulation/Thermostat.h"

namespace {

using frame_rig::FrameTest;
using frame_rig::Make;

class ThermostatChangeFrameTest : public FrameTest {};

TEST_F(ThermostatChangeFrameTest, AProgrammeStepGoesOutWithTheValuesOfTheWholeProgramme) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM, 2);
    chrom.AddThermostat(thermostat);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetNumber(2);
    vaporizer->SetThermostat(thermostat);
    chrom.AddVaporizer(vaporizer);
    const uint32_t number = thermostat->GetUniqueNumber();

    // Parameter 505 is the step-list parameter registered as "IsoTherm~". Indexes 0 to 3 write
    // four fields of one step as text, for the same target 1 that the queue check and the
    // collection below use.
    SetParametr(panel, METHOD_SLOT_COMP1, number, 505, 0, ParamValue::Text("210.5"), 1);
    SetParametr(panel, METHOD_SLOT_COMP1, number, 505, 1, ParamValue::Text("1.5"), 1);
    SetParametr(panel, METHOD_SLOT_COMP1, number, 505, 2, ParamValue::Text("12"), 1);
    SetParametr(panel, METHOD_SLOT_COMP1, number, 505, 3, ParamValue::Text("250"), 1);
    // Only the last write is checked in the queue. The collection below shows that the four writes
    // become a single entry.
    ASSERT_TRUE(panel.Connections().Changes().HasQueued(1, {METHOD_SLOT_COMP1, number, 505, 3}));

    EXPECT_EQ(CollectModifiedCadrs(panel, table, {METHOD_SLOT_COMP1, number, 505, 3}, 1), 1);
    // The entry carries the four written values in index order, each reformatted (210.5 becomes
    // 210.50, 12 becomes 12.0), followed by a trailing 0.
    EXPECT_EQ(TakeEntries(), std::vector<std::string>{"I/2/THRIsoTherm~/f=210.50,1.5,12.0,250.00,0"});
}

}  // namespace
