// The internal boards' rows (classes 11-15): identity and version texts, the gas boards' pressure and
// numbers, and the power module's heater map, fans and tap groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/Amplifier.h"
#include "bus/Aux.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "control/FirmwareRig.h"
#include "control/PanelBoardRig.h"
#include "control/PanelRig.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Thermostat.h"

namespace {

using panel_rig::AddBoard;

// Parameter ids passed as the param argument of SetParametr and GetParametr; the three error ids
// are only read in these tests, while the rest name board settings, texts and programming rows.
constexpr uint32_t kSerialNumber = 72;
constexpr uint32_t kEP = 85;
constexpr uint32_t kCalibration = 86;
constexpr uint32_t kVersion = 365;
constexpr uint32_t kMode = 472;
constexpr uint32_t kAddress = 752;
constexpr uint32_t kUniqueNumber = 753;
constexpr uint32_t kSubType = 755;
constexpr uint32_t kHV = 756;
constexpr uint32_t kProgram = 751;
constexpr uint32_t kProgramFromUpload = 758;
constexpr uint32_t kBoardNumber = 773;
constexpr uint32_t kExtraData = 775;
constexpr uint32_t kThermsTypeNum = 776;
constexpr uint32_t kFansConfig = 778;
constexpr uint32_t kTapsConfig = 779;
constexpr uint32_t kBackPanelFan = 780;
constexpr uint32_t kErrorDataRead = 1500;
constexpr uint32_t kErrorDataLoss = 1501;
constexpr uint32_t kErrorOvenLockOut = 1509;
// Source id of the first PC, and the default source of Set; some cases below write with
// kSourceUnit instead.
constexpr ParamSource kPc1 = 1;

// Fixture that gives every test an empty board list and chromatograph wired into a fresh panel.
// The panel is declared last, so it is built after, and destroyed before, the chromatograph and
// board list its wiring points at.
class BoardParamsTest : public ::testing::Test {
protected:
    // The panel finds boards and elements only through these two pointers, so they are set before
    // any test reads or writes a row.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
    }

    // Writes one row, addressed by class, number, param and sub, as the given source would; the
    // value keeps its byte or text form.
    void Set(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, const ParamValue& value,
             ParamSource source = kPc1) {
        SetParametr(panel, addrClass, number, param, sub, value, source);
    }
    // Returns the text that GetParametr gives back; out is only the buffer it is handed, and it
    // starts as a nonempty string.
    std::string Get(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub = 0) {
        std::string out = "stale";
        return GetParametr(panel, addrClass, number, param, sub, out, kPc1);
    }
    // Takes the parameter addresses the panel has queued as change notices, so a second Drain sees
    // only the notices from the writes made in between.
    std::vector<ParamAddress> Drain() { return panel_rig::Drain(panel); }

    platform::sim::CaptureConsole console;
    DeviceList boards;
    CChromatograph chrom;
    CPanel panel;
};

