// The routines the element tables share, over a model built here: regulator and thermostat references, the
// temperature limits, the controller gains, programme step fields, tap and clapan switching, position texts,
// what an in-port releases and the numbering of detectors that change kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accessories/ManualExtDev.h"
#include "base/TextUtils.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "control/PanelRig.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/ModelRig.h"
#include "model/MultiPosValve.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ElementRoutines.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/TempControl.h"
#include "regulation/Thermostat.h"
#include "model/MessageQueue.h"

namespace {

using model_rig::Make;

// Sets up a chromatograph, a panel, a board list and a panel queue, and calls the shared element
// routines directly instead of through the parameter table. SetUp wires the panel to the model,
// clock, boards and queue before any routine runs. The tests check the results in four places: the
// model fields, the changes queued on the panel's connections, its method-refresh flag, and the
// messages drained by PanelMessages. kFromPc and kFromFile are the two caller sources, and several
// routines number and read references differently for each. Test cases that need a power module
// add one to the board list first.
constexpr ParamSource kFromPc = 1;
constexpr ParamSource kFromFile = 0;
// The regulator selector the reference tests count within.
constexpr uint8_t kSelectInjector = REG_SELECT_INJ;

class ElementRoutinesTest : public ::testing::Test {
protected:
    // The routines take the panel and an element, so the model, clock, boards and queue must be
    // reachable through this wiring before the first call.
    void SetUp() override {
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &rig.clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().panelQueue = &panelQueue;
        panel.SetChannelCount(1);
    }

    static uint32_t Uid(const CElement& element) { return element.GetUniqueNumber(); }

    // Board and on-board number make the physical number a PC uses; the subtype decides which
    // selector counts the regulator, and the tests pass 0 to put one outside the default.
    CRegulator* AddRegulator(uint8_t board, uint8_t onBoard, uint8_t channels = 1, uint16_t subType = 1) {
        auto* regulator = Make<CRegulator>(TYPE_REG, subType);
        regulator->SetBoardNumber(board);
        regulator->SetNumberOnBoard(onBoard);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return regulator;
    }
    // LinkThermostat finds the thermostat by this heater number, and the maximum is what the
    // routines may lower or check against.
    CThermostat* AddThermostat(uint8_t heater, float maxTemp = 450.0f) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        thermostat->SetHeaterNumber(heater);
        thermostat->SetMaxTemp(maxTemp);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    CPowerModule& AddPowerModule() { return panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 0x51); }
    // Pops every queued record, so each call returns only what arrived since the previous drain
    // and leaves the queue empty.
    std::vector<MessageRecord> PanelMessages() {
        std::vector<MessageRecord> records;
        while (GetMessageCount(panelQueue) > 0) {
            MessageRecord record;
            records.push_back(PopMessageRecord(panelQueue, record));
        }
        return records;
    }
    // Converts a language string for the display and drops its last character, giving the form the
    // getters return.
    static std::string Shown(uint16_t langString) {
        std::string text;
        Utf8ToDisplayString(text, GetLangString(langString, 0).c_str());
        text.pop_back();
        return text;
    }

    // Captures console output so tests can search it for lines the routines print.
    platform::sim::CaptureConsole console;
    model_rig::RunningClock rig{1000};
    DeviceList boards;
    PanelQueue panelQueue;
    CChromatograph chrom;
    CPanel panel;
};

TEST_F(ElementRoutinesTest, RegulatorReferenceFromAPcNamesBoardAndChannel) {
    CRegulator* atBoard1 = AddRegulator(1, 1);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);

    // A PC names board × 6 + channel + 1, so byte 8 is board 1, channel 1: 1 × 6 + 1 + 1.
    SetRegulatorRef(panel, *inPort, 0, kSelectInjector, ParamValue::Byte(8), kFromPc, 0);
    EXPECT_EQ(inPort->GetRegulator(0), atBoard1);
    std::string out;
    EXPECT_EQ(GetRegulatorRef(panel, *inPort, 0, kSelectInjector, out, kFromPc), "8");
    // The new link is queued as a change and flags the new method for refresh.
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {TYPE_NULL, 0, 40, 0}));
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);

    // No board 6: the slot keeps what it had.
    SetRegulatorRef(panel, *inPort, 0, kSelectInjector, ParamValue::Byte(37), kFromPc, 0);
    // 37 = 6 × 6 + 0 + 1 names board 6, where nothing exists.
    EXPECT_EQ(inPort->GetRegulator(0), atBoard1);
    // Byte 0 clears the slot, and the slot then reads "0".
    SetRegulatorRef(panel, *inPort, 0, kSelectInjector, ParamValue::Byte(0), kFromPc, 0);
    EXPECT_EQ(inPort->GetRegulator(0), nullptr);
    EXPECT_EQ(GetRegulatorRef(panel, *inPort, 0, kSelectInjector, out, kFromPc), "0");
}

