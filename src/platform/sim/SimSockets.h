// The link's sockets on the host, on loopback only and with ports that can be moved.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Sockets.h"

namespace platform::sim {

// The link's sockets on the host: bound to 127.0.0.1 only, the unit's ports 2010, 2011 and 2012 moved to the
// ports the simulation was given (0: an ephemeral port, which tests read back through LocalPort). Datagrams
// go to loopback addresses only; a broadcast goes to 127.0.0.1.
class SimSockets : public BsdSockets {
public:
    SimSockets(uint16_t listenPort, uint16_t discoveryPort, uint16_t answerPort)
        : BsdSockets(INADDR_LOOPBACK), listen_(listenPort), discovery_(discoveryPort), answer_(answerPort) {}

    // One line for each port a PC reaches (the TCP link, UDP discovery) whose last bind or listen failed, until
    // one works: what the panel view keeps in sight, since the unit says it only once on the console.
    std::vector<std::string> UnboundPorts() const {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<std::string> lines;
        for (const auto& [port, line] : unbound_) {
            lines.push_back(line);
        }
        return lines;
    }

    // The host port on which the unit's PC link listens now; 0 while it does not (not yet, or its socket is
    // being bound afresh): where a PC on the host connects.
    uint16_t ListeningPort() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return listeningPort_;
    }
    // Waits until the link listens on a port other than `other` (0: any), for at most `limit`; the port, or 0.
    uint16_t WaitListeningPort(uint16_t other, std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> hold(mutex_);
        listening_.wait_for(hold, limit, [&] { return listeningPort_ != 0 && listeningPort_ != other; });
        return listeningPort_ != other ? listeningPort_ : 0;
    }

protected:
    int DoBind(uint16_t port, bool udp) override {
        const int handle = BsdSockets::DoBind(port, udp);
        if (port == 2010 || port == 2011) {
            Note(port, handle >= 0 && udp, handle >= 0 ? 0 : errno);
        }
        return handle;
    }
    int DoListen(int handle, int backlog) override {
        const int result = BsdSockets::DoListen(handle, backlog);
        const int error = result == 0 ? 0 : errno;
        if (result == 0) {
            const uint16_t port = DoLocalPort(handle);
            std::lock_guard<std::mutex> hold(mutex_);
            listeningHandle_ = handle;
            listeningPort_ = port;
            listening_.notify_all();
        }
        Note(2010, result == 0, error);
        return result;
    }
    int DoClose(int handle) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (handle == listeningHandle_) {
                listeningHandle_ = -1;
                listeningPort_ = 0;
            }
        }
        return BsdSockets::DoClose(handle);
    }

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
    // The port works once bound (UDP) or listening (TCP); `error` why it does not.
    void Note(uint16_t port, bool works, int error) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (works) {
            unbound_.erase(port);
        } else if (error != 0) {
            unbound_[port] = std::string(port == 2010 ? "PC TCP port " : "Discovery UDP port ") +
                             std::to_string(MapPort(port)) + " cannot be bound (" + std::strerror(error) + ")";
        }
        errno = error;
    }

    uint16_t listen_;
    uint16_t discovery_;
    uint16_t answer_;
    mutable std::mutex mutex_;
    std::map<uint16_t, std::string> unbound_;
    mutable std::condition_variable listening_;
    int listeningHandle_ = -1;
    uint16_t listeningPort_ = 0;
};

}  // namespace platform::sim
