/*
 * Checks the collectors that fill a TextCadrTable with the link frames: the discovery answer,
 * identification, acknowledgement, channel stages, errors, the end marker and programming
 * progress. Each test builds an instrument on the CollectRig fixture (panel, chrom, boards,
 * table), calls one Collect function and compares the table through collect_rig helpers. Those
 * helpers read each entry as device name, device number, parameter, type letter and values. When a
 * test collects a second time it first clears the table with ClearTextCadr, so the checked indices
 * start from zero again. The fixture's helpers add detectors and power boards, and board entries
 * are matched to detectors by unique number.
 */
#include "protocol/LinkFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollectRig.h"
#include "bus/PowerModule.h"
#include "control/PanelBoardRig.h"
#include "model/Injector.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"

using collect_rig::Entry;
using collect_rig::EntryAt;
using collect_rig::Entries;
using collect_rig::Make;
using collect_rig::ParamNames;

namespace {

// Passed as the PC argument to the collectors that take one; no test here varies it.
constexpr uint16_t kFramesPc = 2;

class LinkFramesTest : public collect_rig::CollectRig {
protected:
    // The entries of one device name.
    std::vector<Entry> EntriesOf(const std::string& devName) {
        std::vector<Entry> out;
        // Keeps the table order, so element [0] is the first entry of that device.
        for (const Entry& entry : Entries(table)) {
            if (entry.devName == devName) {
                out.push_back(entry);
            }
        }
        return out;
    }
    CDetector& AddDetector(uint16_t subtype, uint32_t boardUnique = 0) {
        // release() gives up the unique_ptr before the raw pointer goes to chrom. The unique
        // number defaults to 0; BoardEntriesByKind passes an amplifier board's unique number so
        // that board's entries take this detector's name and component number.
        CDetector* detector = CreateDetector(subtype).release();
        detector->SetUniqueNumber(boardUnique);
        chrom.AddDetector(detector);
        return *detector;
    }
    CPowerModule& AddPowerBoard(uint16_t hardVersion) {
        // The unique number is 40 plus the board count, and the count is the last argument, so
        // boards stay distinct. For example, in an empty list the first board gets 40 and 0 and
        // the second gets 41 and 1.
        auto& board = panel_rig::AddBoard<CPowerModule>(boards, kBoardPowerModule, 40 + boards.size(),
                                                         static_cast<uint32_t>(boards.size()));
        board.SetHardVersion(hardVersion);
        return board;
    }
};

// Discovery answer ---------------------------------------------------------------------------------------------

TEST_F(LinkFramesTest, InfoFrameHasThreeEntriesAndOneMorePerTcpClient) {
    CollectInfoCadr(panel, table, chrom);
    EXPECT_EQ(ParamNames(table), (std::vector<std::string>{"SerialNumber=", "IPAddr=", "Version"}));
    // IPAddr= carries four values, unlike the single-valued entries around it.
    EXPECT_EQ(table.Cadr(1).ValuesCount, 4u);
    EXPECT_EQ(EntryAt(table, 2), (Entry{"C", 1, "Version", "s", {"v 03.21.17.754"}}));

    ClearTextCadr(table);
    // Each set client address adds one entry after the three fixed ones: slot 0 as CurrIPA and
    // slot 1 as CurrIPB, giving 3 + 2 = 5.
    panel.Connections().SetClientAddress(0, "127.0.0.5");
    panel.Connections().SetClientAddress(1, "127.0.0.6");
    CollectInfoCadr(panel, table, chrom);
    ASSERT_EQ(table.CadrCount(), 5);
    EXPECT_EQ(EntryAt(table, 3), (Entry{"C", 1, "CurrIPA", "s", {"127.0.0.5"}}));
    EXPECT_EQ(EntryAt(table, 4), (Entry{"C", 1, "CurrIPB", "s", {"127.0.0.6"}}));
}

// Identification ---------------------------------------------------------------------------------------------

TEST_F(LinkFramesTest, IdentificationOfAnEmptyInstrument) {
    panel.Connections().SetClientAddress(1, "127.0.0.6");
    // Only client slot 1 is set, so only CurrIPB follows the two version entries. An instrument
    // with no elements adds nothing else.
    CollectIdentCadr(panel, table, kFramesPc);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{
                                  {"C", 1, "Version", "s", {"v 03.21.17.754"}},
                                  {"C", 1, "VersionDate", "s", {"07.02.2023 15:16:47"}},
                                  {"C", 1, "CurrIPB", "s", {"127.0.0.6"}},
                              }));
}

