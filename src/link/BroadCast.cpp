// UDP discovery: every datagram on the discovery port draws the info frame, to its sender and as a broadcast
// to the sender's port; a route request adds a route to the sender's /24. At most one datagram a second.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "base/Ipv4Text.h"
#include "services/Log.h"
#include "services/NetworkSetup.h"
#include "instrument/Panel.h"
#include "protocol/CompTextRecord.h"
#include "link/ExtPanel.h"
#include "services/LinkLocks.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Sockets.h"
#include "protocol/LinkFrames.h"

namespace {

constexpr uint64_t kBroadCastPauseMicros = 1000000;
constexpr uint8_t kBroadCastActivityCode = 2;
// Bytes 0-3 the unit's eth0 address, byte 4 this letter; shorter datagrams are plain requests.
constexpr size_t kRouteRequestMin = 6;
constexpr uint8_t kRouteLetter = 'r';
// A sender text this long or longer names no network.
constexpr size_t kRouteTextLimit = 20;

// "a.b.c.0" of a dotted address: the text up to and including its third dot, then "0".
std::string SubnetText(const std::string& address) {
    size_t dot = std::string::npos;
    for (int k = 0; k < 3; ++k) {
        dot = address.find('.', dot + 1);
        if (dot == std::string::npos) {
            return {};
        }
    }
    return address.substr(0, dot + 1) + "0";
}

}  // namespace

void CExtPanel::BroadCastThreadProc() {
    platform::Con().Printf("CExtPanel: BroadCastThreadProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    while (!stop.IsSet()) {
        bool answered = true;
        try {
            if (!BroadCastPass(answered)) {
                break;
            }
        } catch (...) {
            // The pass's lock guard has already let the main mutex go.
            platform::Con().Print("BroadCastThreadProc catch\n");
        }
        // One datagram a second at most: a flood of requests draws no more answers than that.
        if (answered && !clock->SleepUntil(clock->Now() + kBroadCastPauseMicros, stop)) {
            break;
        }
    }
}

bool CExtPanel::BroadCastPass(bool& answered, int waitMillis) {
    answered = false;
    platform::Con().Print("BroadCastThreadProc recvfrom\n");
    switch (platform::WaitReadable(BroadCastSocket, stop, waitMillis)) {
        case platform::WaitResult::Stopped:
            return false;
        case platform::WaitResult::TimedOut:
            return true;
        default:
            break;
    }
    uint8_t buffer[kBroadCastBufferSize];
    platform::SocketPeer sender;
    const ssize_t n = sockets->ReceiveFrom(BroadCastSocket, buffer, sizeof buffer, sender);
    if (n < 0) {
        // Nothing to answer (the datagram went, or the socket failed); the pause still follows.
        answered = errno != EAGAIN && errno != EWOULDBLOCK;
        return true;
    }
    answered = true;
    AnswerDatagram(buffer, static_cast<size_t>(n), sender);
    return true;
}

bool CExtPanel::IsRouteRequest(const uint8_t* bytes, size_t n) const {
    if (n < kRouteRequestMin || bytes[4] != kRouteLetter) {
        return false;
    }
    const uint32_t own = GetInterfaceAddressValue(Panel->GetNetwork(), "eth0");
    const uint32_t asked = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    return own != 0 && asked == own;
}

void CExtPanel::AnswerDatagram(const uint8_t* bytes, size_t n, const platform::SocketPeer& sender) {
    const std::string address = FormatDottedQuad(sender.address);
    platform::Con().Printf("Data Readed(recvfrom) from UDP Soket (BroadCast) from %s\n", address.c_str());
    platform::Con().Printf("count_byte = %d\n", static_cast<int>(n));
    bool routeAsked = false;
    {
        auto lock = LockMain(mainMutexRef);
        if (Panel->GetLog() != nullptr) {
            Panel->GetLog()->SetThreadMark(kBroadCastActivityCode);
        }
        platform::Con().Print("CExtPanel: BroadCastThreadProc: send to sender ");
        SendInfo(sender);
        routeAsked = IsRouteRequest(bytes, n);
    }
    if (!routeAsked || address.size() >= kRouteTextLimit) {
        return;
    }
    const std::string subnet = SubnetText(address);
    platform::Con().Printf("sin %s %s\n", address.c_str(), subnet.c_str());
    // The route's network comes from the address the datagram came from, never from its content.
    auto lock = LockMain(mainMutexRef);
    AddDiscoveryRoute(subnet);
}

