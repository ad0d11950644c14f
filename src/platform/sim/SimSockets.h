#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include <cstdint>

#include "platform/Sockets.h"

namespace platform::sim {

// The link's sockets on the host: bound to 127.0.0.1 only, the unit's ports 2010, 2011 and 2012 moved to the
// ports the simulation was given (0: an ephemeral port, which tests read back through LocalPort). Datagrams
// go to loopback addresses only; a broadcast goes to 127.0.0.1.
class SimSockets : public BsdSockets {
public:
    SimSockets(uint16_t listenPort, uint16_t discoveryPort, uint16_t answerPort)
        : BsdSockets(INADDR_LOOPBACK), listen_(listenPort), discovery_(discoveryPort), answer_(answerPort) {}

protected:
    uint16_t MapPort(uint16_t port) override {
        switch (port) {
            case 2010:
                return listen_;
            case 2011:
                return discovery_;
            case 2012:
                return answer_;
            default:
                return port;
        }
    }
    // On loopback Nagle's wait for the peer's acknowledgement, which the peer may delay by a timer of the host,
    // would make when a frame reaches a test's PC depend on the host: what the unit writes is sent at once.
    int DoSetClientOptions(int handle) override {
        const int result = BsdSockets::DoSetClientOptions(handle);
        const int error = errno;
        const int on = 1;
        if (::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 || result != 0) {
            errno = result != 0 ? error : errno;
            return -1;
        }
        return 0;
    }
    // Broadcasts stay on the host: from and to 127.0.0.1, and nothing leaves loopback.
    uint32_t BroadcastDestination() override { return INADDR_LOOPBACK; }
    uint32_t BroadcastSource(uint32_t) override { return INADDR_LOOPBACK; }
    bool MaySendTo(uint32_t address) override { return (address >> 24) == 127; }

private:
    uint16_t listen_;
    uint16_t discovery_;
    uint16_t answer_;
};

}  // namespace platform::sim
