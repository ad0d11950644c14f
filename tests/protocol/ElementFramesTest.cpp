// Configuration and method frames of channels, taps, clapans, vaporizers and single thermostats: which entries
// each carries under which conditions, how many values its lists and programme carry, and the counts the
// change budget relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectRig.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "protocol/CadrCollect.h"
#include "protocol/ElementCadr.h"
#include "protocol/ElementCadrs.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using collect_rig::Entry;
using collect_rig::Entries;
using collect_rig::EntryAt;
using collect_rig::Make;
using collect_rig::ParamNames;
using Names = std::vector<std::string>;

namespace {

constexpr uint16_t kFramePc = 2;  // the PC connection the frames are built for

class ElementFramesTest : public collect_rig::CollectRig {
protected:
    // Every helper registers the new element with chrom before a frame is built, so each element
    // shows up in the candidate lists of the others. SetExist keeps the "New" entry out of a tap's
    // configuration frame; compare the fresh tap further down, which is never marked.
    CTap& AddTap(uint8_t virtualType) {
        auto* tap = Make<CTap>(TYPE_TAP);
        tap->SetVirtualType(virtualType);
        tap->SetExist();
        chrom.AddTap(tap);
        return *tap;
    }
    // Like AddTap, the clapan is marked existing so its configuration frame carries no "New"
    // entry.
    CClapan& AddClapan() {
        auto* clapan = Make<CClapan>(TYPE_CLAPAN);
        clapan->SetExist();
        chrom.AddClapan(clapan);
        return *clapan;
    }
    // One channel is enough for a regulator to be offered in the tap, clapan and single-thermostat
    // regulator lists, as long as its type is REG_TYPE_GM. The REG_TYPE_DET regulator in the list
    // test is left out.
    CRegulator& AddRegulator(uint8_t regType) {
        auto* regulator = Make<CRegulator>(TYPE_REG, regType);
        regulator->SetChannelCount(1);
        chrom.AddRegulator(regulator);
        return *regulator;
    }
    // The subtype decides which frames list this thermostat as a candidate. Kind 3 is counted for
    // taps and kind 2 for vaporizers, while a kind-3 thermostat is ignored by a vaporizer.
    CThermostat& AddThermostat(uint16_t subType) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subType);
        chrom.AddThermostat(thermostat);
        return *thermostat;
    }
    // Single thermostats choose their device name, ThermType value and entry tail by subtype; the
    // tests below check each of these per subtype.
    CSingleTherm& AddSingleTherm(uint16_t subType) {
        auto* zone = Make<CSingleTherm>(TYPE_ST, subType);
        chrom.AddSingleTherm(zone);
        return *zone;
    }
    // Programme `program` of the valve made `count` steps long (a new valve starts with one).
    void SetSwitchings(CSwitcher& valve, uint8_t program, int count) {
        // The programme is replaced as a whole with `count` default steps. The ASSERT inside this
        // void helper only leaves the helper, so a failure still lets the calling test run on.
        valve.SetProgram(program, SwitchingProgram(static_cast<size_t>(count)));
        ASSERT_EQ(valve.GetSwitchingsCount(program), count);
    }
    // Values of the first entry of that name; -1 when there is none.
    int ValuesOf(const std::string& name) {
        // A linear scan that stops at the first match. The -1 keeps "no such entry" apart from an
        // entry carrying zero values, which matters where Prelaunch~ must be absent.
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            if (table.Cadr(i).ParamName == name) {
                return static_cast<int>(table.Cadr(i).ValuesCount);
            }
        }
        return -1;
    }
    // Clearing after reading means the next collect starts at index 0 again. The loops rely on
    // this so that each Cadr(0) and EntryAt check sees only the newest frame.
    Names TakeNames() {
        Names names = ParamNames(table);
        ClearTextCadr(table);
        return names;
    }
};

// --- channels ---