TEST_F(ElementRoutinesTest, RegulatorReferenceFromAFileCountsWithinTheSelector) {
    AddRegulator(0, 0);
    CRegulator* second = AddRegulator(0, 1);
    AddRegulator(0, 2, 1, 0);  // another selector
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);

    // A file gives an index among regulators of the selector, and index 1 is the second matching
    // one; the subtype-0 regulator is not counted.
    SetRegulatorRef(panel, *inPort, 1, kSelectInjector, ParamValue::Byte(1), kFromFile, 0);
    EXPECT_EQ(inPort->GetRegulator(1), second);
    std::string out;
    EXPECT_EQ(GetRegulatorRef(panel, *inPort, 1, kSelectInjector, out, kFromFile), "1");

    // Index 3 lies past the two matching regulators and clears the slot.
    SetRegulatorRef(panel, *inPort, 1, kSelectInjector, ParamValue::Byte(3), kFromFile, 0);
    EXPECT_EQ(inPort->GetRegulator(1), nullptr);
    // None reads as the count of the selector.
    EXPECT_EQ(GetRegulatorRef(panel, *inPort, 1, kSelectInjector, out, kFromFile), "2");

    // By index: board x 6 + channel + 1; the count itself reads "0"; beyond it the text stays.
    struct Case {
        uint8_t index;
        const char* text;
    };
    // Index 1 is the regulator on board 0, channel 1: 0 × 6 + 1 + 1 = 2; index 2 equals the count;
    // index 3 leaves the text as it was.
    for (const Case& c : {Case{1, "2"}, Case{2, "0"}, Case{3, "stale"}}) {
        out = "stale";
        EXPECT_EQ(GetRegPhysNumberByIndex(panel, kSelectInjector, c.index, out), c.text) << int(c.index);
    }
}

// A selector of two kinds numbers the regulators of its own kind first, then the gas module's: with one of each,
// number 1 names the gas module's, whichever was placed first, for the panel and the "#" row alike.
TEST_F(ElementRoutinesTest, ASelectorOfTwoKindsNumbersItsOwnKindFirstThenTheGasModule) {
    CRegulator* gasModule = AddRegulator(0, 0, 1, REG_TYPE_GM);
    CRegulator* detector = AddRegulator(0, 1, 1, REG_TYPE_DET);
    ASSERT_EQ(chrom.GetRegCountByTypes(REG_SELECT_DET_OR_GM), 2);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    std::string out;

    // Index 1 picks the gas module's regulator even though it was added first.
    SetRegulatorRef(panel, *inPort, 1, REG_SELECT_DET_OR_GM, ParamValue::Byte(1), kFromFile, 0);
    EXPECT_EQ(inPort->GetRegulator(1), gasModule);
    EXPECT_EQ(GetRegulatorRef(panel, *inPort, 1, REG_SELECT_DET_OR_GM, out, kFromFile), "1");
    // Index 0 picks the detector-kind regulator.
    SetRegulatorRef(panel, *inPort, 1, REG_SELECT_DET_OR_GM, ParamValue::Byte(0), kFromFile, 0);
    EXPECT_EQ(inPort->GetRegulator(1), detector);
    EXPECT_EQ(GetRegulatorRef(panel, *inPort, 1, REG_SELECT_DET_OR_GM, out, kFromFile), "0");
    // The gas module's regulator alone: number 0 of the gas module's selector.
    EXPECT_EQ(chrom.GetRegByTypes(REG_SELECT_GM, 0), gasModule);

    struct Case {
        uint8_t index;
        const char* text;
    };
    // Index 0 is the detector-kind regulator on channel 1, 0 × 6 + 1 + 1 = 2; index 1 is the gas
    // module's on channel 0, giving 1; index 2 is the count.
    for (const Case& c : {Case{0, "2"}, Case{1, "1"}, Case{2, "0"}}) {
        out = "stale";
        EXPECT_EQ(GetRegPhysNumberByIndex(panel, REG_SELECT_DET_OR_GM, c.index, out), c.text) << int(c.index);
    }
    // No lookup here printed its failure line.
    EXPECT_FALSE(console.Contains("RegByTypes nothing"));
}