// Channel 2 of the heater map is reached through sub 4 for its type and sub 5 for its number, that
// is 2 * channel and 2 * channel + 1. The thermostat on heater 2 is there so a type write can be
// seen to reach it.
TEST_F(BoardParamsTest, HeaterMapTypeFallsBackAndNumberKeepsItsRange) {
    auto& power = AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51);
    auto* thermostat = model_rig::Make<CThermostat>(TYPE_THERM);
    thermostat->SetHeaterNumber(2);
    chrom.AddThermostat(thermostat);

    // A type write updates the module's map and the thermostat on that heater, and sets the
    // panel's method refresh flag.
    Set(TYPE_PM, 0, kThermsTypeNum, 4, ParamValue::Byte(3));
    EXPECT_EQ(power.GetThermType(2), 3);
    EXPECT_EQ(thermostat->GetSubType(), 3);  // the channel's thermostat follows the map
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
    // A type above 11 is stored as 11, so 12 reads back as "11"; the 0 written next is not taken,
    // and 11 stays.
    Set(TYPE_PM, 0, kThermsTypeNum, 4, ParamValue::Byte(12));
    EXPECT_EQ(power.GetThermType(2), 11);
    EXPECT_EQ(Get(TYPE_PM, 0, kThermsTypeNum, 4), "11");
    Set(TYPE_PM, 0, kThermsTypeNum, 4, ParamValue::Byte(0));
    EXPECT_EQ(power.GetThermType(2), 11);

    // The cases run in order on the same channel, each starting from what the one before left.
    // Traced: 4 is taken, 9 is refused and 4 stays, 8 is taken, 0 and 9 are refused and 8 stays,
    // then 1 is taken.
    struct Case {
        ParamValue value;
        ParamSource source;
        int number;
    };
    // A PC sends the number as a byte, a file as text.
    const std::vector<Case> cases = {
        {ParamValue::Byte(4), kPc1, 4},         {ParamValue::Text("9"), kSourceUnit, 4},
        {ParamValue::Text("8"), kSourceUnit, 8}, {ParamValue::Byte(0), kPc1, 8},
        {ParamValue::Byte(9), kPc1, 8},          {ParamValue::Text("1"), kSourceUnit, 1},
    };
    for (const Case& c : cases) {
        Set(TYPE_PM, 0, kThermsTypeNum, 5, c.value, c.source);
        // The value's text is streamed so that a failing case names its value.
        EXPECT_EQ(power.GetThermNumber(2), c.number) << c.value.GetText();
    }
    EXPECT_EQ(Get(TYPE_PM, 0, kThermsTypeNum, 5), "1");

    // Sub 24 lies past the channels the map holds, and reading it answers "0".
    Set(TYPE_PM, 0, kThermsTypeNum, 24, ParamValue::Byte(3));  // beyond the map
    EXPECT_EQ(Get(TYPE_PM, 0, kThermsTypeNum, 24), "0");
    // 260 is 4 plus 256, so a sub cut to eight bits would land on channel 2's type.
    Set(TYPE_PM, 0, kThermsTypeNum, 256 + 4, ParamValue::Byte(3));  // never wraps onto channel 2
    EXPECT_EQ(power.GetThermType(2), 11);
}

// Subs 6, 7 and 8 are fields 0 to 2 of tap group 1, and sub 9 is its field 3; the checks run on a
// module without the long tap config.
TEST_F(BoardParamsTest, TapGroupFieldsKeepTheirValues) {
    auto& power = AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51);
    ASSERT_FALSE(power.HasLongTapConfig());
    struct Case {
        uint32_t sub;
        ParamValue value;
        ParamSource source;
        uint16_t stored;
    };
    // Unlike the heater number, an out-of-range tap field is stored as 0 instead of keeping its
    // old value: 3 written after 2 on sub 7 reads "0". Bytes from the unit and text from a PC are
    // both parsed. 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
    const std::vector<Case> cases = {
        {7, ParamValue::Byte(2), kSourceUnit, 2},        // field 1 of group 1 takes 0-2
        {7, ParamValue::Byte(3), kSourceUnit, 0},
        {7, ParamValue::Text("2"), kPc1, 2},             // a PC sends text
        {7, ParamValue::Text("-1"), kPc1, 0},
        {6, ParamValue::Text("1"), kPc1, 1},             // fields 0 and 2 take 0-1
        {6, ParamValue::Text("2"), kPc1, 0},
        {8, ParamValue::Byte(2), kSourceUnit, 0},
        {9, ParamValue::Text("70000"), kPc1, 70000 - 65536},  // fields from 3 on: 16 bits
        {9, ParamValue::Text("1500"), kSourceUnit, 1500},
    };
    for (const Case& c : cases) {
        // Each case reads the field back twice, from the module and as row text, so both must hold
        // the stored value.
        Set(TYPE_PM, 0, kTapsConfig, c.sub, c.value, c.source);
        EXPECT_EQ(power.GetTapConfig(static_cast<uint8_t>(c.sub)), c.stored) << c.sub << " " << c.value.GetText();
        EXPECT_EQ(Get(TYPE_PM, 0, kTapsConfig, c.sub), std::to_string(c.stored));
    }
    // 265 less 256 is 9; the field keeps the 1500 set by the last case.
    Set(TYPE_PM, 0, kTapsConfig, 256 + 9, ParamValue::Text("7"));  // never wraps onto entry 9
    EXPECT_EQ(power.GetTapConfig(9), 1500);
}