class ChannelFramesTest : public ElementFramesTest {
protected:
    // The base SetUp runs first so that the clock and chrom exist before the channel is built on
    // them. Exactly one channel is added, which is why Channel() can always read index 0.
    void SetUp() override {
        ElementFramesTest::SetUp();
        CChannel channel(&running.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
    }
    CChannel& Channel() { return chrom.GetChannel(0); }
    // Writes a text value for this channel's unique number. These tests pass addrClass 0, the form
    // the method-frame test uses to fill the working values.
    void Set(uint32_t addrClass, uint32_t param, const char* value) {
        SetParametr(panel, addrClass, Channel().GetUniqueNumber(), param, 0, ParamValue::Text(value), 0);
    }
};

TEST_F(ChannelFramesTest, ConfigurationFrameIsEconomyAndPassportPermitWithoutHeader) {
    // Unlike the valve frames, the channel's configuration frame opens without a "CC" header, so
    // its two entries are also its whole count.
    EXPECT_EQ(CollectChannelConfigCadr(panel, table, Channel(), kFramePc), 2);
    const std::vector<Entry> entries = Entries(table);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].devName, "H");
    EXPECT_EQ(entries[0].devNumber, Channel().GetCompNumber());
    EXPECT_EQ(entries[0].paramName, "Economy=");
    EXPECT_EQ(entries[0].letter, "f");
    EXPECT_EQ(entries[1].paramName, "PassportPermit=");
    EXPECT_EQ(entries[1].letter, "i");
}

TEST_F(ChannelFramesTest, MethodFrameReadsTheSlotButEquilibrationFromTheWorkingValues) {
    // Trace: the four times are set to 7 and 210 to 1, CopyMethod(2, 0) stores these in slot 2,
    // and then the working values become 3 and 0.
    for (uint32_t param : {203u, 204u, 89u, 214u}) {
        Set(0, param, "7");
    }
    Set(0, 210, "1");
    Channel().CopyMethod(2, 0);  // slot 2 holds 7 and blowing on
    for (uint32_t param : {203u, 204u, 89u, 214u}) {
        Set(0, param, "3");
    }
    Set(0, 210, "0");

    // Collecting slot 2 must show 7 in the first four entries, while the fifth entry,
    // EquilibrTime~, is taken from the working values and shows 3.
    EXPECT_EQ(CollectChannelMethodCadr(panel, table, Channel(), kFramePc, 2), 5);
    const std::vector<Entry> entries = Entries(table);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(ParamNames(table), (Names{"AnalysisTime~", "WaitingTime~", "BlowingTime~", "Blowing~", "EquilibrTime~"}));
    std::string fromSlot2, working;
    for (size_t i = 0; i < 4; ++i) {
        // The check uses find on a joined string rather than equality, because the text form of a
        // number such as 7 is not fixed by these tests.
        fromSlot2 += entries[i].values.at(0) + " ";
    }
    working = entries[4].values.at(0);
    // The times of slot 2 are 7, of slot 0 3, whatever the text form of each.
    EXPECT_EQ(fromSlot2.find('3'), std::string::npos) << fromSlot2;
    EXPECT_NE(fromSlot2.find('7'), std::string::npos) << fromSlot2;
    EXPECT_EQ(entries[3].values.at(0), "1");
    EXPECT_NE(working.find('3'), std::string::npos) << working;
}

TEST_F(ChannelFramesTest, CountsStayTheSameOnAFullTable) {
    // On a full table nothing new can be stored, yet the returned counts (2 and 5) stay what an
    // empty table would give. The change budget depends on counts that do not vary with the room
    // left.
    FillTable(kTextCadrCapacity);
    EXPECT_EQ(CollectChannelConfigCadr(panel, table, Channel(), kFramePc), 2);
    EXPECT_EQ(CollectChannelMethodCadr(panel, table, Channel(), kFramePc, 0), 5);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
}

// --- taps and clapans ---

