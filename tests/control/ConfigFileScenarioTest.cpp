// The whole unit on the simulated default instrument: a PC configures elements through parameters and saves
// the configuration ("SC"); the unit restarts on the same data and every value comes back; a board plugged
// in later gets its own sections again and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/SimUnitRig.h"
#include "files/ConfigFile.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"

namespace config_file_scenario_test {

namespace {

using test_method::kFid;
using test_method::kTcd;

// Instrument class passed to RunCommand together with the save command; unit 0 and sub 0 follow in
// the call.
constexpr uint32_t kInstrumentClass = 10;
constexpr uint32_t kSaveConfigCommand = 8;  // "SC"
// Every read, write and the save command go out as this source, as a PC would send them.
constexpr ParamSource kFirstPc = 1;

// One configuration value as a PC sets it: the element, the parameter and sub-index, the text saved (sent
// as a byte where the setter reads one).
struct ConfigValue {
    const char* what;
    CElement* (*element)(CChromatograph&);
    uint32_t param;
    uint32_t sub;
    // A null text marks a value that is only read and recorded, never set; the restart checks then
    // show it comes back as the unit first had it.
    const char* saved;
    // For byte entries, Set turns the text into a number with stoi, so "3" is sent as the byte 3.
    bool byte = false;
};

// Each accessor looks its element up again in the model it is given, so one entry works on the
// first unit, on the restarted one and after the board returns.
CElement* FirstChannel(CChromatograph& chrom) { return &chrom.GetChannel(0); }
CElement* TcdDetector(CChromatograph& chrom) { return chrom.GetDetectorByBoardUniqueNumber(kTcd); }
CElement* FidDetector(CChromatograph& chrom) { return chrom.GetDetectorByBoardUniqueNumber(kFid); }
CElement* ColumnThermostat(CChromatograph& chrom) { return chrom.GetColumnSingleTherm()->GetThermostat(); }
CElement* CarrierRegulator(CChromatograph& chrom) { return chrom.GetRegByPhysNumberWithBoard(0, 0); }
CElement* FirstTap(CChromatograph& chrom) { return chrom.GetTap(0); }
CElement* SecondValve(CChromatograph& chrom) { return chrom.GetClapanByPhysNumber(2); }

// Built once and shared by both units; the test picks entries by position (1 TCD power, 2 TCD
// offset, 7 column maximum), so reordering this list breaks those picks.
const std::vector<ConfigValue>& ScenarioValues() {
    static const std::vector<ConfigValue> values = {
        {"channel economy", FirstChannel, 213, 0, "1", true},
        {"TCD power", TcdDetector, 128, 0, "3", true},
        {"TCD offset", TcdDetector, 129, 0, "12.5"},
        {"TCD filter", TcdDetector, 185, 0, "1", true},
        {"TCD regulator link", TcdDetector, 143, 0, nullptr},
        {"FID flame control", FidDetector, 154, 0, "0", true},
        {"FID regulator link", FidDetector, 143, 0, nullptr},
        {"column maximum", ColumnThermostat, 503, 0, "320"},
        {"column cooling speed", ColumnThermostat, 652, 0, "5"},
        {"carrier multiplier", CarrierRegulator, 689, 0, "1.5"},
        {"carrier calibration 7", CarrierRegulator, 686, 7, "2.5"},
        {"tap start position", FirstTap, 166, 0, "1", true},
        {"tap regulator link", FirstTap, 143, 0, nullptr},
        {"valve start position", SecondValve, 166, 0, "1", true},
    };
    return values;
}

class ConfigFileScenario : public ::testing::Test {
protected:
    static CChromatograph& Chrom(simunit::SimUnitRig& unit) { return unit.Unit().chrom; }
    static CPanel& Panel(simunit::SimUnitRig& unit) { return unit.Unit().panel; }
    // A missing element gives a fixed marker text instead of a null dereference, so a comparison
    // fails with a readable value.
    static std::string Read(simunit::SimUnitRig& unit, const ConfigValue& v) {
        CElement* element = v.element(Chrom(unit));
        if (element == nullptr) {
            return "(no element)";
        }
        std::string out;
        return GetParametr(Panel(unit), 0, element->GetUniqueNumber(), v.param, v.sub, out, kFirstPc);
    }
    static void Set(simunit::SimUnitRig& unit, const ConfigValue& v, const char* text) {
        const ParamValue value =
            v.byte ? ParamValue::Byte(static_cast<uint8_t>(std::stoi(text))) : ParamValue::Text(text);
        SetParametr(Panel(unit), 0, v.element(Chrom(unit))->GetUniqueNumber(), v.param, v.sub, value, kFirstPc);
    }
    // The elements are settled once the console shows the RemoveElements line; this waits up to
    // 120 seconds for it.
    static void StartUp(simunit::SimUnitRig& unit) {
        ASSERT_TRUE(unit.Start());
        ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 120));
    }
};

}  // namespace

