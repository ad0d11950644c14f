// Change notices: element parameters with the gas-channel and thermostat expansion, the per-connection method
// copies, board parameters, the "Lost" notices and the instrument's own parameters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "files/MethodFiles.h"
#include "accessories/ExtDev.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/FileSystem.h"
#include "protocol/ModifiedCadrs.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

using frame_rig::FrameTest;
using frame_rig::Make;

using Entries = std::vector<std::string>;
// The parameter id used in every Lost record below; the address class and the packed number sit in
// the record's other fields.
constexpr uint32_t kLost = 1401;

class ModifiedCadrsTest : public FrameTest {
protected:
    // Collects the notices for one change record into table for one connection, 1 by default. The
    // return value is checked on its own because it does not always equal the entry count; see
    // LostBoardsAreToldOnceAndLeaveTheList.
    uint16_t Collect(const ParamAddress& record, uint16_t connection = 1) {
        return CollectModifiedCadrs(panel, table, record, connection);
    }
    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }
    // Renders entry i as the same slash-separated text that the Entries lists compare.
    std::string Entry(uint16_t i) { return frame_rig::Describe(table.Cadr(i)); }
};

TEST_F(ModifiedCadrsTest, AThermostatParameterGoesOutForEachEnabledElementItHeats) {
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    thermostat->SetMaxTemp(210.0f);
    chrom.AddThermostat(thermostat);
    auto* tap = Make<CTap>(TYPE_TAP);
    tap->SetThermostat(thermostat);
    chrom.AddTap(tap);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(thermostat);
    chrom.AddVaporizer(vaporizer);
    auto* disabled = Make<CTap>(TYPE_TAP);
    disabled->SetThermostat(thermostat);
    // This tap shares the thermostat but is disabled, so it gets no entry: two enabled elements
    // give two entries.
    disabled->SetEnabled(0);
    chrom.AddTap(disabled);

    // The record names the thermostat by unique number. The change is reported under each element
    // it heats, with the value printed to one decimal.
    EXPECT_EQ(Collect({0, Uid(*thermostat), 503, 0}), 2);
    EXPECT_EQ(TakeEntries(), (Entries{"RV/1/THRMaxTemp=/f=210.0", "I/0/THRMaxTemp=/f=210.0"}));
}

TEST_F(ModifiedCadrsTest, AGasChannelParameterGoesOutForEachElementItFeeds) {
    auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
    regulator->SetChannelCount(3);
    chrom.AddRegulator(regulator);
    auto* flame = Make<CDetector>(TYPE_DET, DET_FID);
    flame->SetRegulator(0, regulator);
    chrom.AddDetector(flame);
    auto* thermal = Make<CDetector>(TYPE_DET, DET_TCD);
    thermal->SetDetectorNumber(1);
    thermal->SetRegulator(0, regulator);
    chrom.AddDetector(thermal);
    // The change is on the regulator's second gas channel, whose unique number the record carries.
    // Each detector fed by this regulator gets an entry, and TCD is numbered 2 from detector
    // number 1.
    const uint32_t second = Uid(regulator->GetGasChannel(1));
    // Sets the single working-slot point to 12.5, so the entry shows the value with four decimals
    // and then the time 0.
    regulator->GetGasChannel(1).FindProgramPoint(METHOD_SLOT_WORK, 0)->SetValue(12.5f);

    // One step: its value and time, the last rate left out.
    EXPECT_EQ(Collect({0, second, 469, 0}), 2);
    EXPECT_EQ(TakeEntries(), (Entries{"FID/1/GCBIsoBar~/f=12.5000,0", "TCD/2/GCBIsoBar~/f=12.5000,0"}));
}

