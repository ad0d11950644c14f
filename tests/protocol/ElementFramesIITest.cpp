// Configuration and method frames of detectors, injectors, in-ports, gas indicators and accessories, and the
// regulator-link frame: which entries each carries under which conditions and boards, how many values its
// lists and programmes carry, where nested frames go and what the builders count.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CollectRig.h"
#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/ManualExtDev.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "protocol/CadrCollect.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace element_frames_ii_test {

using collect_rig::Entries;
using collect_rig::Entry;
using collect_rig::Make;
using collect_rig::ParamNames;
using Names = std::vector<std::string>;

constexpr uint16_t kPc = 2;  // the PC connection the frames are built for (index 1)

// The names strictly between the first `from` and the first `to` after it; the rest when `to` is absent.
Names Between(const Names& names, const std::string& from, const std::string& to) {
    // Returns the names strictly between the markers. With {"A","B","C","D"}, from "A" and to "C",
    // it returns {"B"}; with an absent `to` it returns {"B","C","D"}. A missing `from` gives a
    // one-item marker list rather than an empty one, so a check against an expected empty list
    // still fails.
    auto begin = std::find(names.begin(), names.end(), from);
    if (begin == names.end()) {
        return {"<no " + from + ">"};
    }
    // Steps past `from`, so `from` is never part of the result and the search for `to` starts
    // after it.
    ++begin;
    // `to` is searched only from `begin` on, so a `to` that comes before `from` is ignored.
    return Names(begin, std::find(begin, names.end(), to));
}

// A linear search; duplicates make no difference, since only presence is reported.
bool Has(const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Adds element builders and table readers to the rig. Every helper that reads the table also
// clears it, so the next Collect call starts on an empty table and its returned count can be
// compared with the table's entry count.
class FramesIITest : public collect_rig::CollectRig {
protected:
    // Sets the channel count before handing the regulator to chrom. The returned reference is to
    // that same object, so tests can pass its address to SetRegulator on the element under test.
    CRegulator& AddRegulator(uint8_t regType, uint8_t channels = 1) {
        auto* regulator = Make<CRegulator>(TYPE_REG, regType);
        regulator->SetChannelCount(channels);
        chrom.AddRegulator(regulator);
        return *regulator;
    }
    // The subtype decides which thermostat lists count it: detector lists respond to subtype 1,
    // and sampler lists to subtype 10.
    CThermostat& AddThermostat(uint16_t subType) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        chrom.AddThermostat(thermostat);
        return *thermostat;
    }
    CDetector& AddDetector(uint16_t subType) {
        // release() gives up the unique_ptr's hold, so the detector is not deleted with the
        // temporary; it goes on through the pointer given to AddDetector.
        CDetector* detector = CreateDetector(subType).release();
        chrom.AddDetector(detector);
        return *detector;
    }
    Names TakeNames() {
        // Collect builders append to the table, so the names are read first and the table is
        // cleared straight after. Without the clear, the next frame's names would follow this
        // one's.
        Names names = ParamNames(table);
        ClearTextCadr(table);
        return names;
    }
    // Same as TakeNames, but keeps device name, number, letter and values for whole-entry
    // comparisons.
    std::vector<Entry> TakeEntries() {
        std::vector<Entry> entries = Entries(table);
        ClearTextCadr(table);
        return entries;
    }
    // Values of the first entry of that name; -1 when there is none.
    int ValuesOf(const std::string& name) {
        // Scans every entry and stops at the first match, so with repeated names only the earliest
        // counts. Unlike the Take helpers it does not clear the table, so callers clear it
        // themselves afterwards.
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            if (table.Cadr(i).ParamName == name) {
                return static_cast<int>(table.Cadr(i).ValuesCount);
            }
        }
        // -1 keeps "no such entry" apart from an entry that carries zero values.
        return -1;
    }
    std::string Read(uint32_t addrClass, const CElement& element, uint32_t param) {
        std::string out;
        // Reads through the same connection number the frames are built for, so the text can be
        // compared directly with a frame entry's value.
        return GetParametr(panel, addrClass, element.GetUniqueNumber(), param, 0, out, kPc);
    }
    // What a nested builder alone appends, as entries; its count goes to `count` when asked.
    template <typename Build>
    std::vector<Entry> Alone(Build build, uint16_t* count = nullptr) {
        // A separate table with the same dictionaries, so entries built here carry the same names
        // as those in the main table and compare equal.
        TextCadrTable other;
        other.SetDictionaries(devNames, paramNames);
        // The builder's return value is its count, which may differ from the number of entries
        // appended, so it is reported separately.
        const uint16_t n = build(other);
        if (count != nullptr) {
            *count = n;
        }
        return Entries(other);
    }
};

// --- detectors ---

TEST_F(FramesIITest, FlameDetectorChoosesItsRegulatorsByTheOldGasBoardFlag) {
    // Both boards are present, so the choice between one regulator list and three rests on the
    // detector's UseOldGasBoard flag alone.
    panel.Status().SetGasModulePresent();
    panel.Status().SetFuncRegulatorPresent();
    CDetector& fid = AddDetector(DET_FID);
    fid.SetRegulator(0, &AddRegulator(REG_TYPE_DET, 3));

    const uint16_t count = CollectDetectorConfigCadr(panel, table, fid, kPc);
    // The table was empty before the call, so the returned count must equal the entries appended.
    EXPECT_EQ(count, table.CadrCount());
    EXPECT_EQ(Between(TakeNames(), "Thermostat=", "Frequency="),
              (Names{"UseOldGasBoard=", "Regulator#", "Regulator=", "GCA=", "GCB=", "GCC="}));

    // With the flag set, the single Regulator pair gives way to First, Second and Third lists, all
    // list entries before all value entries.
    fid.SetUseOldGasBoard(1);
    CollectDetectorConfigCadr(panel, table, fid, kPc);
    EXPECT_EQ(Between(TakeNames(), "Thermostat=", "Frequency="),
              (Names{"UseOldGasBoard=", "RegulatorFirst#", "RegulatorSecond#", "RegulatorThird#", "RegulatorFirst=",
                     "RegulatorSecond=", "RegulatorThird=", "GCA=", "GCB=", "GCC="}));
}

TEST_F(FramesIITest, DetectorFrameHeadAndTail) {
    CDetector& fid = AddDetector(DET_FID);
    CollectDetectorConfigCadr(panel, table, fid, kPc);
    const std::vector<Entry> entries = Entries(table);
    // Name maps type and subtype to the frame's device name, which every entry of the frame
    // carries.
    const std::string name = Name(TYPE_DET, DET_FID);
    ASSERT_EQ(name, "FID");
    ASSERT_GE(entries.size(), 3u);
    // The frame opens with CC and then ThermType=, both with the value "1", under the detector's
    // comp number.
    EXPECT_EQ(entries[0], (Entry{name, fid.GetCompNumber(), "CC", "i", {"1"}}));
    EXPECT_EQ(entries[1], (Entry{name, fid.GetCompNumber(), "ThermType=", "i", {"1"}}));
    const Names names = TakeNames();
    EXPECT_EQ(Between(names, "ThermType=", "Thermostat#"),
              (Names{"New", "Channel=", "SerialNumber=", "Name=", "Type=", "M"}));
    EXPECT_EQ(Between(names, "Number=", "<end>"),
              (Names{"PossSignalValue=", "UseDAC=", "KoefDAC=", "OffsetDAC=", "UseFilter="}));

    // "New" is present until the detector is marked as existing.
    fid.SetExist();
    CollectDetectorConfigCadr(panel, table, fid, kPc);
    EXPECT_FALSE(Has(TakeNames(), "New"));
}