TEST_F(LinkFramesTest, LostElementsRaiseTheNoticeButOnlyThoseMissingAtStartUpAreNamed) {
    panel.Records().AddLostElement("PM", 2, 1);  // lost with its board
    CollectIdentCadr(panel, table, kFramesPc);
    // The element lost with its board raises the CCR notice (N/1, value 0) but gets no entry of
    // its own.
    EXPECT_EQ(ParamNames(table), (std::vector<std::string>{"Version", "VersionDate", "CCR"}));
    EXPECT_EQ(EntryAt(table, 2), (Entry{"N", 1, "CCR", "i", {"0"}}));

    ClearTextCadr(table);
    // A third argument of 0 marks an element missing since start-up. It is named with
    // ErrorNotFound after the notice, which makes 4 entries.
    panel.Records().AddLostElement("FID", 3, 0);
    CollectIdentCadr(panel, table, kFramesPc);
    ASSERT_EQ(table.CadrCount(), 4);
    EXPECT_EQ(EntryAt(table, 3), (Entry{"FID", 3, "ErrorNotFound", "i", {"0"}}));
}

TEST_F(LinkFramesTest, NewElementRaisesTheNotice) {
    // A freshly added detector is enough for CCR to appear right after Version and VersionDate.
    AddDetector(DET_FID);
    CollectIdentCadr(panel, table, kFramesPc);
    EXPECT_EQ(ParamNames(table)[2], "CCR");
}

TEST_F(LinkFramesTest, BoardEntriesByKind) {
    panel_rig::AddBoard(boards, 7, 70, 0);  // a kind without a board class
    panel_rig::AddBoard(boards, kBoardAmplifier, 71, 0);
    // The unique number 71 equals the amplifier board's, which is how that board's entries take
    // the name TCD and this detector's component number.
    CDetector& tcd = AddDetector(DET_TCD, 71);
    panel_rig::AddBoard(boards, kBoardAmplifier5, 72, 1);
    CDetector& fid = AddDetector(DET_FID, 72);
    panel_rig::AddBoard(boards, kBoardAmplifier6, 73, 2);  // its detector is not there
    panel_rig::AddBoard(boards, kBoardGasModule, 74, 1);
    panel_rig::AddBoard(boards, kBoardAux, 75, 0);
    AddPowerBoard(3);

    CollectIdentCadr(panel, table, kFramesPc);

    // A TCD board sends one entry more than the other kinds: TCDType.
    const std::vector<std::string> four = {"PRG", "SerialNumber=", "Version", "HV"};
    const std::vector<std::string> five = {"PRG", "SerialNumber=", "Version", "HV", "TCDType"};
    auto namesOf = [](const std::vector<Entry>& entries) {
        std::vector<std::string> out;
        for (const Entry& entry : entries) {
            out.push_back(entry.paramName);
        }
        return out;
    };
    EXPECT_EQ(namesOf(EntriesOf("TCD")), five);
    EXPECT_EQ(EntriesOf("TCD")[0].devNumber, tcd.GetCompNumber());
    EXPECT_EQ(namesOf(EntriesOf("FID")), four);
    EXPECT_EQ(EntriesOf("FID")[0].devNumber, fid.GetCompNumber());
    EXPECT_EQ(namesOf(EntriesOf("GM")), four);
    // The gas module was added with 1 as its last argument and comes out as number 2.
    EXPECT_EQ(EntriesOf("GM")[0].devNumber, 2);
    EXPECT_EQ(namesOf(EntriesOf("AUX")), four);
    EXPECT_EQ(namesOf(EntriesOf("PM")), four);
    // Version, date, the notice of the new detectors, and the 4 x 4 + 5 board entries: nothing else.
    EXPECT_EQ(table.CadrCount(), 3 + 21);
    // Boards in list order: the amplifiers' detectors first, then the gas module.
    EXPECT_EQ(EntryAt(table, 3).devName, "TCD");
    // Indices 0-2 are Version, VersionDate and CCR, 3-7 the five TCD entries and 8-11 the four FID
    // ones, so the gas module starts at 12.
    EXPECT_EQ(EntryAt(table, 12).devName, "GM");
}

// Acknowledgement and stage ----------------------------------------------------------------------------------

TEST_F(LinkFramesTest, AckFrame) {
    // The acknowledgement uses no instrument state: it is a single N/1 Ack entry with value 1.
    CollectAckCadr(table);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{{"N", 1, "Ack", "i", {"1"}}}));
}

