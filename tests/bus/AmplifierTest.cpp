#include "bus/Amplifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "bus/Adapter.h"
#include "bus/BusAccess.h"
#include "model/MessageQueue.h"
#include "model/Chromatograph.h"
#include "platform/sim/CaptureConsole.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"

using platform::sim::ScriptedBoard;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t kAddress = 6;

// An amplifier board object on a simulated bus, with a hub wired to a chromatograph and an event queue.
class AmplifierTest : public ::testing::Test {
protected:
    AmplifierTest() {
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
    }

    // A scripted board and its object, with the board's identity as discovery would have read it.
    CAmplifier& Amplifier(uint32_t unique, uint16_t kind, uint16_t subType, uint8_t devNumber = 0,
                          uint8_t address = kAddress) {
        boards.push_back(&bustest::AddBoard(bus, unique, address, static_cast<uint8_t>(kind),
                                            static_cast<uint8_t>(subType)));
        auto amplifier = std::make_unique<CAmplifier>(bus, address, busMutex, &hub);
        amplifier->SetType(kind);
        amplifier->SetSubType(subType);
        amplifier->SetBoardUniqueNumber(unique);
        amplifier->SetSerialNumber("SER" + std::to_string(unique));
        amplifier->SetHardVersion(3);
        amplifier->SetDevNumber(devNumber);
        amplifiers.push_back(std::move(amplifier));
        return *amplifiers.back();
    }
    ScriptedBoard& Board(size_t i = 0) { return *boards[i]; }

    std::vector<MessageRecord> Events() { return bustest::DrainEvents(events); }

    static BusCadr Record(const Bytes& body) { return bustest::ReplyRecord(body); }
    static Bytes Compact(uint8_t sequence, uint32_t word) {
        return {static_cast<uint8_t>(0x80 | sequence), static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                static_cast<uint8_t>(word >> 16)};
    }
    static IntDataCadr Message(const Bytes& typeAndPayload) {
        IntDataCadr message;
        message.Length = static_cast<uint8_t>(typeAndPayload.size());
        std::copy(typeAndPayload.begin(), typeAndPayload.end(), message.Body);
        return message;
    }

    platform::sim::CaptureConsole console;
    bustest::SteppingClock clock;
    platform::sim::SimBus bus{clock};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    std::vector<ScriptedBoard*> boards;
    std::vector<std::unique_ptr<CAmplifier>> amplifiers;
};

}  // namespace

TEST_F(AmplifierTest, SourceStateForms) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    EXPECT_EQ(amp.SendSourceState(0x1234), 0);
    amp.SendSourceState24(0x123456);
    EXPECT_EQ(Board().Commands(), (std::vector<Bytes>{{9, 0x12, 0x34}, {9, 0x56, 0x34, 0x12}}));
}

// The frames on the wire, each after the board acknowledged and followed by a status poll.
TEST_F(AmplifierTest, CommandFrames) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    amp.SendCommand2();
    amp.SendCommand3(7);
    amp.Request(3);
    amp.SendAnalysisFlag(1);
    amp.SendFrequency(4);
    amp.SendDTPNumber(2);
    amp.SetFrequency(5);
    EXPECT_EQ(amp.GetFrequency(), 5);
    EXPECT_EQ(Board().Commands(),
              (std::vector<Bytes>{{2}, {3, 7}, {13, 3}, {8, 1}, {15, 4}, {16, 2}, {15, 5}}));
}

TEST_F(AmplifierTest, ABoardThatDoesNotAcknowledgeGetsNothing) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    Board().SetStuckBusy(true);
    EXPECT_EQ(amp.SendSourceState(0x1234), 0);
    EXPECT_TRUE(Board().Commands().empty());
    EXPECT_TRUE(console.Contains("Acknowledge don't received((("));
    EXPECT_EQ(clock.pauses.size(), 50u);
}

TEST_F(AmplifierTest, StatusReadNeedsTwoBytes) {
    CAmplifier& amp = Amplifier(1, 5, 1);
    Board().SetSpecificStatus(0x25);
    uint8_t status[2] = {9, 9};
    ASSERT_TRUE(amp.ReadStatus(status));
    EXPECT_EQ(status[1], 0x25);
    Board().SetSilent(true);
    EXPECT_FALSE(amp.ReadStatus(status));
}