TEST_F(ElementRoutinesTest, MultiChannelRegulatorInSlotZeroTakesOverAllButTheIndependentSlot) {
    CRegulator* twoChannels = AddRegulator(0, 0, 2);
    CRegulator* first = AddRegulator(0, 1);
    CRegulator* second = AddRegulator(0, 2);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    // Slot 2 is marked independent, so it keeps its own regulator through the shared link below.
    inPort->SetIndependentSlot(2);
    inPort->SetRegulator(1, first);
    inPort->SetRegulator(2, second);

    // The two-channel regulator in slot 0 clears slot 1 but leaves the independent slot 2 as it
    // was.
    LinkRegulator(panel, *inPort, twoChannels, 0, 0);
    EXPECT_EQ(inPort->GetRegulator(0), twoChannels);
    EXPECT_EQ(inPort->GetRegulator(1), nullptr);
    EXPECT_EQ(inPort->GetRegulator(2), second);

    // The other way round: a regulator of its own in slot 1 ends the shared one.
    LinkRegulator(panel, *inPort, first, 1, 0);
    // Slot 0 is cleared, and slot 1 holds the new regulator.
    EXPECT_EQ(inPort->GetRegulator(0), nullptr);
    EXPECT_EQ(inPort->GetRegulator(1), first);

    // A regulator moves: the element that had it loses it.
    auto* other = Make<CInPort>(TYPE_INPORT);
    // Linking the same regulator to another in-port takes it out of the first in-port's slot 1.
    chrom.AddInPort(other);
    LinkRegulator(panel, *other, first, 0, 0);
    EXPECT_EQ(inPort->GetRegulator(1), nullptr);
    EXPECT_EQ(other->GetRegulator(0), first);
}

TEST_F(ElementRoutinesTest, LinkingAThermostatToABoardTapWithoutPowerModuleLowersItsMaximum) {
    CThermostat* thermostat = AddThermostat(4, 450.0f);
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);

    // Heater number 4 finds the thermostat; with no power module in the board list, the maximum
    // drops from 450 to 150, and the new method is flagged for refresh.
    LinkThermostat(panel, *tap, 3, 4, 1, kFromFile);
    EXPECT_EQ(tap->GetThermostat(), thermostat);
    EXPECT_FLOAT_EQ(thermostat->GetMaxTemp(), 150.0f);
    EXPECT_EQ(panel.Methods().IsRefreshNewMethod(), 1);

    // No thermostat has heater 9, so the tap's link is cleared.
    LinkThermostat(panel, *tap, 3, 9, 1, kFromFile);
    EXPECT_EQ(tap->GetThermostat(), nullptr);
}

TEST_F(ElementRoutinesTest, ThermostatReferenceByCaller) {
    CPowerModule& power = AddPowerModule();
    CThermostat* thermostat = AddThermostat(3);
    // The power module maps heater 3 to kind 2 with number 5; the thermostat's subtype is set to
    // match that kind.
    thermostat->SetSubType(2);
    power.SetThermType(3, 2);
    power.SetThermNumber(3, 5);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);

    // A PC names the heater map's number of the kind.
    LinkThermostat(panel, *vaporizer, 2, 5, 0, kFromPc);
    // The PC's number 5 resolves through the heater map to the thermostat on heater 3.
    ASSERT_EQ(vaporizer->GetThermostat(), thermostat);
    std::string out;
    EXPECT_EQ(GetThermostatRef(panel, *vaporizer, 2, out, kFromPc), "5");
    // A file reads an index among thermostats of kind 2: 0 for this one, and 1, the count, once
    // the link is cleared.
    EXPECT_EQ(GetThermostatRef(panel, *vaporizer, 2, out, kFromFile), "0");
    vaporizer->ClearThermostat();
    EXPECT_EQ(GetThermostatRef(panel, *vaporizer, 2, out, kFromPc), "0");
    EXPECT_EQ(GetThermostatRef(panel, *vaporizer, 2, out, kFromFile), "1");
    out = "stale";
    // Index 0 gives the heater-map number 5, index 1 (the count) gives "0", and index 2 leaves the
    // text unchanged.
    EXPECT_EQ(GetThermHeaterNumberByIndex(panel, 2, 0, out), "5");
    EXPECT_EQ(GetThermHeaterNumberByIndex(panel, 2, 1, out), "0");
    out = "stale";
    EXPECT_EQ(GetThermHeaterNumberByIndex(panel, 2, 2, out), "stale");
}

