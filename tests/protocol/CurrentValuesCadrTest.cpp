/*
 * Tests CollectCurrentValuesCadr, which appends the instrument's pending live values to a TextCadr
 * table for one PC connection. Those values are thermostat temperatures and heater traces, door
 * and ambient values, power-module channels, lock-out state and logged board frames. FrameTest
 * supplies panel, chrom, boards and table; each test adds elements, pushes readings, calls Collect
 * and compares one "DevName/DevNumber/ParamName/ValuesCount" string per entry. Readings are queued
 * per connection and drained by collection, so a repeat call sends only what is left, while
 * another connection still receives everything. Tests also fix per-call limits of 20 and what
 * happens when the table lacks room.
 */
#include "protocol/CurrentValuesCadr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "FrameRig.h"
#include "bus/BusCadr.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "model/Door.h"
#include "model/InPort.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"

namespace current_values_cadr_test {

namespace {

using collect_rig::Entry;
using frame_rig::Make;
using Names = std::vector<std::string>;

// Collect passes this index plus one as the PC connection number.
constexpr uint8_t kFirst = 0;  // connection index of PC connection 1
// Readings are numbered upward from this code, so each one differs from the others.
constexpr uint32_t kReadingCode = 4000;

class CurrentValuesCadrTest : public frame_rig::FrameTest {
protected:
    // The heater number sets the device number: the default 2 yields entries under "T/3", and
    // heater 0 yields "T/1".
    CThermostat& AddThermostat(uint8_t heater = 2) {
        auto* thermostat = Make<CThermostat>(TYPE_THERM);
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return *thermostat;
    }
    CDetector& AddHeatedDetector(CThermostat& thermostat) {
        // The detector number is the count before adding, 0 for the first, yet entries appear as
        // "FID/1", "FID/2", one above it.
        CDetector* detector = CreateDetector(DET_FID).release();
        detector->SetDetectorNumber(static_cast<uint8_t>(chrom.GetDetectorsCount()));
        detector->SetThermostat(&thermostat);
        chrom.AddDetector(detector);
        return *detector;
    }
    static void AddReadings(CThermostat& thermostat, int count) {
        for (int i = 0; i < count; ++i) {
            thermostat.AddReading(kReadingCode + static_cast<uint32_t>(i));
        }
    }
    // "DevName/DevNumber/ParamName" and the value count of every entry.
    Names Collect(uint8_t connection = kFirst, uint8_t resend = 0) {
        // The PC connection number passed is always the index plus one.
        CollectCurrentValuesCadr(panel, table, connection, static_cast<uint16_t>(connection + 1), resend);
        Names names;
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            const TextCadr& cadr = table.Cadr(i);
            names.push_back(cadr.DevName + "/" + std::to_string(cadr.DevNumber) + "/" + cadr.ParamName + "/" +
                            std::to_string(cadr.ValuesCount));
        }
        return names;
    }
    Names CollectAndClear(uint8_t connection = kFirst, uint8_t resend = 0) {
        Names names = Collect(connection, resend);
        // Clearing between calls makes each call's entries start at slot 0.
        ClearTextCadr(table);
        return names;
    }
};

// With 25 readings queued, the first call sends the 20 oldest as "T" plus a "T+" entry whose
// single value is 25. The next call sends the remaining 5, the one after that sends nothing, and
// connection index 2 still drains its own copy from the start.
TEST_F(CurrentValuesCadrTest, ThermostatHeatingNothingSendsTwentyTemperaturesACallWithTheirCount) {
    CThermostat& thermostat = AddThermostat();
    AddReadings(thermostat, 25);
    EXPECT_EQ(Collect(), (Names{"T/3/T/20", "T/3/T+/1"}));
    EXPECT_EQ(table.Cadr(0).TypeLetter, "f");
    EXPECT_EQ(table.Cadr(1).Values[0], "25");
    // Five decimals of each temperature, the oldest first.
    const std::string first = table.Cadr(0).Values[0];
    ASSERT_NE(first.find('.'), std::string::npos);
    EXPECT_EQ(first.size() - first.find('.') - 1, 5u);
    ClearTextCadr(table);
    EXPECT_EQ(CollectAndClear(), (Names{"T/3/T/5", "T/3/T+/1"}));
    EXPECT_EQ(CollectAndClear(), Names{});
    // Each connection drains its own queue.
    EXPECT_EQ(CollectAndClear(2), (Names{"T/3/T/20", "T/3/T+/1"}));
}

// Three detectors share one thermostat and the third is disabled. Each enabled detector gets
// "THRT*", then the same 20 temperatures under "THRT", then "THRT+", grouped by parameter rather
// than by detector.
TEST_F(CurrentValuesCadrTest, TemperaturesGoOutOnceUnderEachEnabledHeatedElement) {
    CThermostat& thermostat = AddThermostat();
    AddHeatedDetector(thermostat);
    AddHeatedDetector(thermostat);
    AddHeatedDetector(thermostat).SetEnabled(0);
    AddReadings(thermostat, 25);
    EXPECT_EQ(Collect(), (Names{"FID/1/THRT*/1", "FID/2/THRT*/1", "FID/1/THRT/20", "FID/2/THRT/20",
                                "FID/1/THRT+/1", "FID/2/THRT+/1"}));
    const Entry first = collect_rig::EntryAt(table, 2);
    const Entry second = collect_rig::EntryAt(table, 3);
    EXPECT_EQ(first.values, second.values);
    EXPECT_EQ(first.letter, "f");
    EXPECT_EQ(table.Cadr(4).Values[0], "25");
}

// Even with nothing sent, the queue is emptied, and slot 0 shows that no half-built entry was left
// behind.
TEST_F(CurrentValuesCadrTest, TemperaturesOfAThermostatWhoseElementsAreAllDisabledAreDropped) {
    CThermostat& thermostat = AddThermostat();
    AddHeatedDetector(thermostat).SetEnabled(0);
    AddReadings(thermostat, 5);
    EXPECT_EQ(CollectAndClear(), Names{});
    EXPECT_EQ(thermostat.GetHistoryCount(kFirst), 0u);
    EXPECT_EQ(table.Cadr(0).ValuesCount, 0u);
}

// Three free slots are left but six entries are needed. The two "THRT*" entries take two slots and
// the temperature copies, needing two, do not fit in the one left, so nothing more is added and
// the three readings stay queued. Once the table is cleared, all six go out.
TEST_F(CurrentValuesCadrTest, CopiesUnderTheHeatedElementsWaitUntilTheTableHasRoomForAll) {
    CThermostat& thermostat = AddThermostat();
    AddHeatedDetector(thermostat);
    AddHeatedDetector(thermostat);
    AddReadings(thermostat, 3);
    // "THRT*" twice leaves room for one copy only.
    FillTable(kTextCadrCapacity - 3);
    Collect();
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity - 1);
    EXPECT_EQ(thermostat.GetHistoryCount(kFirst), 3u);
    // The next unused slot still has a count of 0, so no partial copy was written there.
    EXPECT_EQ(table.Cadr(table.CadrCount()).ValuesCount, 0u);
    ClearTextCadr(table);
    EXPECT_EQ(Collect(), (Names{"FID/1/THRT*/1", "FID/2/THRT*/1", "FID/1/THRT/3", "FID/2/THRT/3",
                                "FID/1/THRT+/1", "FID/2/THRT+/1"}));
}

