// The instrument's own frames: settings, boards, date/time and positions, and the method and device lists.
#include "protocol/InstrumentCadrs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CollectRig.h"
#include "accessories/ManualExtDev.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "files/MethodFiles.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Tap.h"
#include "platform/FileSystem.h"
#include "regulation/Detector.h"

namespace instrument_cadrs_test {

using collect_rig::Entries;
using collect_rig::Entry;
using collect_rig::EntryAt;
using collect_rig::Make;
using collect_rig::ParamNames;
using Names = std::vector<std::string>;

constexpr uint16_t kPc = 2;

class InstrumentCadrsTest : public collect_rig::CollectRig {
protected:
    // `mkdtemp` replaces the X's in place, so the pattern has to be a writable array. Pointing the
    // panel at this file system makes the method lists read files from the temporary root.
    void SetUp() override {
        CollectRig::SetUp();
        char pattern[] = "/tmp/instrument-cadrs-XXXXXX";
        root = ::mkdtemp(pattern);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        panel.Wiring().fileSystem = files.get();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Writes files named 1 to `count`, each with a `[METHOD]` section. The rescan is needed before
    // the collectors see them.
    void AddMethodFiles(int count) {
        std::filesystem::create_directories(root + kMethodsDir);
        for (int i = 1; i <= count; ++i) {
            std::ofstream(root + kMethodsDir + std::to_string(i)) << "[METHOD]\nName=m" << i << "\n";
        }
        RescanMethodIndex(panel.GetMethodIndex(), *files);  // as the start-up reads the card
    }
    // The entry of that name; fails the test when there is none.
    Entry Named(const std::string& name) {
        for (const Entry& entry : Entries(table)) {
            if (entry.paramName == name) {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry " << name;
        return {};
    }
    CDoor& AddDoor() {
        auto* door = Make<CDoor>(TYPE_DOOR);
        chrom.AddDoor(door);
        return *door;
    }
    CTap& AddTap(uint8_t virtualType) {
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetVirtualType(virtualType);
        chrom.AddTap(tap);
        return *tap;
    }
    // The in port is made with kind 4 and hangs on the given tap.
    CInPort& AddInPortOn(CTap& tap) {
        auto* inPort = Make<CInPort>(TYPE_INPORT, 4);
        inPort->SetTap(&tap);
        chrom.AddInPort(inPort);
        return *inPort;
    }

    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
};

// --- settings ---

const Names kSettingsWithoutDoorOrFlags = {
    "SerialNumber=", "WorkMode=", "TimeFailWait=", "VerifyAccess=", "Password=", "AutoLoadMethodName=",
    "BlowingMethodNumber=", "AutoLoadMethodName#", "BlowingMethodNumber#", "SoundKeyboard=", "SoundStageReady=",
    "SoundAtPowerOn=", "SoundStopAnalysis=", "MethodLoadMode=", "ChanCount=", "IPAddr=", "Gateway=", "MACAddr",
    "UsbMACAddr", "DataSaveEnable=", "TransPower=", "HP", "Calibration=", "TempCalibration=", "PowerOnMode=",
    "AuxDev=", "DACChecking=", "DACValue=", "AdjustTime=", "ErrorTime=", "MaxCompConnections=", "PressUnits=",
    "SleepMode=", "WakeUpTime=", "ProgBR=", "Model=", "MethodName~", "MH~"};

// All 38 rows but the last (`MH~`, under "N" 1) go under "C" with the instrument's number.
// `IPAddr=` carries four values and `AuxDev=` three.
TEST_F(InstrumentCadrsTest, SettingsWithoutDoorsOrFlagsAreTheThirtyEightAlwaysRows) {
    CollectSettingsCadr(panel, table, chrom, kPc);
    EXPECT_EQ(ParamNames(table), kSettingsWithoutDoorOrFlags);
    const int32_t chromNumber = chrom.GetCompNumber();
    for (uint16_t i = 0; i + 1 < table.CadrCount(); ++i) {
        EXPECT_EQ(table.Cadr(i).DevName, "C") << i;
        EXPECT_EQ(table.Cadr(i).DevNumber, chromNumber) << i;
    }
    EXPECT_EQ(EntryAt(table, table.CadrCount() - 1).devName, "N");
    EXPECT_EQ(EntryAt(table, table.CadrCount() - 1).devNumber, 1);
    // The password never goes out in the clear.
    EXPECT_EQ(Named("Password="), (Entry{"C", chromNumber, "Password=", "s", {"******"}}));
    EXPECT_EQ(Named("IPAddr=").values.size(), 4u);
    EXPECT_EQ(Named("AuxDev=").values.size(), 3u);
    // Without method files the method lists carry their "none" alone.
    EXPECT_EQ(Named("AutoLoadMethodName#").values.size(), 1u);
    EXPECT_EQ(Named("BlowingMethodNumber#").values.size(), 1u);
}

// Five method files give six values: one per file plus the "none".
TEST_F(InstrumentCadrsTest, SettingsMethodListsCarryOneValuePerMethodFileAndNone) {
    AddMethodFiles(5);
    CollectSettingsCadr(panel, table, chrom, kPc);
    EXPECT_EQ(Named("AutoLoadMethodName#").values.size(), 6u);
    EXPECT_EQ(Named("BlowingMethodNumber#").values.size(), 6u);
}

// 38 + `NewConfig` + 4 door rows + `ErrorSDCard` = 44. `NewConfig` goes in before `MethodName~`.
// The door rows, for the first door only, follow it, then `ErrorSDCard`, with `MH~` still last.
TEST_F(InstrumentCadrsTest, SettingsWithTwoDoorsAndBothFlagsReportTheFirstDoorOnly) {
    CDoor& first = AddDoor();
    AddDoor();
    panel.Status().SetDeviceListChanged();
    panel.Status().SetSDCardError();
    CollectSettingsCadr(panel, table, chrom, kPc);
    ASSERT_EQ(table.CadrCount(), 44);
    const int32_t chromNumber = chrom.GetCompNumber();
    EXPECT_EQ(EntryAt(table, 36), (Entry{"C", chromNumber, "NewConfig", "i", {"1"}}));
    EXPECT_EQ(EntryAt(table, 37).paramName, "MethodName~");
    const Names doorRows = {"MaxSteps=", "CountStepsOn=", "AddSteps=", "Reverse="};
    for (size_t i = 0; i < doorRows.size(); ++i) {
        const Entry entry = EntryAt(table, 38 + i);
        EXPECT_EQ(entry.paramName, doorRows[i]);
        EXPECT_EQ(entry.devName, "D");
        EXPECT_EQ(entry.devNumber, first.GetCompNumber());
        EXPECT_EQ(entry.values.size(), 1u);
    }
    EXPECT_EQ(EntryAt(table, 42).devName, "C");
    EXPECT_EQ(EntryAt(table, 42).devNumber, chromNumber);
    EXPECT_EQ(EntryAt(table, 42).paramName, "ErrorSDCard");
    EXPECT_EQ(EntryAt(table, 43).paramName, "MH~");
}

// With no door, `ErrorSDCard` follows `MethodName~` directly at index 37, and `MH~` moves to 38.
TEST_F(InstrumentCadrsTest, SettingsSdCardErrorGoesUnderTheInstrumentWithoutADoor) {
    panel.Status().SetSDCardError();
    CollectSettingsCadr(panel, table, chrom, kPc);
    ASSERT_EQ(table.CadrCount(), 39);
    EXPECT_EQ(EntryAt(table, 37).devName, "C");
    EXPECT_EQ(EntryAt(table, 37).devNumber, chrom.GetCompNumber());
    EXPECT_EQ(EntryAt(table, 37).paramName, "ErrorSDCard");
}

// Only the first two rows, `SerialNumber=` and `WorkMode=`, fit in the two free places. The rest
// are dropped, and the table stops at capacity.
TEST_F(InstrumentCadrsTest, SettingsOnANearlyFullTableKeepWhatFitted) {
    FillTable(kTextCadrCapacity - 2);
    CollectSettingsCadr(panel, table, chrom, kPc);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).ParamName, "WorkMode=");
}

// --- boards ---

TEST_F(InstrumentCadrsTest, BoardsGoInDeviceListOrderWithTheirKindsEntries) {
    // The boards go in the order they were added. The power module gives four rows and the gas
    // module two. The amplifier gives none and the functional regulator three, 4 + 2 + 0 + 3 = 9
    // in all.
    auto& power = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40, 0);
    auto& gas = panel_rig::AddBoard<CGasModule>(boards, kBoardGasModule, 41, 0);
    panel_rig::AddBoard(boards, kBoardAmplifier, 42, 0);
    auto& regulator = panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 43, 0);
    CollectBoardsCadr(panel, table, kPc);
    ASSERT_EQ(table.CadrCount(), 9);
    const std::vector<std::tuple<std::string, int32_t, std::string, size_t>> expected = {
        {"PM", power.GetCompNumber(), "ThermsTypeNum=", 24}, {"PM", power.GetCompNumber(), "TapsConfig=", 48},
        {"PM", power.GetCompNumber(), "FansConfig=", 3},     {"PM", power.GetCompNumber(), "ExtraData=", 1},
        {"GM", gas.GetCompNumber(), "BoardNumber=", 1},      {"GM", gas.GetCompNumber(), "Calibration=", 1},
        {"FR", regulator.GetCompNumber(), "BoardNumber=", 1}, {"FR", regulator.GetCompNumber(), "Calibration=", 1},
        {"FR", regulator.GetCompNumber(), "Mode~", 1},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const Entry entry = EntryAt(table, i);
        EXPECT_EQ(entry.devName, std::get<0>(expected[i])) << i;
        EXPECT_EQ(entry.devNumber, std::get<1>(expected[i])) << i;
        EXPECT_EQ(entry.paramName, std::get<2>(expected[i])) << i;
        EXPECT_EQ(entry.values.size(), std::get<3>(expected[i])) << i;
    }
}