TEST_F(ElementRoutinesTest, MaximumTemperatureLimitByHeatedElement) {
    struct Case {
        const char* what;
        std::function<CElement*(CChromatograph&, CPowerModule&, CThermostat&)> make;
        float limit;
    };
    auto detector = [](uint16_t subType) {
        return [subType](CChromatograph& c, CPowerModule&, CThermostat& t) {
            CDetector* d = CreateDetector(subType).release();
            c.AddDetector(d);
            d->SetThermostat(&t);
            return static_cast<CElement*>(d);
        };
    };
    auto boardTap = [](uint16_t groupEntry, uint8_t highMax) {
        return [groupEntry, highMax](CChromatograph& c, CPowerModule& power, CThermostat& t) {
            auto* tap = Make<CTap>(TYPE_TAP);
            tap->SetPhysicalNumber(2);
            c.AddTap(tap);
            tap->SetThermostat(&t);
            power.SetTapConfig(2 * 6 + 1, groupEntry);
            t.SetEnableHighMaxTemp(highMax);
            return static_cast<CElement*>(tap);
        };
    };
    auto valve = [](uint8_t virtualType, const char* name) {
        return [virtualType, name](CChromatograph& c, CPowerModule&, CThermostat& t) {
            auto* tap = Make<CMultiPosValve>(TYPE_TAP);
            tap->SetVirtualType(virtualType);
            tap->SetValveName(name);
            c.AddTap(tap);
            tap->SetThermostat(&t);
            return static_cast<CElement*>(tap);
        };
    };
    auto single = [](uint16_t subType) {
        return [subType](CChromatograph& c, CPowerModule&, CThermostat& t) {
            auto* st = Make<CSingleTherm>(TYPE_ST, subType);
            c.AddSingleTherm(st);
            st->SetThermostat(&t);
            return static_cast<CElement*>(st);
        };
    };
    // The limit follows whatever element the thermostat heats, falling back to 450. For framed
    // valves the name matters: "ABWT" gives 330, while "WTAB" gives 225, as a serial valve does.
    // Board taps depend on the group entry and on whether a high maximum is enabled.
    const Case cases[] = {
        {"nothing heated", [](CChromatograph&, CPowerModule&, CThermostat&) { return nullptr; }, 450},
        {"PID", detector(DET_PID), 250},
        {"FPD", detector(DET_FPD), 400},
        {"TCD", detector(DET_TCD), 350},
        {"CCD", detector(DET_CCD), 350},
        {"AAD", detector(DET_AAD), 420},
        {"FID", detector(DET_FID), 450},
        {"vaporizer",
         [](CChromatograph& c, CPowerModule&, CThermostat& t) {
             auto* v = Make<CVaporizer>(TYPE_VAP);
             c.AddVaporizer(v);
             v->SetThermostat(&t);
             return static_cast<CElement*>(v);
         },
         550},
        {"column", single(CSingleTherm::kSubTypeColumn), 450},
        {"single thermostat 3", single(3), 550},
        {"single thermostat 2", single(2), 400},
        {"serial valve", valve(TAP_MPV_SERIAL, "ABWT"), 225},
        {"framed valve with WT", valve(TAP_MPV_FRAMED, "ABWT"), 330},
        {"framed valve, WT too early", valve(TAP_MPV_FRAMED, "WTAB"), 225},
        {"tap group 1", boardTap(1, 1), 250},
        {"tap group 2", boardTap(2, 0), 450},
        {"tap, high maximum allowed", boardTap(0, 1), 350},
        {"tap", boardTap(3, 0), 150},
    };
    // Each case gets a fresh model, board list and panel, so no element from an earlier case can
    // change the limit.
    for (const Case& c : cases) {
        CChromatograph model;
        DeviceList list;
        CPanel over;
        over.Wiring().chrom = &model;
        over.Wiring().deviceList = &list;
        auto& power = panel_rig::AddBoard<CPowerModule>(list, kBoardPowerModule, 0x51);
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        model.AddThermostat(thermostat);
        c.make(model, power, *thermostat);
        EXPECT_FLOAT_EQ(GetThermMaxTempLimit(over, model, *thermostat), c.limit) << c.what;
    }
}

