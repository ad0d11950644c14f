// The parameters every detector has: links, number and kind, signal output, name, the carrying board's rows
// and its firmware.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "model/ElementNames.h"
#include "control/FirmwareRig.h"
#include "control/PanelBoardRig.h"
#include "control/PanelRig.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/GasChannel.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

// A namespace of its own: the unity build compiles this file with the other parameter tests.
namespace detector_params_test {
namespace {

using panel_rig::Drain;
using panel_rig::Has;

// The source decides the numbering: from a PC the detector number counts from 0, while from a file
// it counts from 1.
constexpr ParamSource kPc = 1;
constexpr ParamSource kFile = 0;
constexpr uint32_t kGasType = 137;
constexpr uint32_t kUseOldGasBoard = 175;
constexpr uint32_t kRegulatorFirstByNumber = 143;
constexpr uint32_t kThermostatByNumber = 142;
constexpr uint32_t kPidType = 153;
constexpr uint32_t kNumber = 159;
constexpr uint32_t kFrequency = 135;
constexpr uint32_t kUseDAC = 178;
constexpr uint32_t kKoefDAC = 179;
constexpr uint32_t kUseFilter = 185;
constexpr uint32_t kName = 186;
constexpr uint32_t kVersion = 365;
constexpr uint32_t kProgram = 751;
constexpr uint32_t kProgramFromUpload = 758;

// Detectors over the panel rig's one-channel model, each on a board of unique number 0x7000 + position.
class DetectorParamsTest : public panel_rig::PanelRig {
protected:
    template <typename T = CDetector>
    T& AddDetector(uint16_t subtype, uint8_t number) {
        // The detector is released to the chromatograph, which holds it afterwards. Its position
        // is the count before adding, so the first one gets unique number 0x7000. The dynamic_cast
        // to a reference throws std::bad_cast if the subtype made a different class.
        std::unique_ptr<CDetector> made = CreateDetector(subtype);
        CDetector* detector = made.release();
        const uint16_t position = chrom.GetDetectorsCount();
        detector->SetDetectorNumber(number);
        detector->SetUniqueNumber(0x7000u + position);
        chrom.AddDetector(detector);
        return dynamic_cast<T&>(*detector);
    }
    // The cast picks CElement's GetUniqueNumber.
    static uint32_t Uid(const CDetector& d) { return static_cast<const CElement&>(d).GetUniqueNumber(); }