TEST_F(CurrentValuesCadrTest, HeaterTraceGoesUnderTheThermostatOrItsFirstElementOrThatVaporizersInPort) {
    // Only the first trace value is set; the rest are zero.
    const std::array<float, CThermostat::kTraceValues> step{1234.5f};
    {
        CThermostat& alone = AddThermostat(0);
        alone.AddTrace(step);
        // A thermostat that heats nothing puts its trace under itself as "D".
        EXPECT_EQ(CollectAndClear(), (Names{"T/1/D/1"}));
        // Taking it back out of chrom keeps its entries out of the later collection; the returned
        // pointer is destroyed at the end of the block.
        std::unique_ptr<CThermostat> gone = chrom.RemoveThermostat(&alone);
    }
    CThermostat& thermostat = AddThermostat(4);
    auto* vaporizer = Make<CVaporizer>(TYPE_VAP);
    vaporizer->SetThermostat(&thermostat);
    chrom.AddVaporizer(vaporizer);
    auto* inPort = Make<CInPort>(TYPE_INPORT);
    inPort->SetVaporizer(vaporizer);
    chrom.AddInPort(inPort);
    const std::string portName = Name(TYPE_INPORT, 0);
    const std::string vaporizerName = Name(TYPE_VAP, 0);
    const std::string portNumber = std::to_string(static_cast<CElement&>(*inPort).GetCompNumber());

    // Heating a vaporizer behind an in port moves the trace to the in port as "THRD", the last
    // entry, printed with three decimals ("1234.500"), while the vaporizer gets "THRD+".
    thermostat.AddTrace(step);
    const Names names = Collect();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), portName + "/" + portNumber + "/THRD/1");
    EXPECT_EQ(table.Cadr(table.CadrCount() - 1u).Values[0], "1234.500");
    const std::string vaporizerNumber = std::to_string(static_cast<CElement&>(*vaporizer).GetCompNumber());
    EXPECT_NE(std::find(names.begin(), names.end(), vaporizerName + "/" + vaporizerNumber + "/THRD+/1"),
              names.end());
}