TEST_F(ElementRoutinesTest, ControllerRowAndGainDefaults) {
    struct Case {
        uint16_t subType;
        uint32_t number;
        int8_t row;
    };
    // Subtype 0 maps any number, 7 here, to row 0; subtype 1 maps 1 and 2 to rows 4 and 6; subtype
    // 2 maps 2 to row 5; every other pair gives −1.
    for (const Case& c : {Case{0, 7, 0}, Case{1, 1, 4}, Case{1, 2, 6}, Case{2, 2, 5}, Case{2, 3, -1}, Case{1, 3, -1},
                          Case{3, 0, -1}}) {
        CThermostat thermostat;
        thermostat.SetSubType(c.subType);
        thermostat.SetEqualNumber(c.number);
        EXPECT_EQ(GetThermCoefIndex(thermostat), c.row) << c.subType << " " << c.number;
    }

    // SetHeaterKoefDefaults writes into the power module's temperature control at the thermostat's
    // row, row 4 for subtype 1, number 1.
    CPowerModule& power = AddPowerModule();
    CThermostat thermostat;
    thermostat.SetSubType(1);
    thermostat.SetEqualNumber(1);
    struct Gains {
        uint8_t heatingType;
        int16_t kpro, kint, kdif;
    };
    // The gains depend on heating type: type 0 gives 25, 30 and 40, and type 2 gives 5, 3 and 50.
    for (const Gains& g : {Gains{0, 25, 30, 40}, Gains{2, 5, 3, 50}}) {
        thermostat.SetHeatingType(g.heatingType);
        SetHeaterKoefDefaults(panel, thermostat);
        EXPECT_EQ(power.GetTempControl().GetRowHeatingType(4), g.heatingType);
        EXPECT_EQ(power.GetTempControl().GetKoef(0, 4), g.kpro);
        EXPECT_EQ(power.GetTempControl().GetKoef(1, 4), g.kint);
        EXPECT_EQ(power.GetTempControl().GetKoef(2, 4), g.kdif);
    }
}

TEST_F(ElementRoutinesTest, ProgrammeTemperatureOverTheMaximumIsKeptAndShown) {
    CThermostat* thermostat = AddThermostat(0, 350.0f);
    // 400 is over the 350 maximum but is stored as written.
    SetIsoThermField(panel, *thermostat, 0, ParamValue::Text("400"), kFromPc, METHOD_SLOT_COMP1, 0);
    EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_COMP1, 0).GetValue(), 400.0f);
    const std::vector<MessageRecord> messages = PanelMessages();
    // Exactly one panel message results, naming the thermostat by its unique number and carrying
    // code 1533.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].number, Uid(*thermostat));
    EXPECT_EQ(messages[0].code, 1533u);
}

TEST_F(ElementRoutinesTest, ColumnStepBelowTheLowestReachableTemperatureIsRaised) {
    CThermostat* thermostat = AddThermostat(0);
    thermostat->SetMinDestTemp(10.0f);
    chrom.GetAmbientStore().PushTemperature(20.0f);

    SetIsoThermField(panel, *thermostat, 0, ParamValue::Text("5"), kFromPc, METHOD_SLOT_WORK, 1);
    // 5 is raised to 30, which equals the ambient 20 plus the 10 from SetMinDestTemp, and one
    // message with code 1537 reports it.
    EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_WORK, 0).GetValue(), 30.0f);
    std::vector<MessageRecord> messages = PanelMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].code, 1537u);

    // Cryogenic cooling reaches lower.
    thermostat->SetCryo(1);
    // With cryogenic cooling set, the same 5 is kept and no message is queued.
    SetIsoThermField(panel, *thermostat, 0, ParamValue::Text("5"), kFromPc, METHOD_SLOT_WORK, 1);
    EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_WORK, 0).GetValue(), 5.0f);
    EXPECT_TRUE(PanelMessages().empty());
}

