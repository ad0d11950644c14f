// A thermostat's parameters through the panel's parameter access, over a model built here: limits, programme
// steps and what follows them, heating types and gains, the power budget, cryogenic settings and valves, and
// the vaporizer rows that reach its thermostat.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/ModelRig.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "regulation/TempControl.h"
#include "regulation/Thermostat.h"
#include "model/MessageQueue.h"

namespace {

using model_rig::Make;

// Source numbers passed through to SetParametr and GetParametr: 1 for a PC connection, 0 for the
// front panel. Some tests pass kThermFromPc + 1 or 3 as other source numbers, and several rows
// answer a PC differently from the panel.
constexpr ParamSource kThermFromPc = 1;
constexpr ParamSource kThermFromPanel = 0;

// Each test builds its model in the fixture's chromatograph, then writes and reads rows only
// through the panel. An element is addressed by its unique number, a row number, a sub-index, a
// method slot and a source.
class ThermostatParamsTest : public ::testing::Test {
protected:
    // The panel reaches the model, the clock, the board list and its message queue through this
    // wiring, so it is filled before any test touches a parameter. The panel starts with one
    // channel, and a test that needs the column shared raises the count itself.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().panelQueue = &panelQueue;
        panel.SetChannelCount(1);
    }

    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

    // In these tests sub-type 0 heats a column, 1 a detector and 2 a vaporizer. The heater number
    // is the second argument.
    CThermostat* AddThermostat(uint16_t subType = 0, uint8_t heater = 0) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    // A column oven in the first channel, heated by a thermostat of its own.
    CThermostat* AddColumn() {
        CThermostat* thermostat = AddThermostat();
        auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
        column->SetThermostat(thermostat);
        chrom.AddSingleTherm(column);
        chrom.GetChannel(0).AddElement(column);
        return thermostat;
    }
    CVaporizer* AddVaporizer(CThermostat* thermostat) {
        auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
        vaporizer->SetThermostat(thermostat);
        chrom.AddVaporizer(vaporizer);
        return vaporizer;
    }
    CDetector* AddDetector(uint16_t subType, CThermostat* thermostat) {
        auto* detector = Make<CDetector>(TYPE_DET, subType);
        detector->SetThermostat(thermostat);
        chrom.AddDetector(detector);
        return detector;
    }
    CClapan* AddValve(uint8_t physical) {
        auto* valve = Make<CClapan>(TYPE_CLAPAN);
        valve->SetPhysicalNumber(physical);
        chrom.AddClapan(valve);  // in the first channel
        return valve;
    }
    // Adds a CPowerModule to the board list (kBoardPowerModule, 0x51). The gain rows read and
    // write its CTempControl, and without it those rows store and return nothing.
    CPowerModule& AddPowerModule() { return panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51); }

    // Wraps SetParametr with the work slot, sub-index 0 and the panel as defaults. SetParametr
    // takes the slot first and the value before the source, unlike this helper.
    void Set(const CElement& element, uint32_t param, const ParamValue& value, uint32_t sub = 0,
             uint32_t slot = METHOD_SLOT_WORK, ParamSource source = kThermFromPanel) {
        SetParametr(panel, slot, Uid(element), param, sub, value, source);
    }
    void SetText(const CElement& element, uint32_t param, const char* text, uint32_t sub = 0,
                 uint32_t slot = METHOD_SLOT_WORK, ParamSource source = kThermFromPanel) {
        Set(element, param, ParamValue::Text(text), sub, slot, source);
    }
    // GetParametr fills out, and its result is returned as the row's text, so every check compares
    // formatted strings such as 350.0 or 120.00.
    std::string Get(const CElement& element, uint32_t param, uint32_t sub = 0, uint32_t slot = METHOD_SLOT_WORK,
                    ParamSource source = kThermFromPanel) {
        std::string out;
        return GetParametr(panel, slot, Uid(element), param, sub, out, source);
    }
    // Looks for an address in connection 1's change queue. The first field is passed as 0 or as
    // the written slot, and an entry from an earlier write also matches unless the queue was
    // cleared first.
    bool Queued(uint32_t addrClass, const CElement& element, uint32_t param, uint32_t sub = 0) {
        return panel.Connections().Changes().HasQueued(1, {addrClass, Uid(element), param, sub});
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    DeviceList boards;
    PanelQueue panelQueue;
    CChromatograph chrom;
    // Declared last, the panel is destroyed first, before the chromatograph, boards and queue its
    // wiring points at.
    CPanel panel;
};