// Each functional regulator gives its own three rows, so the second board's block starts at index
// 3 under its own number.
TEST_F(InstrumentCadrsTest, TwoFunctionalRegulatorsGiveTwoBlocksOfTheirOwn) {
    auto& first = panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 50, 0);
    auto& second = panel_rig::AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 51, 1);
    second.SetBoardNumber(1);
    CollectBoardsCadr(panel, table, kPc);
    ASSERT_EQ(table.CadrCount(), 6);
    EXPECT_EQ(EntryAt(table, 0).devNumber, first.GetCompNumber());
    EXPECT_EQ(EntryAt(table, 3).devNumber, second.GetCompNumber());
    EXPECT_NE(first.GetCompNumber(), second.GetCompNumber());
    EXPECT_EQ(EntryAt(table, 3).devName, "FR");
}

// Amplifier and aux boards add no rows, so these three leave the frame empty.
TEST_F(InstrumentCadrsTest, AmplifiersAloneGiveAnEmptyBoardsFrame) {
    panel_rig::AddBoard(boards, kBoardAmplifier, 60, 0);
    panel_rig::AddBoard(boards, kBoardAmplifier5, 61, 1);
    panel_rig::AddBoard(boards, kBoardAux, 62, 0);
    CollectBoardsCadr(panel, table, kPc);
    EXPECT_EQ(table.CadrCount(), 0);
}

