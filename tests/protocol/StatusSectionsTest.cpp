// The status frame's detector, single-thermostat, thermostat, regulator and accessory sections: waits in
// minutes, the change rule with its end mark, the thermostat expansion and the readiness names.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "accessories/ManualExtDev.h"
#include "accessories/TDesorber.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/ProgramSteps.h"
#include "model/Injector.h"
#include "model/Switcher.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "protocol/CadrCollect.h"
#include "protocol/StatusCadr.h"
#include "regulation/Detector.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace status_sections_test {

using frame_rig::Make;
using Entries = std::vector<std::string>;

// Each test starts from one channel in the ready stage, adds elements to the model and collects
// status frames several times in a row, so that entries sent every frame can be told apart from
// those sent only on a change.
class StatusSectionsTest : public frame_rig::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        AddChannels(1);
        chrom.GetChannel(0).SetStage(STAGE_READY);
        // 200000 hundredths put the clock at 2000 s, so times set as Now() minus up to 1500 s stay
        // above zero in the unsigned seconds.
        running.AdvanceHundredths(200000);  // waits count back from here
    }
    // Puts the element into the switched-on channel.
    void Join(CElement& element) {
        // Without this check, joining an element a second time would add it to the channel twice.
        if (!chrom.GetChannel(0).HasElement(element.GetUniqueNumber())) {
            chrom.GetChannel(0).AddElement(&element);
        }
    }
    // The entries of connection index `index` whose parameter is one of `names`.
    Entries Frame(std::initializer_list<std::string> names, uint8_t index = 0) {
        // Connection number is index + 1. Kept entries follow frame order, not the order of
        // `names`, because the outer loop runs over the frame.
        CollectStatusCadr(panel, table, static_cast<uint16_t>(index + 1), index);
        Entries kept;
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            for (const std::string& name : names) {
                if (table.Cadr(i).ParamName == name) {
                    kept.push_back(frame_rig::Describe(table.Cadr(i)));
                }
            }
        }
        // Only the table is cleared. What each element records as already sent stays, and the
        // change-only entries depend on that.
        ClearTextCadr(table);
        return kept;
    }
    template <typename Kind = CDetector>
    Kind& AddDetector(uint16_t subtype) {
        // The detector is released to the chromatograph. It is numbered by the current detector
        // count, so the first one is 0. The reference dynamic_cast throws std::bad_cast if the
        // subtype does not create a Kind.
        CDetector* detector = CreateDetector(subtype).release();
        detector->SetDetectorNumber(static_cast<uint8_t>(chrom.GetDetectorsCount()));
        chrom.AddDetector(detector);
        return dynamic_cast<Kind&>(*detector);
    }
    CThermostat& AddThermostat(uint8_t heater, uint16_t subtype = 0) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM, subtype);
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return *thermostat;
    }
    // Whole seconds only: the wait tests move the clock by whole seconds and expect no new entry
    // inside one second.
    uint32_t Now() const { return running.clock.GetValueInSecondsOnly(); }
    std::string Of(CElement& element, const std::string& rest) {
        // Builds the "name/component number/rest" text that the tests compare with the collected
        // entries.
        return GetElementTextName(devNames, element) + "/" + std::to_string(element.GetCompNumber()) + "/" + rest;
    }
};

// ---- detectors ----