TEST_F(ThermostatParamsTest, MaximumTemperatureIsHeldToWhatTheHeatedElementAllows) {
    CThermostat* thermostat = AddThermostat(1);
    AddDetector(DET_TCD, thermostat);
    // 500 is above what this detector allows, so 350.0 is stored instead of the write being
    // refused.
    SetText(*thermostat, 503, "500");
    EXPECT_EQ(Get(*thermostat, 503), "350.0");
    // Cut to tenths, not rounded: 120.37 reads 120.3, where rounding would give 120.4.
    SetText(*thermostat, 503, "120.37");
    EXPECT_EQ(Get(*thermostat, 503), "120.3");
    // Text that is not a number leaves the stored maximum as it was.
    SetText(*thermostat, 503, "nan");
    EXPECT_EQ(Get(*thermostat, 503), "120.3");
}

TEST_F(ThermostatParamsTest, TheColumnKeepsOneStepWhenSeveralChannelsShareIt) {
    CThermostat* column = AddColumn();
    SetText(*column, 504, "5");
    EXPECT_EQ(Get(*column, 504), "5");
    // A second channel makes the column shared, and the same write of 5 is stored as 1.
    panel.SetChannelCount(2);
    SetText(*column, 504, "5");
    EXPECT_EQ(Get(*column, 504), "1");

    // Any other thermostat takes its count; a count beyond 16 bits saturates rather than wrapping to 1.
    CThermostat* other = AddThermostat(1, 2);
    SetText(*other, 504, "3");
    EXPECT_EQ(Get(*other, 504), "3");
    SetText(*other, 504, "65537");
    EXPECT_EQ(other->GetIsoThermsCount(METHOD_SLOT_WORK), 65535);
}

TEST_F(ThermostatParamsTest, RaisingAColumnStepLimitsTheRampBeforeIt) {
    struct Case {
        const char* step1;
        const char* rate0;
    };
    // Step fields sit three to a step: sub 3·n is step n's temperature and sub 3·n + 2 its ramp.
    // Each case starts a fresh column whose COMP1 programme has one step at 50 with a ramp of 300.
    // A PC writes step 1's temperature at sub 3, so the programme grows to two steps and step 0's
    // ramp is lowered: 60 gives 250.0, while 70 and 60.5 both give 140.0.
    for (const Case& c : {Case{"60", "250.0"}, Case{"70", "140.0"}, Case{"60.5", "140.0"}}) {
        CThermostat* column = AddColumn();
        column->SetIsoThermsCount(METHOD_SLOT_COMP1, 1);
        column->FindIsoTherm(METHOD_SLOT_COMP1, 0)->SetValue(50.0f);
        column->FindIsoTherm(METHOD_SLOT_COMP1, 0)->SetRate(300.0f);
        SetText(*column, 505, c.step1, 3, METHOD_SLOT_COMP1, kThermFromPc);
        EXPECT_EQ(Get(*column, 504, 0, METHOD_SLOT_COMP1), "2") << c.step1;
        EXPECT_EQ(Get(*column, 505, 2, METHOD_SLOT_COMP1), c.rate0) << c.step1;
    }
    // A gentle ramp stays; a step number beyond any programme reaches no step's ramp.
    CThermostat* column = AddColumn();
    column->FindIsoTherm(METHOD_SLOT_WORK, 0)->SetRate(20.0f);
    // A ramp of 20 is already gentle enough before a step at 90, so it reads back unchanged.
    SetText(*column, 505, "90", 3, METHOD_SLOT_WORK, kThermFromPc);
    EXPECT_EQ(Get(*column, 505, 2), "20.0");
    column->FindIsoTherm(METHOD_SLOT_WORK, 0)->SetRate(300.0f);
    // 3·65537 is step 65537. Cut to 16 bits it would be step 1, so a ramp still at 300.0 shows the
    // step number is not wrapped.
    SetText(*column, 505, "90", 3 * 65537, METHOD_SLOT_WORK, kThermFromPc);
    EXPECT_EQ(Get(*column, 505, 2), "300.0");
}