TEST_F(FramesIITest, DetectorBlocksBySubtype) {
    // Each case gives the regulator's gas-channel count and the names expected in the two
    // stretches. Every case runs on the same instrument, so detectors and regulators from earlier
    // cases stay registered.
    struct Case {
        uint16_t subType;
        uint8_t gases;  // gas channels of its regulator
        Names regulators;  // between "Thermostat=" and "Frequency=", no board present
        Names settings;    // between "Frequency=" / "GasType=" and "Number="
    };
    const Names flame = {"BurningLevel=", "HydrogenInc=", "Candle=", "FlameControl="};
    const std::vector<Case> cases = {
        {DET_FID, 3, {"GCA=", "GCB=", "GCC="}, flame},
        {DET_NPD, 1, {"GCA=", "GCB=", "GCC="}, {"BurningLevel=", "Candle=", "FlameControl="}},
        {DET_PID, 1, {"GCA="}, {"StartPosition=", "FlameControl="}},
        {DET_FPD, 2, {"GCA=", "GCB=", "GCC="}, {"SupplyFEY=", "ZeroBackground=", "BurningLevel=", "HydrogenInc=",
                                              "Candle=", "FlameControl="}},
        {DET_ECD, 1, {"GCA="}, {"Current="}},
        {DET_TCD, 1, {"GCA=", "GCB="}, {"Power=", "Offset=", "Spiral=", "Inversion=", "BalanceControl="}},
        {DET_TCD, 2, {"GCA=", "GCB="},
         {"Power=", "Offset=", "Spiral=", "Inversion=", "BalanceControl=", "GasTypeSecond="}},
        {DET_ADC, 1, {}, {"Polarity=", "Gain="}},
        {DET_HID, 1, {}, {"Voltage="}},
        {DET_PDD, 1, {}, {}},
        {DET_CCD, 1, {"GCA="}, {"Power=", "Offset=", "Sensor=", "Inversion=", "BalanceControl="}},
        {DET_AAD, 1, {"GCA=", "GCB=", "GCC="}, {"Range="}},
        {DET_OTHER, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "subtype " << c.subType << " gases " << int(c.gases));
        CDetector& detector = AddDetector(c.subType);
        // Every detector gets a fresh detector-type regulator with the case's gas count in slot 0.
        detector.SetRegulator(0, &AddRegulator(REG_TYPE_DET, c.gases));
        CollectDetectorConfigCadr(panel, table, detector, kPc);
        Names names = TakeNames();
        EXPECT_EQ(Between(names, "Thermostat=", "Frequency="), c.regulators);
        // An ASSERT failure here ends the whole test body, not just this case.
        ASSERT_TRUE(Has(names, "GasType="));  // every one has gas channel 0
        Names settings = Between(names, "GasType=", "Number=");
        // Subtypes with values up to DET_PID are expected to carry PIDType=. It is removed before
        // comparing, so the case lists need not mention it.
        const bool pidType = c.subType <= DET_PID;
        EXPECT_EQ(Has(settings, "PIDType="), pidType);
        settings.erase(std::remove(settings.begin(), settings.end(), "PIDType="), settings.end());
        EXPECT_EQ(settings, c.settings);
    }
}

TEST_F(FramesIITest, DetectorRegulatorListsWithAGasModuleAndTheirCounts) {
    // Only the gas module board is present, so the detector gets First and Second lists instead of
    // a single Regulator list.
    panel.Status().SetGasModulePresent();
    AddRegulator(REG_TYPE_GM, 1);
    AddRegulator(REG_TYPE_GM, 1);
    AddRegulator(REG_TYPE_DET, 3);  // not in the one-channel lists; the one of the functional-regulator list
    CDetector& tcd = AddDetector(DET_TCD);
    CollectDetectorConfigCadr(panel, table, tcd, kPc);
    // Two one-channel gas-module regulators give three values: one more than the candidates. The
    // three-channel detector regulator is not among them.
    EXPECT_EQ(ValuesOf("RegulatorFirst#"), 3);
    EXPECT_EQ(ValuesOf("RegulatorSecond#"), 3);
    // No thermostat of subtype 1: still one value.
    EXPECT_EQ(ValuesOf("Thermostat#"), 1);
    EXPECT_EQ(Between(TakeNames(), "Thermostat=", "Frequency="),
              (Names{"RegulatorFirst#", "RegulatorSecond#", "RegulatorFirst=", "RegulatorSecond=", "GCA=", "GCB="}));

    // Two subtype-1 thermostats raise the list to three values, again one above the candidates.
    AddThermostat(1);
    AddThermostat(1);
    // With the functional board also present, the single Regulator# list appears with two values:
    // the one detector-type regulator plus one.
    panel.Status().SetFuncRegulatorPresent();
    CDetector& fid = AddDetector(DET_FID);
    CollectDetectorConfigCadr(panel, table, fid, kPc);
    EXPECT_EQ(ValuesOf("Thermostat#"), 3);
    EXPECT_EQ(ValuesOf("Regulator#"), 2);
}

TEST_F(FramesIITest, SampleMarksOfTheFrameConnection) {
    CDetector& detector = AddDetector(DET_FID);
    // With filtering on, the frame carries two marks: raw under the comp number and filtered under
    // the comp number plus 3.
    detector.SetUseFilter(1);
    SampleRecord running;
    running.RunFlag = 1;
    detector.AddSample(running, 1.0f);
    detector.AddSample(running, 1.0f);
    // The pops take place per connection index, so each index keeps its own raw and filtered
    // flags.
    detector.PopRawSample(1);       // connection index 1 took a marked raw sample
    detector.PopFilteredSample(0);  // index 0 a marked filtered one
    ASSERT_EQ(detector.GetRawFlag(1), 1);
    ASSERT_EQ(detector.GetFilteredFlag(0), 1);

    const int32_t number = detector.GetCompNumber();
    struct Case {
        uint16_t connection;
        std::string raw, filtered;
    };
    // A connection number outside 1-3 reads index 0.
    for (const Case& c : std::vector<Case>{{1, "0", "1"}, {2, "1", "0"}, {3, "0", "0"}, {0, "0", "1"}, {7, "0", "1"}}) {
        SCOPED_TRACE(c.connection);
        // The connection number is passed straight to the builder, so it picks which index's flags
        // go out.
        const uint16_t count = CollectDetectorConfigCadr(panel, table, detector, c.connection);
        EXPECT_EQ(count, table.CadrCount());
        std::vector<Entry> marks;
        for (const Entry& e : TakeEntries()) {
            if (e.paramName == "M") {
                marks.push_back(e);
            }
        }
        EXPECT_EQ(marks, (std::vector<Entry>{{"FID", number, "M", "i", {c.raw}},
                                             {"FID", number + 3, "M", "i", {c.filtered}}}));
    }
    // With filtering off, only the raw mark is sent.
    detector.SetUseFilter(0);
    CollectDetectorConfigCadr(panel, table, detector, kPc);
    const Names names = TakeNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "M"), 1);
}