void CExtPanel::AddDiscoveryRoute(const std::string& subnet) {
    const bool known = std::find(discoveryRoutes.begin(), discoveryRoutes.end(), subnet) != discoveryRoutes.end();
    // Each new sender network would add a route for good: a flood of them from a LAN is capped.
    if (!known && discoveryRoutes.size() >= kMaxDiscoveryRoutes) {
        platform::Con().Printf("CExtPanel: AddRoute refused: %s: discovery has added %u routes already\n",
                               subnet.c_str(), static_cast<unsigned>(kMaxDiscoveryRoutes));
        return;
    }
    if (AddRoute(Panel->GetNetwork(), subnet) && !known) {
        discoveryRoutes.push_back(subnet);
    }
}

void CExtPanel::SendInfo(const platform::SocketPeer& sender) {
    platform::Con().Print("Run: SendInfo\n");
    platform::Con().Print("SendInfo: 2\n");
    if (Panel->GetChrom() != nullptr) {
        CollectInfoCadr(*Panel, *infoCadrs, *Panel->GetChrom());
    }
    platform::Con().Print("SendInfo: 3\n");
    // The answer is one datagram: the first chunk of the entries.
    auto chunks = std::make_unique_for_overwrite<CompDataChunk[]>(kMaxCompChunks);
    CollectCompDataFrame(*infoCadrs, chunks.get());
    platform::Con().Print("SendInfo: 4\n");
    if (infoCadrs->CadrCount() != 0) {
        auto frame = std::make_unique<CompFrame>();
        CollectCompFrame(*frame, chunks[0].Body, chunks[0].Length);
        platform::Con().Print("SendInfo: 5\n");
        const std::string address = FormatDottedQuad(sender.address);
        platform::Con().Printf("Data to %s port = %u\n", address.c_str(), static_cast<unsigned>(sender.port));
        const uint8_t* data = frame->Data;
        platform::Con().Printf("tFrame.Data = %d %d %d tFrame.Length = %d\n", data[0], data[1], data[2],
                               frame->Length);
        platform::Con().Printf("iovbuf->iov_base = %d %d %d iovbuf->iov_len = %d\n", data[0], data[1], data[2],
                               frame->Length);
        const ssize_t sent = sockets->SendTo(BroadCastSocket, data, frame->Length, sender);
        const int sendError = sent < 0 ? errno : 0;
        platform::Con().Printf("sendmsg count_byte = %d errno = %d str = %s\n", static_cast<int>(sent), sendError,
                               std::strerror(sendError));
        // The two answers are independent: a failed one never holds the other back.
        const platform::BroadcastResult result = sockets->Broadcast(
            GetInterfaceAddressValue(Panel->GetNetwork(), "eth0"), sender.port, data, frame->Length);
        if (result.optionError != 0) {
            platform::Con().Printf("setsockopt failed: %d %s\n", result.optionError,
                                   std::strerror(result.optionError));
        }
        if (result.bindError != 0) {
            platform::Con().Printf("bind() BroadCastSocket failed: %d %s\n", result.bindError,
                                   std::strerror(result.bindError));
        }
        platform::Con().Printf("sendto count_byte = %d errno = %d str = %s\n", static_cast<int>(result.sent),
                               result.sendError, std::strerror(result.sendError));
        ClearTextCadr(*infoCadrs);
    }
    platform::Con().Print("Finished: SendInfo\n");
}
