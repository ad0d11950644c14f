// The PC sender: chunks, retries and the periodic pass of one connection.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <net/if.h>
#include <numeric>
#include <thread>

#include "CompSendingRig.h"
#include "accessories/ExtDev.h"
#include "model/ModelRig.h"
#include "pcclient/PcClient.h"
#include "services/ParamAddress.h"
#include "protocol/SignalCadr.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"

using sendrig::AnyEntry;
using sendrig::Frame;

namespace {

// An entry whose wire form is exactly `bytes` long.
void AddSized(TextCadrTable& table, size_t bytes, int number) {
    // Serializes the entry once with an empty value to measure its fixed part, then pads the value
    // with 'v' to reach the target size. This relies on each value byte adding exactly one wire
    // byte. For example, if the fixed part is 20 bytes, an entry of 2001 gets 1981 'v's.
    std::string probe;
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, "D", number, "P", "s");
    AddTextCadrValue(cadr, "");
    SerializeTextCadr(probe, cadr);
    cadr.Values.Set(0, std::string(bytes - probe.size(), 'v'));
    IncTextCadrCount(table);
}

class CompSendingTest : public sendrig::CompSendingRig {
protected:
    // A change for every PC connection, without the notices that depend on it.
    void Queue(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub) {
        // The change goes into the shared change list that every PC connection reads from.
        panel.Connections().Changes().Add(ParamAddress{addrClass, number, param, sub}, 0, 0);
    }

};

}  // namespace

TEST_F(CompSendingTest, ChunksEndAtTheFirstEntryBoundaryPastTwoThousandBytes) {
    struct Case {
        std::vector<size_t> entries;
        std::vector<uint32_t> chunks;
    };
    // Worked cases: with 1000, 990 and 11, the third entry starts at byte 1990, not past 2000, so
    // all three share one chunk of 2001. With 2000, 50 and 70, the 50 joins at byte 2000 and the
    // 70 starts after 2050. With 1500 and 7000, their sum would exceed 8096, so the 7000 starts a
    // chunk of its own. An empty table still gives one chunk of length 0.
    const Case cases[] = {
        {{}, {0}},
        {{1000, 990, 11}, {2001}},      // 2001 bytes or less: one chunk
        {{1000, 1001, 10}, {2001, 10}},  // the entry starting past byte 2000 opens the next
        {{2000, 50, 70}, {2050, 70}},
        {{CompDataChunk::kBodyCapacity}, {CompDataChunk::kBodyCapacity}},
        {{1500, 7000, 20}, {1500, 7000, 20}},                // an entry that would overrun the chunk starts anew
        {{10, CompDataChunk::kBodyCapacity + 1, 20}, {30}},  // too long for any chunk: left out
    };
    auto chunks = std::make_unique<CompDataChunk[]>(CExtPanel::kMaxCompChunks);
    for (const Case& c : cases) {
        TextCadrTable table;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            AddSized(table, c.entries[i], static_cast<int>(i));
        }
        uint16_t next = 0;
        // next comes back as the table's entry count even when an over-long entry was skipped, so
        // the caller sees the whole table as consumed.
        const int n = link->CollectCompDataFrame(table, chunks.get(), 0, &next);
        ASSERT_EQ(n, static_cast<int>(c.chunks.size())) << c.entries.size();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(chunks[i].Length, c.chunks[i]) << i;
        }
        EXPECT_EQ(next, table.CadrCount());
    }
    // The over-long entry is named together with its size, 8097.
    EXPECT_TRUE(console.Contains("ERROR: CExtPanel::CollectCompDataFrame: entry too long D P 8097\n"));
}

TEST_F(CompSendingTest, ATableOfMoreThanTenChunksGoesOutWholeInOrder) {
    const int pc = TakeTcpPc();
    TextCadrTable& table = link->GetCompCadrs();
    for (int i = 0; i < 25; ++i) {
        // Each 2001-byte entry passes the 2000-byte mark alone, so the table makes 25 chunks.
        AddSized(table, 2001, i);
    }
    EXPECT_EQ(link->SendtoComputer(4, table, 0), 1);
    const std::vector<Frame> frames = ReadFrames(pc);
    ASSERT_EQ(frames.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(frames[i], Frame{"D/" + std::to_string(i) + "/P"}) << i;
    }
    // The bare error line is expected even though every entry arrives in order.
    EXPECT_TRUE(console.Contains("ERROR: CExtPanel::CollectCompDataFrame\n"));
    EXPECT_EQ(table.CadrCount(), 25);  // the caller empties it
}

