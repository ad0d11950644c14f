// The PC sending thread's pass: uploads, the periodic traffic, and what PCs get while work is stopped or an
// upload is received.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "CompSendingRig.h"
#include "accessories/ExtDev.h"

using sendrig::AnyEntry;
using sendrig::Frame;

namespace {

// What the probes saw: per probe call, whether the calling thread held the model, and the connections the
// stage builder was run for, in order.
platform::Mutex* probedModel = nullptr;
std::vector<std::string> probes;
std::vector<uint8_t> stageConnections;
std::vector<uint8_t> stageJustSentAll;
std::atomic<int> throwsLeft{0};

template <CompBuilder id>
void HeldProbe(CompBuildContext& c) {
    const bool free = probedModel->try_lock();
    if (free) {
        probedModel->unlock();
    }
    probes.push_back(std::string(kCompBuilders[static_cast<size_t>(id)].name) + (free ? " free" : " held"));
    sendrig::Marker<id>(c);
}

void StageProbe(CompBuildContext& c) {
    if (throwsLeft > 0) {
        --throwsLeft;
        throw std::runtime_error("Error: Channel nothing");
    }
    stageConnections.push_back(c.connection);
    stageJustSentAll.push_back(c.justSentAll);
    AddIntEntry(c.table, "X", "CollectChannelStageCadr", 0, "1");
}

// Settings larger than what a PC's output holds: the upload's first part is cut short.
void FloodProbe(CompBuildContext& c) {
    probes.push_back("settings flood");
    const std::string value(1900, 'v');
    for (int i = 0; i < 200; ++i) {
        AddIntEntry(c.table, "X", "Flood", 0, value);
    }
}

class StageCadrSendingTest : public sendrig::CompSendingRig {
protected:
    StageCadrSendingTest() {
        probedModel = &mainMutex;
        probes.clear();
        stageConnections.clear();
        stageJustSentAll.clear();
        throwsLeft = 0;
        link->GetCompBuilders().Set(CompBuilder::ChannelStage, &StageProbe);
        link->GetCompBuilders().Set(CompBuilder::Settings, &HeldProbe<CompBuilder::Settings>);
        link->GetCompBuilders().Set(CompBuilder::ExtDevConfig, &HeldProbe<CompBuilder::ExtDevConfig>);
        link->GetCompBuilders().Set(CompBuilder::Errors, &HeldProbe<CompBuilder::Errors>);
        chrom.AddExtDev(model_rig::Make<CExtDev>(TYPE_ED, EXT_DEV_GAS));
    }

    // A TCP PC whose upload is already done.
    int TakeSettledTcpPc() {
        const int pc = TakeTcpPc();
        link->SetSendAllEther(static_cast<uint8_t>(link->GetPortCompNumber(4) == 0 ? 0 : 1), 0);
        return pc;
    }
};

// The frames of a full upload: the identification first, the end marker last.
void ExpectUpload(const std::vector<Frame>& frames, size_t first, size_t end) {
    ASSERT_LT(first, end);
    ASSERT_LE(end, frames.size());
    EXPECT_TRUE(AnyEntry({frames[first]}, "Version")) << first;
    ASSERT_EQ(frames[end - 1].size(), 1u);
    EXPECT_TRUE(frames[end - 1][0].ends_with("/CF")) << frames[end - 1][0];
    const std::vector<Frame> upload(frames.begin() + static_cast<long>(first), frames.begin() + static_cast<long>(end));
    for (const char* builder : {"CollectSettingsCadr", "CollectErrorsCadr", "accessory configuration builder"}) {
        EXPECT_TRUE(AnyEntry(upload, builder)) << builder;
    }
}

}  // namespace