// Two power modules are given numbers 0 and 1, and the power module rows are written at either
// number.
TEST_F(BoardParamsTest, PowerModuleSettings) {
    auto& first = AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51, 0);
    auto& second = AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x52, 1);

    // Both extra-data writes address number 1, yet it is the first module that is checked; after
    // the write of 2 it still holds 1.
    Set(TYPE_PM, 1, kExtraData, 0, ParamValue::Byte(1));
    EXPECT_EQ(Get(TYPE_PM, 1, kExtraData), "1");
    Set(TYPE_PM, 1, kExtraData, 0, ParamValue::Byte(2));
    EXPECT_EQ(first.GetExtraData(), 1);  // the first module is the one every lookup finds

    // One fan write at number 1 lands on fan 2 of both modules, and it reads back at number 0.
    Set(TYPE_PM, 1, kFansConfig, 2, ParamValue::Byte(5));  // every power module's fan
    EXPECT_EQ(first.GetFanType(2), 5);
    EXPECT_EQ(second.GetFanType(2), 5);
    EXPECT_EQ(Get(TYPE_PM, 0, kFansConfig, 2), "5");
    // Fan type 4 does not hold on fan 3, whose row reads "0".
    Set(TYPE_PM, 0, kFansConfig, 3, ParamValue::Byte(4));
    EXPECT_EQ(Get(TYPE_PM, 0, kFansConfig, 3), "0");

    // Without any status report the back-panel fan reads "1"; the oven lockout error reads "1" for
    // the power module class and "0" for the gas module class.
    EXPECT_EQ(Get(TYPE_PM, 0, kBackPanelFan), "1");  // nothing reported yet
    EXPECT_EQ(Get(TYPE_PM, 0, kErrorOvenLockOut), "1");
    EXPECT_EQ(Get(TYPE_GM, 0, kErrorOvenLockOut), "0");
}

// Gas module number 0 sits at address 5. The other module, at address 6, already holds board
// number 2, so writing 2 to the first must move the other off it.
TEST_F(BoardParamsTest, GasBoardNumbersMoveTheOthersOff) {
    auto& module = AddBoard<CGasModule>(boards, kBoardGasModule, 0x61, 0);
    module.SetAddress(5);
    auto& other = AddBoard<CGasModule>(boards, kBoardGasModule, 0x62, 1);
    other.SetAddress(6);
    other.SetBoardNumber(2);

    // 4 is refused and the board keeps 0, yet exactly one notice is queued, for the written row.
    Set(TYPE_GM, 0, kBoardNumber, 0, ParamValue::Byte(4));
    EXPECT_EQ(module.GetBoardNumber(), 0);
    const std::vector<ParamAddress> refused = Drain();
    ASSERT_EQ(refused.size(), 1u);  // the notice goes out all the same
    EXPECT_EQ(refused[0], (ParamAddress{TYPE_GM, 0, kBoardNumber, 0}));

    // Module 0 takes 2 and the other module leaves it. The notices come for the written row first,
    // then for the moved board's row at number 1.
    Set(TYPE_GM, 0, kBoardNumber, 0, ParamValue::Byte(2));
    EXPECT_EQ(Get(TYPE_GM, 0, kBoardNumber), "2");
    EXPECT_NE(other.GetBoardNumber(), 2);
    const std::vector<ParamAddress> moved = Drain();
    ASSERT_GE(moved.size(), 2u);
    EXPECT_EQ(moved[0], (ParamAddress{TYPE_GM, 0, kBoardNumber, 0}));
    EXPECT_EQ(moved[1], (ParamAddress{TYPE_GM, 1, kBoardNumber, 0}));
    // The console must show the unprefixed trace line before the one prefixed with 2.
    const std::string text = console.Text();
    EXPECT_LT(text.find("CPanel: __MoveGMBoardNumbers\n"), text.find("CPanel: 2__MoveGMBoardNumbers\n"));
}