TEST_F(CompSendingTest, AnEmptyTableSendsNothing) {
    const int pc = TakeTcpPc();
    EXPECT_EQ(link->SendtoComputer(4, link->GetCompCadrs(), 1), 1);
    EXPECT_TRUE(ReadFrames(pc).empty());
}

// The sender holds the main mutex, so it never pauses between attempts.
TEST_F(CompSendingTest, AFailingTcpClientIsClosedAtTheThirdAttemptOrAtOnceOnABrokenPipeWithoutAPause) {
    struct Case {
        const char* what;
        bool reconnect;  // every TCP write fails while the unit's address changes
    };
    // Each case takes a fresh TCP PC. The loop's cleanup clears the table and the reconnect flag
    // so that the second case starts unaffected.
    for (const Case& c : {Case{"reconnect", true}, Case{"broken pipe", false}}) {
        const int pc = TakeTcpPc();
        if (c.reconnect) {
            panel.Addresses().SetEtherReConnect();
        } else {
            ::shutdown(pc, SHUT_RDWR);
            // A frame already waiting on the port makes the later send meet the broken pipe as
            // well.
            QueueAndWrite(4);  // the unlocked write meets the broken pipe
        }
        AddIntEntry(link->GetCompCadrs(), "D", "P", 1, "1");
        int result = 0;
        // Zero pauses: while holding the main mutex, the sender retries or closes at once and
        // never sleeps on the clock.
        EXPECT_EQ(RunWithPauses([&] { result = link->SendtoComputer(4, link->GetCompCadrs(), 0); }), 0) << c.what;
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(link->IsSocketConnected(0), 0) << c.what;
        EXPECT_EQ(link->GetPortFd(4), -1) << c.what;
        EXPECT_EQ(panel.Connections().GetCntOpenedSocks(), 0) << c.what;
        ClearTextCadr(link->GetCompCadrs());
        panel.Addresses().ClearEtherReConnect();
    }
}

TEST_F(CompSendingTest, AFailingSerialPcIsTriedTenTimesAndStaysOpen) {
    // TakeSerialPc with no argument leaves no upload pending on port 2.
    TakeSerialPc();
    unit.SimulatedSerialPorts().SetWriteFails("/dev/ttyS2", EIO);
    QueueAndWrite(2);  // the port takes no frame until a write goes through again
    AddIntEntry(link->GetCompCadrs(), "D", "P", 1, "1");
    AddSized(link->GetCompCadrs(), 2500, 2);  // a second chunk is not tried once the first failed
    console.Clear();
    // console.Clear above limits the counts below to this one send.
    EXPECT_EQ(link->SendtoComputer(2, link->GetCompCadrs(), 0), -1);
    // Error 5 is EIO. Ten logged failures and then the "cntAtt > 9" line, with no sleep line, show
    // the retries run without pauses. The port stays open, unlike a failing TCP client.
    EXPECT_EQ(sendrig::CountOf(console.Text(), "write error 5 ttyNum = 2"), 10u);
    EXPECT_TRUE(console.Contains("cntAtt > 9\n"));
    EXPECT_FALSE(console.Contains("CExtPanel:write usleep"));
    EXPECT_GE(link->GetPortFd(2), 0);
    EXPECT_TRUE(link->IsCompConnected(2));
}