TEST_F(ThermostatParamsTest, TheColumnProgrammeLeadsTheAnalysisTimeAndTheOnColumnVaporizers) {
    CThermostat* column = AddColumn();
    CChannel& channel = chrom.GetChannel(0);
    CThermostat* follower = AddThermostat(2, 3);
    CVaporizer* vaporizer = AddVaporizer(follower);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetVaporizer(vaporizer);
    // The on-column inlet links the vaporizer, and through it the follower thermostat, to the
    // column. The vaporizer itself is never placed in the channel.
    inPort->SetOnColumn(1);
    chrom.AddInPort(inPort);

    // Sub 1 written to the column in COMP2 is copied to the channel's row 203 in the same slot and
    // queued under that slot. It is also copied to the follower's sub 1.
    SetText(*column, 505, "7.5", 1, METHOD_SLOT_COMP2, kThermFromPc + 1);
    EXPECT_EQ(Get(channel, 203, 0, METHOD_SLOT_COMP2), "7.5");
    EXPECT_TRUE(Queued(METHOD_SLOT_COMP2, channel, 203));
    EXPECT_EQ(Get(*follower, 505, 1, METHOD_SLOT_COMP2), "7.5");

    // Step 0's temperature follows the same way and reads back with two decimals.
    SetText(*column, 505, "120", 0, METHOD_SLOT_COMP2, kThermFromPc + 1);
    EXPECT_EQ(Get(*follower, 505, 0, METHOD_SLOT_COMP2), "120.00");
    // Written on its own, the on-column vaporizer's programme does not move: it follows the column.
    SetText(*follower, 505, "200", 0, METHOD_SLOT_COMP2, kThermFromPc + 1);
    EXPECT_EQ(Get(*follower, 505, 0, METHOD_SLOT_COMP2), "120.00");
    // A write through the vaporizer's own row is held just as a write to its thermostat is.
    SetText(*vaporizer, 505, "200", 0, METHOD_SLOT_COMP2, kThermFromPc + 1);
    EXPECT_EQ(Get(*vaporizer, 505, 0, METHOD_SLOT_COMP2), "120.00");
}

TEST_F(ThermostatParamsTest, AVaporizerProgrammeEndsWithTheAnalysisUnlessTheSlotBlows) {
    CThermostat* thermostat = AddThermostat(2, 3);
    CVaporizer* vaporizer = AddVaporizer(thermostat);
    CChannel& channel = chrom.GetChannel(0);
    channel.AddElement(vaporizer);
    channel.GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Set(6000);  // one minute

    // From the panel, 5 at sub 1 is not kept: it reads back 0, and the row is queued for
    // connection 1.
    SetText(*thermostat, 505, "5", 1);
    EXPECT_EQ(Get(*thermostat, 505, 1), "0");
    EXPECT_TRUE(Queued(0, *thermostat, 505));

    // Once the work method blows, the same write stays at 5.
    channel.GetMethod(METHOD_SLOT_WORK).SetBlowing(1);
    SetText(*thermostat, 505, "5", 1);
    EXPECT_EQ(Get(*thermostat, 505, 1), "5");
}

TEST_F(ThermostatParamsTest, AFlameDetectorStartsNoCoolerThan150InNormalWork) {
    struct Case {
        uint16_t detector;
        uint8_t workMode;
        const char* first;
    };
    // Only a DET_FID or DET_FPD detector in work mode 0 lifts a first temperature of 100 to
    // 150.00. In work mode 1, or under a DET_TCD detector, 100 stays.
    for (const Case& c : {Case{DET_FID, 0, "150.00"}, Case{DET_FPD, 0, "150.00"}, Case{DET_FID, 1, "100.00"},
                          Case{DET_TCD, 0, "100.00"}}) {
        CThermostat* thermostat = AddThermostat(1);
        AddDetector(c.detector, thermostat);
        chrom.SetWorkMode(c.workMode);
        SetText(*thermostat, 505, "100");
        EXPECT_EQ(Get(*thermostat, 505), c.first) << c.detector << " " << int(c.workMode);
    }
}