TEST_F(FramesIITest, DetectorMethodFrameCarriesTheLampProgrammeOfThePidOnly) {
    CDetector& fid = AddDetector(DET_FID);
    // A flame detector's method frame is just its header, counted as one entry.
    EXPECT_EQ(CollectDetectorMethodCadr(panel, table, fid, kPc, 0), 1);
    EXPECT_EQ(TakeNames(), (Names{"CM"}));

    CDetector& pid = AddDetector(DET_PID);
    // The PID detector is also a CSwitcher. A reference dynamic_cast throws std::bad_cast if it is
    // not, so a wrong subtype fails loudly here.
    auto& lamp = dynamic_cast<CSwitcher&>(pid);
    // The programme is stored under kPc, the same connection the frame is built for, so this is
    // the programme that goes out.
    lamp.SetProgram(kPc, SwitchingProgram(0));
    EXPECT_EQ(CollectDetectorMethodCadr(panel, table, pid, kPc, 0), 2);
    // An empty programme still sends one value.
    EXPECT_EQ(ValuesOf("Switch~"), 1);
    EXPECT_EQ(TakeNames(), (Names{"CM", "Switch~"}));
    lamp.SetProgram(kPc, SwitchingProgram(3));
    CollectDetectorMethodCadr(panel, table, pid, kPc, 0);
    // The programme built from 3 sends six values.
    EXPECT_EQ(ValuesOf("Switch~"), 6);
}

// --- injectors ---

class InjectorFramesTest : public FramesIITest {
protected:
    // An injector fed by an in-port holding `slot0` (and `slot1`); both known to the instrument unless `alone`.
    CInjector& AddInjector(uint16_t subType, CRegulator* slot0, CRegulator* slot1 = nullptr, bool alone = false) {
        // Each injector gets its own in-port with the given regulators in slots 0 and 1; a null
        // slot 1 leaves that slot empty.
        auto* inPort = Make<CInPort>(TYPE_INPORT);
        inPort->SetRegulator(0, slot0);
        inPort->SetRegulator(1, slot1);
        auto* injector = Make<CInjector>(TYPE_INJ, subType);
        injector->SetInPort(inPort);
        // Alone elements are owned by `loose` and never registered with chrom, so the instrument
        // sees no user of their regulators. The unique_ptrs free them when the fixture is
        // destroyed.
        if (alone) {
            loose.emplace_back(inPort);
            loose.emplace_back(injector);
        } else {
            chrom.AddInPort(inPort);
            chrom.AddInjector(injector);
        }
        return *injector;
    }
    // Deletes through CElement pointers, for injectors and in-ports alike.
    std::vector<std::unique_ptr<CElement>> loose;
};

TEST_F(InjectorFramesTest, PackedInjectorFramesAndNestedRegulators) {
    CRegulator& carrier = AddRegulator(REG_TYPE_INJ, 1);
    // Subtype 0 is the packed injector; its carrier is an injector-type regulator in the in-port's
    // slot 0.
    CInjector& injector = AddInjector(0, &carrier);
    uint16_t nestedConfigCount = 0;
    uint16_t nestedMethodCount = 0;
    // The regulator's own frames, built alone, are what the injector frames must end with.
    const std::vector<Entry> nestedConfig = Alone(
        [&](TextCadrTable& t) { return CollectRegulatorConfigCadr(panel, t, carrier, kPc); }, &nestedConfigCount);
    const std::vector<Entry> nestedMethod = Alone(
        [&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, carrier, kPc, 0); }, &nestedMethodCount);
    ASSERT_FALSE(nestedConfig.empty());
    ASSERT_FALSE(nestedMethod.empty());

    const uint16_t config = CollectInjectorConfigCadr(panel, table, injector, kPc);
    std::vector<Entry> entries = TakeEntries();
    Names own;
    // Writing the bound as i + nested size < total avoids unsigned wrap-around when the nested
    // part is larger, and leaves only the injector's own leading entries.
    for (size_t i = 0; i + nestedConfig.size() < entries.size(); ++i) {
        own.push_back(entries[i].paramName);
    }
    EXPECT_EQ(own, (Names{"CC", "Channel=", "Name=", "InPort=", "ColumnType=", "GCA=", "GCB=", "GasType="}));
    EXPECT_EQ(std::vector<Entry>(entries.end() - nestedConfig.size(), entries.end()), nestedConfig);
    // The injector's count is its own entries plus the regulator builder's count, not plus its
    // entry total.
    EXPECT_EQ(config, own.size() + nestedConfigCount);

    // Built for slot 3, yet the nested part below must equal the regulator's method frame built
    // for slot 0.
    const uint16_t method = CollectInjectorMethodCadr(panel, table, injector, kPc, 3);
    entries = TakeEntries();
    ASSERT_EQ(entries.size(), 2 + nestedMethod.size());
    EXPECT_EQ(entries[0].paramName, "CM");
    EXPECT_EQ(entries[1].paramName, "PressureSplit=");
    EXPECT_EQ(std::vector<Entry>(entries.begin() + 2, entries.end()), nestedMethod);
    EXPECT_EQ(method, 2 + nestedMethodCount);
}

TEST_F(InjectorFramesTest, RegulatorEntriesByBoards) {
    CRegulator& regulator = AddRegulator(REG_TYPE_GM, 2);
    // The regulator is a two-channel gas-module one, so it belongs to neither the functional-board
    // list nor the injector-regulator lists.
    CInjector& injector = AddInjector(CInjector::kSubTypeCapillary, &regulator);
    const Names regulatorNames = {"UseOldGasBoard=", "Regulator#", "Regulator=", "RegulatorFirst#",
                                  "RegulatorSecond#", "RegulatorFirst=", "RegulatorSecond="};
    // Builds the configuration frame and keeps, in a fixed order, the regulator-related names
    // present. It also checks that GCA= and GCB= go out whatever the boards.
    auto present = [&] {
        CollectInjectorConfigCadr(panel, table, injector, kPc);
        const Names names = TakeNames();
        Names out;
        for (const std::string& n : regulatorNames) {
            if (Has(names, n)) {
                out.push_back(n);
            }
        }
        EXPECT_TRUE(Has(names, "GCA=") && Has(names, "GCB="));
        return out;
    };
    // Without any board, no regulator list goes out.
    EXPECT_EQ(present(), Names{});
    panel.Status().SetFuncRegulatorPresent();
    EXPECT_EQ(present(), (Names{"Regulator#", "Regulator="}));
    CollectInjectorConfigCadr(panel, table, injector, kPc);
    // Only the list's base value is left, because no injector-type regulator exists.
    EXPECT_EQ(ValuesOf("Regulator#"), 1);  // no injector regulator
    // ValuesOf leaves the table filled, so it is cleared before the next build.
    ClearTextCadr(table);
    panel.Status().SetGasModulePresent();
    EXPECT_EQ(present(), (Names{"UseOldGasBoard=", "Regulator#", "Regulator="}));
    // With both boards present, the old-board flag swaps the single pair for First and Second
    // lists, as on detectors.
    injector.SetUseOldGasBoard(1);
    EXPECT_EQ(present(), (Names{"UseOldGasBoard=", "RegulatorFirst#", "RegulatorSecond#", "RegulatorFirst=",
                                "RegulatorSecond="}));
}