TEST_F(AmplifierTest, TCDBoards) {
    const struct {
        uint16_t kind;
        uint16_t subType;
        bool tcd;
    } rows[] = {{1, 0, false}, {1, 3, true}, {1, 6, true}, {1, 9, false}, {5, 0, true}, {6, 4, true}};
    for (const auto& row : rows) {
        CAmplifier amp(bus, 1, busMutex, &hub);
        amp.SetType(row.kind);
        amp.SetSubType(row.subType);
        EXPECT_EQ(amp.IsTCDBoard(), row.tcd) << row.kind << "/" << row.subType;
    }
}

TEST_F(AmplifierTest, RunSendsTheStartUpCommandsAndSkipsOnlyWhatIsNotAcknowledged) {
    const struct {
        uint16_t kind;
        uint16_t subType;
        std::vector<Bytes> commands;
    } rows[] = {
        {1, 0, {{2}, {13, 3}, {3, 0}}},
        {1, 3, {{2}, {13, 3}, {3, 0}, {16, 0}}},
        {1, 6, {{2}, {13, 3}, {3, 0}, {16, 0}}},
        {5, 2, {{2}, {13, 3}, {3, 0}, {16, 0}}},
        {6, 0, {{2}, {13, 3}, {3, 0}, {16, 0}}},
    };
    uint32_t unique = 100;
    for (const auto& row : rows) {
        ++unique;
        CAmplifier& amp = Amplifier(unique, row.kind, row.subType, 0, static_cast<uint8_t>(unique % 60));
        amp.SetAnalysisFlag(1);
        amp.Run();
        EXPECT_EQ(boards.back()->Commands(), row.commands) << row.kind << "/" << row.subType;
        EXPECT_EQ(amp.GetAnalysisFlag(), 0);
    }

    // A board still busy through the whole first wait loses that command only.
    CAmplifier& late = Amplifier(200, 1, 0, 0, 61);
    ScriptedBoard& board = *boards.back();
    board.SetBusyPolls(60);
    platform::BusFrame reset;
    reset.bytes[0] = 0xC0 | 61;
    reset.bytes[1] = 1;
    reset.bytes[2] = 0x01;
    ASSERT_EQ(bus.Write(reset), 0);
    board.SetBusyPolls(1);
    late.Run();
    EXPECT_EQ(board.Commands(), (std::vector<Bytes>{{13, 3}, {3, 0}}));
    EXPECT_TRUE(console.Contains("Acknowledge don't received((("));
}

// The board of kind 1 and subtype 1 becomes configured with its first source report, the others at Run.
TEST_F(AmplifierTest, ConfiguredFromRunOrFromTheFirstSourceReport) {
    CAmplifier& fid = Amplifier(1, 1, 0, 0, 1);
    CAmplifier& fpd = Amplifier(2, 1, 1, 0, 2);
    fid.Run();
    fpd.Run();
    EXPECT_EQ(fid.IsConfigured(), 1);
    EXPECT_EQ(fpd.IsConfigured(), 0);
    fpd.HandleRecord(Message({10, 0, 1, 0, 2, 0, 3}), 0);  // one byte short: not a report
    EXPECT_EQ(fpd.IsConfigured(), 0);
    fpd.HandleRecord(Message({10, 0, 1, 0, 2, 0, 3, 0}), 0);
    EXPECT_EQ(fpd.IsConfigured(), 1);
}