// --- date, time and positions ---

TEST_F(InstrumentCadrsTest, DateTimeOfABareInstrumentIsDateTimeAndFm) {
    CollectDateTimeCadr(panel, table, kPc);
    EXPECT_EQ(ParamNames(table), (Names{"CurrentDate=", "CurrentTime=", "FM"}));
    for (const Entry& entry : Entries(table)) {
        EXPECT_EQ(entry.devName, "C");
        EXPECT_EQ(entry.devNumber, chrom.GetCompNumber());
        EXPECT_EQ(entry.values.size(), 1u);
    }
}

// `TTO` is added only while the aux board is present. Clearing it brings the frame back to its
// three rows.
TEST_F(InstrumentCadrsTest, DateTimeAddsTtoWhileTheAuxBoardRuns) {
    chrom.SetAuxPresent(1);
    CollectDateTimeCadr(panel, table, kPc);
    EXPECT_EQ(ParamNames(table), (Names{"CurrentDate=", "CurrentTime=", "FM", "TTO"}));
    ClearTextCadr(table);
    chrom.SetAuxPresent(0);
    CollectDateTimeCadr(panel, table, kPc);
    EXPECT_EQ(table.CadrCount(), 3);
}

// A board tap (`RV`) and its in port report positions. The virtual tap and its port are skipped.
// The disabled tap is skipped, but its port still reports. The MPV valve reports as `VV`, the
// valve as `V`, and the PID detector reports while the type-0 detector does not. The manual device
// of ext type 5 adds `CurrentPosition` and `CP`; ext type 2 adds nothing.
TEST_F(InstrumentCadrsTest, DateTimePositionsOfTapsInPortsValvesPidsAndManualDevices) {
    CTap& board = AddTap(TAP_BOARD);
    CInPort& boardPort = AddInPortOn(board);
    CTap& manual = AddTap(TAP_VIRTUAL);
    AddInPortOn(manual);  // skipped with its tap
    CTap& disabled = AddTap(TAP_BOARD);
    disabled.SetEnabled(0);
    CInPort& disabledPort = AddInPortOn(disabled);
    CTap& valve = AddTap(TAP_MPV_SERIAL);
    auto* clapan = Make<CClapan>(TYPE_CLAPAN);
    chrom.AddClapan(clapan);
    CDetector* pid = CreateDetector(DET_PID).release();
    chrom.AddDetector(pid);
    chrom.AddDetector(CreateDetector(0).release());
    auto* positioned = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    positioned->SetExtType(5);
    chrom.AddExtDev(positioned);
    auto* other = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    other->SetExtType(2);
    chrom.AddExtDev(other);

    CollectDateTimeCadr(panel, table, kPc);
    std::vector<Entry> positions = Entries(table);
    // The first three entries are date, time and `FM`, so only the position entries are left to
    // compare.
    positions.erase(positions.begin(), positions.begin() + 3);
    std::vector<std::tuple<std::string, int32_t, std::string>> got;
    for (const Entry& entry : positions) {
        got.emplace_back(entry.devName, entry.devNumber, entry.paramName);
    }
    const std::vector<std::tuple<std::string, int32_t, std::string>> expected = {
        {"RV", board.GetCompNumber(), "CurrentPosition"},
        {"P", boardPort.GetCompNumber(), "CurrentPosition"},
        {"P", disabledPort.GetCompNumber(), "CurrentPosition"},
        {"VV", valve.GetCompNumber(), "CurrentPosition"},
        {"V", clapan->GetCompNumber(), "CurrentPosition"},
        {Name(TYPE_DET, DET_PID), pid->GetCompNumber(), "CurrentPosition"},
        {Name(TYPE_ED, EXT_DEV_ED), positioned->GetCompNumber(), "CurrentPosition"},
        {Name(TYPE_ED, EXT_DEV_ED), positioned->GetCompNumber(), "CP"},
    };
    EXPECT_EQ(got, expected);
}