TEST_F(ElementFramesTest, DisabledValvesSendOnlyTheirHeaders) {
    // All four tap kinds and a clapan are covered. The gas module is present, so the header-only
    // frames come from the valve being disabled and not from a missing module.
    std::vector<CElement*> valves;
    for (uint8_t virtualType : {TAP_BOARD, TAP_VIRTUAL, TAP_MPV_SERIAL, TAP_MPV_FRAMED}) {
        valves.push_back(&AddTap(virtualType));
    }
    valves.push_back(&AddClapan());
    panel.Status().SetGasModulePresent();
    for (CElement* valve : valves) {
        valve->SetEnabled(0);
        uint16_t config = 0;
        uint16_t method = 0;
        // The dynamic_cast separates the taps; the static_cast in the else branch holds because
        // the clapan is the only other element pushed.
        if (auto* tap = dynamic_cast<CTap*>(valve)) {
            config = CollectTapConfigCadr(panel, table, *tap, kFramePc);
            method = CollectTapMethodCadr(panel, table, *tap, kFramePc, 0);
        } else {
            auto& clapan = static_cast<CClapan&>(*valve);
            config = CollectClapanConfigCadr(panel, table, clapan, kFramePc);
            method = CollectClapanMethodCadr(panel, table, clapan, kFramePc, 0);
        }
        EXPECT_EQ(config, 1);
        EXPECT_EQ(method, 1);
        const std::vector<Entry> entries = Entries(table);
        ASSERT_EQ(entries.size(), 2u);
        const std::string name = GetElementTextName(devNames, *valve);
        // A disabled valve sends just its CC header with value "1" in the configuration frame and
        // its CM header with "1" in the method frame, and each frame counts 1.
        EXPECT_EQ(entries[0], (Entry{name, valve->GetCompNumber(), "CC", "i", {"1"}}));
        EXPECT_EQ(entries[1], (Entry{name, valve->GetCompNumber(), "CM", "i", {"1"}}));
        // Clearing here keeps the two-entry check above limited to the current valve.
        ClearTextCadr(table);
    }
}

TEST_F(ElementFramesTest, TapConfigurationEntriesByKind) {
    panel.Status().SetGasModulePresent();
    CRegulator& regulator = AddRegulator(REG_TYPE_GM);
    // With the gas module present and regulator 0 set, every kind shares these twelve entries.
    // Only the tail and the device name change with the tap kind.
    const Names head = {"CC",          "Channel=",        "ThermType=",       "Thermostat#",
                        "Thermostat=", "RegulatorFirst#", "RegulatorSecond#", "RegulatorFirst=",
                        "RegulatorSecond=", "GCA=",       "GCB=",             "GasType="};
    const Names startPosition = {"StartPosition=", "NotRetToStartPos="};
    const Names multipos = {"PosCount", "Version", "Date", "NewID=", "Name="};
    struct Case {
        uint8_t virtualType;
        std::string devName;
        Names tail;
    };
    // The multiposition tail is the start-position pair plus five identity entries, 7 in all, so
    // both MPV kinds expect 12 + 7 = 19 entries, while a board tap expects 14 and a virtual tap
    // 12.
    Names mpvTail = startPosition;
    mpvTail.insert(mpvTail.end(), multipos.begin(), multipos.end());
    for (const Case& c : std::vector<Case>{{TAP_BOARD, "RV", startPosition},
                                           {TAP_VIRTUAL, "MV", {}},
                                           {TAP_MPV_SERIAL, "VV", mpvTail},
                                           {TAP_MPV_FRAMED, "VVT", mpvTail}}) {
        CTap& tap = AddTap(c.virtualType);
        tap.SetRegulator(0, &regulator);
        const uint16_t count = CollectTapConfigCadr(panel, table, tap, kFramePc);
        Names expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(table.Cadr(0).DevName, c.devName);
        EXPECT_EQ(TakeNames(), expected) << c.devName;
        // The returned count equals the number of names, so the budget and the table agree
        // whenever the frame fits.
        EXPECT_EQ(count, expected.size()) << c.devName;
    }
}