TEST_F(InjectorFramesTest, GasModuleOnlyAndTheColumnEntries) {
    panel.Status().SetGasModulePresent();
    CRegulator& regulator = AddRegulator(REG_TYPE_GM, 2);
    CInjector& injector = AddInjector(CInjector::kSubTypeCapillary, &regulator);
    CollectInjectorConfigCadr(panel, table, injector, kPc);
    // Two values: the one gas-module regulator plus one.
    EXPECT_EQ(ValuesOf("RegulatorFirst#"), 2);
    const Names names = TakeNames();
    // On the capillary injector, the column settings sit between GasType= and EqualNumber=.
    EXPECT_EQ(Between(names, "ColumnType=", "GasType="),
              (Names{"RegulatorFirst#", "RegulatorSecond#", "RegulatorFirst=", "RegulatorSecond=", "GCA=", "GCB="}));
    EXPECT_EQ(Between(names, "GasType=", "EqualNumber="),
              (Names{"ColumnLength=", "ColumnDiametr=", "InputPressure=", "ColumnOut=", "PressureInOut=",
                     "HeliumEconomy="}));
}

TEST_F(InjectorFramesTest, CompensationOnlyInAChannel) {
    CRegulator& regulator = AddRegulator(REG_TYPE_INJ, 1);
    // The injector is not yet in any channel, so no compensation entries go out.
    CInjector& injector = AddInjector(0, &regulator);  // joins no channel: the instrument has none
    CollectInjectorConfigCadr(panel, table, injector, kPc);
    Names names = TakeNames();
    EXPECT_FALSE(Has(names, "Compensation#"));
    EXPECT_FALSE(Has(names, "Compensation="));

    // The channel is built on the test's own clock and must have the channel type before it is
    // added.
    CChannel channel(&running.clock);
    channel.SetType(TYPE_CHAN);
    chrom.AddChannel(channel);
    // The injector is added through the instrument's channel at index 0, not through the local
    // object, so GetChannelByElement can find it.
    chrom.GetChannel(0).AddElement(&injector);
    ASSERT_NE(chrom.GetChannelByElement(injector.GetUniqueNumber()), nullptr);
    CollectInjectorConfigCadr(panel, table, injector, kPc);
    // A single value: the instrument has no other element to list.
    EXPECT_EQ(ValuesOf("Compensation#"), 1);
    EXPECT_TRUE(Has(TakeNames(), "Compensation="));
}

TEST_F(InjectorFramesTest, CarrierModeGoesOutUnderItsUsersAndCountsOnce) {
    CRegulator& used = AddRegulator(REG_TYPE_INJ, 2);
    CInjector& injector = AddInjector(CInjector::kSubTypeCapillary, &used);
    uint16_t nestedCount = 0;
    // Only the nested count is wanted here; the entries are built again inside the injector frame.
    Alone([&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, used, kPc, 0); }, &nestedCount);
    const uint16_t count = CollectInjectorMethodCadr(panel, table, injector, kPc, 0);
    std::vector<Entry> entries = TakeEntries();
    // Header, division, dead time, the mode under each user, the split: the mode counted once.
    EXPECT_EQ(count, 5 + nestedCount);
    Names modes;
    for (const Entry& e : entries) {
        // Only names longer than five characters are tested, so compare() never starts before the
        // string begins.
        if (e.paramName.size() > 5 && e.paramName.compare(e.paramName.size() - 5, 5, "Mode~") == 0) {
            modes.push_back(e.devName + "/" + e.paramName);
        }
    }
    // The carrier mode goes out once under the injector (J) and once under its in-port (P), in
    // that order. Only the one counted in the count above is part of the five own entries.
    EXPECT_EQ(modes, (Names{"J/GCAMode~", "P/GCAMode~"}));

    // A carrier nobody in the instrument uses: nothing goes out, the count stays.
    CRegulator& unused = AddRegulator(REG_TYPE_INJ, 2);
    // Registered nowhere, so the instrument holds no element that uses this carrier.
    CInjector& loneInjector = AddInjector(CInjector::kSubTypeCapillary, &unused, nullptr, true);
    uint16_t unusedCount = 0;
    const std::vector<Entry> nestedUnused = Alone(
        [&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, unused, kPc, 0); }, &unusedCount);
    const uint16_t loneCount = CollectInjectorMethodCadr(panel, table, loneInjector, kPc, 0);
    entries = TakeEntries();
    // One entry fewer than the count says: the mode is not sent, yet it is still counted.
    EXPECT_EQ(entries.size(), 4 + nestedUnused.size());
    EXPECT_EQ(loneCount, 5 + unusedCount);
}

TEST_F(InjectorFramesTest, MethodSlotThreeReadsDivisionAndDeadTimeFromThatSlot) {
    CRegulator& regulator = AddRegulator(REG_TYPE_INJ, 2);
    CInjector& injector = AddInjector(CInjector::kSubTypeCapillary, &regulator);
    // Slot 0 and slot 3 get different values, so the frame must show which slot it reads.
    injector.SetDivision(0, 10.0f);
    injector.SetDivision(3, 40.0f);
    const std::vector<Entry> nested =
        Alone([&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, regulator, kPc, 0); });
    CollectInjectorMethodCadr(panel, table, injector, kPc, 3);
    const std::vector<Entry> entries = TakeEntries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[1].paramName, "Division~");
    // The Division~ value matches what the parameter reads for class 3, and the next check proves
    // that differs from class 0.
    EXPECT_EQ(entries[1].values.at(0), Read(3, injector, 261));
    EXPECT_NE(Read(3, injector, 261), Read(0, injector, 261));
    EXPECT_EQ(entries[2].paramName, "DeadTime");
    // The nested regulator part is still the slot-0 method frame, whatever slot the injector frame
    // is built for.
    EXPECT_EQ(std::vector<Entry>(entries.end() - nested.size(), entries.end()), nested);
}

// --- in-ports ---

class InPortFramesTest : public FramesIITest {
protected:
    CInPort& AddInPort(uint16_t subType) {
        auto* inPort = Make<CInPort>(TYPE_INPORT, subType);
        chrom.AddInPort(inPort);
        return *inPort;
    }
    CTap& AddTap() {
        auto* tap = Make<CTap>(TYPE_TAP);
        // Marked as existing before registering, so it counts in the tap lists.
        tap->SetExist();
        chrom.AddTap(tap);
        return *tap;
    }
};