TEST_F(AmplifierTest, DetectorsByKindAndSubtype) {
    const struct {
        uint16_t kind;
        uint16_t subType;
        uint16_t detectorSubtype;
        bool dtp;
    } rows[] = {
        {1, 0, DET_FID, false}, {1, 1, DET_FPD, false}, {1, 2, DET_ECD, false}, {1, 3, DET_TCD, true},
        {1, 4, DET_ADC, false}, {1, 5, DET_HID, false}, {1, 6, DET_CCD, true},  {1, 7, DET_PDD, false},
        {1, 8, DET_AAD, false}, {1, 9, DET_OTHER, false}, {5, 1, DET_TCD, true}, {6, 3, DET_CCD, true},
    };
    uint32_t unique = 10;
    for (const auto& row : rows) {
        ++unique;
        CAmplifier& amp = Amplifier(unique, row.kind, row.subType, 0, static_cast<uint8_t>(unique));
        amp.Run();
        CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(unique);
        ASSERT_NE(detector, nullptr) << row.kind << "/" << row.subType;
        EXPECT_EQ(detector->GetSubType(), row.detectorSubtype);
        EXPECT_EQ(detector->GetType(), TYPE_DET);
        EXPECT_EQ(dynamic_cast<CDTP*>(detector) != nullptr, row.dtp);
        EXPECT_EQ(detector->GetBoardAddress(), unique);
        EXPECT_EQ(detector->GetBoardName(), "SER" + std::to_string(unique));
        EXPECT_EQ(detector->GetBoardVersion(), 3);
    }
    EXPECT_NE(dynamic_cast<CPFD*>(chrom.GetDetectorByBoardUniqueNumber(12)), nullptr);
    EXPECT_NE(dynamic_cast<CPID*>(chrom.GetDetectorByBoardUniqueNumber(11)), nullptr);
}

TEST_F(AmplifierTest, DetectorNamesAndNumbers) {
    // No language file is loaded: the texts are empty and the names keep their numbers.
    CAmplifier& first = Amplifier(1, 1, 0, 0, 1);
    CAmplifier& second = Amplifier(2, 1, 0, 1, 2);
    first.Run();
    second.Run();
    CDetector* a = chrom.GetDetectorByBoardUniqueNumber(1);
    CDetector* b = chrom.GetDetectorByBoardUniqueNumber(2);
    EXPECT_EQ(a->GetName(), "-1");
    EXPECT_EQ(a->GetPanelName(), "-1");
    EXPECT_EQ(b->GetName(), "-2");
    EXPECT_EQ(b->GetDetectorNumber(), 1);

    // Bridge boards take the first free number of their subtype and their board's subtype as type.
    Amplifier(3, 5, 1, 0, 3).Run();
    Amplifier(4, 5, 2, 0, 4).Run();
    CDetector* tcd1 = chrom.GetDetectorByBoardUniqueNumber(3);
    CDetector* tcd2 = chrom.GetDetectorByBoardUniqueNumber(4);
    EXPECT_EQ(tcd1->GetTCDType(), 1);
    EXPECT_EQ(tcd1->GetDetectorNumber(), 0);
    EXPECT_EQ(tcd2->GetTCDType(), 2);
    EXPECT_EQ(tcd2->GetDetectorNumber(), 1);
    EXPECT_EQ(tcd2->GetName(), "-2");

    // The combined-bridge board of kind 1 always ends in "-1", whatever its number.
    Amplifier(5, 1, 6, 0, 5).Run();
    Amplifier(6, 1, 6, 1, 7).Run();
    EXPECT_EQ(chrom.GetDetectorByBoardUniqueNumber(6)->GetDetectorNumber(), 1);
    EXPECT_EQ(chrom.GetDetectorByBoardUniqueNumber(6)->GetName(), "-1");
    EXPECT_EQ(chrom.GetDetectorByBoardUniqueNumber(5)->GetTCDType(), 0);

    // Subtype 9 (a reported subtype above 8) gives the plain detector of the other kinds.
    Amplifier(8, 1, 9, 0, 8).Run();
    CDetector* other = chrom.GetDetectorByBoardUniqueNumber(8);
    EXPECT_EQ(other->GetSubType(), DET_OTHER);
    EXPECT_EQ(other->GetName(), "-1");
}

TEST_F(AmplifierTest, ABoardSubtypeWithoutADetectorRow) {
    CAmplifier& amp = Amplifier(1, 1, 12);
    amp.Run();
    EXPECT_TRUE(console.Contains("____EXEPTION___\n"));
    EXPECT_EQ(chrom.GetDetectorsCount(), 0);
    EXPECT_EQ(amp.IsConfigured(), 1);
    EXPECT_EQ(Board().Commands(), (std::vector<Bytes>{{2}, {13, 3}, {3, 0}}));
}

