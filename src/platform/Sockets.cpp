// The link's sockets on the host's BSD socket calls, and the wait on them that a stop ends.
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// The default wait passes the stop token before the time-out, in WaitDescriptors' own order. That
// call adds the token's wake descriptor and, on a lockstep thread, counts the time-out in the
// stepped clock's time.
WaitResult Sockets::DoWait(pollfd* entries, size_t count, int timeoutMillis, const StopToken& stop) {
    return WaitDescriptors(entries, count, stop, timeoutMillis);
}

// The port goes through MapPort here as in PortFor, so both report the same number; a mapped 0
// binds an ephemeral port that LocalPort then shows. UDP sockets are left blocking, since their
// receive passes MSG_DONTWAIT on each call.
int BsdSockets::DoBind(uint16_t port, bool udp) {
    // A listening socket never blocks: its clients are taken after a wait says one is there, under the main
    // mutex, and one that left meanwhile must not stall the accept.
    int handle = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM | SOCK_NONBLOCK) | SOCK_CLOEXEC,
                          udp ? IPPROTO_UDP : 0);
    if (handle < 0) {
        return -1;
    }
    if (!udp) {
        // Connections the unit closed at a stop hold the port for a minute (TIME_WAIT); a restart binds it
        // anyway. Two listeners on one port are still refused.
        const int on = 1;
        ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(bindAddress_);
    address.sin_port = htons(MapPort(port));
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, so the bind's error is kept and restored for the caller.
        int error = errno;
        ::close(handle);
        errno = error;
        return -1;
    }
    return handle;
}

int BsdSockets::DoListen(int handle, int backlog) { return ::listen(handle, backlog); }

int BsdSockets::DoAccept(int handle, std::string& address) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // accept4 sets non-blocking and close-on-exec in the same call that creates the client, so no
    // window exists in which the client lacks either flag.
    int client = ::accept4(handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
        return -1;
    }
    char text[INET_ADDRSTRLEN] = {};
    // A failed conversion still hands back the client, with an empty address.
    address = ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) != nullptr ? text : "";
    return client;
}

int BsdSockets::DoClose(int handle) { return ::close(handle); }

int BsdSockets::DoAbort(int handle) {
    // Linger on with a zero time makes the close send a reset and drop any unsent bytes.
    const linger reset{1, 0};
    ::setsockopt(handle, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    return ::close(handle);
}

ssize_t BsdSockets::DoRead(int handle, void* buffer, size_t size) { return ::recv(handle, buffer, size, MSG_DONTWAIT); }

ssize_t BsdSockets::DoWrite(int handle, const void* bytes, size_t size) {
    // MSG_NOSIGNAL turns a write to a gone peer into EPIPE, not SIGPIPE.
    return ::send(handle, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

int BsdSockets::DoSetClientOptions(int handle) {
    struct Option {
        int level;
        int name;
        int value;
    };
    // With these values a silent peer is given up about 60 + 6 × 10 = 120 seconds after its last
    // traffic.
    const Option options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1},
        {IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds},
        {IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds},
        {IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes},
        {SOL_SOCKET, SO_SNDBUF, kClientSendBuffer},
    };
    int error = 0;
    for (const Option& option : options) {
        // Every option is still tried after a refusal; only the first refusal's errno is kept. For
        // example, if TCP_KEEPIDLE fails with ENOPROTOOPT and SO_SNDBUF with EINVAL, the answer is
        // -1 with ENOPROTOOPT.
        if (::setsockopt(handle, option.level, option.name, &option.value, sizeof option.value) != 0 && error == 0) {
            error = errno;
        }
    }
    return error == 0 ? 0 : (errno = error, -1);
}

namespace {

sockaddr_in Ipv4Address(uint32_t address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

}  // namespace

ssize_t BsdSockets::DoReceiveFrom(int handle, void* buffer, size_t size, SocketPeer& from) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const ssize_t n = ::recvfrom(handle, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &length);
    // The peer is filled in only for a received datagram, an empty one included.
    if (n >= 0) {
        from.address = ntohl(peer.sin_addr.s_addr);
        from.port = ntohs(peer.sin_port);
    }
    return n;
}

ssize_t BsdSockets::DoSendTo(int handle, const void* bytes, size_t size, const SocketPeer& to) {
    // The check comes before any socket call, so a refused peer receives nothing.
    if (!MaySendTo(to.address)) {
        errno = EACCES;
        return -1;
    }
    const sockaddr_in address = Ipv4Address(to.address, to.port);
    return ::sendto(handle, bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

BroadcastResult BsdSockets::DoBroadcast(uint32_t fromAddress, uint16_t port, const void* bytes, size_t size) {
    BroadcastResult result;
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) {
        // Without a socket neither bind nor send can happen, so both report the socket's error and
        // sent stays -1.
        result.bindError = result.sendError = errno;
        return result;
    }
    const int on = 1;
    if (::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        result.optionError = errno;
    }
    // A failed bind is only recorded; the send below still goes out, from whatever address and
    // port the kernel picks.
    const sockaddr_in source = Ipv4Address(BroadcastSource(fromAddress), MapPort(2012));
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) {
        result.bindError = errno;
    }
    // The send goes through DoSendTo, so MaySendTo also judges the broadcast destination.
    result.sent = DoSendTo(handle, bytes, size, SocketPeer{BroadcastDestination(), port});
    // errno is read before close can change it.
    result.sendError = result.sent < 0 ? errno : 0;
    ::close(handle);
    return result;
}

uint16_t BsdSockets::DoLocalPort(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // 0 here is also the port of an unbound socket.
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

uint32_t BsdSockets::DoLocalAddress(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    // 0 is also what a socket bound to every address reports.
    return ntohl(address.sin_addr.s_addr);
}

}  // namespace platform