// Values 1..22 are pushed. "E+" carries the 22, and "E" sends the 20 oldest, so value 20 is last.
// The ambient temperature goes under "C/1" as "ET", printed as "21.3", alongside "ET+" and
// "TempCalibration=".
TEST_F(CurrentValuesCadrTest, DoorAndAmbientTemperature) {
    auto* door = Make<CDoor>(TYPE_DOOR);
    chrom.AddDoor(door);
    for (uint16_t v = 1; v <= 22; ++v) {
        door->PushValue(v);
    }
    chrom.GetAmbientStore().PushTemperature(21.3f);
    EXPECT_EQ(Collect(), (Names{"D/1/E+/1", "D/1/KoefProp=/1", "D/1/KoefInt=/1", "D/1/KoefDiff=/1", "D/1/E/20",
                                "C/1/ET+/1", "C/1/ET/1", "C/1/TempCalibration=/1"}));
    EXPECT_EQ(table.Cadr(0).Values[0], "22");
    EXPECT_EQ(table.Cadr(4).Values[19], "20");
    EXPECT_EQ(table.Cadr(6).Values[0], "21.3");
}

// Each value is sent once to each connection. The lock-out state goes out once per connection
// after each change and carries the new state: "1" after it is set, "0" after it is cleared.
TEST_F(CurrentValuesCadrTest, PowerModuleChannelsFanAndLockOutOncePerConnection) {
    auto& board = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40, 0);
    const std::string n = std::to_string(static_cast<CElement&>(board).GetCompNumber());
    board.PushAnalogValue(2, 524288);  // 5.0
    board.PushBackPanelValue(1200);
    // Each connection takes every value once.
    const Names values{"PM/" + n + "/UF/1", "PM/" + n + "/BF/1"};
    EXPECT_EQ(CollectAndClear(0), values);
    EXPECT_EQ(CollectAndClear(1), values);
    EXPECT_EQ(CollectAndClear(0), Names{});

    board.SetOvenLockOut(1);
    for (uint8_t connection : {0, 1}) {
        EXPECT_EQ(Collect(connection), (Names{"PM/" + n + "/ErrorOvenLockOut/1"})) << int(connection);
        EXPECT_EQ(table.Cadr(0).Values[0], "1");
        ClearTextCadr(table);
        EXPECT_EQ(CollectAndClear(connection), Names{});
    }
    board.SetOvenLockOut(0);
    EXPECT_EQ(Collect(), (Names{"PM/" + n + "/ErrorOvenLockOut/1"}));
    EXPECT_EQ(table.Cadr(0).Values[0], "0");
    ClearTextCadr(table);
    EXPECT_EQ(CollectAndClear(), Names{});
}

// Channel 0 goes out as "WS" with type f and six decimals.
TEST_F(CurrentValuesCadrTest, PowerModuleChannelValuesHaveSixDecimals) {
    auto& board = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40, 0);
    board.PushAnalogValue(0, 524288);
    Collect();
    EXPECT_EQ(frame_rig::Describe(table.Cadr(0)), "PM/1/WS/f=5.000000");
}

// Without the resend flag an idle board sends nothing; with the flag, "MS" with value "0" goes out
// on every call.
TEST_F(CurrentValuesCadrTest, TheResendFlagSendsTheCoolingOutputOnEveryCall) {
    auto& board = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40, 0);
    const std::string n = std::to_string(static_cast<CElement&>(board).GetCompNumber());
    EXPECT_EQ(CollectAndClear(), Names{});
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(Collect(kFirst, 1), (Names{"PM/" + n + "/MS/1"}));
        EXPECT_EQ(table.Cadr(0).Values[0], "0");
        ClearTextCadr(table);
    }
}

// The frame goes out as one 'b' entry "BB". Its 7 bytes are address 2A, length 04, the four body
// bytes and check byte C3. Collecting removes the frame from the board's log.
TEST_F(CurrentValuesCadrTest, ALoggedBoardFrameGoesOutAsUpperCaseHexWithItsByteCount) {
    auto& board = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40, 0);
    BusCadr frame;
    frame.Address = 0x2a;
    frame.Length = 4;
    frame.Body[0] = 0xab;
    frame.Body[1] = 0x01;
    frame.Body[2] = 0xfe;
    frame.Body[3] = 0x10;
    frame.CS = 0xc3;
    board.LogBoardFrame(frame);
    Collect(1);
    ASSERT_EQ(table.CadrCount(), 1);
    const TextCadr& cadr = table.Cadr(0);
    EXPECT_EQ(cadr.ParamName, "BB");
    EXPECT_EQ(cadr.TypeLetter, "b");
    EXPECT_EQ(cadr.ValuesCount, 7u);
    EXPECT_EQ(cadr.Values[0], "2A04AB01FE10C3");
    EXPECT_EQ(board.GetBoardFrameCount(), 0u);
}

// 25 logged frames: 20 go out in one call and 5 stay logged for the next.
TEST_F(CurrentValuesCadrTest, AtMostTwentyLoggedFramesACall) {
    auto& board = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40, 0);
    BusCadr frame;
    for (int i = 0; i < 25; ++i) {
        board.LogBoardFrame(frame);
    }
    EXPECT_EQ(Collect().size(), 20u);
    EXPECT_EQ(board.GetBoardFrameCount(), 5u);
}

}  // namespace

}  // namespace current_values_cadr_test