// --- method and device lists ---

TEST_F(InstrumentCadrsTest, ListsWithoutMethodsOrVirtualDevicesAreAnEmptyRd) {
    // With no methods and no virtual devices, only an `RD#` of type "s" with no values remains,
    // under "N" 1.
    CollectListsCadr(panel, table, kPc);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{{"N", 1, "RD#", "s", {}}}));
}

// The three method files fill both `LM#` and `DM#` with three values each. The two gas indicators
// give `RD#` two values.
TEST_F(InstrumentCadrsTest, ListsCarryEveryMethodTwiceAndEveryVirtualDevice) {
    AddMethodFiles(3);
    chrom.AddGasIndicator(Make<CGasIndicator>(TYPE_GI, 0));
    chrom.AddGasIndicator(Make<CGasIndicator>(TYPE_GI, 0));
    CollectListsCadr(panel, table, kPc);
    ASSERT_EQ(ParamNames(table), (Names{"LM#", "DM#", "RD#"}));
    EXPECT_EQ(EntryAt(table, 0).values.size(), 3u);
    EXPECT_EQ(EntryAt(table, 1).values.size(), 3u);
    EXPECT_EQ(EntryAt(table, 2).values.size(), 2u);
    for (const Entry& entry : Entries(table)) {
        EXPECT_EQ(entry.devName, "N");
        EXPECT_EQ(entry.devNumber, 1);
    }
}

}  // namespace instrument_cadrs_test