TEST_F(InPortFramesTest, VaporizerAndTapFedEntries) {
    // Subtype 1 is fed by a vaporizer: it gets vaporizer entries and no tap, thermostat or
    // start-position entries.
    CInPort& vapFed = AddInPort(1);
    CollectInPortConfigCadr(panel, table, vapFed, kPc);
    Names names = TakeNames();
    EXPECT_TRUE(Has(names, "Vaporizer#") && Has(names, "Vaporizer="));
    for (const char* absent : {"Tap#", "Tap=", "ThermType=", "Thermostat#", "StartPosition=", "NotRetToStartPos="}) {
        EXPECT_FALSE(Has(names, absent)) << absent;
    }
    // Without a tap, the method frame has no prelaunch and no switching programme.
    CollectInPortMethodCadr(panel, table, vapFed, kPc, 0);
    names = TakeNames();
    EXPECT_FALSE(Has(names, "Prelaunch~"));
    EXPECT_FALSE(Has(names, "Switch~"));

    // Subtype 4 is fed by a tap. Until a tap is set, it still lacks the thermostat block.
    CInPort& tapFed = AddInPort(4);
    CollectInPortConfigCadr(panel, table, tapFed, kPc);
    names = TakeNames();
    EXPECT_TRUE(Has(names, "Tap#") && Has(names, "Tap="));
    EXPECT_FALSE(Has(names, "Vaporizer#"));
    EXPECT_FALSE(Has(names, "ThermType="));

    CTap& tap = AddTap();
    AddTap();
    // The tap's programme is stored under kPc, the connection the in-port frames use.
    tapFed.SetTap(&tap);
    tap.SetProgram(kPc, SwitchingProgram(2));
    CollectInPortConfigCadr(panel, table, tapFed, kPc);
    // Two existing taps give three values, one above the candidates.
    EXPECT_EQ(ValuesOf("Tap#"), 3);
    std::vector<Entry> entries = TakeEntries();
    auto thermType = std::find_if(entries.begin(), entries.end(), [](const Entry& e) {
        return e.paramName == "ThermType=";
    });
    ASSERT_NE(thermType, entries.end());
    // With a tap set, ThermType= is "3", and the thermostat and start-position entries follow it
    // directly.
    EXPECT_EQ(thermType->values, Names{"3"});
    Names after;
    for (auto it = thermType + 1; it != entries.end() && after.size() < 4; ++it) {
        after.push_back(it->paramName);
    }
    EXPECT_EQ(after, (Names{"Thermostat#", "Thermostat=", "StartPosition=", "NotRetToStartPos="}));

    CollectInPortMethodCadr(panel, table, tapFed, kPc, 0);
    // The programme built from 2 sends four values.
    EXPECT_EQ(ValuesOf("Switch~"), 4);
    names = TakeNames();
    EXPECT_TRUE(Has(names, "Prelaunch~"));  // a board tap carries a prelaunch
}

TEST_F(InPortFramesTest, RegulatorListsAndSeptumPurge) {
    CInPort& inPort = AddInPort(1);
    CollectInPortConfigCadr(panel, table, inPort, kPc);
    // No injector-type regulator exists, so only the list's base value goes out.
    EXPECT_EQ(ValuesOf("RegulatorThird#"), 1);
    Names names = TakeNames();
    // With nothing in its slots, the vaporizer-fed in-port carries only the third-regulator pair
    // between Valve= and GCA=.
    EXPECT_EQ(Between(names, "Valve=", "GCA="), (Names{"RegulatorThird#", "RegulatorThird="}));

    struct Case {
        uint8_t gases;
        bool septumPurge;
        bool division;
    };
    // One gas channel gives septum purge but no division, two give both, and three give division
    // without septum purge. None of them gives the gas saver.
    for (const Case& c : std::vector<Case>{{1, true, false}, {2, true, true}, {3, false, true}}) {
        SCOPED_TRACE(int(c.gases));
        // Each case puts a fresh regulator into slot 0; the previous one stays registered with the
        // instrument.
        inPort.SetRegulator(0, &AddRegulator(REG_TYPE_INJ, c.gases));
        CollectInPortMethodCadr(panel, table, inPort, kPc, 0);
        names = TakeNames();
        EXPECT_EQ(Has(names, "SeptumPurge~"), c.septumPurge);
        EXPECT_EQ(Has(names, "Division~"), c.division);
        EXPECT_FALSE(Has(names, "GasSaver~"));
    }
    // The packed in-port (subtype 0) carries the gas saver and no division.
    CInPort& packed = AddInPort(0);
    CollectInPortMethodCadr(panel, table, packed, kPc, 0);
    names = TakeNames();
    EXPECT_TRUE(Has(names, "GasSaver~"));
    EXPECT_FALSE(Has(names, "Division~"));
}

TEST_F(InPortFramesTest, ThreeRegulatorFramesThenTheThermostatFrame) {
    CInPort& inPort = AddInPort(1);
    CRegulator* regulators[3] = {&AddRegulator(REG_TYPE_INJ, 1), &AddRegulator(REG_TYPE_INJ, 1),
                                 &AddRegulator(REG_TYPE_INJ, 1)};
    for (uint8_t slot = 0; slot < 3; ++slot) {
        inPort.SetRegulator(slot, regulators[slot]);
    }
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    // The thermostat is reached through the vaporizer; the assertion makes sure the in-port
    // reports it, so its frame must be nested.
    CThermostat& thermostat = AddThermostat(2);
    vaporizer->SetThermostat(&thermostat);
    inPort.SetVaporizer(vaporizer);
    ASSERT_EQ(inPort.GetThermostat(), &thermostat);

    // The same ordering rule is checked for the configuration frame and then for the method frame.
    for (const bool method : {false, true}) {
        SCOPED_TRACE(method);
        std::vector<Entry> nested;
        uint16_t nestedCount = 0;
        // Nested parts are expected in slot order 0, 1, 2, then the thermostat's frame last.
        for (CRegulator* regulator : regulators) {
            uint16_t n = 0;
            const std::vector<Entry> one = Alone(
                [&](TextCadrTable& t) {
                    return method ? CollectRegulatorMethodCadr(panel, t, *regulator, kPc, 0)
                                  : CollectRegulatorConfigCadr(panel, t, *regulator, kPc);
                },
                &n);
            // The sum is cast back because adding two uint16_t values promotes to int.
            nestedCount = static_cast<uint16_t>(nestedCount + n);
            nested.insert(nested.end(), one.begin(), one.end());
        }
        uint16_t n = 0;
        const std::vector<Entry> therm = Alone(
            [&](TextCadrTable& t) {
                return method ? CollectThermostatMethodCadr(panel, t, thermostat, kPc, 0)
                              : CollectThermostatConfigCadr(panel, t, thermostat, kPc);
            },
            &n);
        nestedCount = static_cast<uint16_t>(nestedCount + n);
        // Without this, an empty thermostat frame would let a missing thermostat section pass
        // unnoticed.
        ASSERT_FALSE(therm.empty());
        nested.insert(nested.end(), therm.begin(), therm.end());

        // The method frame is built for slot 2, while the nested parts above were built for slot
        // 0, and the tail must still match them.
        const uint16_t count = method ? CollectInPortMethodCadr(panel, table, inPort, kPc, 2)
                                      : CollectInPortConfigCadr(panel, table, inPort, kPc);
        const std::vector<Entry> entries = TakeEntries();
        ASSERT_GT(entries.size(), nested.size());
        EXPECT_EQ(std::vector<Entry>(entries.end() - nested.size(), entries.end()), nested);
        const size_t own = entries.size() - nested.size();
        for (size_t i = 0; i < own; ++i) {
            // Every entry before the nested tail belongs to the in-port, which carries the device
            // name P.
            EXPECT_EQ(entries[i].devName, "P") << entries[i].paramName;
        }
        // As with injectors, the count is the own entries plus each nested builder's count.
        EXPECT_EQ(count, own + nestedCount);
    }
}

// --- regulator links ---

TEST_F(FramesIITest, EmptyInstrumentHasNoRegulatorLinks) {
    // No elements means no entries, and the count is zero too.
    EXPECT_EQ(CollectRegulatorLinksCadr(panel, table, kPc), 0);
    EXPECT_EQ(table.CadrCount(), 0);
}