TEST_F(StatusSectionsTest, AFlameWaitCountsDownInMinutesAndEndsWithItsMarkOnce) {
    auto& fid = AddDetector(DET_FID);
    fid.SetHeatWait(1);
    fid.SetTempReached(1);
    // After the 10 s advance below, the temperature was reached 600 s earlier, which leaves 300 s
    // of the 900 s wait.
    fid.SetTempReachedTime(Now() + 10 - 600);  // reached 600 s before the clock's 10 s from now
    running.AdvanceHundredths(1000);
    // 300 s print as 5.0 minutes, and the detector records 300 s as sent on index 0.
    EXPECT_EQ(Frame({"WI!", "WI&"}), Entries{Of(fid, "WI!/f=5.0")});
    EXPECT_EQ(fid.GetSentWaitTime(0), 300);
    EXPECT_EQ(Frame({"WI!", "WI&"}), Entries{});  // the same whole seconds
    running.AdvanceHundredths(100);
    // One second later 299 s remain, still printed 5.0 with one decimal; it goes out because the
    // whole seconds changed.
    EXPECT_EQ(Frame({"WI!", "WI&"}), Entries{Of(fid, "WI!/f=5.0")});  // 299 s still print 5.0
    running.AdvanceHundredths(6000);
    // 60 s later 239 s remain, printed 4.0.
    EXPECT_EQ(Frame({"WI!"}), Entries{Of(fid, "WI!/f=4.0")});
    running.AdvanceHundredths(30000);
    // 300 s more pass the end of the wait: 0 goes out together with the WI& end mark.
    EXPECT_EQ(Frame({"WI!", "WI&"}), (Entries{Of(fid, "WI!/f=0"), Of(fid, "WI&/i=0")}));
    // Once the end mark is sent, neither entry repeats.
    EXPECT_EQ(Frame({"WI!", "WI&"}), Entries{});
}