TEST_F(StageCadrSendingTest, ASerialPcGetsItsUploadInOnePieceThenThePeriodicTraffic) {
    const int pc = TakeSerialPc(true);
    const uint8_t slot = link->GetPortCompSlot(2);
    panel.Connections().Changes().Add(ParamAddress{0, 1, 37, 0}, 0, 0);
    link->StageCadrSendingPass();
    const std::vector<Frame> frames = ReadFrames(pc);
    ASSERT_GE(frames.size(), 2u);
    ExpectUpload(frames, 0, frames.size() - 1);
    EXPECT_EQ(frames.back(), Frame{"X/0/CollectChannelStageCadr"});
    EXPECT_EQ(probes, (std::vector<std::string>{"CollectSettingsCadr held", "accessory configuration builder held",
                                                "CollectErrorsCadr held"}));
    EXPECT_EQ(panel.Connections().Changes().Count(slot), 0u);  // the upload carries everything the changes would
    EXPECT_EQ(link->GetRSReConnect(), 0);
    EXPECT_TRUE(console.Contains("CExtPanel:SendAllData RS\n"));

    link->StageCadrSendingPass();
    EXPECT_EQ(ReadFrames(pc), std::vector<Frame>{Frame{"X/0/CollectChannelStageCadr"}});
}

TEST_F(StageCadrSendingTest, ANewTcpClientGetsItsUploadAboutASecondAfterAcceptThenThePeriodicTraffic) {
    const int pc = TakeTcpPc();
    std::thread pass([this] { link->StageCadrSendingPass(); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_TRUE(ReadFrames(pc).empty());
    ASSERT_TRUE(mainMutex.try_lock());  // the model is free during the pause
    mainMutex.unlock();
    clock.Advance(CExtPanel::kEtherUploadDelayMicros);
    pass.join();

    const std::vector<Frame> frames = ReadFrames(pc);
    ASSERT_GE(frames.size(), 2u);
    ExpectUpload(frames, 0, frames.size() - 1);
    EXPECT_EQ(frames.back(), Frame{"X/0/CollectChannelStageCadr"});
    EXPECT_EQ(stageJustSentAll, std::vector<uint8_t>{1});  // just uploaded
    EXPECT_EQ(link->GetSendAllEther(0), 0);
    EXPECT_EQ(link->IsJustSentAll(0), 0);
    EXPECT_TRUE(console.Contains("tempExtPanel after sleep \n"));

    link->StageCadrSendingPass();
    EXPECT_EQ(ReadFrames(pc), std::vector<Frame>{Frame{"X/0/CollectChannelStageCadr"}});
    EXPECT_EQ(stageJustSentAll, (std::vector<uint8_t>{1, 0}));
}

TEST_F(StageCadrSendingTest, PcsAreServedInPortOrderAndAReSendGoesToThePcThatAskedForIt) {
    const int first = TakeSettledTcpPc();
    const int second = TakeTcpPc();
    link->SetSendAllEther(1, 0);
    const int serial = TakeSerialPc();
    link->StageCadrSendingPass();
    EXPECT_EQ(stageConnections, (std::vector<uint8_t>{2, 0, 1}));  // ports 2, 4, 5
    for (int pc : {first, second, serial}) {
        EXPECT_EQ(ReadFrames(pc), std::vector<Frame>{Frame{"X/0/CollectChannelStageCadr"}});
    }

    panel.Connections().SetReSendRequest(link->GetPortCompNumber(5));
    link->StageCadrSendingPass();
    const std::vector<Frame> frames = ReadFrames(second);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], Frame{"X/0/CollectChannelStageCadr"});
    ExpectUpload(frames, 1, frames.size());
    EXPECT_EQ(ReadFrames(first).size(), 1u);
    EXPECT_EQ(ReadFrames(serial).size(), 1u);
}

// A PC that asked for everything before its upload has it with the upload; one whose upload was cut short
// gets everything again.
TEST_F(StageCadrSendingTest, AReSendAskedBeforeTheUploadIsServedByItUnlessAPartWasCutShort) {
    for (const bool cutShort : {false, true}) {
        probes.clear();
        if (cutShort) {
            link->GetCompBuilders().Set(CompBuilder::Settings, &FloodProbe);
        }
        const int pc = TakeSerialPc(true);
        panel.Connections().SetReSendRequest(link->GetPortCompNumber(2));
        link->StageCadrSendingPass();
        const std::string settings = cutShort ? "settings flood" : "CollectSettingsCadr held";
        EXPECT_EQ(std::count(probes.begin(), probes.end(), settings), cutShort ? 2 : 1) << cutShort;
        EXPECT_FALSE(panel.Connections().TakeReSendRequest(link->GetPortCompNumber(2))) << cutShort;
        ReadFrames(pc);
        link->SetRsConnected(0);
    }
}

