// The link's network (TCP listener and clients, UDP discovery and broadcast) behind an interface.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Stop.h"

namespace platform {

// A UDP peer: its IPv4 address (first byte of the dotted form in bits 24-31) and port.
struct SocketPeer {
    uint32_t address = 0;
    uint16_t port = 0;
};

// What became of one broadcast: each step's error number (0: done) and the send's result.
struct BroadcastResult {
    int optionError = 0;
    int bindError = 0;
    ssize_t sent = -1;
    int sendError = 0;
};

// The link's network: a TCP listener and its clients, and UDP sockets. Ports are named by the numbers the
// unit uses (2010, 2011, 2012); the back end decides the address it binds and may map the numbers (the
// simulation binds loopback only). Handles are descriptors; every call answers -1 with errno on failure.
class Sockets {
public:
    static constexpr int kListenBacklog = 3;

    Sockets() = default;
    Sockets(const Sockets&) = delete;
    Sockets& operator=(const Sockets&) = delete;
    virtual ~Sockets() = default;

    // A TCP socket bound to `port`, not yet listening; the port binds again at once after a stop, while the
    // connections closed then still hold it. The handle, or -1.
    int BindTcp(uint16_t port) { return DoBind(port, false); }
    // A UDP socket bound to `port`.
    int BindUdp(uint16_t port) { return DoBind(port, true); }
    int Listen(int handle) { return handle < 0 ? (errno = EBADF, -1) : DoListen(handle, kListenBacklog); }
    // The next client of a listening socket, non-blocking, and its dotted IPv4 address; -1 when none waits.
    int Accept(int handle, std::string& address) {
        return handle < 0 ? (errno = EBADF, -1) : DoAccept(handle, address);
    }
    int Close(int handle) { return handle < 0 ? (errno = EBADF, -1) : DoClose(handle); }
    // Closes a TCP connection with a reset, dropping what its peer has not taken: closed the orderly way, a
    // peer that takes nothing would keep the connection in the kernel behind the unsent bytes, and never learn
    // that it was closed.
    int Abort(int handle) { return handle < 0 ? (errno = EBADF, -1) : DoAbort(handle); }
    // Non-blocking; writing to a client that has gone fails with EPIPE and never raises SIGPIPE.
    ssize_t Read(int handle, void* buffer, size_t size) {
        return handle < 0 ? (errno = EBADF, -1) : DoRead(handle, buffer, size);
    }
    ssize_t Write(int handle, const void* bytes, size_t size) {
        return handle < 0 ? (errno = EBADF, -1) : DoWrite(handle, bytes, size);
    }
    // Accepted clients: keepalive probes find a peer that is gone (a pulled cable) within minutes, and a
    // small send buffer lets a peer that takes nothing show within seconds, not after megabytes. 0, or -1
    // with errno of the first option refused (the others are still set).
    static constexpr int kClientSendBuffer = 32 * 1024;
    static constexpr int kKeepAliveIdleSeconds = 60;
    static constexpr int kKeepAliveIntervalSeconds = 10;
    static constexpr int kKeepAliveProbes = 6;
    int SetClientOptions(int handle) { return handle < 0 ? (errno = EBADF, -1) : DoSetClientOptions(handle); }
    // The port a socket is bound to (an ephemeral port shows its number here); 0 on failure.
    uint16_t LocalPort(int handle) { return handle < 0 ? 0 : DoLocalPort(handle); }
    // The IPv4 address a socket is bound to (0 on failure, or for every address).
    uint32_t LocalAddress(int handle) { return handle < 0 ? 0 : DoLocalAddress(handle); }
    // The port the back end binds for one of the unit's port numbers (0: an ephemeral one).
    uint16_t PortFor(uint16_t port) { return MapPort(port); }

    // One datagram of a UDP socket, non-blocking, and who sent it; a longer datagram is cut to `size`.
    ssize_t ReceiveFrom(int handle, void* buffer, size_t size, SocketPeer& from) {
        return handle < 0 ? (errno = EBADF, -1) : DoReceiveFrom(handle, buffer, size, from);
    }
    // One datagram to `to` from a UDP socket.
    ssize_t SendTo(int handle, const void* bytes, size_t size, const SocketPeer& to) {
        return handle < 0 ? (errno = EBADF, -1) : DoSendTo(handle, bytes, size, to);
    }
    // One datagram to every host of the network at `port`, from a socket of its own bound to `fromAddress`
    // and port 2012, closed afterwards. A step that fails is reported and the next still tried.
    BroadcastResult Broadcast(uint32_t fromAddress, uint16_t port, const void* bytes, size_t size) {
        return DoBroadcast(fromAddress, port, bytes, size);
    }