TEST_F(AmplifierTest, ShortVersionPositions) {
    const struct {
        uint16_t kind;
        uint16_t subType;
        size_t from;
    } rows[] = {{1, 0, 14}, {1, 4, 4}, {1, 8, 13}, {5, 1, 18}, {5, 0, 17}, {6, 1, 14}};
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (const auto& row : rows) {
        CAmplifier amp(bus, 1, busMutex, &hub);
        amp.SetType(row.kind);
        amp.SetSubType(row.subType);
        amp.SetShortVersion("old");
        // Exactly s characters: kept whole, the short version stays.
        Bytes message{1};
        message.insert(message.end(), text.begin(), text.begin() + static_cast<long>(row.from));
        amp.HandleRecord(Message(message), 0);
        EXPECT_EQ(amp.GetVersion(), text.substr(0, row.from));
        EXPECT_EQ(amp.GetShortVersion(), "old");
        message = Bytes{1};
        message.insert(message.end(), text.begin(), text.end());
        amp.HandleRecord(Message(message), 0);
        EXPECT_EQ(amp.GetShortVersion(), text.substr(row.from, 10)) << row.kind << "/" << row.subType;
    }
}

TEST_F(AmplifierTest, SilentBoardReadsElevenTimesAndPostsOnce) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    amp.Run();
    Board().SetSilent(true);
    console.Clear();
    bustest::OpenBusLog trace;  // an open bus log counts every traced read
    hub.SetLog(&trace.log);
    ResetBusTraceCounter();
    EXPECT_EQ(amp.AmpRead(), 0xFFFF);
    EXPECT_EQ(GetBusTraceCounter(), 11u);
    EXPECT_TRUE(console.Contains("AmpReadData(6): Reading error (ii = 1) 6 ff 0 "));
    const std::vector<MessageRecord> posted = Events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].source, 0u);
    EXPECT_EQ(posted[0].number, chrom.GetDetectorByBoardUniqueNumber(1)->CElement::GetUniqueNumber());
    EXPECT_EQ(posted[0].code, 1500u);
}

TEST_F(AmplifierTest, SequenceCheck) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    amp.Run();
    CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(1);
    const uint32_t number = detector->CElement::GetUniqueNumber();
    const struct {
        uint8_t sequence;
        int lost;  // -1: in order
    } steps[] = {
        {90, -1},   // the first sample after construction never counts
        {91, -1}, {127, 35}, {0, -1}, {1, -1}, {1, 127}, {127, 125}, {1, 1},
    };
    for (const auto& step : steps) {
        console.Clear();
        const uint32_t before = detector->GetPointCounter();
        amp.ParseData(Record(Compact(step.sequence, 0x1000)), 0);
        const std::vector<MessageRecord> posted = Events();
        if (step.lost < 0) {
            EXPECT_TRUE(posted.empty()) << int(step.sequence);
        } else {
            ASSERT_EQ(posted.size(), 1u) << int(step.sequence);
            EXPECT_EQ(posted[0].code, 1501u);
            EXPECT_EQ(posted[0].number, number);
            EXPECT_TRUE(console.Contains(std::string(" ") + std::to_string(step.lost) + "\n")) << console.Text();
            EXPECT_TRUE(console.Contains("ERROR(6 ")) << console.Text();
        }
        // The gap is filled: every raw queue grew by the lost count and the point itself.
        EXPECT_EQ(detector->GetPointCounter(), before + 1);
    }
    EXPECT_EQ(detector->GetRawSampleCount(0), 1u + 1 + 36 + 1 + 1 + 128 + 126 + 2);
    // The board's own counters: every sample it sent, and the ones the gaps showed missing.
    EXPECT_EQ(amp.GetPointsProduced(), std::size(steps));
    EXPECT_EQ(amp.GetPointsMissed(), 35u + 127 + 125 + 1);
}