TEST_F(FramesIITest, RegulatorLinksWithOnlyAFunctionalRegulatorBoard) {
    // Only the functional-regulator board is present, so elements use the single Regulator= entry
    // where they have one.
    panel.Status().SetFuncRegulatorPresent();
    auto* inPort = Make<CInPort>(TYPE_INPORT, 1);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ, CInjector::kSubTypeCapillary);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    auto* tap = Make<CTap>(TYPE_TAP);
    // Only a virtual tap is present; it still sends four gas entries and First and Second
    // regulator entries.
    tap->SetVirtualType(TAP_VIRTUAL);
    chrom.AddTap(tap);
    AddDetector(DET_FPD);
    AddDetector(DET_TCD);
    chrom.AddClapan(Make<CClapan>(TYPE_CLAPAN));
    // Five single thermostats with subtypes 1 to 5. Only subtypes 3 and 5 appear in the expected
    // lines.
    for (uint16_t zone : {1, 2, 3, 4, 5}) {
        chrom.AddSingleTherm(Make<CSingleTherm>(TYPE_ST, zone));
    }
    chrom.AddGasIndicator(Make<CGasIndicator>(TYPE_GI));
    auto* manual = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    chrom.AddExtDev(manual);
    // The pyrolysis device, the valve and subtypes 1, 2 and 4 of the single thermostats send no
    // link lines; the manual device sends two.
    chrom.AddExtDev(Make<CPyrolysis>(TYPE_ED, EXT_DEV_PYR));

    const uint16_t count = CollectRegulatorLinksCadr(panel, table, kPc);
    std::vector<std::string> lines;
    for (const Entry& e : Entries(table)) {
        // Every link entry uses the letter "i".
        EXPECT_EQ(e.letter, "i");
        lines.push_back(e.devName + " " + e.paramName);
    }
    // The count equals the number of lines.
    EXPECT_EQ(count, lines.size());
    const std::string st5 = Name(TYPE_ST, 5);
    const std::string st3 = Name(TYPE_ST, 3);
    ASSERT_EQ(st5, "RE");
    const std::string tapName = GetElementTextName(devNames, *tap);
    // The order follows element kinds: injectors, in-ports, taps, detectors, then the remaining
    // link holders. Within an element, gas entries come before regulator entries.
    EXPECT_EQ(lines, (Names{"J GCA=", "J GCB=", "J Regulator=",
                            "P GCA=", "P GCB=", "P GCC=", "P Regulator=", "P RegulatorThird=",
                            tapName + " GCA=", tapName + " GCB=", tapName + " GCC=", tapName + " GCD=",
                            tapName + " RegulatorFirst=", tapName + " RegulatorSecond=",
                            "FPD GCA=", "FPD GCB=", "FPD GCC=", "FPD Regulator=",
                            "TCD GCA=",
                            "V GCA=", "V RegulatorFirst=",
                            st3 + " GCA=", st3 + " RegulatorFirst=", "RE GCA=", "RE RegulatorFirst=",
                            "GI GCA=", "GI RegulatorFirst=",
                            "ED GCA=", "ED RegulatorFirst="}));
    // Each under its own number.
    for (size_t i = 0; i < table.CadrCount(); ++i) {
        // Entries named RE must carry the comp number of the element GetSingleTherm(4) returns.
        if (table.Cadr(i).DevName == "RE") {
            EXPECT_EQ(table.Cadr(i).DevNumber, chrom.GetSingleTherm(4)->GetCompNumber());
        }
    }
}

TEST_F(FramesIITest, RegulatorLinksOnTheGasModulePath) {
    // With only the gas module, the injector, in-port and detectors use RegulatorFirst= and
    // friends instead of Regulator=.
    panel.Status().SetGasModulePresent();
    auto* inPort = Make<CInPort>(TYPE_INPORT, 0);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ, 0);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    AddDetector(DET_FID);
    AddDetector(DET_ECD);
    CollectRegulatorLinksCadr(panel, table, kPc);
    std::vector<std::string> lines;
    for (const Entry& e : Entries(table)) {
        lines.push_back(e.devName + " " + e.paramName);
    }
    // The FID sends three regulator entries here and the ECD one, whereas on the functional board
    // the FPD sent a single Regulator=.
    EXPECT_EQ(lines, (Names{"J GCA=", "J GCB=", "J RegulatorFirst=",
                            "P GCA=", "P GCB=", "P GCC=", "P RegulatorFirst=", "P RegulatorThird=",
                            "FID GCA=", "FID GCB=", "FID GCC=", "FID RegulatorFirst=", "FID RegulatorSecond=",
                            "FID RegulatorThird=",
                            "ECD GCA=", "ECD RegulatorFirst="}));
}

// --- gas indicators ---

TEST_F(FramesIITest, GasIndicatorFramesAndTheirRegulator) {
    CRegulator& regulator = AddRegulator(REG_TYPE_GM, 1);
    // The detector-type and injector-type regulators are added to show which types the indicator's
    // list takes.
    AddRegulator(REG_TYPE_DET, 1);
    AddRegulator(REG_TYPE_INJ, 1);
    auto* indicator = Make<CGasIndicator>(TYPE_GI, CGasIndicator::kSubTypeIndicator);
    chrom.AddGasIndicator(indicator);
    indicator->SetRegulator(0, &regulator);
    uint16_t nestedCount = 0;
    const std::vector<Entry> nestedConfig = Alone(
        [&](TextCadrTable& t) { return CollectRegulatorConfigCadr(panel, t, regulator, kPc); }, &nestedCount);

    const uint16_t count = CollectGasIndicatorConfigCadr(panel, table, *indicator, kPc);
    // Four values: three regulators of different types plus one.
    EXPECT_EQ(ValuesOf("RegulatorFirst#"), 4);
    std::vector<Entry> entries = TakeEntries();
    // Seven own entries plus the regulator builder's count.
    EXPECT_EQ(count, 7 + nestedCount);
    ASSERT_EQ(entries.size(), 7 + nestedConfig.size());
    Names own;
    for (size_t i = 0; i < 7; ++i) {
        own.push_back(entries[i].paramName);
        EXPECT_EQ(entries[i].devName, "GI");
    }
    EXPECT_EQ(own, (Names{"CC", "RegulatorFirst#", "RegulatorFirst=", "GCA=", "GasType=", "Factor=",
                          "IgnoreOutOfRange="}));
    // The regulator's configuration frame follows the seven own entries directly.
    EXPECT_EQ(std::vector<Entry>(entries.begin() + 7, entries.end()), nestedConfig);

    const std::vector<Entry> nestedMethod =
        Alone([&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, regulator, kPc, 0); });
    CollectGasIndicatorMethodCadr(panel, table, *indicator, kPc, 0);
    entries = TakeEntries();
    // The indicator's method frame is its header plus the regulator's method frame built for slot
    // 0.
    ASSERT_EQ(entries.size(), 1 + nestedMethod.size());
    EXPECT_EQ(entries[0].paramName, "CM");

    // Without a regulator the frames end with their own entries.
    indicator->ClearRegulator(0);
    // Without a regulator, GasType= and Factor= go out no more and nothing is nested, so five
    // entries remain.
    EXPECT_EQ(CollectGasIndicatorConfigCadr(panel, table, *indicator, kPc), 5);
    EXPECT_EQ(TakeNames(), (Names{"CC", "RegulatorFirst#", "RegulatorFirst=", "GCA=", "IgnoreOutOfRange="}));
}