TEST_F(ElementRoutinesTest, StepFieldsGrowTheProgrammeOnlyForPcsAndTheMethodReader) {
    CThermostat* thermostat = AddThermostat(0);
    // Step 2's time from the method reader, step 3's rate from a PC.
    SetIsoThermField(panel, *thermostat, 2 * 3 + 1, ParamValue::Text("1.5"), kSourceMethodFile, METHOD_SLOT_NEW, 0);
    // Index = step × 3 + field: 2 × 3 + 1 is step 2's time, so the method reader grows the
    // programme to three steps and 1.5 becomes 9000.
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_NEW), 3);
    EXPECT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_NEW, 2).GetTime().Get(), 9000u);
    // 3 × 3 + 2 is step 3's rate; the PC write grows the programme to four steps.
    SetIsoThermField(panel, *thermostat, 3 * 3 + 2, ParamValue::Text("7.5"), kFromPc, METHOD_SLOT_NEW, 0);
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_NEW), 4);
    EXPECT_FLOAT_EQ(thermostat->GetIsoTherm(METHOD_SLOT_NEW, 3).GetRate(), 7.5f);

    // The front panel past the end: nothing anywhere, step 0 included.
    SetIsoThermField(panel, *thermostat, 5 * 3, ParamValue::Text("99"), kFromFile, METHOD_SLOT_NEW, 0);
    // 5 × 3 is step 5, past the four steps, and a file write there changes no count or value.
    EXPECT_EQ(thermostat->GetIsoThermsCount(METHOD_SLOT_NEW), 4);
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_NE(thermostat->GetIsoTherm(METHOD_SLOT_NEW, i).GetValue(), 99.0f) << i;
    }
}

TEST_F(ElementRoutinesTest, TapSwitchingFields) {
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    // A board tap: two fields a switching, the time second.
    SetTapSwitching(*tap, 3 * 2 + 1, ParamValue::Text("1.5"), kFromPc, METHOD_SLOT_COMP1);
    EXPECT_EQ(tap->GetSwitchingsCount(METHOD_SLOT_COMP1), 4);
    EXPECT_EQ(tap->GetSwitching(METHOD_SLOT_COMP1, 3).GetTime().Get(), 9000u);
    // Field 0 of a switching is its enabled flag.
    SetTapSwitching(*tap, 3 * 2, ParamValue::Text("0"), kFromPc, METHOD_SLOT_COMP1);
    EXPECT_EQ(tap->GetSwitching(METHOD_SLOT_COMP1, 3).IsEnabled(), 0);
    // The panel writes past the end to nothing.
    SetTapSwitching(*tap, 6 * 2 + 1, ParamValue::Text("2"), kFromFile, METHOD_SLOT_COMP1);
    EXPECT_EQ(tap->GetSwitchingsCount(METHOD_SLOT_COMP1), 4);
    EXPECT_EQ(tap->GetSwitching(METHOD_SLOT_WORK, 0).GetTime().Get(), 0u);

    // A multi-position valve: enabled, position, time; a position it does not have becomes 0.
    auto* valve = Make<CMultiPosValve>(TYPE_TAP);
    valve->SetVirtualType(TAP_MPV_SERIAL);
    valve->SetPosCount(4);
    chrom.AddTap(valve);
    struct Case {
        uint8_t position;
        uint8_t stored;
    };
    // From a file on an empty programme, the count becomes 1 and switching 0's position stays 0.
    SetTapSwitching(*valve, 1 * 3 + 1, ParamValue::Byte(3), kFromFile, METHOD_SLOT_WORK);
    EXPECT_EQ(valve->GetSwitchingsCount(METHOD_SLOT_WORK), 1);
    EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_WORK, 0).GetPosition(), 0);
    // With four positions, 3 is kept, while 4 and 9 are past the last position and become 0.
    for (const Case& c : {Case{3, 3}, Case{4, 0}, Case{9, 0}}) {
        SetTapSwitching(*valve, 1 * 3 + 1, ParamValue::Text(std::to_string(c.position)), kFromPc,
                              METHOD_SLOT_WORK);
        EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_WORK, 1).GetPosition(), c.stored) << int(c.position);
    }
    // 1 × 3 + 2 is switching 1's time; 2 becomes 12000 = 2 × 6000.
    SetTapSwitching(*valve, 1 * 3 + 2, ParamValue::Text("2"), kFromPc, METHOD_SLOT_WORK);
    EXPECT_EQ(valve->GetSwitching(METHOD_SLOT_WORK, 1).GetTime().Get(), 12000u);

    // Start position 4 is past the valve's positions and becomes 0, and 3 is kept; the board tap
    // given 3 stores 1.
    SetTapStartPosition(panel, *valve, ParamValue::Byte(4));
    EXPECT_EQ(valve->GetStartPosition(), 0);
    SetTapStartPosition(panel, *valve, ParamValue::Byte(3));
    EXPECT_EQ(valve->GetStartPosition(), 3);
    SetTapStartPosition(panel, *tap, ParamValue::Byte(3));
    EXPECT_EQ(tap->GetStartPosition(), 1);

    // Only taps that carry a prelaunch keep one.
    SetTapPrelaunch(*tap, ParamValue::Byte(5), METHOD_SLOT_WORK);
    SetTapPrelaunch(*valve, ParamValue::Byte(1), METHOD_SLOT_WORK);
    // The board tap stores 1 after being given 5, while the valve stays 0.
    EXPECT_EQ(tap->GetPrelaunch(METHOD_SLOT_WORK), 1);
    EXPECT_EQ(valve->GetPrelaunch(METHOD_SLOT_WORK), 0);
}