TEST_F(LinkFramesTest, StageFrameGoesThroughTheChannelsInPositionOrder) {
    panel.SetChannelCount(2);
    // GetChannel(1) is the second channel, devNumber 2. Its blowing run adds IB ahead of its Stage
    // and CST, so two channels give 2 + 3 = 5 entries.
    chrom.GetChannel(1).SetBlowingRun();

    CollectChannelStageCadr(panel, table, kFramesPc);

    const std::vector<Entry> entries = Entries(table);
    ASSERT_EQ(entries.size(), 5u);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {1, "Stage"}, {1, "CST"}, {2, "IB"}, {2, "Stage"}, {2, "CST"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].devName, "H");
        EXPECT_EQ(entries[i].devNumber, expected[i].first) << i;
        EXPECT_EQ(entries[i].paramName, expected[i].second) << i;
    }
    EXPECT_EQ(entries[2], (Entry{"H", 2, "IB", "i", {"1"}}));
    // CST goes out as a float and Stage as an integer.
    EXPECT_EQ(entries[1].letter, "f");
    EXPECT_EQ(entries[3].letter, "i");
}

// Errors and the end marker ----------------------------------------------------------------------------------

TEST_F(LinkFramesTest, NoErrorsGivesAnEmptyFrameThenTheEndMarker) {
    panel.SetChannelCount(1);
    AddDetector(DET_ADC);  // needs no thermostat
    // One channel with only an ADC detector yields no error entries at all.
    CollectErrorsCadr(panel, table);
    EXPECT_EQ(table.CadrCount(), 0);
    // The end marker is the single entry N/1 CF with value 1.
    CollectConfigEndCadr(table);
    EXPECT_EQ(Entries(table), (std::vector<Entry>{{"N", 1, "CF", "i", {"1"}}}));
}

TEST_F(LinkFramesTest, PowerBoardErrors) {
    // In this test only the board of hard version 5 reports; the version 4 board's oven lock-out
    // yields no entry.
    CPowerModule& old = AddPowerBoard(4);
    old.SetOvenLockOut(1);
    CPowerModule& board = AddPowerBoard(5);
    board.SetDoorOpen(1);
    board.SetOvenLockOut(1);
    // A back-panel value of 0 is reported as ErrorBackPanelFan = 1, after the door and lock-out
    // errors.
    board.PushBackPanelValue(0);

    CollectErrorsCadr(panel, table);

    const int32_t number = board.GetCompNumber();
    EXPECT_EQ(Entries(table), (std::vector<Entry>{
                                  {"PM", number, "ErrorDoorOpened", "i", {"1"}},
                                  {"PM", number, "ErrorOvenLockOut", "i", {"1"}},
                                  {"PM", number, "ErrorBackPanelFan", "i", {"1"}},
                              }));
}

TEST_F(LinkFramesTest, ChannelErrors) {
    panel.SetChannelCount(1);
    // Injector subtype 1 reports ErrorColumnSettings; subtype 0, added next, does not.
    auto* capillary = Make<CInjector>(TYPE_INJ, 1);
    chrom.AddInjector(capillary);
    auto* packed = Make<CInjector>(TYPE_INJ, 0);
    chrom.AddInjector(packed);
    CDetector& bare = AddDetector(DET_FID);
    CDetector& heated = AddDetector(DET_FID);
    auto* thermostat = Make<CThermostat>(TYPE_THERM);
    chrom.AddThermostat(thermostat);
    // Only the FID without a thermostat is reported. The expected order is the injector's entry
    // first, then the detector's.
    heated.SetThermostat(thermostat);

    CollectErrorsCadr(panel, table);

    EXPECT_EQ(Entries(table), (std::vector<Entry>{
                                  {"J", capillary->GetCompNumber(), "ErrorColumnSettings", "i", {"1"}},
                                  {"FID", bare.GetCompNumber(), "ErrorColumnSettings", "i", {"1"}},
                              }));
}

// Programming progress ---------------------------------------------------------------------------------------

TEST_F(LinkFramesTest, ProgressFrames) {
    // With no programming under way, the progress frame is a single C entry, SPP, of type f.
    CollectSppCadr(panel, table, kFramesPc);
    EXPECT_EQ(ParamNames(table), (std::vector<std::string>{"SPP"}));
    EXPECT_EQ(EntryAt(table, 0).devName, "C");
    EXPECT_EQ(EntryAt(table, 0).letter, "f");
    // States 0 and 3 give EPW and states 4 and 255 give SPP, which checks both sides of the change
    // between 3 and 4.
    const std::pair<uint8_t, const char*> cases[] = {{0, "EPW"}, {3, "EPW"}, {4, "SPP"}, {255, "SPP"}};
    for (const auto& [state, name] : cases) {
        ClearTextCadr(table);
        panel.Ports().SetExtDevProgState(state);
        CollectEpwCadr(panel, table, kFramesPc);
        EXPECT_EQ(ParamNames(table), (std::vector<std::string>{name})) << static_cast<int>(state);
    }
}

}  // namespace