TEST_F(FramesIITest, PressureRegulatorMethodReadsTheSlotThenTheWorkingProgramme) {
    CRegulator& regulator = AddRegulator(REG_TYPE_GM, 1);
    auto* indicator = Make<CGasIndicator>(TYPE_GI, CGasIndicator::kSubTypePressureRegulator);
    chrom.AddGasIndicator(indicator);
    indicator->SetRegulator(0, &regulator);
    CGasChannel& gas = regulator.GetGasChannel(0);
    // Different point counts in slots 0 and 2 make the regulator's slot-0 and slot-2 method frames
    // differ. The ASSERT below checks that they do.
    gas.SetProgramPointCount(0, 3);
    gas.SetProgramPointCount(2, 1);
    // Class 2 and class 0 get different texts, so the IsoBar~ value shows which slot is read.
    SetParametr(panel, 2, indicator->GetUniqueNumber(), 469, 0, ParamValue::Text("150"), 0);
    SetParametr(panel, 0, indicator->GetUniqueNumber(), 469, 0, ParamValue::Text("90"), 0);

    uint16_t nestedCount = 0;
    const std::vector<Entry> nested = Alone(
        [&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, regulator, kPc, 0); }, &nestedCount);
    const std::vector<Entry> nestedSlot2 =
        Alone([&](TextCadrTable& t) { return CollectRegulatorMethodCadr(panel, t, regulator, kPc, 2); });
    ASSERT_NE(nested, nestedSlot2);

    // Built for slot 2: IsoBar~ takes slot 2's value, but the nested part equals the regulator's
    // slot-0 frame.
    const uint16_t count = CollectGasIndicatorMethodCadr(panel, table, *indicator, kPc, 2);
    const std::vector<Entry> entries = TakeEntries();
    ASSERT_EQ(entries.size(), 2 + nested.size());
    EXPECT_EQ(count, 2 + nestedCount);
    EXPECT_EQ(entries[1].paramName, "IsoBar~");
    EXPECT_EQ(entries[1].values, Names{Read(2, *indicator, 469)});
    EXPECT_EQ(std::vector<Entry>(entries.begin() + 2, entries.end()), nested);

    // The pressure regulator also names its channel.
    CollectGasIndicatorConfigCadr(panel, table, *indicator, kPc);
    // The second entry of its configuration frame is Channel=.
    EXPECT_EQ(TakeNames().at(1), "Channel=");
}

// --- accessories ---

class ExtDevFramesTest : public FramesIITest {
protected:
    template <typename Kind>
    Kind& Add(uint16_t kind) {
        // Each accessory of a given class is registered with the instrument under the kind given.
        auto* device = Make<Kind>(TYPE_ED, kind);
        chrom.AddExtDev(device);
        return *device;
    }
    Names Config(CExtDev& device) {
        // The table is empty here, so the count must match the entries appended.
        const uint16_t count = CollectExtDevConfigCadr(panel, table, device, kPc);
        EXPECT_EQ(count, table.CadrCount());
        return TakeNames();
    }
    Names Method(CExtDev& device, uint16_t slot = 0) {
        const uint16_t count = CollectExtDevMethodCadr(panel, table, device, kPc, slot);
        EXPECT_EQ(count, table.CadrCount());
        return TakeNames();
    }
};