TEST_F(ModifiedCadrsTest, ValueCountsOfMultiValuedParameters) {
    CTap boardTap;
    boardTap.SetType(TYPE_TAP);
    CTap serialValve;
    serialValve.SetType(TYPE_TAP);
    serialValve.SetVirtualType(TAP_MPV_SERIAL);
    CElement device;
    device.SetType(TYPE_ED);
    // Each case pairs a parameter and a raw count with an element, because the count rule can
    // depend on the element's kind. The last argument, 2, is the sub-index used by single-valued
    // parameters.
    const struct {
        uint32_t param;
        int64_t count;
        const CElement* element;
        int expected;  // -1: a single value at the record's sub-index
    } cases[] = {
        {469, 4, &boardTap, 11},  {490, 4, &boardTap, 11},  {470, 2, &boardTap, 5},    {471, 1, &boardTap, 2},
        {505, 3, &boardTap, 8},   {505, 3, &device, 9},     {1108, 2, &boardTap, 5},   {1110, 2, &boardTap, 5},
        {134, 2, &boardTap, 4},   {134, 2, &serialValve, 6}, {75, 0, &boardTap, 4},    {95, 0, &boardTap, 3},
        {90, 0, &boardTap, 3},    {469, 0, &boardTap, 0},   {469, -5, &boardTap, 0},   {469, 1000000, &boardTap, 65535},
        {503, 7, &boardTap, -1},  {208, 0, &boardTap, -1},
    };
    // Worked numbers for 469: 4 steps give 3 * 4 - 1 = 11, 2 give 5 and 1 gives 2. For 505, 3
    // steps give 8 on a tap but 9 on an external device. For 134, a count of 2 gives 4 on a board
    // tap and 6 on a serial valve. Counts of 0 or below give 0 for 469, and 1000000 stops at
    // 65535, the top of uint16_t.
    for (const auto& c : cases) {
        const std::optional<uint16_t> n = ModifiedValueCount(c.param, c.count, *c.element, 2);
        EXPECT_EQ(n.has_value() ? static_cast<int>(*n) : -1, c.expected) << c.param << " " << c.count;
    }
}

TEST_F(ModifiedCadrsTest, AMethodCopyIsToldOnlyToItsOwnConnection) {
    AddChannels(1);
    const uint32_t channel = Uid(chrom.GetChannel(0));
    // Writes to the COMP2 method copy as connection 2, the copy that belongs to that connection.
    SetParametr(panel, METHOD_SLOT_COMP2, channel, 191, 0, ParamValue::Byte(1), 2);
    EXPECT_EQ(Collect({METHOD_SLOT_COMP2, channel, 191, 0}, 2), 1);
    EXPECT_EQ(TakeEntries(), Entries{"H/1/Prelaunch~/i=1"});
    // The same record collected for connection 1 returns 0 and adds no entry.
    EXPECT_EQ(Collect({METHOD_SLOT_COMP2, channel, 191, 0}, 1), 0);
    EXPECT_EQ(table.CadrCount(), 0);
}

TEST_F(ModifiedCadrsTest, ASettingChangedByAPcComesBackWithItsNewText) {
    SetParametr(panel, METHOD_SLOT_WORK, Uid(chrom), 108, 0, ParamValue::Byte(1), 2);
    // A write by connection 2 on the working slot queues a change record for connection 1. Pop
    // takes that record off the queue, so the collected text comes from a queued record.
    ASSERT_GT(panel.Connections().Changes().Count(1), 0);
    const ParamAddress record = panel.Connections().Changes().Pop(1);
    EXPECT_EQ(Collect(record, 1), 1);
    EXPECT_EQ(TakeEntries(), Entries{"C/1/PressUnits=/i=1"});
}

TEST_F(ModifiedCadrsTest, ARegulatorsCalibrationGoesOutTwice) {
    auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
    regulator->SetChannelCount(3);
    chrom.AddRegulator(regulator);
    // Sub-index 3 of the calibration yields two entries for one record, and the call returns 2.
    EXPECT_EQ(Collect({0, Uid(*regulator), 686, 3}), 2);
    ASSERT_EQ(table.CadrCount(), 2);
    // The first entry holds the single value at the record's sub-index, printed with three
    // decimals; the second carries the whole table of 40 values.
    EXPECT_EQ(Entry(0), "R/1/CalibrKoefExt=/f=0.000");
    EXPECT_EQ(table.Cadr(1).ParamName, "CalibrKoefExt=");
    EXPECT_EQ(table.Cadr(1).ValuesCount, 40u);
}