TEST_F(ElementFramesTest, TapWithoutGasModuleOrRegulatorsAndANewOne) {
    // With no gas module, the regulator list entries are left out. A regulator on index 1 only
    // turns "GasType=" into "GasTypeSecond=", giving ten entries in all.
    CTap& tap = AddTap(TAP_BOARD);
    AddThermostat(3);
    AddThermostat(3);
    tap.SetRegulator(1, &AddRegulator(REG_TYPE_GM));
    EXPECT_EQ(CollectTapConfigCadr(panel, table, tap, kFramePc), 10);
    EXPECT_EQ(ValuesOf("Thermostat#"), 3);  // two candidates and the entry for none
    EXPECT_EQ(TakeNames(), (Names{"CC", "Channel=", "ThermType=", "Thermostat#", "Thermostat=", "GCA=", "GCB=",
                                  "GasTypeSecond=", "StartPosition=", "NotRetToStartPos="}));

    // This tap is never marked existing, so "New" comes right after CC. That shifts ThermType= to
    // index 3 behind CC, New and Channel=.
    auto* fresh = Make<CTap>(TYPE_TAP);
    chrom.AddTap(fresh);
    CollectTapConfigCadr(panel, table, *fresh, kFramePc);
    // Not yet in the existing-elements file: "New" follows the header; the thermostat kind of taps is 3.
    EXPECT_EQ(ParamNames(table).at(1), "New");
    EXPECT_EQ(EntryAt(table, 3), (Entry{"RV", fresh->GetCompNumber(), "ThermType=", "i", {"3"}}));
}

TEST_F(ElementFramesTest, RegulatorListsCountTheGasModuleRegulatorsPlusOne) {
    // Two GM regulators plus the entry for none give 3 values in each regulator list; the DET
    // regulator is not counted. With no thermostats added, Thermostat# carries only the entry for
    // none.
    panel.Status().SetGasModulePresent();
    AddRegulator(REG_TYPE_GM);
    AddRegulator(REG_TYPE_GM);
    AddRegulator(REG_TYPE_DET);
    CollectTapConfigCadr(panel, table, AddTap(TAP_BOARD), kFramePc);
    EXPECT_EQ(ValuesOf("RegulatorFirst#"), 3);
    EXPECT_EQ(ValuesOf("RegulatorSecond#"), 3);
    EXPECT_EQ(ValuesOf("Thermostat#"), 1);
    ClearTextCadr(table);
    CollectClapanConfigCadr(panel, table, AddClapan(), kFramePc);
    EXPECT_EQ(ValuesOf("RegulatorFirst#"), 3);
}

TEST_F(ElementFramesTest, SwitchCarriesTheValuesOfTheConnectionsProgramme) {
    struct Case {
        uint8_t virtualType;  // 255: a clapan
        int switchings;
        int values;
    };
    // Serial MPV taps carry 3 values per switching (4 steps give 12), the other kinds 2 (4 give
    // 8), and an empty programme still sends one value.
    for (const Case& c : std::vector<Case>{{TAP_MPV_SERIAL, 4, 12},
                                           {TAP_BOARD, 4, 8},
                                           {TAP_MPV_FRAMED, 4, 8},
                                           {255, 4, 8},
                                           {TAP_MPV_SERIAL, 0, 1},
                                           {TAP_BOARD, 0, 1},
                                           {255, 0, 1}}) {
        CSwitcher* programme = nullptr;
        uint16_t count = 0;
        if (c.virtualType == 255) {
            CClapan& clapan = AddClapan();
            // The count comes from the programme numbered by the connection, kFramePc. Slot 0 is
            // given 7 steps so that a count taken from the read slot would show up as 14 or 21
            // values.
            SetSwitchings(clapan, kFramePc, c.switchings);
            SetSwitchings(clapan, 0, 7);  // the slot read is not the programme counted
            programme = &clapan;
            count = CollectClapanMethodCadr(panel, table, clapan, kFramePc, 0);
        } else {
            CTap& tap = AddTap(c.virtualType);
            SetSwitchings(tap, kFramePc, c.switchings);
            SetSwitchings(tap, 0, 7);
            programme = &tap;
            count = CollectTapMethodCadr(panel, table, tap, kFramePc, 0);
        }
        ASSERT_NE(programme, nullptr);
        const std::string kind = c.virtualType == 255 ? "clapan" : std::to_string(c.virtualType);
        EXPECT_EQ(ValuesOf("Switch~"), c.values) << kind;
        // Serial MPV taps send no Prelaunch~, and their count is one lower, 3 instead of 4.
        const bool prelaunch = c.virtualType != TAP_MPV_SERIAL;
        EXPECT_EQ(ValuesOf("Prelaunch~"), prelaunch ? 1 : -1) << kind;
        EXPECT_EQ(count, prelaunch ? 4 : 3) << kind;
        ClearTextCadr(table);
    }
}