TEST_F(ThermostatParamsTest, HeatingTypeByHeaterKind) {
    struct Case {
        uint16_t subType;
        uint8_t byte;
        const char* stored;
        const char* maxTemp;  // null: the maximum stays
    };
    // Only sub-type 4 moves the maximum, and it queues row 503 when it does. Type 3 gives 80.0, 2
    // gives 250.0, 4 gives 350.0 and 0 gives 400.0, while 5 is stored as 1 and also gives 400.0.
    // Sub-type 0 stores 1 both for 3 and for 1, and sub-type 1 keeps 0.
    for (const Case& c : {Case{4, 3, "3", "80.0"}, Case{4, 2, "2", "250.0"}, Case{4, 4, "4", "350.0"},
                          Case{4, 0, "0", "400.0"}, Case{4, 5, "1", "400.0"}, Case{0, 3, "1", nullptr},
                          Case{0, 1, "1", nullptr}, Case{1, 0, "0", nullptr}}) {
        CThermostat* thermostat = AddThermostat(c.subType);
        // A maximum of 300.0 set beforehand shows whether the heating type moved it.
        thermostat->SetMaxTemp(300.0f);
        // Clearing connection 1's queue first lets Queued see only what this write put there.
        panel.Connections().Changes().Clear(1);
        Set(*thermostat, 618, ParamValue::Byte(c.byte));
        EXPECT_EQ(Get(*thermostat, 618), c.stored) << c.subType << " " << int(c.byte);
        EXPECT_EQ(Get(*thermostat, 503), c.maxTemp != nullptr ? c.maxTemp : "300.0");
        EXPECT_EQ(Queued(0, *thermostat, 503), c.maxTemp != nullptr);
    }
}

TEST_F(ThermostatParamsTest, AVaporizersHeatingTypeSetsItsInPortAndGains) {
    CPowerModule& power = AddPowerModule();
    CThermostat* thermostat = AddThermostat(2, 3);
    thermostat->SetEqualNumber(1);
    CVaporizer* vaporizer = AddVaporizer(thermostat);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetVaporizer(vaporizer);
    inPort->SetInPortType(0);
    chrom.AddInPort(inPort);

    // A PC writing heating type 1 into COMP1 still reaches the power module. The inlet type
    // becomes 2 and is queued as row 280 under COMP1. Row 3, which this vaporizer heater with
    // equal number 1 uses, gets heating type 1 and a gain of 5 in table 0.
    Set(*thermostat, 618, ParamValue::Byte(1), 0, METHOD_SLOT_COMP1, kThermFromPc);
    EXPECT_EQ(inPort->GetInPortType(), 2);
    EXPECT_TRUE(Queued(METHOD_SLOT_COMP1, *inPort, 280));
    EXPECT_EQ(power.GetTempControl().GetRowHeatingType(3), 1);
    EXPECT_EQ(power.GetTempControl().GetKoef(0, 3), 5);

    // Type 0 turns the inlet type from 2 to 1 and reloads table 0 of row 3 with 25, which row 628
    // then reads.
    Set(*thermostat, 618, ParamValue::Byte(0));
    EXPECT_EQ(inPort->GetInPortType(), 1);
    EXPECT_EQ(power.GetTempControl().GetKoef(0, 3), 25);
    EXPECT_EQ(Get(*thermostat, 628), "25");
    // Only the heated type goes back: a type of its own stays.
    inPort->SetInPortType(4);
    Set(*thermostat, 618, ParamValue::Byte(0));
    EXPECT_EQ(inPort->GetInPortType(), 4);
}