// A functional regulator's row number must equal the value given as AddBoard's last argument, here
// 3.
TEST_F(BoardParamsTest, FunctionalRegulatorIsNamedByComponentOnSet) {
    auto& regulator = AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 0x71, 3);
    regulator.SetPosition(2);  // component 0 * 6 + 2 + 1

    // A write to a number that no board has leaves the board's number at 0 and counts no
    // connection change.
    Set(TYPE_FR, 4, kBoardNumber, 0, ParamValue::Byte(1));  // no board has component 4
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
    EXPECT_EQ(regulator.GetBoardNumber(), 0);

    // At number 3 the write is taken, and its row is the first notice queued.
    Set(TYPE_FR, 3, kBoardNumber, 0, ParamValue::Byte(1));
    EXPECT_EQ(regulator.GetBoardNumber(), 1);
    EXPECT_EQ(Drain().front(), (ParamAddress{TYPE_FR, 3, kBoardNumber, 0}));
    EXPECT_EQ(Get(TYPE_FR, 3, kBoardNumber), "1");  // by EqualNumber on get
    EXPECT_NE(console.Text().find("CPanel: TODO!!!!!!!!!!__MoveGasBoardNumbers\n"), std::string::npos);
    // Number 9 names no board either, so the value 4 is not stored and 1 stays.
    Set(TYPE_FR, 9, kBoardNumber, 0, ParamValue::Byte(4));
    EXPECT_EQ(regulator.GetBoardNumber(), 1);
}

// Reads each identity row of an amplifier, a functional regulator and a gas module, all at number
// 0.
TEST_F(BoardParamsTest, IdentityRows) {
    auto& amplifier = AddBoard<CAmplifier>(boards, kBoardAmplifier, 0xAB12, 0);
    amplifier.SetSerialNumber("12345678");
    amplifier.SetAddress(7);
    amplifier.SetSubType(6);
    auto& regulator = AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 0x71, 0);
    regulator.SetHardVersion(3);
    regulator.SetPressureMode(1);
    regulator.SetAtmPressure(99.5f);
    regulator.SetCalibration(0.25f);
    auto& module = AddBoard<CGasModule>(boards, kBoardGasModule, 0x61, 0);
    module.SetAtmPressure(100.0f);
    module.SetCalibration(-1.0f);

    struct Case {
        uint32_t addrClass;
        uint32_t param;
        std::string text;
    };
    // Worked values: unique number 0xAB12 reads as lower-case hex without a prefix, "ab12". EP
    // shows atmospheric pressure plus calibration to three decimals, 99.5 + 0.25 = 99.750 and
    // 100.0 - 1.0 = 99.000. The amplifier's HV and EP read "0".
    const std::vector<Case> cases = {
        {TYPE_AMP, kSerialNumber, "12345678"}, {TYPE_AMP, kAddress, "7"},  {TYPE_AMP, kUniqueNumber, "ab12"},
        {TYPE_AMP, kSubType, "6"},             {TYPE_AMP, kHV, "0"},       {TYPE_FR, kHV, "3"},
        {TYPE_FR, kMode, "1"},                 {TYPE_GM, kMode, "0"},      {TYPE_FR, kEP, "99.750"},
        {TYPE_FR, kCalibration, "0.250"},      {TYPE_GM, kEP, "99.000"},   {TYPE_GM, kCalibration, "-1.000"},
        {TYPE_AMP, kEP, "0"},                  {TYPE_AMP, kErrorDataLoss, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.addrClass, 0, c.param), c.text) << c.addrClass << " " << c.param;
    }
    Set(TYPE_AMP, 0, kAddress, 0, ParamValue::Byte(9));  // nothing of an amplifier is set
    EXPECT_EQ(amplifier.GetAddress(), 7);
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);
}