TEST_F(ElementRoutinesTest, PositionTextsByCaller) {
    struct Case {
        uint8_t virtualType;
        uint8_t position;
        ParamSource source;
        std::string text;
    };
    // Serial valves show position + 1 for both callers; a board tap read by a PC maps 0 → "2", 1 →
    // "3" and 3 → "1". File callers get language strings, and position 200 falls to string 123.
    const Case cases[] = {
        {TAP_MPV_SERIAL, 3, kFromPc, "4"},     {TAP_MPV_SERIAL, 3, kFromFile, "4"},
        {TAP_MPV_FRAMED, 1, kFromPc, "1"},     {TAP_MPV_FRAMED, 0, kFromFile, Shown(441)},
        {TAP_MPV_FRAMED, 1, kFromFile, Shown(442)},
        {TAP_BOARD, 0, kFromPc, "2"},          {TAP_BOARD, 1, kFromPc, "3"},
        {TAP_BOARD, 3, kFromPc, "1"},          {TAP_BOARD, 1, kFromFile, Shown(538)},
        {TAP_BOARD, 2, kFromFile, Shown(441)}, {TAP_BOARD, 3, kFromFile, Shown(442)},
        {TAP_BOARD, 200, kFromFile, Shown(123)},
    };
    for (const Case& c : cases) {
        CTap tap;
        tap.SetVirtualType(c.virtualType);
        tap.SetHWPosition(c.position);
        std::string out = "stale";
        EXPECT_EQ(GetTapPositionText(out, tap, c.source), c.text)
            << int(c.virtualType) << " " << int(c.position) << " " << c.source;
    }

    CClapan clapan;
    // For a PC, 0, 1 and 2 read "2", "1" and "0", and 200 leaves the text unchanged.
    for (const auto& [position, text] : {std::pair{0, "2"}, {1, "1"}, {2, "0"}, {200, "stale"}}) {
        clapan.SetHWPosition(static_cast<uint8_t>(position));
        std::string out = "stale";
        EXPECT_EQ(GetClapanPositionText(out, clapan, kFromPc), text) << position;
    }
    // For a file, positions 0, 1 and 2 read language strings 123, 8 and 9.
    for (const auto& [position, string] : {std::pair{0, 123}, {1, 8}, {2, 9}}) {
        clapan.SetHWPosition(static_cast<uint8_t>(position));
        std::string out = "stale";
        EXPECT_EQ(GetClapanPositionText(out, clapan, kFromFile), Shown(static_cast<uint16_t>(string)))
            << position;
    }
}