TEST_F(ThermostatParamsTest, GainsNeedAPowerModuleAndARow) {
    CThermostat* detectorHeater = AddThermostat(1);
    detectorHeater->SetEqualNumber(1);  // row 4
    SetText(*detectorHeater, 628, "-7");
    EXPECT_EQ(Get(*detectorHeater, 628), "0");  // no power module: nothing stored, nothing read

    CTempControl& gains = AddPowerModule().GetTempControl();
    EXPECT_EQ(gains.GetKoef(0, 4), 8);  // the controller's own start value
    struct Case {
        uint32_t param;
        uint8_t table;
        const char* text;
        int16_t stored;
    };
    // Rows 628, 629 and 630 write gain tables 0, 1 and 2 of row 4. Text beyond the 16-bit range
    // saturates, so 99999 is stored as 32767 and -99999 as -32768.
    for (const Case& c : {Case{628, 0, "-7", -7}, Case{629, 1, "12", 12}, Case{630, 2, "99999", 32767},
                          Case{630, 2, "-99999", -32768}}) {
        SetText(*detectorHeater, c.param, c.text);
        EXPECT_EQ(gains.GetKoef(c.table, 4), c.stored) << c.text;
        EXPECT_EQ(Get(*detectorHeater, c.param), std::to_string(c.stored));
    }

    // A detector heater numbered 3 has no row: nothing changes anywhere.
    CThermostat* rowless = AddThermostat(1, 5);
    rowless->SetEqualNumber(3);
    // A snapshot of table 0 in every row shows that a write for the rowless heater changes none of
    // them.
    std::array<int16_t, CTempControl::kChannels> kpro{};
    for (uint8_t row = 0; row < CTempControl::kChannels; ++row) {
        kpro[row] = gains.GetKoef(0, row);
    }
    SetText(*rowless, 628, "11");
    for (uint8_t row = 0; row < CTempControl::kChannels; ++row) {
        EXPECT_EQ(gains.GetKoef(0, row), kpro[row]) << int(row);
    }
    EXPECT_EQ(Get(*rowless, 628), "0");
}

// The gains a panel or a PC writes are those of the power module's controller; a second power module's
// controller keeps its own.
TEST_F(ThermostatParamsTest, GainsOfTheSecondPowerModuleStayItsOwn) {
    CTempControl& first = AddPowerModule().GetTempControl();
    // The second module, 0x52 with index 1, keeps its start values 2 and 50 for row 0 while the
    // first takes the writes.
    CTempControl& second = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x52, 1).GetTempControl();
    CThermostat* column = AddThermostat(0);  // row 0
    SetText(*column, 628, "17");
    SetText(*column, 629, "-3");
    EXPECT_EQ(first.GetKoef(0, 0), 17);
    EXPECT_EQ(first.GetKoef(1, 0), -3);
    EXPECT_EQ(second.GetKoef(0, 0), 2);
    EXPECT_EQ(second.GetKoef(1, 0), 50);
    // Changing the second module's gain does not alter what row 628 reads, because reads come from
    // the first module too.
    second.SetKoef(0, 0, 40);
    EXPECT_EQ(Get(*column, 628), "17");
}

TEST_F(ThermostatParamsTest, PowerBeyondTheBudgetIsTakenBack) {
    CThermostat* heater = AddThermostat(1, 1);  // power and limit 70
    CThermostat* added = AddThermostat(1, 2);
    added->SetHeaterPower(0);
    // A budget of 100 is checked against the sum of the heaters' limits.
    chrom.SetTransPower(100);

    SetText(*added, 631, "60");  // its limit of 70 joins the sum: 140
    // 140 is over 100, so the power write is taken back to the 0 it held.
    EXPECT_EQ(Get(*added, 631), "0");
    // Lowering the first heater's limit to 30 leaves 30 + 70 = 100, which fits, so the second try
    // at 60 stays.
    SetText(*heater, 632, "30");
    SetText(*added, 631, "60");
    EXPECT_EQ(Get(*added, 631), "60");
    SetText(*added, 632, "80");  // the limit never passes the power
    EXPECT_EQ(Get(*added, 632), "60");
    SetText(*heater, 632, "50");  // 110
    EXPECT_EQ(Get(*heater, 632), "30");

    // The column heater counts for nothing; no budget holds nothing back.
    CThermostat* column = AddThermostat(0, 13);
    SetText(*column, 631, "1000");
    EXPECT_EQ(Get(*column, 631), "1000");
    chrom.SetTransPower(0);
    SetText(*heater, 632, "70");
    EXPECT_EQ(Get(*heater, 632), "70");
    EXPECT_EQ(GetMessageCount(panelQueue), 0u);  // silently
}