TEST_F(AmplifierTest, CompactSampleRawValueAndSaveMark) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    amp.Run();
    CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(1);
    // s0 = 0x31: save mark 1; bits 4-23 of the word are the code; the top byte is 0.
    amp.ParseData(Record({0x85, 0x31, 0x22, 0xF3}), 0);
    EXPECT_EQ(detector->GetLastCode(), 0xF32230u);
    EXPECT_EQ(detector->GetSamples().PeekRaw(0, 0)->RunFlag, 1);
    amp.ParseData(Record({0x86, 0x30, 0x22, 0xF3}), 0);
    EXPECT_EQ(detector->GetSamples().PeekRaw(0, 1)->RunFlag, 0);
    // A long item carries all four bytes of the raw value; bits above 23 never reach the code.
    amp.ParseData(Record({3, 6, 0, 7, 0x41, 0x00, 0x10, 0xFF}), 0);
    EXPECT_EQ(detector->GetLastCode(), 0x100040u);
}

TEST_F(AmplifierTest, ParsingCountsAndOverruns) {
    CAmplifier& amp = Amplifier(1, 1, 0);
    amp.Run();
    CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(1);
    // Two samples, a formula, then a sample cut short: dropped without a word.
    Bytes body = Compact(0, 0x10);
    const Bytes second = Compact(1, 0x20);
    body.insert(body.end(), second.begin(), second.end());
    body.insert(body.end(), {2, 5, 9, 9, 'C', 'H', '4'});
    body.insert(body.end(), {0x82, 0x30});
    EXPECT_EQ(amp.ParseData(Record(body), 500), 3);
    EXPECT_EQ(detector->GetFormula(), "CH4");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(detector->GetRawSampleCount(0), 2u);

    // An item that runs past the body: the text, one 1500 for the detector, what came before stays handled.
    console.Clear();
    body = Compact(2, 0x30);
    body.insert(body.end(), {10, 9, 0, 0});
    EXPECT_EQ(amp.ParseData(Record(body), 600), 1);
    EXPECT_TRUE(console.Contains("CAmplifier::ParseData ExtraLength\n"));
    const std::vector<MessageRecord> posted = Events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, 1500u);
    EXPECT_EQ(detector->GetRawSampleCount(0), 3u);

    // A short sample message carries no raw value and is ignored.
    amp.HandleRecord(Message({3, 0, 3, 1, 2, 3}), 0);
    EXPECT_EQ(detector->GetRawSampleCount(0), 3u);
}

TEST_F(AmplifierTest, SourceReports) {
    CAmplifier& fid = Amplifier(1, 1, 0, 0, 1);
    CAmplifier& fpd = Amplifier(2, 1, 1, 0, 2);
    fid.Run();
    fpd.Run();
    auto* flame = dynamic_cast<CPID*>(chrom.GetDetectorByBoardUniqueNumber(1));
    auto* photometric = dynamic_cast<CPID*>(chrom.GetDetectorByBoardUniqueNumber(2));
    // MSV 43690 (about 220 V), SSV 7, source 22700 (band 5).
    const Bytes report{10, 0, 0xAA, 0xAA, 7, 0, 0xAC, 0x58};
    fid.HandleRecord(Message(report), 0);
    EXPECT_NEAR(flame->GetMainSypplyVoltage(), 220.0f, 0.01f);
    EXPECT_EQ(flame->GetSourceType(), 5);
    // Until the start-up is complete the source state is left alone.
    EXPECT_EQ(flame->GetSourceState(), 0u);
    hub.SetStartupComplete();
    fid.HandleRecord(Message(report), 0);
    EXPECT_EQ(flame->GetSourceState(), 1u);
    fid.HandleRecord(Message({10, 0, 0xAA, 0xAA, 7, 0, 0, 0}), 0);
    EXPECT_EQ(flame->GetSourceState(), 0u);

    // The photometric supply reading counts only with its supply switched on; its source state is its own.
    fpd.HandleRecord(Message({10, 0, 0x00, 0xA0, 0, 0, 0x2C, 0x4C}), 0);
    EXPECT_EQ(photometric->GetMainSypplyVoltage(), 0.0f);
    photometric->SetSupplyFEY(1);
    const uint32_t state = photometric->GetSourceState();
    fpd.HandleRecord(Message({10, 0, 0x00, 0xA0, 0, 0, 0x2C, 0x4C}), 0);
    EXPECT_GT(photometric->GetMainSypplyVoltage(), 600.0f);
    EXPECT_EQ(photometric->GetSourceState(), state);
}