TEST_F(CompSendingTest, StageGoesOutEveryPassTheSlowFramesEveryThirdPassOfThePort) {
    using enum CompBuilder;
    Mark<ChannelStage, CurrentValues, GasChannel, DateTime, Status, Signal, SignalValues, ElementCadrs>();
    const int pc = TakeSerialPc();
    link->SetRsConnected(1);
    // Each pass queues one element change, numbered 100 + pass, so every third pass can show the
    // three changes queued since the last one.
    for (int pass = 1; pass <= 6; ++pass) {
        Queue(0, 100 + pass, 163, 0);
        EXPECT_EQ(link->SendCompCadrs(2, link->GetCompCadrs(), 0), 1);
        const std::vector<Frame> frames = ReadFrames(pc);
        const bool slow = pass % 3 == 0;
        ASSERT_FALSE(frames.empty());
        // The markers show 0 because the serial PC's upload was already served.
        EXPECT_EQ(frames[0], Frame{"X/0/CollectChannelStageCadr"}) << pass;
        std::vector<Frame> expected = {{"X/0/CollectChannelStageCadr"}};
        if (slow) {
            expected.push_back({"X/0/CollectCurrentValuesCadr", "X/0/CollectGasChannelCadr"});
            expected.push_back({"X/0/CollectDateTimeCadr"});
            expected.push_back({"X/0/CollectStatusCadr"});
            expected.push_back({"X/0/CollectSignalCadr", "X/0/CollectSignalValuesCadr"});
            // The changes queued since the last third pass.
            expected.push_back({"X/" + std::to_string(100 + pass - 2) + "/CollectElementCadrs",
                                "X/" + std::to_string(100 + pass - 1) + "/CollectElementCadrs",
                                "X/" + std::to_string(100 + pass) + "/CollectElementCadrs"});
        } else {
            expected.push_back({"X/0/CollectSignalCadr"});
        }
        EXPECT_EQ(frames, expected) << pass;
        // The rhythm counter runs 1, 2, 0: a pass that leaves it at 0 is a slow pass.
        EXPECT_EQ(link->GetSendRhythm(2), pass % 3);
    }
    // One message is counted per pass.
    EXPECT_TRUE(console.Contains("SendCompCadrs cntMsg = 6\n"));
}

TEST_F(CompSendingTest, OneChangeFrameTakesAboutNinetyAndTheRestWaitsForTheNextThirdPass) {
    Mark<CompBuilder::ElementCadrs>();
    const int pc = TakeSerialPc();
    const uint8_t slot = link->GetPortCompSlot(2);
    // Changes of elements that do not exist add nothing but count once each; element changes count twice.
    for (uint32_t i = 0; i < 150; ++i) {
        Queue(0, 5000 + i, 37, 0);
    }
    for (uint32_t i = 0; i < 60; ++i) {
        Queue(0, i, 163, 0);
    }
    struct Step {
        uint32_t left;
        size_t elementEntries;
    };
    // Worked steps with a budget of 90: the first slow pass takes 90 missing-element changes at 1
    // each, leaving 210 - 90 = 120. The second takes the other 60 missing-element changes, then 15
    // element changes at 2 each, leaving 45. The third takes the last 45 element changes, costing
    // 90 and giving 45 entries.
    const Step steps[] = {{120, 0}, {45, 15}, {0, 45}};
    for (const Step& step : steps) {
        // Three passes make exactly one slow pass, the only pass that drains changes.
        for (int pass = 0; pass < 3; ++pass) {
            link->SendCompCadrs(2, link->GetCompCadrs(), 0);
        }
        EXPECT_EQ(panel.Connections().Changes().Count(slot), step.left);
        size_t entries = 0;
        for (const Frame& frame : ReadFrames(pc)) {
            for (const std::string& entry : frame) {
                entries += entry.ends_with("/CollectElementCadrs") ? 1 : 0;
            }
        }
        EXPECT_EQ(entries, step.elementEntries) << step.left;
    }
}

TEST_F(CompSendingTest, AChangeQueuedTwiceGoesOutOnceAtItsLaterPlace) {
    Mark<CompBuilder::ElementCadrs, CompBuilder::RegulatorLinks>();
    const int pc = TakeSerialPc();
    Queue(0, 7, 163, 0);
    Queue(0, 0, 40, 0);
    Queue(0, 8, 163, 0);
    Queue(0, 7, 163, 0);
    Queue(0, 0, 40, 0);
    // Sub 1 on element 9 does not merge with anything. The repeated 7 and regulator change each
    // move to their second position, after 8.
    Queue(0, 9, 163, 1);
    for (int pass = 0; pass < 3; ++pass) {
        link->SendCompCadrs(2, link->GetCompCadrs(), 0);
    }
    const std::vector<Frame> frames = ReadFrames(pc);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (Frame{"X/8/CollectElementCadrs", "X/7/CollectElementCadrs",
                                    "X/0/CollectRegulatorLinksCadr", "X/9/CollectElementCadrs"}));
}