TEST_F(StageCadrSendingTest, WhileWorkIsStoppedPcsGetOnlyTheProgrammingProgress) {
    const int tcp = TakeSettledTcpPc();
    const int serial = TakeSerialPc(true);
    panel.Status().StopWork();
    link->StageCadrSendingPass();
    for (int pc : {tcp, serial}) {
        const std::vector<Frame> frames = ReadFrames(pc);
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0].size(), 1u);
        EXPECT_TRUE(frames[0][0].ends_with("/SPP")) << frames[0][0];
    }
    EXPECT_EQ(link->GetRSReConnect(), 1);  // the upload waits for work to go on
    EXPECT_TRUE(stageConnections.empty());
}

// The serial PC, served first in every pass, gets nothing while the TCP PC uploads: the acknowledgement is
// the uploader's.
TEST_F(StageCadrSendingTest, WhileAnUploadIsReceivedTheUploadingPcAloneGetsOneAckPerPartReceived) {
    const int pc = TakeSettledTcpPc();
    const int serial = TakeSerialPc();
    ASSERT_TRUE(panel.Transfer().PrepareBuffer(static_cast<uint8_t>(link->GetPortCompNumber(4))));
    link->StageCadrSendingPass();
    EXPECT_TRUE(ReadFrames(pc).empty());
    panel.Transfer().SetAckToSend();
    link->StageCadrSendingPass();
    link->StageCadrSendingPass();
    const std::vector<Frame> frames = ReadFrames(pc);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 1u);
    EXPECT_TRUE(frames[0][0].ends_with("/Ack")) << frames[0][0];
    EXPECT_TRUE(ReadFrames(serial).empty());
    EXPECT_TRUE(stageConnections.empty());
}

TEST_F(StageCadrSendingTest, WhileAccessoryFirmwareIsLoadedPcsGetItsProgressAfterThePeriodicFrames) {
    const int pc = TakeSettledTcpPc();
    panel.Ports().SetExtDevProgramming(0, 1);
    link->StageCadrSendingPass();
    const std::vector<Frame> frames = ReadFrames(pc);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Frame{"X/0/CollectChannelStageCadr"});
    ASSERT_EQ(frames[1].size(), 1u);
    EXPECT_TRUE(frames[1][0].ends_with("/EPW")) << frames[1][0];
}

// The thread itself: started by the first connection, one pass per 100 ms, and a pass that throws leaves
// the model free and the next pass comes on time.
TEST_F(StageCadrSendingTest, TheThreadServesEveryHundredMillisecondsAndOutlivesAFailedPass) {
    const int pc = TakeSerialPc();
    link->PrepareConnection(CExtPanel::kRsPort);
    ASSERT_TRUE(link->IsStageCadrThreadStarted());
    ASSERT_TRUE(console.WaitFor("CExtPanel: StageCadrSendingProc: HELLO pid = "));
    ASSERT_TRUE(clock.WaitForSleepers(2));  // with the accessory sending thread
    throwsLeft = 1;
    clock.Advance(100000);
    ASSERT_TRUE(clock.WaitForSleepers(2));
    EXPECT_TRUE(console.Contains("StageCadrSendingProc catch\n"));
    ASSERT_TRUE(mainMutex.try_lock());
    mainMutex.unlock();
    EXPECT_TRUE(ReadFrames(pc).empty());
    clock.Advance(100000);
    ASSERT_TRUE(clock.WaitForSleepers(2));
    EXPECT_EQ(ReadFrames(pc), std::vector<Frame>{Frame{"X/0/CollectChannelStageCadr"}});
    link->Stop();
}