    void Set(CDetector& d, uint32_t param, const ParamValue& value, ParamSource source = kFile, uint32_t sub = 0) {
        // Writes and reads both go through the work slot as address class and as slot, and the
        // file is the default source.
        SetElementParametr(panel, chrom, METHOD_SLOT_WORK, Uid(d), param, sub, value, source, METHOD_SLOT_WORK);
    }
    std::string Get(CDetector& d, uint32_t param, ParamSource source = kFile, uint32_t sub = 0) {
        // out starts as "0".
        std::string out(1, '0');
        return GetElementParametr(panel, chrom, METHOD_SLOT_WORK, Uid(d), param, sub, out, source, METHOD_SLOT_WORK);
    }
    CRegulator& AddRegulator(uint8_t board, uint8_t onBoard, bool functional) {
        // Each regulator is told its board and its channel on that board; the functional flag
        // picks the regulator's board kind.
        auto* regulator = model_rig::Make<CRegulator>(TYPE_REG, 0);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        if (functional) {
            regulator->SetFuncRegulator();
        }
        chrom.AddRegulator(regulator);
        return *regulator;
    }
};

TEST_F(DetectorParamsTest, NumberFromAPcCountsFromZeroAndRenamesTheDetector) {
    CDetector& fid = AddDetector(DET_FID, 2);
    Drain(panel);
    // From a PC, byte 0 is the first number: the detector becomes number 0 and is named as FID 1.
    Set(fid, kNumber, ParamValue::Byte(0), kPc);
    EXPECT_EQ(fid.GetDetectorNumber(), 0);
    EXPECT_EQ(fid.GetName(), NumberedName(kLangDetectorFid, 1));
    EXPECT_EQ(fid.GetPanelName(), fid.GetName());
    const auto changes = Drain(panel);
    // Renumbering queues notices 30 and 31 and asks for the new method to be refreshed.
    EXPECT_TRUE(Has(changes, TYPE_NULL, 0, 30, 0));
    EXPECT_TRUE(Has(changes, TYPE_NULL, 0, 31, 0));
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);
    EXPECT_EQ(Get(fid, kNumber, kPc), "0");
    // The same stored 0 reads 0 for a PC and 1 for a file.
    EXPECT_EQ(Get(fid, kNumber, kFile), "1");
}

TEST_F(DetectorParamsTest, NumberOutsideOneToSixteenOrUnchangedDoesNothing) {
    CDetector& fid = AddDetector(DET_FID, 2);
    fid.SetName("kept");
    Drain(panel);
    // From a file, 0, 17 and −1 fall outside 1..16, and 3 is the stored 2 plus one, so none of
    // them changes anything.
    for (const char* text : {"0", "17", "-1", "3"}) {  // 3 is its number already
        Set(fid, kNumber, ParamValue::Text(text), kFile);
        EXPECT_EQ(fid.GetDetectorNumber(), 2) << text;
    }
    // From a PC, 16 would be 17 counted from one, so it is out of range too.
    Set(fid, kNumber, ParamValue::Byte(16), kPc);
    EXPECT_EQ(fid.GetDetectorNumber(), 2);
    EXPECT_EQ(fid.GetName(), "kept");
    // No refused number renames the detector or queues a notice.
    EXPECT_TRUE(Drain(panel).empty());
}

TEST_F(DetectorParamsTest, CollidingNumberEndsAtTheLowestFreeOneWithANameAfterIt) {
    CDetector& first = AddDetector(DET_FID, 0);
    CDetector& second = AddDetector(DET_FID, 1);
    AddDetector(DET_NPD, 1);  // another kind's numbers do not count
    // File number 1 is stored as 0, which collides with the first FID; the first FID then moves to
    // 1, the lowest free number, and is named as FID 2.
    Set(second, kNumber, ParamValue::Text("1"), kFile);
    EXPECT_EQ(second.GetDetectorNumber(), 0);
    EXPECT_EQ(second.GetName(), NumberedName(kLangDetectorFid, 1));
    // The two FIDs hold different numbers again; the one that moved is named after its new number.
    EXPECT_EQ(first.GetDetectorNumber(), 1);
    EXPECT_EQ(first.GetName(), NumberedName(kLangDetectorFid, 2));
}

TEST_F(DetectorParamsTest, PidTypeTurnsAnFidIntoAnNpdAndClosesTheFidGap) {
    CDetector& fid0 = AddDetector(DET_FID, 0);
    CDetector& fid1 = AddDetector(DET_FID, 1);
    CDetector& fid2 = AddDetector(DET_FID, 2);
    AddDetector(DET_NPD, 0);
    AddDetector(DET_NPD, 1);
    Drain(panel);
    // The converted detector takes the next NPD number after the NPDs 0 and 1, which is 2, named
    // NPD 3. FID 2 moves down to 1, so the FID numbers stay without a gap.
    Set(fid1, kPidType, ParamValue::Byte(1), kPc);
    EXPECT_EQ(fid1.GetSubType(), DET_NPD);
    EXPECT_EQ(fid1.GetDetectorNumber(), 2);
    EXPECT_EQ(fid1.GetName(), NumberedName(kLangDetectorNpd, 3));
    EXPECT_EQ(fid0.GetDetectorNumber(), 0);
    EXPECT_EQ(fid2.GetDetectorNumber(), 1);
    EXPECT_EQ(fid2.GetName(), NumberedName(kLangDetectorFid, 2));
    const auto changes = Drain(panel);
    EXPECT_TRUE(Has(changes, TYPE_NULL, 0, 30, 0));
    EXPECT_TRUE(Has(changes, TYPE_NULL, 0, 31, 0));
    EXPECT_EQ(Get(fid1, kPidType), "1");

    // The same kind again, or a kind beyond the ionisation ones, changes nothing.
    Set(fid1, kPidType, ParamValue::Byte(1), kPc);
    // Setting NPD again changes nothing, and kind 3 is refused, so no notice is queued.
    Set(fid1, kPidType, ParamValue::Byte(3), kPc);
    EXPECT_EQ(fid1.GetSubType(), DET_NPD);
    EXPECT_EQ(fid1.GetDetectorNumber(), 2);
    EXPECT_TRUE(Drain(panel).empty());
}

TEST_F(DetectorParamsTest, PidTypeLeavesOtherKindsTheirOwn) {
    CDTP& tcd = AddDetector<CDTP>(DET_TCD, 0);
    CDetector& ccd = AddDetector(DET_CCD, 0);
    CDetector& adc = AddDetector(DET_ADC, 0);
    Drain(panel);
    for (CDetector* d : {static_cast<CDetector*>(&tcd), &ccd, &adc}) {
        const uint16_t before = d->GetSubType();
        Set(*d, kPidType, ParamValue::Byte(0), kPc);
        EXPECT_EQ(d->GetSubType(), before);
    }
    EXPECT_TRUE(Drain(panel).empty());
    // The row reads 100 for the CCD and 0 for the TCD.
    EXPECT_EQ(Get(ccd, kPidType), "100");
    EXPECT_EQ(Get(tcd, kPidType), "0");
}

TEST_F(DetectorParamsTest, UseDacIsOnForOneDetectorAtATime) {
    CDetector& a = AddDetector(DET_FID, 0);
    CDetector& b = AddDetector(DET_TCD, 0);
    CDetector& c = AddDetector(DET_ECD, 0);
    a.SetUseDAC(1);
    c.SetUseDAC(1);
    // Turning the DAC on for one detector turns it off for every other.
    Set(b, kUseDAC, ParamValue::Byte(1));
    EXPECT_EQ(a.GetUseDAC(), 0);
    EXPECT_EQ(b.GetUseDAC(), 1);
    EXPECT_EQ(c.GetUseDAC(), 0);
    // A byte other than 0 or 1 switches the DAC off.
    Set(b, kUseDAC, ParamValue::Byte(5));
    EXPECT_EQ(b.GetUseDAC(), 0);
    EXPECT_EQ(Get(b, kUseDAC), "0");
}

TEST_F(DetectorParamsTest, OutOfRangeBytesAreMappedAsEachRowSays) {
    CDetector& d = AddDetector(DET_FID, 0);
    struct Case {
        uint32_t param;
        uint8_t byte;
        const char* reads;
    };
    // Frequency codes above 7 become 3; 14 on the DAC coefficient becomes 0; 2 on the filter
    // becomes 0; any nonzero byte on the old-gas-board row becomes 1.
    const Case cases[] = {
        {kFrequency, 7, "7"},    {kFrequency, 200, "3"}, {kFrequency, 8, "3"},
        {kKoefDAC, 13, "13"},    {kKoefDAC, 14, "0"},    {kUseFilter, 1, "1"},
        {kUseFilter, 2, "0"},    {kUseOldGasBoard, 9, "1"},
    };
    for (const Case& c : cases) {
        Set(d, c.param, ParamValue::Byte(c.byte));
        EXPECT_EQ(Get(d, c.param), c.reads) << c.param << " " << int(c.byte);
    }
    // The time cheat window of 150 is set along with frequency code 3.
    EXPECT_EQ(d.GetTimeCheatWindow(), 150);  // code 3's window came with the frequency
}

TEST_F(DetectorParamsTest, GasTypeIsBoundedBySubtype) {
    struct Case {
        uint16_t subtype;
        uint8_t stored;
    };
    // Gas type 7 is held to each subtype's largest type. An ADC has no gas type: the row logs an
    // error and stores 0.
    const Case cases[] = {{DET_FID, 2}, {DET_NPD, 2}, {DET_FPD, 2}, {DET_TCD, 4},
                          {DET_CCD, 1}, {DET_ECD, 3}, {DET_PID, 3}, {DET_ADC, 0}};
    for (const Case& c : cases) {
        CDetector& d = AddDetector(c.subtype, 0);
        // Each detector gets its own regulator with channel 0 on gas type 1, and the console is
        // cleared so that the error check sees only this write.
        CRegulator& regulator = AddRegulator(0, static_cast<uint8_t>(chrom.GetRegulatorsCount()), false);
        regulator.GetGasChannel(0).SetGasType(1);
        d.SetRegulator(0, &regulator);
        console.Clear();
        Set(d, kGasType, ParamValue::Byte(7));
        EXPECT_EQ(regulator.GetGasChannel(0).GetGasType(), c.stored) << c.subtype;
        EXPECT_EQ(console.Contains("Error: CPanel:SetParametr - Blowing gas"), c.subtype == DET_ADC) << c.subtype;
    }
    CDetector& fid = *chrom.GetDetector(0);
    Set(fid, kGasType, ParamValue::Byte(1));
    EXPECT_EQ(Get(fid, kGasType), "1");
}

TEST_F(DetectorParamsTest, RegulatorByNumberKeepsToTheDetectorsGasBoardGeneration) {
    CDetector& d = AddDetector(DET_FID, 0);
    CRegulator& oldBoard = AddRegulator(1, 2, false);
    CRegulator& functional = AddRegulator(2, 3, true);
    panel.Status().SetFuncRegulatorPresent();

    // The number is board × 256 + channel, so 515 = 2 × 256 + 3 names the functional regulator.
    Set(d, kRegulatorFirstByNumber, ParamValue::Text("515"));  // board 2, channel 3
    EXPECT_EQ(d.GetRegulator(0), &functional);
    EXPECT_EQ(Get(d, kRegulatorFirstByNumber), "515");
    // An old-board regulator does not fit while the detector uses the new boards and one is there.
    Set(d, kRegulatorFirstByNumber, ParamValue::Text("258"));
    EXPECT_EQ(d.GetRegulator(0), &functional);
    // Once the detector is switched to the old boards, 258 is accepted.
    Set(d, kUseOldGasBoard, ParamValue::Byte(1));
    Set(d, kRegulatorFirstByNumber, ParamValue::Text("258"));
    EXPECT_EQ(d.GetRegulator(0), &oldBoard);
    // A number that names no regulator empties the slot.
    for (const char* text : {"999", "-1", "70000"}) {
        d.SetRegulator(0, &oldBoard);
        Set(d, kRegulatorFirstByNumber, ParamValue::Text(text));
        EXPECT_EQ(d.GetRegulator(0), nullptr) << text;
    }
    EXPECT_EQ(Get(d, kRegulatorFirstByNumber), "0");
}

// The gas rows are the rows of the gas channel that serves their gas index; without one they do nothing.
TEST_F(DetectorParamsTest, GasRowsPassToTheGasChannelOfTheirIndex) {
    CDetector& fid = AddDetector(DET_FID, 0);
    EXPECT_EQ(Get(fid, 461), "0");
    // With no regulator there is no gas channel, so this write is dropped and the row read 0
    // before it.
    Set(fid, 461, ParamValue::Text("12.5"));  // "BurningGasSecond="
    CRegulator& regulator = AddRegulator(0, 0, true);
    regulator.SetChannelCount(3);
    fid.SetRegulator(0, &regulator);
    const float firstCooling = regulator.GetGasChannel(0).GetCoolingGas();
    // Rows 460 and 461 set the burning gas of channels 0 and 1, and row 459 sets the cooling gas
    // of channel 2. Channel 0's cooling gas is untouched.
    Set(fid, 460, ParamValue::Text("30.5"));  // "BurningGas="
    Set(fid, 461, ParamValue::Text("12.5"));
    Set(fid, 459, ParamValue::Text("7.5"));   // "CoolingGasThird="
    EXPECT_FLOAT_EQ(regulator.GetGasChannel(0).GetBurningGas(), 30.5f);
    EXPECT_FLOAT_EQ(regulator.GetGasChannel(1).GetBurningGas(), 12.5f);
    EXPECT_FLOAT_EQ(regulator.GetGasChannel(2).GetCoolingGas(), 7.5f);
    EXPECT_FLOAT_EQ(regulator.GetGasChannel(0).GetCoolingGas(), firstCooling);
    EXPECT_EQ(Get(fid, 461), "12.5");
    // Row 169 reads the gas channel's number plus one.
    EXPECT_EQ(Get(fid, 169), "1");  // "GCA=": the gas channel's number + 1
}

TEST_F(DetectorParamsTest, ThermostatByHeaterNumber) {
    CDetector& d = AddDetector(DET_FID, 0);
    EXPECT_EQ(Get(d, kThermostatByNumber), "0");
    auto* thermostat = model_rig::Make<CThermostat>(TYPE_THERM, 1);
    thermostat->SetHeaterNumber(4);
    // The row reads the heater number of the attached thermostat, and 0 with none.
    d.SetThermostat(thermostat);
    EXPECT_EQ(Get(d, kThermostatByNumber), "4");
    // The detector is cleared before the thermostat is deleted, so it holds no dangling pointer.
    d.ClearThermostat();
    delete thermostat;
}

TEST_F(DetectorParamsTest, NameIsStoredWithoutControlBytesAndReadOnlyWhenShort) {
    CDetector& d = AddDetector(DET_FID, 0);
    const std::string fifty(50, 'n');
    // 50 characters are stored, but the row answers 0 for them; 49 characters read back.
    Set(d, kName, ParamValue::Text(fifty));
    EXPECT_EQ(d.GetDetectorName(), fifty);
    EXPECT_EQ(Get(d, kName), "0");
    Set(d, kName, ParamValue::Text(std::string(49, 'n')));
    EXPECT_EQ(Get(d, kName), std::string(49, 'n'));
    Set(d, kName, ParamValue::Text("Front\r\n[SECTION]\tdet"));
    EXPECT_EQ(d.GetDetectorName(), "Front  [SECTION] det");  // each control byte became a space
}

TEST_F(DetectorParamsTest, BoardRowsReadTheCarryingBoardAndNothingWithoutIt) {
    CDetector& d = AddDetector(DET_FID, 0);
    // With no board carrying the detector, the board rows read 0.
    EXPECT_EQ(Get(d, kVersion), "0");
    EXPECT_EQ(Get(d, 753), "0");
    // The amplifier is matched to the detector by the detector's unique number, 0x7000.
    CDevice& amplifier = panel_rig::AddBoard(boards, kBoardAmplifier, d.GetUniqueNumber());
    amplifier.SetAddress(9);
    amplifier.SetSubType(3);
    amplifier.SetHardVersion(260);
    // With no short version set, the version row reads the language's "no version" string.
    EXPECT_EQ(Get(d, kVersion), GetLangString(kLangNoVersion, 0));
    amplifier.SetShortVersion("AMP 2.4");
    EXPECT_EQ(Get(d, kVersion), "AMP 2.4");
    EXPECT_EQ(Get(d, 752), "9");
    // Row 753 shows the unique number in hex, "7000", and row 136 shows it in decimal, 28672.
    EXPECT_EQ(Get(d, 753), "7000");
    EXPECT_EQ(Get(d, 755), "3");
    EXPECT_EQ(Get(d, 756), "260");
    EXPECT_EQ(Get(d, 136), "28672");
}

TEST_F(DetectorParamsTest, ErrorFlagsReadOneAndUnknownRowsZero) {
    CDetector& d = AddDetector(DET_TCD, 0);
    // These flag rows read 1; row 1502 and the firmware row read 0.
    for (uint32_t param : {1500u, 1501u, 1540u, 1541u, 1542u}) {
        EXPECT_EQ(Get(d, param), "1") << param;
    }
    EXPECT_EQ(Get(d, 1502), "0");
    EXPECT_EQ(Get(d, kProgram), "0");
}

// The firmware rows over a simulated amplifier on the bus, with mainMutex held as every parameter write holds
// it.
class DetectorFirmwareTest : public firmware_rig::BoardFirmwareRig {
protected:
    void Detector() { detectorUid = AddFlameDetector(kUnique); }
    void Set(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub) {
        // Each write holds mainMutex.
        std::lock_guard<platform::Mutex> hold(mainMutex);
        SetParametr(panel, addrClass, number, param, sub, ParamValue::Byte(0), kPc);
    }