TEST_F(CompSendingTest, APcThatIsNotTheMainUserGetsOnlyTheStageWhileAccessoryDataWait) {
    using enum CompBuilder;
    Mark<ChannelStage, CurrentValues, Signal>();
    auto* device = model_rig::Make<CExtDev>(TYPE_ED, EXT_DEV_GAS);
    chrom.AddExtDev(device);
    PeripheralCadr data{};
    data.Length = 1;
    device->AddDataToSend(data);
    const int tcp = TakeTcpPc();  // the first PC is the main user
    const int serial = TakeSerialPc();
    // Only the first PC taken, the TCP one, is the main user.
    ASSERT_NE(panel.Connections().GetMainUser(), link->GetPortCompSlot(2));
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(link->SendCompCadrs(2, link->GetCompCadrs(), 0), 1);
        EXPECT_EQ(link->SendCompCadrs(4, link->GetCompCadrs(), 0), 1);
    }
    // Even on the third pass, the serial PC gets no slow frames and no signals while the
    // accessory's data waits.
    EXPECT_EQ(ReadFrames(serial), std::vector<Frame>(3, Frame{"X/0/CollectChannelStageCadr"}));
    const std::vector<Frame> main = ReadFrames(tcp);
    EXPECT_TRUE(AnyEntry(main, "CollectCurrentValuesCadr"));
    EXPECT_TRUE(AnyEntry(main, "CollectSignalCadr"));

    // With the accessory's queue empty, the non-main PC gets its signals again on the next pass.
    device->PopDataToSend();
    link->SendCompCadrs(2, link->GetCompCadrs(), 0);
    EXPECT_TRUE(AnyEntry(ReadFrames(serial), "CollectSignalCadr"));
}

TEST_F(CompSendingTest, WithEth0DownTcpClientsAreClosedAndTheSerialPcKeepsItsSignals) {
    using enum CompBuilder;
    Mark<ChannelStage, Signal>();
    const int tcp = TakeTcpPc();
    const int serial = TakeSerialPc();
    uint32_t flags = 0;
    ASSERT_EQ(unit.GetNetwork().GetFlags("eth0", flags), 0);
    // Clearing IFF_UP on eth0 is what makes TCP passes close their clients.
    ASSERT_EQ(unit.GetNetwork().SetFlags("eth0", flags & ~static_cast<uint32_t>(IFF_UP)), 0);

    // The TCP pass returns 0, closes the client and leaves the table empty.
    EXPECT_EQ(link->SendCompCadrs(4, link->GetCompCadrs(), 0), 0);
    EXPECT_FALSE(AnyEntry(ReadFrames(tcp), "CollectSignalCadr"));
    EXPECT_EQ(link->IsSocketConnected(0), 0);
    EXPECT_EQ(link->GetPortFd(4), -1);
    EXPECT_EQ(link->GetCompCadrs().CadrCount(), 0);

    EXPECT_EQ(link->SendCompCadrs(2, link->GetCompCadrs(), 0), 1);
    EXPECT_EQ(ReadFrames(serial),
              (std::vector<Frame>{Frame{"X/0/CollectChannelStageCadr"}, Frame{"X/0/CollectSignalCadr"}}));
}