TEST_F(ConfigFileScenario, SavedConfigurationComesBackAfterARestartAndForALateBoard) {
    // Read-back texts in the order of ScenarioValues, so saved[i] belongs to entry i.
    std::vector<std::string> saved;
    std::string firstRoot;
    simunit::SimUnitRig first;
    StartUp(first);
    {
        // The model stays locked only inside this block, and the save written below waits until
        // the block ends.
        const auto model = first.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        for (const ConfigValue& v : ScenarioValues()) {
            const std::string before = Read(first, v);
            if (v.saved != nullptr) {
                Set(first, v, v.saved);
                // A new value equal to the default would let the restart check pass without
                // anything being saved.
                EXPECT_NE(Read(first, v), before) << v.what << " did not change";
            }
            saved.push_back(Read(first, v));
        }
        // Cleared first, so the wait for a result of 1 below can only be satisfied by this save.
        Panel(first).Status().SetCommandResult(0);
        Panel(first).RunCommand(kInstrumentClass, 0, kSaveConfigCommand, 0, kFirstPc);
    }
    // The card's worker writes the file once the model is let go; the command's result follows.
    EXPECT_TRUE(first.RunUntil([&] { return Panel(first).Status().GetCommandResult() == 1; }, 5));
    EXPECT_TRUE(std::filesystem::exists(first.DataPath(kConfigPath)));
    first.Stop();

    simunit::SimUnitRig second;
    // The second unit starts on a copy of everything the first wrote, the configuration file
    // included.
    std::filesystem::copy(first.Root(), second.Root(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    StartUp(second);
    const ConfigValue& tcdOffset = ScenarioValues()[2];
    const ConfigValue& columnMaximum = ScenarioValues()[7];
    {
        const auto model = second.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        // Every entry, set or only read, must read back exactly as the first unit left it.
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(Read(second, ScenarioValues()[i]), saved[i]) << ScenarioValues()[i].what;
        }
        // Changed after the start-up: only the late board's own sections are read again.
        Set(second, tcdOffset, "3.5");
        Set(second, columnMaximum, "300");
    }
    // Removing the board must first drop its detector from the model, or the plug below would not
    // count as a late board.
    ASSERT_TRUE(second.Platform().UnplugBoard(kTcd));
    ASSERT_TRUE(second.RunUntil([&] { return Chrom(second).GetDetectorByBoardUniqueNumber(kTcd) == nullptr; }, 30));
    ASSERT_TRUE(second.Platform().PlugBoard(kTcd));
    ASSERT_TRUE(second.RunUntil(
        [&] {
            for (const auto& board : second.Unit().devices) {
                if (board->GetBoardUniqueNumber() == kTcd) {
                    return board->IsConfigRead() != 0;
                }
            }
            return false;
        },
        60));
    // Held to the end of the test, so the three reads below see one consistent model.
    const auto model = second.TakeModel();
    ASSERT_TRUE(model.owns_lock());
    // 3.5 was set after the start-up, yet the offset is back at the saved 12.5 because the late
    // board read its sections from the file again.
    EXPECT_EQ(Read(second, tcdOffset), saved[2]);
    EXPECT_EQ(Read(second, ScenarioValues()[1]), saved[1]);
    // The thermostat is not on that board, so its 300 stays; it is compared as a number rather
    // than as text.
    EXPECT_EQ(std::stod(Read(second, columnMaximum)), 300.0);
}

}  // namespace config_file_scenario_test