TEST_F(ModifiedCadrsTest, LostNoticesOfAccessoriesAndVirtualDevices) {
    const struct {
        ParamAddress record;
        const char* entry;
    } cases[] = {
        {{ADDR_CLASS_LOST_VIRTUAL, (4u << 16) | 3, kLost, 0}, "GI/4/Lost/i=1"},
        {{ADDR_CLASS_LOST_VIRTUAL, (2u << 16) | 1, kLost, 0}, "MV/2/Lost/i=1"},
        {{ADDR_CLASS_LOST_VIRTUAL, (4u << 16) | 9, kLost, 0}, "UnknownVirtDevice/4/Lost/i=1"},
        {{ADDR_CLASS_LOST_EXT_DEV, (2u << 16) | 5, kLost, 0}, "PYR/3/Lost/i=1"},
    };
    for (const auto& c : cases) {
        // The high 16 bits become the device number and the low bits pick the name, with 9 giving
        // UnknownVirtDevice. For an external device, number 2 comes out as 3.
        EXPECT_EQ(Collect(c.record), 1);
        EXPECT_EQ(TakeEntries(), Entries{c.entry});
    }
}

TEST_F(ModifiedCadrsTest, LostBoardsAreToldOnceAndLeaveTheList) {
    panel.Records().AddLostElement("FID", 1, 1);
    panel.Records().AddLostElement("T", 2, 0);  // missing since start-up: not told here
    panel.Records().AddLostElement("TCD", 3, 1);
    panel.Records().AddLostElement("R", 4, 1);
    // Only elements added with 1 as the third argument are told, each as Lost with value 0 in list
    // order. The call returns 0 although three entries are added.
    EXPECT_EQ(Collect({ADDR_CLASS_LOST_BOARD, 0, kLost, 0}), 0);
    EXPECT_EQ(TakeEntries(), (Entries{"FID/1/Lost/i=0", "TCD/3/Lost/i=0", "R/4/Lost/i=0"}));
    // Told elements leave the list and the start-up one stays, so a second collection adds
    // nothing.
    ASSERT_EQ(panel.Records().GetLostElementsCount(), 1);
    EXPECT_EQ(panel.Records().GetLostElement(0).Name, "T");
    Collect({ADDR_CLASS_LOST_BOARD, 0, kLost, 0});
    EXPECT_TRUE(TakeEntries().empty());
}

// A notice the full table refused stays in the list for a later record.
TEST_F(ModifiedCadrsTest, ALostBoardRefusedByAFullTableIsToldLater) {
    panel.Records().AddLostElement("FID", 1, 1);
    panel.Records().AddLostElement("TCD", 3, 1);
    // Leaves room for exactly one more entry.
    FillTable(kTextCadrCapacity - 1);
    // FID takes the last slot and leaves the list; TCD is refused and stays for the next record.
    Collect({ADDR_CLASS_LOST_BOARD, 0, kLost, 0});
    ASSERT_EQ(panel.Records().GetLostElementsCount(), 1);
    EXPECT_EQ(panel.Records().GetLostElement(0).Name, "TCD");
    ClearTextCadr(table);
    Collect({ADDR_CLASS_LOST_BOARD, 0, kLost, 0});
    EXPECT_EQ(TakeEntries(), Entries{"TCD/3/Lost/i=0"});
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
}

TEST_F(ModifiedCadrsTest, BoardParameters) {
    // Board records carry the board type in the first field and a zero-based index in the second,
    // so index 0 is told as PM/1.
    EXPECT_EQ(Collect({TYPE_PM, 0, 776, 0}), 1);
    ASSERT_EQ(table.CadrCount(), 1);
    EXPECT_EQ(table.Cadr(0).DevName, "PM");
    EXPECT_EQ(table.Cadr(0).DevNumber, 1);
    EXPECT_EQ(table.Cadr(0).ParamName, "ThermsTypeNum=");
    EXPECT_EQ(table.Cadr(0).TypeLetter, "f");
    EXPECT_EQ(table.Cadr(0).ValuesCount, 24u);
    ClearTextCadr(table);

    // The value count depends on the parameter: 776 has 24 float values, 779 has 48 and 778 has 3.
    EXPECT_EQ(Collect({TYPE_PM, 0, 779, 0}), 1);
    EXPECT_EQ(table.Cadr(0).ValuesCount, 48u);
    ClearTextCadr(table);
    EXPECT_EQ(Collect({TYPE_PM, 0, 778, 0}), 1);
    EXPECT_EQ(table.Cadr(0).ValuesCount, 3u);
    ClearTextCadr(table);

    // A functional-regulator board that does not exist keeps the number + 1.
    EXPECT_EQ(Collect({TYPE_GM, 1, 773, 0}), 1);
    // GM index 1 comes out as GM/2 and FR index 2 as FR/3, both with value 0.
    EXPECT_EQ(Collect({TYPE_FR, 2, 773, 0}), 1);
    EXPECT_EQ(TakeEntries(), (Entries{"GM/2/BoardNumber=/i=0", "FR/3/BoardNumber=/i=0"}));
    // An AUX board record for this parameter returns 0.
    EXPECT_EQ(Collect({TYPE_AUX, 0, 773, 0}), 0);
}