    uint32_t detectorUid = 0;
};

TEST_F(DetectorFirmwareTest, PrgWithMode2WritesTheVerifiedUpload) {
    platform::sim::ScriptedBoard& sim = Board(kBoardAmplifier, 0);
    Detector();
    firmware_rig::Upload(panel, firmware_rig::BoardImage(100, kBoardAmplifier, 0, kHardVersion));
    panel.Status().SetCommandResult(9);
    // Mode 2 writes the verified upload in three loader blocks, sets result 1 and frees the
    // receive buffer.
    Set(METHOD_SLOT_WORK, detectorUid, kProgram, 2);
    EXPECT_EQ(sim.LoaderBlocks(), 3);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
}

TEST_F(DetectorFirmwareTest, PrgPcWithoutTheBoardStillEndsTheUpload) {
    Detector();  // its board is not in the list
    firmware_rig::Upload(panel, firmware_rig::BoardImage(100, kBoardAmplifier, 0, kHardVersion));
    ASSERT_NE(panel.Transfer().GetRecvBuffer(), nullptr);
    panel.Status().SetCommandResult(9);
    // Without the board the upload is still dropped, and the result is left at the 9 it was set
    // to.
    Set(METHOD_SLOT_WORK, detectorUid, kProgramFromUpload, 0);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
    EXPECT_EQ(panel.Status().GetCommandResult(), 9);
}

// Only the board's own file (mode 0) and the verified upload (mode 2) reach the loader; any other mode is
// answered 0 before the channels, the work state or the bus are touched, by every road to the routine.
TEST_F(DetectorFirmwareTest, PrgWithAnotherModeLeavesTheInstrumentAsItWas) {
    platform::sim::ScriptedBoard& sim = Board(kBoardAmplifier, 0);
    Detector();
    panel_rig::AddBoard(boards, kBoardGasModule, kUnique + 1, 2);
    firmware_rig::Upload(panel, firmware_rig::BoardImage(100, kBoardAmplifier, 0, kHardVersion));
    struct Road {
        uint32_t addrClass;
        uint32_t number;
    };
    for (const Road road : {Road{METHOD_SLOT_WORK, detectorUid}, Road{TYPE_GM, 2}}) {
        // Mode 257 is refused too, just like 1 and 255.
        for (uint32_t mode : {1u, 255u, 256u + 1u}) {
            // The channel's stage, the work state and the result are set before each write, so
            // each check shows that this write left them unchanged.
            Channel(0).SetStage(STAGE_READY);
            panel.Status().StartWork();
            panel.Status().SetCommandResult(9);
            console.Clear();
            Set(road.addrClass, road.number, kProgram, mode);
            EXPECT_EQ(panel.Status().GetCommandResult(), 0) << road.addrClass << " " << mode;
            EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
            EXPECT_EQ(panel.Status().IsWorkEnabled(), 1);
            EXPECT_EQ(chrom.IsBusEnabled(), 1);
            EXPECT_FALSE(console.Contains("Verifying ok"));
        }
    }
    EXPECT_EQ(sim.LoaderBlocks(), 0);
    // None of the refused modes frees the upload, and the loader received no blocks.
    EXPECT_NE(panel.Transfer().GetRecvBuffer(), nullptr);  // the upload waits for a mode that writes it
}

}  // namespace
}  // namespace detector_params_test