TEST_F(ThermostatParamsTest, CoolantTypeSetsItsDefaults) {
    CThermostat* thermostat = AddThermostat(0, 13);
    // Values set before the coolant type show which rows a type overwrites.
    SetText(*thermostat, 641, "10");
    SetText(*thermostat, 644, "3");
    panel.Connections().Changes().Clear(1);

    // Type 2 is refused: the type stays 0, row 641 keeps 10.0 and nothing is queued.
    Set(*thermostat, 640, ParamValue::Byte(2), 0, METHOD_SLOT_NEW);
    EXPECT_EQ(Get(*thermostat, 640), "0");
    EXPECT_EQ(Get(*thermostat, 641), "10.0");
    EXPECT_EQ(panel.Connections().Changes().Count(1), 0u);

    // Type 1 loads its defaults into rows 641 to 645, though the write went to METHOD_SLOT_NEW,
    // and they read back through the work slot. The timeouts of 120000 and 90000 hundredths are 20
    // and 15 minutes. Each row is queued once, in order, with 0 as the first address field.
    Set(*thermostat, 640, ParamValue::Byte(1), 0, METHOD_SLOT_NEW);
    EXPECT_EQ(Get(*thermostat, 640), "1");
    EXPECT_EQ(Get(*thermostat, 641), "40.0");
    EXPECT_EQ(Get(*thermostat, 642), "-80.0");
    EXPECT_EQ(Get(*thermostat, 643), "-90.0");
    EXPECT_EQ(thermostat->GetCryoTimeout().Get(), 120000u);
    EXPECT_EQ(thermostat->GetCryoTimefault().Get(), 90000u);
    ASSERT_EQ(panel.Connections().Changes().Count(1), 5u);
    for (uint32_t param = 641; param <= 645; ++param) {
        EXPECT_EQ(panel.Connections().Changes().Pop(1), (ParamAddress{0, Uid(*thermostat), param, 0}));
    }

    // Type 0 brings its own defaults for rows 642 and 643.
    Set(*thermostat, 640, ParamValue::Byte(0));
    EXPECT_EQ(Get(*thermostat, 642), "-40.0");
    EXPECT_EQ(Get(*thermostat, 643), "-70.0");
}

TEST_F(ThermostatParamsTest, CryoTimesInMinutesWithTheirCaps) {
    CThermostat* thermostat = AddThermostat();
    struct Case {
        uint32_t param;
        const char* text;
        uint32_t hundredths;
        const char* read;
    };
    // Row 644 takes minutes and keeps hundredths of a second, so 1.5 minutes is 1.5·60·100 = 9000;
    // it caps at 120 minutes (720000). Row 645 caps at 30 minutes (180000). A negative time
    // becomes 0 and 20.004 is stored as exactly 120000. inf is refused and keeps 9000, while 1e300
    // is capped.
    for (const Case& c : {Case{644, "150", 720000, "120"}, Case{644, "20.004", 120000, "20"},
                          Case{644, "1.5", 9000, "1.5"}, Case{644, "inf", 9000, "1.5"}, Case{644, "-3", 0, "0"},
                          Case{645, "45", 180000, "30"}, Case{645, "1e300", 180000, "30"},
                          Case{645, "15", 90000, "15"}}) {
        SetText(*thermostat, c.param, c.text);
        const TimeValue& time = c.param == 644 ? thermostat->GetCryoTimeout() : thermostat->GetCryoTimefault();
        EXPECT_EQ(time.Get(), c.hundredths) << c.param << " " << c.text;
        EXPECT_EQ(Get(*thermostat, c.param), c.read) << c.param << " " << c.text;
    }
}

TEST_F(ThermostatParamsTest, SwitchBytesOutOfRange) {
    CThermostat* thermostat = AddThermostat();
    struct Case {
        uint32_t param;
        uint8_t byte;
        const char* read;
    };
    // Most switch rows keep 0 and 1 and read the other bytes tried here back as 0. The exceptions
    // are 649, which reads 2 as 1, and 639, which keeps both 1 and 2 as 1 while 5 gives 0.
    for (const Case& c : {Case{191, 1, "1"}, Case{191, 2, "0"}, Case{638, 1, "1"}, Case{638, 7, "0"},
                          Case{649, 0, "0"}, Case{649, 2, "1"}, Case{650, 1, "1"}, Case{650, 9, "0"},
                          Case{651, 1, "1"}, Case{651, 3, "0"}, Case{646, 1, "1"}, Case{646, 2, "0"},
                          Case{639, 1, "1"}, Case{639, 2, "1"}, Case{639, 0, "0"}, Case{639, 5, "0"}}) {
        Set(*thermostat, c.param, ParamValue::Byte(c.byte));
        EXPECT_EQ(Get(*thermostat, c.param), c.read) << c.param << " " << int(c.byte);
    }
    // Whole numbers of a byte saturate.
    SetText(*thermostat, 647, "300");
    EXPECT_EQ(Get(*thermostat, 647), "255");
    // Below zero clamps to 0.
    SetText(*thermostat, 648, "-4");
    EXPECT_EQ(Get(*thermostat, 648), "0");
    SetText(*thermostat, 648, "40");
    EXPECT_EQ(Get(*thermostat, 648), "40");
}