TEST_F(ModifiedCadrsTest, InstrumentParameters) {
    // TYPE_NULL records describe the instrument itself and are told as N/1; parameter 53 carries
    // one value.
    EXPECT_EQ(Collect({TYPE_NULL, 0, 53, 0}), 1);
    EXPECT_EQ(table.Cadr(0).DevName, "N");
    EXPECT_EQ(table.Cadr(0).DevNumber, 1);
    EXPECT_EQ(table.Cadr(0).ValuesCount, 1u);
    ClearTextCadr(table);
    // The virtual-device list is not counted; without virtual devices it carries no value.
    EXPECT_EQ(Collect({TYPE_NULL, 0, 35, 0}), 0);
    EXPECT_EQ(TakeEntries(), Entries{"N/1/RD#/s="});
}

// The method lists carry one value per method file; without files "LM#" and "DM#" add nothing.
TEST_F(ModifiedCadrsTest, MethodListsFollowTheMethodFiles) {
    char pattern[] = "/tmp/notices-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place and returns it, giving a fresh folder for
    // the rooted file system.
    const std::string root = ::mkdtemp(pattern);
    platform::DirectoryFileSystem files(root);
    // The panel reads files through this rooted file system, so files written under root +
    // kMethodsDir are what the method index can find.
    panel.Wiring().fileSystem = &files;
    // There is no methods folder yet, so LM# adds no entry.
    EXPECT_EQ(Collect({TYPE_NULL, 0, 32, 0}), 0);
    EXPECT_EQ(table.CadrCount(), 0);

    std::filesystem::create_directories(root + kMethodsDir);
    std::ofstream(root + kMethodsDir + "1") << "[Method]\n";
    std::ofstream(root + kMethodsDir + "2") << "[Method]\n";
    // Rescans the index so the two new files are counted before collecting.
    RescanMethodIndex(panel.GetMethodIndex(), files);
    // Both list records return 0 while each adds one entry; LM# carries one value per file, 2
    // here.
    EXPECT_EQ(Collect({TYPE_NULL, 0, 32, 0}), 0);
    EXPECT_EQ(Collect({TYPE_NULL, 0, 33, 0}), 0);
    ASSERT_EQ(table.CadrCount(), 2);
    EXPECT_EQ(table.Cadr(0).ParamName, "LM#");
    EXPECT_EQ(table.Cadr(0).ValuesCount, 2u);
    EXPECT_EQ(table.Cadr(1).ParamName, "DM#");
    ClearTextCadr(table);
    // "AutoLoadMethodName#" lists "none" and then every method.
    EXPECT_EQ(Collect({0, Uid(chrom), 90, 0}), 1);
    // One value for none plus the two methods gives 3.
    EXPECT_EQ(table.Cadr(0).ValuesCount, 3u);
    // Deletes the temporary folder. It is reached only if no ASSERT above has ended the test.
    std::filesystem::remove_all(root);
}

TEST_F(ModifiedCadrsTest, StartAndStopArePrintedAndADisabledElementIsNotTold) {
    AddChannels(1);
    CChannel& channel = chrom.GetChannel(0);
    EXPECT_EQ(Collect({0, Uid(channel), 208, 0}), 1);
    // Collecting this record also prints a line to the console; the test finds it by the record's
    // fields, with the unique number written in decimal.
    EXPECT_NE(console.Text().find("208 209 -- 0 " + std::to_string(Uid(channel)) + " 208 0\n"), std::string::npos);
    ClearTextCadr(table);
    // The same record on a disabled channel returns 0 and adds nothing.
    channel.SetEnabled(0);
    EXPECT_EQ(Collect({0, Uid(channel), 208, 0}), 0);
    EXPECT_EQ(table.CadrCount(), 0);
}

}  // namespace