// With no board present, the amplifier's two data errors read "1" while the other rows read "0".
// Adding amplifier 0 still leaves "1" at both number 0 and number 1.
TEST_F(BoardParamsTest, MissingBoardsReadZeroExceptTheAmplifiersDataErrors) {
    EXPECT_EQ(Get(TYPE_AMP, 0, kErrorDataRead), "1");
    EXPECT_EQ(Get(TYPE_AMP, 0, kErrorDataLoss), "1");
    EXPECT_EQ(Get(TYPE_PM, 0, kErrorDataRead), "0");
    EXPECT_EQ(Get(TYPE_AMP, 0, kSerialNumber), "0");
    AddBoard<CAmplifier>(boards, kBoardAmplifier, 0x11, 0);
    EXPECT_EQ(Get(TYPE_AMP, 0, kErrorDataRead), "1");
    EXPECT_EQ(Get(TYPE_AMP, 1, kErrorDataRead), "1");
    EXPECT_EQ(Get(TYPE_AUX, 0, kErrorDataRead), "0");
}

// Each board's version text is cut to a window that depends on its class and, for the regulator,
// on its subtype; a text too short to reach the window's start answers "". Traced on 36
// characters: the amplifier shows 10 from offset 14, the power module all from offset 13, the gas
// module 10 from offset 11, and the regulator 8 from offset 22 for subtype 1 or from 19 for
// subtype 0.
TEST_F(BoardParamsTest, VersionTextsByClass) {
    auto& amplifier = AddBoard<CAmplifier>(boards, kBoardAmplifier, 0x11, 0);
    auto& power = AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x21, 0);
    auto& module = AddBoard<CGasModule>(boards, kBoardGasModule, 0x31, 0);
    auto& regulator = AddBoard<CFuncRegulator>(boards, kBoardFuncRegulator, 0x41, 0);
    auto& aux = AddBoard<CAux>(boards, kBoardAux, 0x81, 0);
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    struct Case {
        CDevice* board;
        uint32_t addrClass;
        uint16_t subType;
        size_t length;
        std::string answer;  // "" is language string 152 while no language is loaded
    };
    const std::vector<Case> cases = {
        {&amplifier, TYPE_AMP, 0, 14, ""},
        {&amplifier, TYPE_AMP, 0, 15, "O"},
        {&amplifier, TYPE_AMP, 0, 36, "OPQRSTUVWX"},
        {&power, TYPE_PM, 0, 13, ""},
        {&power, TYPE_PM, 0, 36, text.substr(13)},
        {&module, TYPE_GM, 0, 11, ""},
        {&module, TYPE_GM, 0, 30, "LMNOPQRSTU"},
        {&regulator, TYPE_FR, 1, 22, ""},
        {&regulator, TYPE_FR, 1, 36, "WXYZ0123"},
        {&regulator, TYPE_FR, 0, 19, ""},
        {&regulator, TYPE_FR, 0, 36, "TUVWXYZ0"},
    };
    // The cases reuse the same boards, so each one sets subtype and version before reading.
    for (const Case& c : cases) {
        c.board->SetSubType(c.subType);
        c.board->SetVersion(text.substr(0, c.length));
        EXPECT_EQ(Get(c.addrClass, 0, kVersion), c.answer) << c.addrClass << " " << c.length;
    }
    // The auxiliary board answers its short version, "" while none is set, whatever its full
    // version holds.
    aux.SetVersion(text);
    EXPECT_EQ(Get(TYPE_AUX, 0, kVersion), "");  // the auxiliary board shows its short version
    aux.SetShortVersion("V2.1");
    EXPECT_EQ(Get(TYPE_AUX, 0, kVersion), "V2.1");
}