    // Waits over serial and socket handles (entries with a negative handle are skipped) until one is ready,
    // `timeoutMillis` passed (-1: none) or `stop` is set.
    WaitResult Wait(pollfd* entries, size_t count, int timeoutMillis, const StopToken& stop) {
        return DoWait(entries, count, timeoutMillis, stop);
    }

protected:
    virtual int DoBind(uint16_t port, bool udp) = 0;
    virtual int DoListen(int handle, int backlog) = 0;
    virtual int DoAccept(int handle, std::string& address) = 0;
    virtual int DoClose(int handle) = 0;
    virtual int DoAbort(int handle) { return DoClose(handle); }
    virtual ssize_t DoRead(int handle, void* buffer, size_t size) = 0;
    virtual ssize_t DoWrite(int handle, const void* bytes, size_t size) = 0;
    virtual int DoSetClientOptions(int /*handle*/) { return 0; }
    virtual uint16_t DoLocalPort(int handle) = 0;
    virtual uint32_t DoLocalAddress(int handle) = 0;
    virtual uint16_t MapPort(uint16_t port) { return port; }
    virtual ssize_t DoReceiveFrom(int handle, void* buffer, size_t size, SocketPeer& from) = 0;
    virtual ssize_t DoSendTo(int handle, const void* bytes, size_t size, const SocketPeer& to) = 0;
    virtual BroadcastResult DoBroadcast(uint32_t fromAddress, uint16_t port, const void* bytes, size_t size) = 0;
    virtual WaitResult DoWait(pollfd* entries, size_t count, int timeoutMillis, const StopToken& stop);
};

// No network: nothing binds.
class AbsentSockets : public Sockets {
protected:
    int DoBind(uint16_t, bool) override { return (errno = ENETDOWN, -1); }
    int DoListen(int, int) override { return (errno = EBADF, -1); }
    int DoAccept(int, std::string&) override { return (errno = EBADF, -1); }
    int DoClose(int) override { return (errno = EBADF, -1); }
    ssize_t DoRead(int, void*, size_t) override { return (errno = EBADF, -1); }
    ssize_t DoWrite(int, const void*, size_t) override { return (errno = EBADF, -1); }
    uint16_t DoLocalPort(int) override { return 0; }
    uint32_t DoLocalAddress(int) override { return 0; }
    ssize_t DoReceiveFrom(int, void*, size_t, SocketPeer&) override { return (errno = EBADF, -1); }
    ssize_t DoSendTo(int, const void*, size_t, const SocketPeer&) override { return (errno = EBADF, -1); }
    BroadcastResult DoBroadcast(uint32_t, uint16_t, const void*, size_t) override {
        return {0, ENETDOWN, -1, ENETDOWN};
    }
};

// BSD sockets bound to one IPv4 address (in host order), the unit's port numbers mapped through `MapPort`.
class BsdSockets : public Sockets {
public:
    explicit BsdSockets(uint32_t bindAddress) : bindAddress_(bindAddress) {}

protected:
    // Where a broadcast goes and the address its socket binds for the caller's `fromAddress`.
    virtual uint32_t BroadcastDestination() { return 0xFFFFFFFF; }
    virtual uint32_t BroadcastSource(uint32_t fromAddress) { return fromAddress; }
    // Whether a datagram may go to `address`; a refused one fails with EACCES and nothing is sent.
    virtual bool MaySendTo(uint32_t /*address*/) { return true; }

    int DoBind(uint16_t port, bool udp) override;
    int DoListen(int handle, int backlog) override;
    int DoAccept(int handle, std::string& address) override;
    int DoClose(int handle) override;
    int DoAbort(int handle) override;
    ssize_t DoRead(int handle, void* buffer, size_t size) override;
    ssize_t DoWrite(int handle, const void* bytes, size_t size) override;
    int DoSetClientOptions(int handle) override;
    uint16_t DoLocalPort(int handle) override;
    uint32_t DoLocalAddress(int handle) override;
    ssize_t DoReceiveFrom(int handle, void* buffer, size_t size, SocketPeer& from) override;
    ssize_t DoSendTo(int handle, const void* bytes, size_t size, const SocketPeer& to) override;
    BroadcastResult DoBroadcast(uint32_t fromAddress, uint16_t port, const void* bytes, size_t size) override;

private:
    uint32_t bindAddress_;
};

}  // namespace platform