TEST_F(ThermostatParamsTest, CryoTakesTheValvesOutOfTheChannels) {
    CChannel& channel = chrom.GetChannel(0);
    CThermostat* first = AddThermostat(2, 3);
    CThermostat* second = AddThermostat(2, 4);
    CClapan* firstValve = AddValve(1);
    CClapan* secondValve = AddValve(2);
    CClapan* shared = AddValve(3);

    // Cryo on for the first thermostat disables the valves with physical numbers 1 and 3 and takes
    // them out of channel 0, leaving valve 2 alone.
    Set(*first, 639, ParamValue::Byte(1));
    EXPECT_EQ(firstValve->IsEnabled(), 0);
    EXPECT_EQ(shared->IsEnabled(), 0);
    EXPECT_FALSE(channel.HasElement(firstValve));
    EXPECT_FALSE(channel.HasElement(shared));
    EXPECT_EQ(secondValve->IsEnabled(), 1);
    EXPECT_TRUE(channel.HasElement(secondValve));

    // The second thermostat is switched on before the first is switched off, so valve 3 is held by
    // a cooling thermostat throughout.
    Set(*second, 639, ParamValue::Byte(1));
    Set(*first, 639, ParamValue::Byte(0));
    EXPECT_EQ(firstValve->IsEnabled(), 1);
    EXPECT_EQ(shared->IsEnabled(), 0);  // the second thermostat still cools
    Set(*second, 639, ParamValue::Byte(0));
    EXPECT_EQ(secondValve->IsEnabled(), 1);
    EXPECT_EQ(shared->IsEnabled(), 1);
    // The captured console carries the rerun message from these switches.
    EXPECT_TRUE(console.Contains("RERUNNING METHOD FROM CHROMATOGRAPH"));
}

TEST_F(ThermostatParamsTest, CryoValveOpenReadsTheThermostatsOwnValve) {
    CThermostat* column = AddThermostat(0, 13);
    CThermostat* valveless = AddThermostat(1, 6);
    CClapan* valve = AddValve(0);
    // Row 655 follows the current position of the valve with physical number 0 for the column
    // heater numbered 13. The detector heater numbered 6 has no valve and reads 0.
    EXPECT_EQ(Get(*column, 655), "0");
    valve->SetCurrentPosition(1);
    EXPECT_EQ(Get(*column, 655), "1");
    EXPECT_EQ(Get(*valveless, 655), "0");
}

TEST_F(ThermostatParamsTest, ReadingsAndQueuesAreCountedWithoutTakingThem) {
    CThermostat* thermostat = AddThermostat();
    thermostat->AddReading(1000);
    thermostat->AddReading(1200);
    thermostat->AddTrace({1, 2, 3, 4, 5, 6, 7});
    // Row 138 gives the reading count and the trace count, 2 and 1. Reading it twice gives the
    // same, and the history still holds both readings.
    EXPECT_EQ(Get(*thermostat, 138), "2 1");
    EXPECT_EQ(Get(*thermostat, 138), "2 1");
    EXPECT_EQ(Get(*thermostat, 509), "2");
    EXPECT_EQ(Get(*thermostat, 621), "1");
    EXPECT_EQ(thermostat->GetHistoryCount(0), 2u);
}

TEST_F(ThermostatParamsTest, FixedAndDescriptiveReadings) {
    CThermostat* thermostat = AddThermostat(3, 9);
    thermostat->SetBoardNumber(1);
    thermostat->SetFormulaTemp("T=a+b");
    struct Case {
        uint32_t param;
        const char* read;
    };
    // 613 reads 9, the heater number given, and 619 reads 3, the sub-type. 507 returns the formula
    // text as set.
    for (const Case& c : {Case{508, "1"}, Case{1530, "1"}, Case{1531, "1"}, Case{1532, "1"}, Case{613, "9"},
                          Case{619, "3"}, Case{636, "265"}, Case{507, "T=a+b"}, Case{506, "0"},
                          Case{123, "0"}}) {
        EXPECT_EQ(Get(*thermostat, c.param), c.read) << c.param;
    }
    std::string desired;
    // The desired temperature goes through FormatParam with %1.2f, so the expected text is built
    // the same way instead of written out.
    EXPECT_EQ(Get(*thermostat, 502), FormatParam(desired, "%1.2f", static_cast<double>(thermostat->GetDesiredTemp(0))));
    // Read-only rows take nothing.
    SetText(*thermostat, 613, "4");
    EXPECT_EQ(Get(*thermostat, 613), "9");
}

