#pragma once

// The link with one channel over the simulated platform, for the tests of the PC sender: PCs are the
// simulated serial line and TCP clients taken as local socket pairs, whose far ends the test reads.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "bus/Device.h"
#include "instrument/Panel.h"
#include "protocol/CompTextRecord.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ModelRig.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"
#include "protocol/CadrCollect.h"
#include "protocol/DevTextNames.h"
#include "protocol/ParamDescriptors.h"

namespace sendrig {

// One frame as the PC reads it: its entries, "DevName/DevNumber/ParamName".
using Frame = std::vector<std::string>;

// A builder that only shows it ran: one entry "X/<number>/<its name>", the number being the element number
// of a change for the element builder and the just-uploaded flag otherwise.
template <CompBuilder id>
void Marker(CompBuildContext& c) {
    const auto number = static_cast<int32_t>(id == CompBuilder::ElementCadrs ? c.addrNumber : c.justSentAll);
    AddIntEntry(c.table, "X", kCompBuilders[static_cast<size_t>(id)].name, number, "1");
}

class CompSendingRig : public ::testing::Test {
protected:
    CompSendingRig() : unit(linktest::LoopbackOptions("/tmp/compsending-test-unused"), clock, console) {
        RegisterDevTextNames(devNames);
        RegisterParamDescriptors(paramNames);
        panel.Wiring().devNames = &devNames;
        panel.Wiring().chrom = &chrom;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().network = &unit.GetNetwork();
        CChannel channel(&running.clock);
        channel.SetType(TYPE_CHAN);
        chrom.AddChannel(channel);
        link = std::make_unique<CExtPanel>();
        link->SetPlatform(unit);
        link->SetDictionaries(devNames, paramNames);
        // Neither the reading nor the listen thread nor the waiting thread: the test takes the steps.
        unit.SimulatedThreads().FailNextStarts(2);
        unit.SimulatedThreads().FailStartsOf("WaitProc");
        link->Init(&panel, &mainMutex);
    }
    ~CompSendingRig() override {
        link.reset();
        for (int fd : farEnds) {
            ::close(fd);
        }
    }

    // A TCP PC on the next free socket port; the far end is the PC's. The sending threads are not started:
    // the test runs their passes.
    int TakeTcpPc() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        farEnds.push_back(ends[1]);
        unit.SimulatedThreads().FailNextStarts(2);
        link->TakeClient(ends[0], "127.0.0.1");
        return ends[1];
    }
    // The serial PC on port 2, its upload request already served unless `upload`.
    int TakeSerialPc(bool upload = false) {
        link->SetRsDevice(0);
        link->SetRsConnected(1);
        link->SetCompNumber(CExtPanel::kRsPort);
        link->SetRSReConnect(link->GetPortCompNumber(CExtPanel::kRsPort), upload ? 1 : 0);
        return unit.SimulatedSerialPorts().FarEnd("/dev/ttyS2");
    }

    // Every frame waiting for a PC, in order: what the unit queued goes out as the sending thread's unlocked
    // writes send it, as far as the PC reads.
    std::vector<Frame> ReadFrames(int fd) {
        linktest::Bytes bytes;
        uint8_t buffer[65536];
        for (bool got = true; got;) {
            link->FlushCompPorts();
            got = false;
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0) {
                    break;
                }
                got = true;
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
        }
        std::vector<Frame> frames;
        for (const linktest::Bytes& body : reader.Read(bytes)) {
            Frame frame;
            ParseCompDataFrame(std::string_view(reinterpret_cast<const char*>(body.data()), body.size() - 2), 0,
                               [&](const CompTextRecord& record, uint16_t) {
                                   frame.push_back(record.DevName + "/" + std::to_string(record.DevNumber) + "/" +
                                                   record.ParamName);
                               });
            frames.push_back(frame);
        }
        return frames;
    }

    // Queues a one-entry frame for `port` and writes it, so the port meets the failure the test set up.
    void QueueAndWrite(uint8_t port) {
        AddIntEntry(link->GetCompCadrs(), "D", "P", 1, "1");
        EXPECT_EQ(link->SendtoComputer(port, link->GetCompCadrs(), 0), 1);
        ClearTextCadr(link->GetCompCadrs());
        link->FlushCompPorts();
    }

    // Runs `send` on a thread and steps the clock over every retry pause it takes; the pauses counted.
    template <typename Send>
    int RunWithPauses(Send send) {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            send();
            done = true;
        });
        int pauses = 0;
        while (!done) {
            if (clock.WaitForSleepers(1, std::chrono::milliseconds(50))) {
                ++pauses;
                clock.Advance(CExtPanel::kCompRetryMicros);
            }
        }
        sender.join();
        return pauses;
    }

    // Replaces builders by markers.
    template <CompBuilder... ids>
    void Mark() {
        (link->GetCompBuilders().Set(ids, &Marker<ids>), ...);
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit;
    model_rig::RunningClock running;
    DeviceList boards;
    CChromatograph chrom;
    NameDictionary devNames;
    ParamDictionary paramNames;
    CPanel panel;
    platform::Mutex mainMutex{platform::Mutex::Rank::Main, "mainMutex"};
    std::unique_ptr<CExtPanel> link;
    std::vector<int> farEnds;
    linktest::CompReader reader;
};

inline size_t CountOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

// True when some frame holds an entry that contains `piece`.
inline bool AnyEntry(const std::vector<Frame>& frames, const std::string& piece) {
    for (const Frame& frame : frames) {
        for (const std::string& entry : frame) {
            if (entry.find(piece) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace sendrig