TEST_F(CompSendingTest, SignalPointsAreCountedQueuedSentAndDroppedPerConnection) {
    auto* detector = model_rig::Make<CDetector>(TYPE_DET, DET_FID);
    detector->SetFrequency(5);
    chrom.AddDetector(detector);
    // Without a stage builder, each pass sends only the signal frame, so one frame is read below.
    link->GetCompBuilders().Set(CompBuilder::ChannelStage, nullptr);
    const int pc = TakeSerialPc();
    const uint8_t n = link->GetPortCompNumber(2);
    // 76 points beyond the queue's capacity: the oldest 76 are dropped at once, and queued counts
    // every point added.
    const uint32_t points = DetectorSamples::kQueueCapacity + 76;
    for (uint32_t i = 0; i < points; ++i) {
        detector->AddSample(SampleRecord{}, 1.0f);
    }
    struct Expected {
        uint64_t queued, sent, dropped;
    };
    auto check = [&](const Expected& e, const char* when) {
        const CExtPanel::CompSignalCounters counters = link->GetSignalCounters(n);
        EXPECT_EQ(counters.queued, e.queued) << when;
        EXPECT_EQ(counters.sent, e.sent) << when;
        EXPECT_EQ(counters.dropped, e.dropped) << when;
    };
    check({points, 0, 76}, "a full queue keeps the newest");

    EXPECT_EQ(link->SendCompCadrs(2, link->GetCompCadrs(), 0), 1);
    ASSERT_EQ(ReadFrames(pc).size(), 1u);
    check({points, kSignalSampleBudget, 76}, "sent");

    unit.SimulatedSerialPorts().SetWriteFails("/dev/ttyS2", EIO);
    // A frame left waiting after the failed write makes the next pass fail. The samples taken for
    // that pass count as dropped, on top of the first 76.
    QueueAndWrite(2);
    EXPECT_EQ(link->SendCompCadrs(2, link->GetCompCadrs(), 0), 0);
    check({points, kSignalSampleBudget, 76 + kSignalSampleBudget}, "taken for a frame that failed");
    // Counters are kept per connection number: another number has sent nothing but counts every
    // point queued.
    const CExtPanel::CompSignalCounters other = link->GetSignalCounters(static_cast<uint8_t>(n == 0 ? 1 : 0));
    EXPECT_EQ(other.sent, 0u);
    EXPECT_EQ(other.queued, points);
}

