// PCs that connect and then take nothing (hung PC software, a pulled cable) hold the unit's two TCP slots only
// until they have taken nothing for 30 s: each is then closed as a broken link, and a PC waiting meanwhile is
// served.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "control/HungPc.h"
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "SimUnitRig.h"
#include "link/ExtPanel.h"
#include "pcclient/PcClient.h"
#include "platform/Sockets.h"

namespace {

struct HungPcCase {
    const char* what;
    bool sendsNowAndThen;  // a slow-loris PC: a byte every few seconds, never reading
};
// Named by what it is, so the test's listed name is the same at every listing.
void PrintTo(const HungPcCase& c, std::ostream* out) { *out << c.what; }


// Whether the unit's end of the connection was closed in a way its PC learns of (a reset, or the end of the
// stream once what was sent is read), waiting at most a few seconds of real time, which only ends a failing test.
bool HearsOfTheClose(int fd) {
    pollfd entry{fd, 0, 0};  // hang-up and error are always reported
    return ::poll(&entry, 1, 5000) == 1 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

int SocketOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

// The unit's lines about its PC connections, for a failure's message.
std::string ConnectionLines(const std::string& console) {
    std::string lines = "\nthe unit's lines on its PCs:\n";
    size_t at = 0;
    while (at < console.size()) {
        const size_t end = std::min(console.find('\n', at), console.size());
        const std::string line = console.substr(at, end - at);
        if (line.find("PC on") != std::string::npos || line.find("CloseSocket") != std::string::npos ||
            line.find("accept()") != std::string::npos) {
            lines += line + "\n";
        }
        at = end + 1;
    }
    return lines;
}

// What the kernel holds between the unit's end of a connection and the PC's, for a failure's message.
std::string KernelQueues(int unitEnd, int pcEnd) {
    int unsent = -1;
    int unread = -1;
    if (unitEnd >= 0) {
        ::ioctl(unitEnd, SIOCOUTQ, &unsent);
    }
    ::ioctl(pcEnd, SIOCINQ, &unread);
    return "\nthe unit's end holds " + std::to_string(unsent) + " bytes not yet taken, the PC's " +
           std::to_string(unread) + " unread\n";
}

class HungPcScenarioTest : public ::testing::TestWithParam<HungPcCase> {};

}  // namespace

TEST_P(HungPcScenarioTest, TwoPcsThatTakeNothingAreClosedAfterThirtySecondsAndAThirdIsServed) {
    const HungPcCase& c = GetParam();
    simunit::SimUnitRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.DriveUntil("ListenThreadProc: HELLO pid = ", 120));
    const uint16_t port = rig.AllowSecondTcpPc();  // both TCP slots
    ASSERT_NE(port, 0);
    CExtPanel& link = rig.Unit().link;
    int hung[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        hung[i] = ConnectHungPc(port);
        ASSERT_GE(hung[i], 0);
        ASSERT_TRUE(rig.RunUntil([&] { return link.IsSocketConnected(static_cast<uint8_t>(i)) != 0; }, 30)) << i;
    }
    {
        // Keepalive finds a peer that is gone; the small send buffer lets one that takes nothing show soon.
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        const int fd = link.GetPortFd(4);
        EXPECT_EQ(SocketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), platform::Sockets::kKeepAliveIdleSeconds);
        EXPECT_LE(SocketOption(fd, SOL_SOCKET, SO_SNDBUF), 2 * platform::Sockets::kClientSendBuffer);
    }

    pcclient::StreamClient third = pcclient::StreamClient::ConnectTcp(port);  // waits in the listen backlog
    ASSERT_TRUE(third.Connected());
    uint64_t steps = 0;
    rig.SetStepHook([&] {
        third.Drain();
        if (c.sendsNowAndThen && ++steps % 30 == 0) {
            for (int fd : hung) {
                ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
    });
    const uint64_t connected = rig.Clock().Now();
    rig.Step(29000000);
    EXPECT_NE(link.IsSocketConnected(0), 0) << c.what;
    EXPECT_NE(link.IsSocketConnected(1), 0) << c.what;

    // The count of seconds depends on when the kernel last took a byte on the host's clock: 30 or a pass more.
    const std::string closed4 = "CExtPanel: the PC on 4 has taken nothing for ";
    const std::string closed5 = "CExtPanel: the PC on 5 has taken nothing for ";
    bool served = false;
    uint64_t firstClosed = 0;
    uint64_t servedAt = 0;
    while (!(served && rig.Console().Contains(closed4) && rig.Console().Contains(closed5)) &&
           rig.Clock().Now() - connected < 300000000) {
        rig.Step(simunit::SimUnitRig::kStepMicros);
        if (firstClosed == 0 && (rig.Console().Contains(closed4) || rig.Console().Contains(closed5))) {
            firstClosed = rig.Clock().Now();
        }
        while (const auto body = third.ReceiveBody(0)) {
            const auto entries = pcclient::ParseEntries(*body);
            if (!served && entries && pcclient::FindEntry(*entries, "C", "VersionDate") != nullptr) {
                served = true;
                servedAt = rig.Clock().Now();
            }
        }
    }
    rig.SetStepHook({});
    EXPECT_TRUE(served) << c.what;
    EXPECT_TRUE(rig.Console().Contains(closed4)) << c.what << ConnectionLines(rig.Console().Text());
    EXPECT_TRUE(rig.Console().Contains(closed5)) << c.what << ConnectionLines(rig.Console().Text())
                                                 << KernelQueues(link.GetPortFd(5), hung[1]);
    // The waiting PC is taken from the backlog at once: within the listen step's second and the pause
    // before its upload.
    EXPECT_GT(firstClosed, 0u);
    EXPECT_LE(servedAt - firstClosed, 3000000u) << c.what;
    // Each closed PC is told at once, though it never took the bytes that still waited for it.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(HearsOfTheClose(hung[i])) << c.what << " " << i;
    }
    for (int fd : hung) {
        ::close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(HungPcs, HungPcScenarioTest,
                         ::testing::Values(HungPcCase{"idle", false}, HungPcCase{"slow loris", true}),
                         [](const ::testing::TestParamInfo<HungPcCase>& info) {
                             return info.param.sendsNowAndThen ? "SlowLoris" : "Idle";
                         });