TEST_F(ElementFramesTest, SwitchingsMissingFromTheReadSlotGoOutAsDefaults) {
    CTap& tap = AddTap(TAP_BOARD);
    // The connection's programme has 4 steps but slot 0, which is the slot read, has none, so all
    // the steps are filled with the default step.
    SetSwitchings(tap, kFramePc, 4);
    SetSwitchings(tap, 0, 0);  // the slot read
    CollectTapMethodCadr(panel, table, tap, kFramePc, 0);
    ASSERT_EQ(ValuesOf("Switch~"), 8);
    // Index 3 holds Switch~ here, after the CM header and two earlier method entries.
    const Entry programme = EntryAt(table, 3);
    EXPECT_EQ(programme.paramName, "Switch~");
    // Every switching reads as the default step: the pairs repeat the first.
    for (size_t i = 2; i < programme.values.size(); ++i) {
        // Each position is compared with the first pair: i=2 against values[0], i=3 against
        // values[1], i=4 against values[0], and so on.
        EXPECT_EQ(programme.values[i], programme.values[i % 2]) << i;
    }
}

TEST_F(ElementFramesTest, VirtualTapSendsAHeaderOnlyMethodFrame) {
    CTap& tap = AddTap(TAP_VIRTUAL);
    // Three switchings still give only the CM header for a virtual tap, and a count of 1.
    SetSwitchings(tap, kFramePc, 3);
    EXPECT_EQ(CollectTapMethodCadr(panel, table, tap, kFramePc, 0), 1);
    EXPECT_EQ(TakeNames(), Names{"CM"});
}

TEST_F(ElementFramesTest, MethodValuesAreReadFromTheAskedSlot) {
    CClapan& clapan = AddClapan();
    // Slot 3 and slot 0 hold different prelaunch values, so "1" at index 1 can only come from slot
    // 3.
    clapan.SetPrelaunch(3, 1);
    clapan.SetPrelaunch(0, 0);
    CollectClapanMethodCadr(panel, table, clapan, kFramePc, 3);
    EXPECT_EQ(Entries(table).at(1), (Entry{"V", clapan.GetCompNumber(), "Prelaunch~", "i", {"1"}}));
}

TEST_F(ElementFramesTest, ClapanConfigurationWithAndWithoutGasModule) {
    CClapan& clapan = AddClapan();
    // Without a gas module the clapan frame has six entries. The module adds RegulatorFirst# and
    // RegulatorFirst= before GCA= and nothing for a second regulator, giving 8.
    EXPECT_EQ(CollectClapanConfigCadr(panel, table, clapan, kFramePc), 6);
    // "GasType=" goes out though the clapan has no regulator.
    EXPECT_EQ(TakeNames(), (Names{"CC", "Channel=", "StartPosition=", "NotRetToStartPos=", "GCA=", "GasType="}));
    panel.Status().SetGasModulePresent();
    EXPECT_EQ(CollectClapanConfigCadr(panel, table, clapan, kFramePc), 8);
    EXPECT_EQ(TakeNames(), (Names{"CC", "Channel=", "StartPosition=", "NotRetToStartPos=", "RegulatorFirst#",
                                  "RegulatorFirst=", "GCA=", "GasType="}));
}

TEST_F(ElementFramesTest, TwoValvesOfOneKindEachOpenTheirOwnFrame) {
    CTap& first = AddTap(TAP_BOARD);
    CTap& second = AddTap(TAP_BOARD);
    // The component numbers checked below, 1 and 2, come from physical numbers 0 and 1; first
    // keeps its default physical number.
    second.SetPhysicalNumber(1);
    const uint16_t n = CollectTapConfigCadr(panel, table, first, kFramePc);
    CollectTapConfigCadr(panel, table, second, kFramePc);
    // Each tap opens its own frame with a CC header, so the second frame starts exactly n entries
    // in.
    ASSERT_EQ(table.CadrCount(), 2 * n);
    EXPECT_EQ(EntryAt(table, 0), (Entry{"RV", 1, "CC", "i", {"1"}}));
    EXPECT_EQ(EntryAt(table, n), (Entry{"RV", 2, "CC", "i", {"1"}}));
}