namespace {

// The bodies a PC program reads from the serial line while the unit writes what waits for it, the PC reading
// `piece` bytes at a time, so the unit's writes stop inside frames.
std::vector<pcclient::Bytes> ReadSerialLineAsAPc(CExtPanel& link, int pc, pcclient::FrameDecoder& decoder,
                                             size_t piece) {
    // Flushes before each non-blocking read and stops after three empty reads in a row, so the
    // unit has had the chance to write everything waiting.
    std::vector<uint8_t> buffer(piece);
    for (int quiet = 0; quiet < 3;) {
        link.FlushCompPorts();
        const ssize_t n = ::recv(pc, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            decoder.Feed(buffer.data(), static_cast<size_t>(n));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return decoder.TakeBodies();
}

// The numbers of the "D" entries of the bodies, in order; -1 for a body that is not one such entry.
std::vector<int> NumbersOfDEntries(const std::vector<pcclient::Bytes>& bodies) {
    std::vector<int> numbers;
    for (const pcclient::Bytes& body : bodies) {
        const auto entries = pcclient::ParseEntries(body);
        // A body that fails to parse, holds more than one entry, or whose entry is not "D" gives
        // -1.
        numbers.push_back(entries && entries->size() == 1 && (*entries)[0].device == "D" ? (*entries)[0].number
                                                                                          : -1);
    }
    return numbers;
}

}  // namespace

TEST_F(CompSendingTest, APartialWriteGoesOnFromTheByteWhereItStopped) {
    const int pc = TakeSerialPc();
    TextCadrTable& table = link->GetCompCadrs();
    // Several times what the line buffers, queued at once; the PC reads in pieces that end inside frames.
    for (int i = 0; i < 12; ++i) {
        // Each 2001-byte entry becomes its own chunk, so twelve frames are queued at once.
        AddSized(table, 2001, i);
    }
    ASSERT_EQ(link->SendtoComputer(2, table, 0), 1);
    pcclient::FrameDecoder decoder;
    // Reading 700 bytes at a time ends reads inside frames. BadFrames of 0 proves each write
    // resumed at the exact byte where the previous one stopped.
    const std::vector<pcclient::Bytes> bodies = ReadSerialLineAsAPc(*link, pc, decoder, 700);
    EXPECT_EQ(decoder.BadFrames(), 0);
    EXPECT_EQ(NumbersOfDEntries(bodies), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(link->GetCompPending(2), 0u);
}

TEST_F(CompSendingTest, AFrameThatDoesNotFitWaitsAndGoesOutWholeLater) {
    const int pc = TakeSerialPc();  // it reads nothing for now
    TextCadrTable& table = link->GetCompCadrs();
    int queued = 0;
    size_t pending = 0;
    for (; queued < 1000; ++queued) {
        // The PC reads nothing, so the waiting bytes grow until a frame is refused. pending holds
        // the amount waiting before the send that was refused.
        AddSized(table, 8000, queued);
        pending = link->GetCompPending(2);
        // On refusal the loop breaks before clearing the table, so the refused entry remains for
        // the later send, and queued equals its number.
        if (link->SendtoComputer(2, table, 0) != 1) {
            break;
        }
        ClearTextCadr(table);
    }
    ASSERT_GT(queued, 1);
    ASSERT_LT(queued, 1000);
    // A refused frame adds no bytes to what waits.
    EXPECT_EQ(link->GetCompPending(2), pending);  // nothing of the frame that did not fit

    pcclient::FrameDecoder decoder;
    std::vector<int> expected(static_cast<size_t>(queued));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(NumbersOfDEntries(ReadSerialLineAsAPc(*link, pc, decoder, 4096)), expected);

    // Once the PC has taken what waited, the frame goes out, whole.
    ASSERT_EQ(link->SendtoComputer(2, table, 0), 1);
    EXPECT_EQ(NumbersOfDEntries(ReadSerialLineAsAPc(*link, pc, decoder, 4096)), std::vector<int>{queued});
    EXPECT_EQ(decoder.BadFrames(), 0);
}

// A serial PC that stops reading: the passes under the model only queue frames, the port is written with the
// model free, and a PC whose frames still wait is passed by until it has taken them.
TEST_F(CompSendingTest, AStalledSerialPcIsWrittenOnlyWithTheModelFreeAndPassedByUntilItReads) {
    // The counter is static and therefore outlives a single run, so it is reset here before the
    // builder starts counting.
    static std::atomic<int> stagesBuilt{0};
    stagesBuilt = 0;
    link->GetCompBuilders().Set(CompBuilder::ChannelStage, [](CompBuildContext& c) {
        ++stagesBuilt;
        AddIntEntry(c.table, "D", "Stage", stagesBuilt, "1");
    });
    const int pc = TakeSerialPc();
    std::atomic<int> writes{0};
    std::atomic<int> writesUnderModel{0};
    unit.SimulatedSerialPorts().SetWriteProbe([&](const std::string&) {
        // try_lock tells, at each serial write, whether the main mutex (the model) is held. When
        // it is free, it is released at once.
        const bool free = mainMutex.try_lock();
        if (free) {
            mainMutex.unlock();
        }
        ++writes;
        writesUnderModel += free ? 0 : 1;
    });
    // The line is full: the PC reads nothing.
    const int unitEnd = link->GetPortFd(2);
    const std::vector<uint8_t> filler(1024, 0);
    // Fills the line from the unit's end until a non-blocking send would block, so the unit's
    // later writes cannot complete.
    while (::send(unitEnd, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
    }
    for (int pass = 0; pass < 5; ++pass) {
        link->StageCadrSendingPass();
    }
    // Only the first pass built a stage. The next four found its frame still waiting and skipped
    // the PC.
    EXPECT_EQ(stagesBuilt, 1);  // the later passes passed the PC by
    EXPECT_GT(link->GetCompPending(2), 0u);
    EXPECT_TRUE(link->IsCompConnected(2));

    pcclient::FrameDecoder decoder;
    const std::vector<pcclient::Bytes> first = ReadSerialLineAsAPc(*link, pc, decoder, 4096);
    // Once the PC has read everything, the next pass builds and sends stage 2.
    link->StageCadrSendingPass();
    const std::vector<pcclient::Bytes> second = ReadSerialLineAsAPc(*link, pc, decoder, 4096);
    unit.SimulatedSerialPorts().SetWriteProbe({});
    EXPECT_EQ(NumbersOfDEntries(first), std::vector<int>{1});  // the first pass's frame, whole, once
    EXPECT_EQ(NumbersOfDEntries(second), std::vector<int>{2});
    EXPECT_EQ(decoder.BadFrames(), 0);
    EXPECT_GT(writes, 0);
    // No serial write ran while the main mutex was held.
    EXPECT_EQ(writesUnderModel, 0);
}