// The programming rows reach the routines the PC's programming command runs, with mainMutex held as every
// parameter write holds it.
struct ProgrammingCase {
    // Used as the test name suffix.
    const char* what;
    // Kind of both the scripted board and the uploaded image; the root file is always of kind 2.
    uint8_t kind;
    uint8_t imageSubType;  // the board is of subtype 0
    uint32_t addrClass;
    uint32_t number;  // the board's EqualNumber is 2
    uint32_t param;
    // Mode for kProgram: 0 programs from the root file and 2 from the upload.
    uint32_t sub;
    int blocks;  // loader blocks the board got
    uint8_t result;  // command result, 9 before
    // Whether the upload buffer is still held after the write.
    bool uploadKept;
};

// Runs on the firmware rig, which provides the files, scripted boards, panel and mainMutex used
// below.
class BoardProgrammingTest : public firmware_rig::BoardFirmwareRig,
                             public ::testing::WithParamInterface<ProgrammingCase> {};

TEST_P(BoardProgrammingTest, RowProgramsTheNamedBoardOrIsRefusedAsTheRoutineRefuses) {
    const ProgrammingCase& c = GetParam();
    // A kind-2, subtype-0 root image is present in every case, so rows that program from the root
    // file can succeed for a kind-2 board.
    firmware_rig::WriteFile(*files, "/root/PWRBRD.prg", firmware_rig::BoardImage(100, 2, 0, kHardVersion));
    platform::sim::ScriptedBoard& sim = Board(c.kind, 0, 2);
    firmware_rig::Upload(panel, firmware_rig::BoardImage(100, c.kind, c.imageSubType, kHardVersion));
    // Preset to 9 so that a row refused before any routine runs leaves 9, which differs from the
    // results 0 and 1 that the routines set.
    panel.Status().SetCommandResult(9);
    {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        SetParametr(panel, c.addrClass, c.number, c.param, c.sub, ParamValue::Byte(0), kPc1);
    }
    // Traced from the cases: each success sends 3 loader blocks and sets 1. An unknown number or a
    // class of another kind leaves 9, and another image subtype or mode 258 sets 0 with no blocks.
    // The upload is dropped by the four successful upload-sourced rows and by the subtype mismatch
    // through kProgramFromUpload, and it is kept by every other row.
    EXPECT_EQ(sim.LoaderBlocks(), c.blocks);
    EXPECT_EQ(panel.Status().GetCommandResult(), c.result);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer() != nullptr, c.uploadKept);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, BoardProgrammingTest, ::testing::Values(
    ProgrammingCase{"UploadToAGasModule",         3, 0, TYPE_GM,  2, kProgramFromUpload, 0,       3, 1, false},
    ProgrammingCase{"UploadToAPowerModule",       2, 0, TYPE_PM,  2, kProgramFromUpload, 0,       3, 1, false},
    ProgrammingCase{"UploadToAnAuxiliaryBoard",   8, 0, TYPE_AUX, 2, kProgramFromUpload, 0,       3, 1, false},
    ProgrammingCase{"UploadByMode2",              3, 0, TYPE_GM,  2, kProgram,           2,       3, 1, false},
    ProgrammingCase{"RootFile",                   2, 0, TYPE_PM,  2, kProgram,           0,       3, 1, true},
    ProgrammingCase{"UnknownBoard",               3, 0, TYPE_GM,  1, kProgramFromUpload, 0,       0, 9, true},
    ProgrammingCase{"ClassOfAnotherKind",         3, 0, TYPE_AUX, 2, kProgram,           2,       0, 9, true},
    ProgrammingCase{"ImageOfAnotherSubtype",      3, 4, TYPE_GM,  2, kProgramFromUpload, 0,       0, 0, false},
    ProgrammingCase{"ImageOfAnotherSubtypeByPRG", 8, 4, TYPE_AUX, 2, kProgram,           2,       0, 0, true},
    ProgrammingCase{"ModeBeyondAByte",            3, 0, TYPE_GM,  2, kProgram,           256 + 2, 0, 0, true}),
    [](const ::testing::TestParamInfo<ProgrammingCase>& info) { return std::string(info.param.what); });
// clang-format on

}  // namespace