TEST_F(ThermostatParamsTest, StepFieldsReadByFieldAndNothingPastTheEnd) {
    CThermostat* thermostat = AddThermostat();
    // Source 3 writes step 1 of COMP3: the temperature at sub 3, then subs 4 and 5.
    SetText(*thermostat, 505, "80.256", 3, METHOD_SLOT_COMP3, 3);
    SetText(*thermostat, 505, "2.25", 4, METHOD_SLOT_COMP3, 3);
    SetText(*thermostat, 505, "12.34", 5, METHOD_SLOT_COMP3, 3);
    // Sub 3 is cut to two decimals (80.256 to 80.25) and sub 5 to one (12.34 to 12.3).
    EXPECT_EQ(Get(*thermostat, 505, 3, METHOD_SLOT_COMP3), "80.25");
    EXPECT_EQ(Get(*thermostat, 505, 4, METHOD_SLOT_COMP3), "2.25");
    EXPECT_EQ(Get(*thermostat, 505, 5, METHOD_SLOT_COMP3), "12.3");
    // There is no step 2, so sub 6 and any sub far past it read 0.
    EXPECT_EQ(Get(*thermostat, 505, 6, METHOD_SLOT_COMP3), "0");
    EXPECT_EQ(Get(*thermostat, 505, 300000, METHOD_SLOT_COMP3), "0");
    // The working programme is another one.
    EXPECT_EQ(Get(*thermostat, 504), "1");
}

TEST_F(ThermostatParamsTest, VaporizerRowsReachItsThermostat) {
    CThermostat* thermostat = AddThermostat(2, 3);
    thermostat->SetEqualNumber(1);
    // A second vaporizer heater with equal number 0 makes two vaporizer heaters, the count that a
    // vaporizer without a thermostat reports on row 123.
    AddThermostat(2, 4)->SetEqualNumber(0);
    CVaporizer* vaporizer = AddVaporizer(thermostat);

    // Rows 503, 504, 505 and 501 on the vaporizer act on its thermostat.
    SetText(*vaporizer, 503, "210");
    EXPECT_EQ(Get(*thermostat, 503), "210.0");
    EXPECT_EQ(Get(*vaporizer, 503), "210.0");
    SetText(*vaporizer, 504, "3");
    EXPECT_EQ(Get(*vaporizer, 504), "3");
    SetText(*vaporizer, 505, "180", 6);
    EXPECT_EQ(Get(*vaporizer, 505, 6), "180.00");
    thermostat->AddReading(1000);
    EXPECT_EQ(Get(*vaporizer, 501), Get(*thermostat, 501));
    // Other rows of the thermostat are not the vaporizer's.
    SetText(*vaporizer, 510, "99");
    EXPECT_EQ(Get(*thermostat, 510), "0.0");
    EXPECT_EQ(Get(*vaporizer, 510), "0");
    EXPECT_EQ(Get(*vaporizer, 509), "0");

    // Its thermostat by number within the vaporizer heaters, or by heater number for a PC.
    EXPECT_EQ(Get(*vaporizer, 123), "1");
    EXPECT_EQ(Get(*vaporizer, 123, 0, METHOD_SLOT_WORK, kThermFromPc), "0");
    EXPECT_EQ(Get(*vaporizer, 155, 2), "0");  // the count itself
    EXPECT_EQ(Get(*vaporizer, 155, 3), "0");  // beyond: left as it was

    CVaporizer* bare = AddVaporizer(nullptr);
    // With no thermostat the write goes nowhere and 503 reads 0.
    SetText(*bare, 503, "100");
    EXPECT_EQ(Get(*bare, 503), "0");
    EXPECT_EQ(Get(*bare, 123), "2");  // none: the count of vaporizer heaters
}

}  // namespace