TEST_F(StageCadrSendingTest, AClientClosedByAFailedWriteGetsNothingMoreInThatPass) {
    const int pc = TakeSettledTcpPc();
    ::shutdown(pc, SHUT_RDWR);
    link->StageCadrSendingPass();  // its frames meet the broken pipe once the model is free
    panel.Ports().SetExtDevProgramming(0, 1);
    panel.Connections().SetReSendRequest(link->GetPortCompNumber(4));
    EXPECT_EQ(RunWithPauses([this] { link->StageCadrSendingPass(); }), 0);
    EXPECT_EQ(link->IsSocketConnected(0), 0);
    EXPECT_TRUE(probes.empty());  // no upload began
}

// A PC that reads nothing fills its socket; the pass holds the model, so it must not wait on that socket
// (the bus cycle waits for the model meanwhile). It passes the PC by until the PC has taken nothing for the
// time the write attempts of one frame would have waited, then closes it as a failed write does.
TEST_F(StageCadrSendingTest, APcThatReadsNothingIsPassedByWithoutAWaitThenClosed) {
    const int pc = TakeSettledTcpPc();
    const int unitEnd = link->GetPortFd(4);
    const std::vector<uint8_t> filler(4096, 0);
    while (::send(unitEnd, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
    }
    EXPECT_EQ(RunWithPauses([this] { link->StageCadrSendingPass(); }), 0);
    EXPECT_NE(link->IsSocketConnected(0), 0);
    clock.Advance(CExtPanel::kCompFullLimitMicros - 1);
    EXPECT_EQ(RunWithPauses([this] { link->StageCadrSendingPass(); }), 0);
    EXPECT_NE(link->IsSocketConnected(0), 0);

    // Read in time, the PC gets the pass's frames again.
    ReadFrames(pc);
    link->StageCadrSendingPass();
    EXPECT_EQ(ReadFrames(pc), std::vector<Frame>{Frame{"X/0/CollectChannelStageCadr"}});

    while (::send(unitEnd, filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
    }
    link->StageCadrSendingPass();
    clock.Advance(CExtPanel::kCompFullLimitMicros);
    EXPECT_EQ(RunWithPauses([this] { link->StageCadrSendingPass(); }), 0);
    EXPECT_EQ(link->IsSocketConnected(0), 0);
}

// The client of a port leaves during the pause before its upload, and the port is taken meanwhile by a client
// with another number: the cleared changes and the re-send request after the pause are the new client's, not
// those of the number that left (the serial PC took it meanwhile).
TEST_F(StageCadrSendingTest, AClientTakingThePortDuringTheUploadPauseServesItsOwnNumber) {
    TakeTcpPc();
    std::thread pass([this] { link->StageCadrSendingPass(); });
    ASSERT_TRUE(clock.WaitForSleepers(1));
    {
        std::lock_guard model(mainMutex);
        link->CloseSocket(4);
    }
    const int serial = TakeSerialPc();
    const int fresh = TakeTcpPc();
    ASSERT_EQ(link->GetPortCompNumber(2), 0);
    ASSERT_EQ(link->GetPortCompNumber(4), 1);
    panel.Connections().Changes().Add(ParamAddress{0, 1, 37, 0}, 0, 0);  // for every connection
    panel.Connections().SetReSendRequest(0);                          // the serial PC's
    clock.Advance(CExtPanel::kEtherUploadDelayMicros);
    pass.join();

    EXPECT_EQ(panel.Connections().Changes().Count(1), 1u);
    EXPECT_EQ(panel.Connections().Changes().Count(2), 0u);
    EXPECT_TRUE(panel.Connections().TakeReSendRequest(0));
    const std::vector<Frame> frames = ReadFrames(fresh);
    ASSERT_GE(frames.size(), 2u);
    ExpectUpload(frames, 0, frames.size() - 1);  // one upload, then the stage frame
    EXPECT_EQ(frames.back(), Frame{"X/0/CollectChannelStageCadr"});
    EXPECT_TRUE(ReadFrames(serial).empty());
}