TEST_F(ElementRoutinesTest, DetectorsOfAKindCloseTheGapOneLeaves) {
    std::vector<CDetector*> pids;
    for (uint8_t number = 0; number < 3; ++number) {
        CDetector* detector = CreateDetector(DET_PID).release();
        chrom.AddDetector(detector);
        detector->SetDetectorNumber(number);
        pids.push_back(detector);
    }
    CDetector* fid = CreateDetector(DET_FID).release();
    chrom.AddDetector(fid);
    fid->SetDetectorNumber(4);
    // Three PIDs numbered 0 to 2 make the next PID number 3; the FID's 4 is not counted.
    EXPECT_EQ(GetNextDetectorNumber(chrom, DET_PID), 3);

    // Closing the gap PID 0 leaves moves the others down by one. Each is renamed with string 57
    // and its number + 1, so number 0 becomes "-1". The FID is untouched.
    CloseDetectorNumberGap(chrom, *pids[0]);
    EXPECT_EQ(pids[1]->GetDetectorNumber(), 0);
    EXPECT_EQ(pids[2]->GetDetectorNumber(), 1);
    EXPECT_EQ(pids[1]->GetName(), GetLangString(57, 0) + "-1");
    EXPECT_EQ(pids[2]->GetPanelName(), GetLangString(57, 0) + "-2");
    EXPECT_EQ(fid->GetDetectorNumber(), 4);

    // Only a detector numbered 0: the next is 0 too, settled when the kind changes.
    EXPECT_EQ(GetNextDetectorNumber(chrom, DET_NPD), 0);
    // Even after a detector of the kind takes 0, the next number stays 0.
    pids[2]->SetSubType(DET_NPD);
    pids[2]->SetDetectorNumber(0);
    EXPECT_EQ(GetNextDetectorNumber(chrom, DET_NPD), 0);
}

TEST_F(ElementRoutinesTest, InPortReleasesItsTapAndVaporizer) {
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    tap->SetEnabled(0);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    chrom.GetChannel(0).AddElement(vaporizer);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    inPort->SetTap(tap);
    inPort->SetVaporizer(vaporizer);

    // The disabled tap is re-enabled, taken out of channel 0 and unlinked. The vaporizer leaves
    // channel 0 but stays linked to the in-port.
    ReleaseInPortTap(panel, METHOD_SLOT_COMP2, *inPort, 1);
    ReleaseInPortVaporizer(panel, METHOD_SLOT_COMP2, *inPort, 0);
    EXPECT_EQ(tap->IsEnabled(), 1);
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(tap));
    EXPECT_FALSE(chrom.GetChannel(0).HasElement(vaporizer));
    EXPECT_EQ(inPort->GetTap(), nullptr);
    EXPECT_EQ(inPort->GetVaporizer(), vaporizer);
    // The tap's change is queued under slot 0, though the call names COMP2; the vaporizer's is
    // queued under COMP2.
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {0, Uid(*tap), 163, 0}));
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {METHOD_SLOT_COMP2, Uid(*vaporizer), 122, 0}));
}

TEST_F(ElementRoutinesTest, InPortTypeSetsTheInjectorsColumnType) {
    auto* inPort = Make<CInPort>(TYPE_INPORT, 1);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ);
    chrom.AddInjector(injector);
    injector->SetInPort(inPort);
    inPort->SetRegulator(3, AddRegulator(0, 0));

    // From a file, in-port type 1 sets the injector's column type to 1 and keeps slot 3's
    // regulator, queueing a change for both injector and in-port.
    ApplyInPortType(panel, *inPort, 0, 0, kFromFile);
    EXPECT_EQ(injector->GetColumnType(), 1);
    EXPECT_NE(inPort->GetRegulator(3), nullptr);
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {0, Uid(*injector), 264, 0}));
    EXPECT_TRUE(panel.Connections().Changes().HasQueued(1, {0, Uid(*inPort), 264, 0}));

    // A PC's change of type empties the in-port's regulator slots; a packed column controls no leak.
    inPort->SetInPortType(0);
    inPort->SetLeaklessControl(1);
    // Type 0 from a PC gives column type 0, clears leak control and empties slot 3.
    ApplyInPortType(panel, *inPort, 0, 0, kFromPc);
    EXPECT_EQ(injector->GetColumnType(), 0);
    EXPECT_EQ(inPort->GetLeaklessControl(), 0u);
    EXPECT_EQ(inPort->GetRegulator(3), nullptr);
}

}  // namespace