TEST_F(ExtDevFramesTest, ConfigurationAndMethodEntriesByKind) {
    const Names channelVersion = {"CC", "Channel=", "Version"};
    const Names sampler = {"CC", "Channel=", "Version", "ThermType=", "Thermostat#", "Thermostat="};
    struct Case {
        CExtDev* device;
        Names config;
        Names method;
    };
    auto& hss = Add<CAVS>(EXT_DEV_HSS);
    // Each case pairs a device with its expected configuration and method names. Kind 13 is added
    // as a plain CExtDev and sends only the headers.
    const std::vector<Case> cases = {
        {&Add<CALS>(EXT_DEV_AS), sampler, {"CM"}},
        {&hss, channelVersion,
         {"CM", "InjectionsCount~", "ProbeTemp~", "TapTemp~", "BlowingTime~", "SamplingTime~"}},
        {&Add<CAGS>(EXT_DEV_GAS), channelVersion,
         {"CM", "InjectionsCount~", "TapTemp~", "AnalysisTime~", "SamplingTime~"}},
        {&Add<CConditioner>(EXT_DEV_CND),
         {"CC", "Channel=", "LimitTemp=", "ComprWorkTime=", "ComprMeltTime=", "Version"}, {"CM"}},
        {&Add<CALS3D>(EXT_DEV_ASD), sampler, {"CM"}},
        {&Add<CBON>(EXT_DEV_BON),
         {"CC", "Channel=", "MaxTempPeltier=", "MaxTempCoolant=", "MaxTempInlet=", "MaxTimePressure=",
          "MaxTimePeltier=", "MaxTimeCoolant="},
         {"CM", "IsoTherm~"}},
        {&Add<CHydroSensor>(EXT_DEV_HS),
         {"CC", "Version", "AlarmReset=", "SensorCalibr=", "ValveMode=", "CalibrZeroLevel=", "CalibrHiLevel=",
          "ZeroLevel=", "HiLevel=", "MeasUnits=", "GasType="},
         {"CM"}},
        {&Add<CCryoHub>(EXT_DEV_CHB), channelVersion,
         {"CM", "Temp~", "CoolTime~", "CleanTime~", "StartPosA~", "StartPosB~", "Char~", "Vol~", "Spd~", "Part~"}},
        {&Add<CPyrolysisPB>(EXT_DEV_PRL), {"CC", "Channel="},
         {"CM", "IsoTherm~", "IsoThermB~", "IsoThermC~", "BakingTime~", "BakingTemp~"}},
        {&Add<CManualExtDev>(EXT_DEV_ED), {"CC", "Channel=", "Type=", "Port="}, {"CM"}},
        {&Add<CExtDev>(13), {"CC"}, {"CM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.device->GetSubType());
        EXPECT_EQ(Config(*c.device), c.config);
        EXPECT_EQ(Method(*c.device), c.method);
    }
    // Modification 2 adds two pressure entries at the end of the method frame.
    hss.SetModification(2);
    EXPECT_EQ(Method(hss), (Names{"CM", "InjectionsCount~", "ProbeTemp~", "TapTemp~", "BlowingTime~",
                                  "SamplingTime~", "PressureA~", "PressureB~"}));
}

TEST_F(ExtDevFramesTest, SamplerThermostatListAndItsMethodWhenControlled) {
    auto& sampler = Add<CALS>(EXT_DEV_AS);
    CollectExtDevConfigCadr(panel, table, sampler, kPc);
    // No subtype-10 thermostat exists, so only the base value goes out.
    EXPECT_EQ(ValuesOf("Thermostat#"), 1);
    std::vector<Entry> entries = TakeEntries();
    ASSERT_GE(entries.size(), 4u);
    // The sampler sends ThermType= as "10", matching the thermostat subtype its list takes.
    EXPECT_EQ(entries[3], (Entry{"AS", sampler.GetCompNumber(), "ThermType=", "i", {"10"}}));
    AddThermostat(10);
    CollectExtDevConfigCadr(panel, table, sampler, kPc);
    // Adding one subtype-10 thermostat raises the list to two values.
    EXPECT_EQ(ValuesOf("Thermostat#"), 2);
    ClearTextCadr(table);

    // Once method-controlled, the sampler's method frame grows from the header alone to sixteen
    // names.
    sampler.SetMethodControlled();
    const Names method = Method(sampler);
    ASSERT_EQ(method.size(), 16u);
    EXPECT_EQ(method[1], "FirstVial~");
    EXPECT_EQ(method[15], "RinseLinerVolume~");
}

TEST_F(ExtDevFramesTest, ThermalDesorberByItsKind) {
    auto& automatic = Add<CTDesorber>(EXT_DEV_TDS);
    // The automatic desorber sends only channel and version, and a bare method header.
    automatic.SetAuto();
    EXPECT_EQ(Config(automatic), (Names{"CC", "Channel=", "Version"}));
    EXPECT_EQ(Method(automatic), (Names{"CM"}));

    auto& manual = Add<CTDesorber>(EXT_DEV_TDS);
    CollectExtDevConfigCadr(panel, table, manual, kPc);
    const std::vector<Entry> entries = TakeEntries();
    ASSERT_EQ(entries.size(), 4u);
    // The manual desorber adds a C entry set to "1" as its fourth entry.
    EXPECT_EQ(entries[3], (Entry{"TDS", manual.GetCompNumber(), "C", "i", {"1"}}));
    const Names method = Method(manual);
    // The manual desorber's method frame has twenty-six names, from MethodNumber~ to
    // TDSWaitingTime~.
    ASSERT_EQ(method.size(), 26u);
    EXPECT_EQ(method[1], "MethodNumber~");
    EXPECT_EQ(method[25], "TDSWaitingTime~");
}

TEST_F(ExtDevFramesTest, ProgrammeValueCounts) {
    auto& pyrolyser = Add<CPyrolysis>(EXT_DEV_PYR);
    auto& desorber = Add<CDesorberPB>(EXT_DEV_DES);
    auto& programmes = Add<CPyrolysisPB>(EXT_DEV_PRL);
    auto& bon = Add<CBON>(EXT_DEV_BON);
    // Two steps in slot 1; the programmes never go below their minimum through the count, so erase.
    pyrolyser.GetMethod(1)->EraseStep(0);
    desorber.GetMethod(1)->GetProgram().EraseStep(0);
    ASSERT_EQ(pyrolyser.GetMethod(1)->GetStepCount(), 2);
    ASSERT_EQ(desorber.GetMethod(1)->GetStepCount(), 2);

    CollectExtDevMethodCadr(panel, table, pyrolyser, kPc, 1);
    // Two steps give the pyrolyser's IsoTherm~ five values.
    EXPECT_EQ(ValuesOf("IsoTherm~"), 5);
    ClearTextCadr(table);
    CollectExtDevMethodCadr(panel, table, desorber, kPc, 1);
    // Two steps give the desorber's IsoTherm~ six values.
    EXPECT_EQ(ValuesOf("IsoTherm~"), 6);
    EXPECT_EQ(TakeNames(), (Names{"CM", "IsoTherm~", "TransLineTemp~", "TransLineTime~", "HeatingTemp~",
                                  "CoolingTemp~", "HeatingTime~", "Speed~", "BakingTemp~", "BakingTime~",
                                  "TDSMode~"}));
    CollectExtDevMethodCadr(panel, table, pyrolyser, kPc, 0);
    // Built for slot 0, the same entry takes the three steps of that slot and carries eight
    // values.
    EXPECT_EQ(ValuesOf("IsoTherm~"), 8);  // the three steps of slot 0
    ClearTextCadr(table);

    // Empty programmes are left out; the entries after them still go.
    while (programmes.GetMethod(0)->GetStepCount(1) != 0) {
        programmes.GetMethod(0)->GetProgram(1).EraseStep(0);
    }
    // Only IsoThermB~ is left out; the programmes before and after it, and the baking entries,
    // still go.
    EXPECT_EQ(Method(programmes), (Names{"CM", "IsoTherm~", "IsoThermC~", "BakingTime~", "BakingTemp~"}));
    while (bon.GetMethod(0)->GetStepCount() != 0) {
        bon.GetMethod(0)->EraseStep(0);
    }
    // With no steps, the BON device's IsoTherm~ is left out and only the header remains.
    EXPECT_EQ(Method(bon), (Names{"CM"}));
    while (desorber.GetMethod(0)->GetStepCount() != 0) {
        desorber.GetMethod(0)->GetProgram().EraseStep(0);
    }
    // With no steps, the desorber's IsoTherm~ is gone, so the transfer-line temperature moves up
    // to second place.
    EXPECT_EQ(Method(desorber).at(1), "TransLineTemp~");
}

TEST_F(ExtDevFramesTest, ManualDeviceDrivenThroughAValveAndATap) {
    auto& manual = Add<CManualExtDev>(EXT_DEV_ED);
    // Ext type 5 is the one that brings the valve, tap, thermostat and start-position rows checked
    // below.
    manual.SetExtType(5);
    ASSERT_EQ(manual.GetExtType(), 5);
    const Names valveRows = {"Valve#", "Valve=", "Tap#", "Tap=", "Thermostat#", "Thermostat=", "StartPosition=",
                             "SPV="};
    Names expected = {"CC", "Channel=", "Type="};
    expected.insert(expected.end(), valveRows.begin(), valveRows.end());
    EXPECT_EQ(Config(manual), expected);

    // A regulator alone adds nothing: the regulator rows come once the gas module is also present.
    manual.SetRegulator(0, &AddRegulator(REG_TYPE_GM, 1));
    panel.Status().SetGasModulePresent();
    // The regulator and gas entries go before Type=, and the valve rows stay last.
    expected = {"CC", "Channel=", "RegulatorFirst#", "RegulatorFirst=", "GCA=", "GasType=", "Type="};
    expected.insert(expected.end(), valveRows.begin(), valveRows.end());
    EXPECT_EQ(Config(manual), expected);

    manual.GetMethod(0)->SetDefaults();  // slot 3 keeps zero times
    // Built for slot 3, but every time value is expected to come from slot 0.
    CollectExtDevMethodCadr(panel, table, manual, kPc, 3);
    const std::vector<Entry> entries = TakeEntries();
    ASSERT_EQ(entries.size(), 4u);
    const uint32_t params[] = {89, 1046, 1211};
    const Names names = {"BlowingTime~", "SamplingTime~", "PurgeTime~"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i + 1].paramName, names[i]);
        // Each value equals the slot-0 reading and differs from slot 3's, so the frame is shown
        // not to read the slot it was asked for.
        EXPECT_EQ(entries[i + 1].values, Names{Read(0, manual, params[i])});
        EXPECT_NE(Read(0, manual, params[i]), Read(3, manual, params[i]));
    }
}

TEST_F(FramesIITest, CountsStayTheSameOnAFullTable) {
    CDetector& detector = AddDetector(DET_FID);
    auto* indicator = Make<CGasIndicator>(TYPE_GI);
    chrom.AddGasIndicator(indicator);
    // The counts from an empty table are the reference for the full-table check.
    const uint16_t detectorCount = CollectDetectorConfigCadr(panel, table, detector, kPc);
    const uint16_t indicatorCount = CollectGasIndicatorConfigCadr(panel, table, *indicator, kPc);
    ClearTextCadr(table);
    // Fills the table to capacity, so nothing more can be appended.
    FillTable(kTextCadrCapacity);
    // The count returned stays the same even when no entry fits, and the table size stays at
    // capacity.
    EXPECT_EQ(CollectDetectorConfigCadr(panel, table, detector, kPc), detectorCount);
    EXPECT_EQ(CollectGasIndicatorConfigCadr(panel, table, *indicator, kPc), indicatorCount);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
}

}  // namespace element_frames_ii_test