TEST_F(StatusSectionsTest, FlameWaitTable) {
    struct Case {
        const char* what;
        uint8_t burnError, heatWait, reached;
        uint32_t ago;
        const char* wait;
    };
    // Burn failure: 210 s ago out of a 300 s wait leaves 90 s, which prints 1.5. A wait reached
    // 1500 s ago is past its 900 s and prints 0.
    const Case cases[] = {
        {"after a burning failure 5 minutes count, whatever the flags", 1, 0, 0, 210, "1.5"},
        {"no heat wait: no wait", 0, 0, 1, 0, "0"},
        {"not reached: no wait", 0, 1, 0, 0, "0"},
        {"a wait long over reads 0", 0, 1, 1, 1500, "0"},
        {"just reached: 15 minutes", 0, 1, 1, 0, "15.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& fid = AddDetector(DET_FID);
        fid.SetBurnError(c.burnError);
        fid.SetHeatWait(c.heatWait);
        fid.SetTempReached(c.reached);
        fid.SetTempReachedTime(Now() - c.ago);
        fid.SetSentWaitTime(0, 1);  // so that a wait of 0 is a change too
        const Entries frame = Frame({"WI!"});
        EXPECT_EQ(frame, Entries{Of(fid, std::string("WI!/f=") + c.wait)});
        // Removed so that the next case's detector is the only one in the frame.
        chrom.RemoveDetector(&fid);
    }
}

TEST_F(StatusSectionsTest, AThermalConductivityDetectorReportsBalanceEveryFrameAndItsOverheatPauseOnChange) {
    auto& tcd = AddDetector<CDTP>(DET_TCD);
    tcd.SetBalanceControl(0);
    tcd.SetOverheat(1);
    tcd.SetOverheatTime(Now() - 100);
    // NB! goes out every frame. With the overheat 100 s old, ST! carries 200 and goes out only
    // this once.
    EXPECT_EQ(Frame({"NB!", "ST!"}), (Entries{Of(tcd, "NB!/i=0"), Of(tcd, "ST!/i=200")}));
    EXPECT_EQ(Frame({"NB!", "ST!"}), Entries{Of(tcd, "NB!/i=0")});
    tcd.SetBalanceControl(1);  // and never balanced: no status from the board
    tcd.SetOverheat(0);
    // Clearing the overheat sends ST! 0 once, and NB! follows the new balance setting.
    EXPECT_EQ(Frame({"NB!", "ST!"}), (Entries{Of(tcd, "NB!/i=1"), Of(tcd, "ST!/i=0")}));
    EXPECT_EQ(Frame({"NB!", "ST!"}), Entries{Of(tcd, "NB!/i=1")});
}

TEST_F(StatusSectionsTest, APhotoIonisationDetectorWithLampControlOffHasNoSupplyEntry) {
    auto& pid = AddDetector<CPID>(DET_PID);
    pid.SetFlameControl(0);
    pid.SetStartPosition(1);
    // With lamp control off, none of the three entries goes out, even with a start position set.
    EXPECT_EQ(Frame({"MSV!", "SSV!", "CurrentPosition!"}), Entries{});
    pid.SetFlameControl(1);  // lamp control on, no valid source, no good supply anywhere
    // CurrentPosition! still does not go out.
    EXPECT_EQ(Frame({"MSV!", "SSV!", "CurrentPosition!"}), (Entries{Of(pid, "MSV!/i=1"), Of(pid, "SSV!/i=1")}));
}

TEST_F(StatusSectionsTest, AFlameOutIsWithdrawnOnceWhenTheChannelIsSwitchedOff) {
    auto& fid = AddDetector<CPID>(DET_FID);
    fid.SetFlameControl(1);
    // NF! is change-only: it goes out in the first frame and not in the second.
    EXPECT_EQ(Frame({"NF!"}), Entries{Of(fid, "NF!/i=1")});
    EXPECT_EQ(Frame({"NF!"}), Entries{});
    chrom.GetChannel(0).SetStage(STAGE_OFF);
    // Switching the channel off withdraws the flame-out with 0 once, and the other detector
    // entries filtered here do not go out.
    EXPECT_EQ(Frame({"NF!", "WI!", "BC", "MSV!"}), Entries{Of(fid, "NF!/i=0")});
    EXPECT_EQ(Frame({"NF!"}), Entries{});
}

TEST_F(StatusSectionsTest, AfterASetUpAnFpdWithoutSupplyIsToldOnlyInASwitchedOnChannel) {
    auto& fpd = AddDetector<CPID>(DET_FPD);
    fpd.SetSentSupply(0, 1);  // what a connection set-up stores
    // The supply state stored by the set-up differs from the last one sent, so NS! goes out once.
    EXPECT_EQ(Frame({"NS!"}), Entries{Of(fpd, "NS!/i=1")});
    EXPECT_EQ(Frame({"NS!"}), Entries{});

    chrom.GetChannel(0).SetStage(STAGE_OFF);
    fpd.SetSentSupply(1, 1);
    // With the channel off, connection index 1 gets no NS!, even with its own stored set-up.
    EXPECT_EQ(Frame({"NS!"}, 1), Entries{});
}

TEST_F(StatusSectionsTest, EachSubtypeGivesItsOwnEntries) {
    struct Case {
        uint16_t subtype;
        Entries names;
    };
    const Case cases[] = {
        {DET_FID, {"MSV!", "WI!", "WI&", "BC", "NF!", "NC!"}},
        {DET_PID, {"MSV!", "SSV!", "CurrentPosition!", "NC!"}},
        {DET_FPD, {"MSV!", "WI!", "WI&", "BC", "NF!", "NS!", "NC!"}},
        {DET_ECD, {"HSG!", "NC!"}},
        {DET_TCD, {"NB!", "ST!", "WI!", "WI&", "NC!"}},
        {DET_HID, {"MSV!", "NC!"}},
        {DET_CCD, {"NB!", "NC!"}},
        {DET_ADC, {"NC!"}},
        {DET_OTHER, {"NC!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        // Each case adds a fresh detector and removes it at the end, so the frame holds this
        // subtype's entries only.
        CDetector& detector = AddDetector(c.subtype);
        // Every condition made to hold and every change made to fire.
        detector.SetFlameControl(1);
        detector.SetIgnitionState(CDetector::IGN_CHECKING);
        detector.SetHeatWait(1);
        detector.SetTempReached(1);
        detector.SetTempReachedTime(Now());
        detector.SetSentWaitTime(0, 0);
        if (c.subtype == DET_ECD) {
            detector.SetCurrentValue(1.0e6f);  // far above its ready level
        }
        // The cast succeeds only for subtypes that create a CSwitcher, so the start position is
        // set only for those.
        if (auto* lamp = dynamic_cast<CSwitcher*>(&detector)) {
            lamp->SetStartPosition(1);
        }
        detector.SetComputerFlag(0, 1);
        if (auto* dtp = dynamic_cast<CDTP*>(&detector)) {
            dtp->SetOverheat(1);
            dtp->SetOverheatTime(Now());
        }
        if (auto* pid = dynamic_cast<CPID*>(&detector)) {
            pid->SetSentSupply(0, 1);
        }
        CollectStatusCadr(panel, table, 1, 0);
        std::vector<std::string> names;
        // Starts at 1 to skip the frame's opening entry.
        for (uint16_t i = 1; i < table.CadrCount(); ++i) {
            names.push_back(table.Cadr(i).ParamName);
        }
        ClearTextCadr(table);
        // The end mark follows only a wait that reached 0: the full set is the one without it here.
        Entries expected;
        for (const std::string& name : c.names) {
            if (name != "WI&") {
                expected.push_back(name);
            }
        }
        EXPECT_EQ(names, expected);
        chrom.RemoveDetector(&detector);
    }
}

// ---- single thermostats ----

TEST_F(StatusSectionsTest, AColumnWithoutPowerIsToldOnceAndAgainWhenPowerReturns) {
    auto* column = Make<CSingleTherm>(TYPE_ST, CSingleTherm::kSubTypeColumn);
    chrom.AddSingleTherm(column);
    Join(*column);
    CThermostat& zone = AddThermostat(0, CThermostat::kSubTypeColumn);
    column->SetThermostat(&zone);
    // DP! goes out every frame, even while power is present.
    EXPECT_EQ(Frame({"DP!", "BP!"}), Entries{Of(*column, "DP!/i=0")});
    column->ClearPowerFlag();
    zone.SetHeatingFault();
    // BP! is change-only: it goes out with the power lost and is absent in the next frame.
    EXPECT_EQ(Frame({"DP!", "BP!"}), (Entries{Of(*column, "DP!/i=1"), Of(*column, "BP!/i=1")}));
    EXPECT_EQ(Frame({"DP!", "BP!"}), Entries{Of(*column, "DP!/i=1")});
    // A new connection on index 1 set up while the zone has no power.
    column->SetSentPowerFlag(1, 1);
    // The connection on index 1 gets its own BP!, apart from what index 0 was already sent.
    EXPECT_EQ(Frame({"BP!"}, 1), Entries{Of(*column, "BP!/i=1")});
    column->SetPowerFlag();
    // Power back: BP! 0 goes out once, then nothing.
    EXPECT_EQ(Frame({"BP!"}), Entries{Of(*column, "BP!/i=0")});
    EXPECT_EQ(Frame({"BP!"}), Entries{});
}

TEST_F(StatusSectionsTest, AZoneWhoseThermostatIsNotOfSubtypeZeroHasNoPowerEntries) {
    auto* zone = Make<CSingleTherm>(TYPE_ST, 2);
    chrom.AddSingleTherm(zone);
    Join(*zone);
    CThermostat& thermostat = AddThermostat(5, CThermostat::kSubTypeDetector);
    zone->SetThermostat(&thermostat);
    zone->ClearPowerFlag();
    // Without power, but with a detector-subtype thermostat, neither DP! nor BP! goes out.
    EXPECT_EQ(Frame({"DP!", "BP!"}), Entries{});
}

// ---- thermostats ----

TEST_F(StatusSectionsTest, HeaterTwelveAddsNothing) {
    AddThermostat(12);
    CollectStatusCadr(panel, table, 1, 0);
    // Heater 12 adds nothing beyond the opening entry.
    EXPECT_EQ(table.CadrCount(), 1);  // the opening entry
    ClearTextCadr(table);
}

TEST_F(StatusSectionsTest, AThermostatNotReadyIsToldUnderEveryEnabledDetectorItHeats) {
    CThermostat& thermostat = AddThermostat(5, CThermostat::kSubTypeDetector);
    auto& first = AddDetector(DET_FID);
    auto& second = AddDetector(DET_TCD);
    first.SetThermostat(&thermostat);
    second.SetThermostat(&thermostat);
    // Cold, 150 degrees asked.
    thermostat.AddIsoTherm(0, IsoTherm());
    thermostat.FindIsoTherm(0, 0)->SetValue(150.0f);
    thermostat.SetAnalysisMode();
    EXPECT_EQ(Frame({"THRT!"}), (Entries{Of(first, "THRT!/i=1"), Of(second, "THRT!/i=1")}));
    // Unlike the change-only entries, THRT! repeats in every frame under both detectors.
    EXPECT_EQ(Frame({"THRT!"}), (Entries{Of(first, "THRT!/i=1"), Of(second, "THRT!/i=1")}));
}

TEST_F(StatusSectionsTest, AThermostatOfAVaporizerIsNotInUseUnderTheVaporizer) {
    CThermostat& thermostat = AddThermostat(6, CThermostat::kSubTypeVaporizer);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    chrom.AddVaporizer(vaporizer);
    Join(*vaporizer);
    vaporizer->SetThermostat(&thermostat);
    thermostat.SetComputerFlag(0, 1);
    // While the vaporizer holds the thermostat, NC! goes out under the vaporizer with 0.
    EXPECT_EQ(Frame({"NC!"}), (Entries{Of(*vaporizer, "NC!/i=0")}));
    vaporizer->SetThermostat(nullptr);
    // Detached, the thermostat goes out under its own "T" name with NC! 1.
    EXPECT_EQ(Frame({"NC!"}), (Entries{"T/" + std::to_string(thermostat.GetCompNumber()) + "/NC!/i=1"}));
}

TEST_F(StatusSectionsTest, AnOpenedCryoValveIsToldOnceUnderTheHeatedTapAndWaitsForAHeatedElement) {
    CThermostat& thermostat = AddThermostat(3);  // heater 3 cools through valve 1
    auto* valve = Make<CClapan>(TYPE_CLAPAN);
    valve->SetPhysicalNumber(1);
    chrom.AddClapan(valve);
    valve->SetCurrentPosition(1);
    // With no element heated by the thermostat, the open valve produces no entry.
    EXPECT_EQ(Frame({"THRCE!"}), Entries{});
    EXPECT_EQ(thermostat.GetSentCryoOn(0), 0);  // kept until an element gets the entry

    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    tap->SetThermostat(&thermostat);
    // Once a tap holds the thermostat, the entry goes out under the tap once, and closing the
    // valve sends 0.
    EXPECT_EQ(Frame({"THRCE!"}), Entries{Of(*tap, "THRCE!/f=1")});
    EXPECT_EQ(Frame({"THRCE!"}), Entries{});
    valve->SetCurrentPosition(0);
    EXPECT_EQ(Frame({"THRCE!"}), Entries{Of(*tap, "THRCE!/f=0")});
}

// ---- regulators ----

TEST_F(StatusSectionsTest, AGasChannelOffItsSetPointIsToldUnderEveryServedElementByItsGasIndex) {
    auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
    regulator->SetChannelCount(1);
    regulator->SetChannelKind(0, 0);  // pressure
    chrom.AddRegulator(regulator);
    // A desired value of 100 puts the channel off its set point.
    regulator->GetGasChannel(0).SetDesired(100.0f);
    auto& served = AddDetector(DET_FID);
    served.SetRegulator(0, regulator);
    auto& third = AddDetector(DET_FID);
    third.SetRegulator(2, regulator);
    auto* tap = Make<CTap>(TYPE_TAP);
    chrom.AddTap(tap);
    tap->SetRegulator(1, regulator);
    // An injector fed through its second gas: nothing for it, and nothing for a packed column's in-port.
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    chrom.AddInPort(inPort);
    auto* injector = Make<CInjector>(TYPE_INJ);
    injector->SetInPort(inPort);
    chrom.AddInjector(injector);
    inPort->SetRegulator(1, regulator);

    // Gas index 0, 1 and 2 choose GCA, GCB and GCC. The tap comes first because its entries
    // precede the detectors' in the frame. The in-port fed through gas 1 gets none, and no GCAFP!
    // goes out.
    const Entries expected{Of(*tap, "GCBFC!/i=1"), Of(served, "GCAFC!/i=1"), Of(third, "GCCFC!/i=1")};
    EXPECT_EQ(Frame({"GCAFC!", "GCBFC!", "GCCFC!", "GCAFP!"}), expected);
    // These entries repeat every frame while the channel stays off.
    EXPECT_EQ(Frame({"GCAFC!", "GCBFC!", "GCCFC!", "GCAFP!"}), expected);
    regulator->GetGasChannel(0).SetDesired(0.0f);
    // A desired value of 0 stops all three entries.
    EXPECT_EQ(Frame({"GCAFC!", "GCBFC!", "GCCFC!"}), Entries{});
}

TEST_F(StatusSectionsTest, ARegulatorServingNothingIsNotInUseFirst) {
    auto* regulator = Make<CRegulator>(TYPE_REG, REG_TYPE_DET);
    regulator->SetChannelCount(1);
    chrom.AddRegulator(regulator);
    // A regulator serving no element goes out under its own "R" name with NC! 1.
    EXPECT_EQ(Frame({"NC!"}), Entries{"R/" + std::to_string(regulator->GetCompNumber()) + "/NC!/i=1"});
}

// ---- accessories ----

TEST_F(StatusSectionsTest, ADesorberIsNamedByTheHighestStateBit) {
    auto* desorber = Make<CTDesorber>(TYPE_ED, EXT_DEV_TDS);
    chrom.AddExtDev(desorber);
    Join(*desorber);
    struct Case {
        uint16_t flags;
        bool automatic;
        Entries entries;
    };
    const std::string name = Of(*desorber, "");
    // 0x09 has bits 0 and 3 set and gives LT!, the name of the higher bit; bit 0 alone gives TT!.
    // The automatic case comes last because SetAuto is never undone.
    const Case cases[] = {
        {0x09, false, {name + "LT!/i=1"}},
        {0x01, false, {name + "TT!/i=1"}},
        {0x40, false, {}},  // no bit 0-5: no entry rather than a nameless one
        {0x00, false, {}},
        {0x40, true, {name + "RDY!/i=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        desorber->SetStateFlags(c.flags);
        if (c.automatic) {
            desorber->SetAuto();
        }
        // The empty name is in the filter so that an entry without a name would show up.
        EXPECT_EQ(Frame({"TT!", "BT!", "RT!", "LT!", "FT!", "PT!", "RDY!", ""}), c.entries);
    }
}

TEST_F(StatusSectionsTest, AManualDeviceWaitsOnlyForItsOwnReadyInput) {
    auto* second = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    second->SetExtPort(2);
    chrom.AddExtDev(second);
    auto* first = Make<CManualExtDev>(TYPE_ED, EXT_DEV_ED);
    first->SetExtPort(1);
    chrom.AddExtDev(first);
    Join(*second);
    Join(*first);
    // Ready input 0 belongs to port 1 and input 1 to port 2. Only the second device, whose input
    // is 0, waits.
    chrom.SetExtReadyInput(0, 1);
    chrom.SetExtReadyInput(1, 0);
    EXPECT_EQ(Frame({"RDY!"}), Entries{Of(*second, "RDY!/i=1")});
    // RDY! repeats every frame while the input stays 0.
    EXPECT_EQ(Frame({"RDY!"}), Entries{Of(*second, "RDY!/i=1")});
    chrom.SetExtReadyInput(1, 1);
    EXPECT_EQ(Frame({"RDY!"}), Entries{});
}

}  // namespace status_sections_test