TEST_F(ElementFramesTest, AFullTableKeepsWhatWentInAndTheCount) {
    CTap& tap = AddTap(TAP_MPV_SERIAL);
    // The whole count is measured on an empty table first, to compare against the count returned
    // when only three slots are left.
    const uint16_t whole = CollectTapConfigCadr(panel, table, tap, kFramePc);
    ClearTextCadr(table);
    FillTable(kTextCadrCapacity - 3);
    // Only CC, Channel= and ThermType= fit into the three free slots, yet the count returned is
    // still the whole one.
    EXPECT_EQ(CollectTapConfigCadr(panel, table, tap, kFramePc), whole);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
    EXPECT_EQ(table.Cadr(kTextCadrCapacity - 1).ParamName, "ThermType=");
}

TEST_F(ElementFramesTest, ALinkedParameterGoesOutUnderEachElementServedAndCountsOnce) {
    CThermostat& thermostat = AddThermostat(2);
    for (uint8_t number : {1, 2}) {
        auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
        vaporizer->SetNumber(number);
        vaporizer->SetThermostat(&thermostat);
        chrom.AddVaporizer(vaporizer);
    }
    // The frame is built by hand for the first vaporizer, while both vaporizers are served by the
    // same thermostat.
    ElementCadr frame(panel, table, *chrom.GetVaporizer(0), kFramePc, 0);
    frame.Header(ElementCadrKeys::kMethodHeader);
    frame.LinkedParam(0, thermostat.GetUniqueNumber(), 503);  // "MaxTemp="
    frame.Nested(4);
    // Six against three entries: the header, one count for the linked parameter although it was
    // written twice, and the 4 passed to Nested.
    EXPECT_EQ(frame.Count(), 6);
    const std::vector<Entry> entries = Entries(table);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].devNumber, 1);
    // The linked entry gets the THR prefix and goes out once under each vaporizer, numbered 1 and
    // 2.
    EXPECT_EQ(entries[1].paramName, "THRMaxTemp=");
    EXPECT_EQ(entries[2].devNumber, 2);
    EXPECT_EQ(entries[2].paramName, "THRMaxTemp=");
}

// --- vaporizers and single thermostats ---

TEST_F(ElementFramesTest, VaporizerFrames) {
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetNumber(2);
    chrom.AddVaporizer(vaporizer);
    AddThermostat(3);  // not of the vaporizer's kind
    // Without a thermostat set, the frame is CC, ThermType= with "2" and Channel=. The kind-3
    // thermostat offers no candidate.
    EXPECT_EQ(CollectVaporizerConfigCadr(panel, table, *vaporizer, kFramePc), 3);
    std::vector<Entry> entries = Entries(table);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (Entry{"I", 2, "CC", "i", {"1"}}));
    EXPECT_EQ(entries[1], (Entry{"I", 2, "ThermType=", "i", {"2"}}));
    EXPECT_EQ(entries[2].paramName, "Channel=");
    ClearTextCadr(table);

    vaporizer->SetThermostat(&AddThermostat(2));
    AddThermostat(2);
    // Once a kind-2 thermostat is attached and a second one exists, Thermostat# and Thermostat=
    // are added. Unlike taps, the list has no entry for none, so its count is 2.
    EXPECT_EQ(CollectVaporizerConfigCadr(panel, table, *vaporizer, kFramePc), 5);
    EXPECT_EQ(ValuesOf("Thermostat#"), 2);  // the candidates only, without the + 1
    EXPECT_EQ(TakeNames(), (Names{"CC", "ThermType=", "Channel=", "Thermostat#", "Thermostat="}));

    // A vaporizer's method frame is the CM header alone, whichever slot is asked for.
    EXPECT_EQ(CollectVaporizerMethodCadr(panel, table, *vaporizer, kFramePc, 1), 1);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{{"I", 2, "CM", "i", {"1"}}}));
}

