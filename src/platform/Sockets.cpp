#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

WaitResult Sockets::DoWait(pollfd* entries, size_t count, int timeoutMillis, const StopToken& stop) {
    return WaitDescriptors(entries, count, stop, timeoutMillis);
}

int BsdSockets::DoBind(uint16_t port, bool udp) {
    int handle = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, udp ? IPPROTO_UDP : 0);
    if (handle < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(bindAddress_);
    address.sin_port = htons(MapPort(port));
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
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
    int client = ::accept4(handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
        return -1;
    }
    char text[INET_ADDRSTRLEN] = {};
    address = ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) != nullptr ? text : "";
    return client;
}

int BsdSockets::DoClose(int handle) { return ::close(handle); }

ssize_t BsdSockets::DoRead(int handle, void* buffer, size_t size) { return ::recv(handle, buffer, size, MSG_DONTWAIT); }

ssize_t BsdSockets::DoWrite(int handle, const void* bytes, size_t size) {
    return ::send(handle, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

uint16_t BsdSockets::DoLocalPort(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

}  // namespace platform