TEST_F(ElementFramesTest, SingleThermostatKindsAndCandidates) {
    // One thermostat of each subtype 0-6, so the candidates of each kind number 1; subtype 0 gets a second.
    for (uint16_t subType = 0; subType <= 6; ++subType) {
        AddThermostat(subType);
    }
    AddThermostat(0);
    struct Case {
        uint16_t subType;
        std::string devName;
        std::string thermType;
        int candidates;
    };
    // Subtype 7 expects an empty device name, so the name check below is skipped for it. ThermType
    // and the candidate count are still checked.
    for (const Case& c : std::vector<Case>{{1, "O", "0", 2},
                                           {2, "TL", "4", 1},
                                           {3, "NCS", "5", 1},
                                           {4, "EO", "6", 1},
                                           {5, "RE", "9", 2},
                                           {7, "", "1", 2}}) {
        CSingleTherm& zone = AddSingleTherm(c.subType);
        CollectSingleThermConfigCadr(panel, table, zone, kFramePc);
        const std::vector<Entry> entries = Entries(table);
        // At least five entries are required before indexes 0 and 1 are read.
        ASSERT_GE(entries.size(), 5u);
        if (!c.devName.empty()) {
            EXPECT_EQ(entries[0].devName, c.devName);
        }
        EXPECT_EQ(entries[1].paramName, "ThermType=");
        EXPECT_EQ(entries[1].values, Names{c.thermType}) << c.subType;
        EXPECT_EQ(ValuesOf("Thermostat#"), c.candidates) << c.subType;
        ClearTextCadr(table);
        // For every subtype, the method frame is the CM header alone.
        EXPECT_EQ(CollectSingleThermMethodCadr(panel, table, zone, kFramePc, 0), 1);
        EXPECT_EQ(TakeNames(), Names{"CM"});
    }
}

TEST_F(ElementFramesTest, SingleThermostatTailsBySubtype) {
    CSingleTherm& column = AddSingleTherm(1);
    // Subtype 1 adds TempLessDet=, TempLessVap= and Prelnch= after Thermostat=, giving 7 entries,
    // while subtypes 2 and 4 stop at Thermostat=.
    EXPECT_EQ(CollectSingleThermConfigCadr(panel, table, column, kFramePc), 7);
    EXPECT_EQ(TakeNames(), (Names{"CC", "ThermType=", "Channel=", "Thermostat=", "TempLessDet=", "TempLessVap=",
                                  "Prelnch="}));
    for (uint16_t subType : {2, 4}) {
        CollectSingleThermConfigCadr(panel, table, AddSingleTherm(subType), kFramePc);
        EXPECT_EQ(TakeNames(), (Names{"CC", "ThermType=", "Channel=", "Thermostat="})) << subType;
    }
    // Without a gas module: the gas channel follows the thermostat; the gas type only with a gas channel 0.
    CSingleTherm& zone = AddSingleTherm(3);
    CollectSingleThermConfigCadr(panel, table, zone, kFramePc);
    EXPECT_EQ(TakeNames(), (Names{"CC", "ThermType=", "Channel=", "Thermostat=", "GCA="}));
    // A GM regulator on index 0 gives the zone gas channel 0, which brings in GasType= after GCA=.
    zone.SetRegulator(0, &AddRegulator(REG_TYPE_GM));
    ASSERT_TRUE(zone.HasGasChannel(0));
    CollectSingleThermConfigCadr(panel, table, zone, kFramePc);
    EXPECT_EQ(TakeNames(), (Names{"CC", "ThermType=", "Channel=", "Thermostat=", "GCA=", "GasType="}));
    panel.Status().SetGasModulePresent();
    // With the module present, subtype 5 gets the regulator pair but no GasType=. Its list holds
    // the one GM regulator added above plus the entry for none, 2 values.
    EXPECT_EQ(CollectSingleThermConfigCadr(panel, table, AddSingleTherm(5), kFramePc), 7);
    EXPECT_EQ(ValuesOf("RegulatorFirst#"), 2);
    EXPECT_EQ(TakeNames(), (Names{"CC", "ThermType=", "Channel=", "Thermostat=", "RegulatorFirst#",
                                  "RegulatorFirst=", "GCA="}));
}

}  // namespace
