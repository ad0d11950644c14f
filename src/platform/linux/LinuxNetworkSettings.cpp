// The interface, route and Ethernet requests of the instrument's network, each on a socket of its own.
#include "platform/linux/LinuxNetworkSettings.h"

#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace platform {

namespace {

// Runs one request on a datagram socket opened for it alone.
int OnSocket(const std::function<int(int)>& request) {
    // Each request gets a fresh socket that is closed before returning. When the socket cannot be
    // opened, the result is NetworkSettings::kNoSocket rather than an errno value.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return NetworkSettings::kNoSocket;
    }
    // errno is taken before close, which could otherwise overwrite it. Any non-negative ioctl
    // result counts as success (0).
    const int result = request(fd) < 0 ? errno : 0;
    close(fd);
    return result;
}

ifreq RequestFor(const std::string& device) {
    ifreq request{};
    // The request is zeroed first and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated. Longer names are cut, for example to 15 characters when IFNAMSIZ is 16.
    std::strncpy(request.ifr_name, device.c_str(), IFNAMSIZ - 1);
    return request;
}

void PutAddress(sockaddr& target, Ipv4 address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = 0;
    in.sin_addr.s_addr = htonl(address);
    // A sockaddr_in is built and copied byte for byte into the generic sockaddr field, rather than
    // written through a cast pointer.
    std::memcpy(&target, &in, sizeof in);
}

Ipv4 TakeAddress(const sockaddr& source) {
    sockaddr_in in{};
    std::memcpy(&in, &source, sizeof in);
    return ntohl(in.sin_addr.s_addr);
}

int SetInterfaceAddress(const std::string& device, unsigned long code, Ipv4 value) {
    return OnSocket([&](int fd) {
        ifreq request = RequestFor(device);
        PutAddress(request.ifr_addr, value);
        return ioctl(fd, code, &request);
    });
}

int GetInterfaceAddress(const std::string& device, unsigned long code, Ipv4& value) {
    return OnSocket([&](int fd) {
        ifreq request = RequestFor(device);
        const int result = ioctl(fd, code, &request);
        if (result >= 0) {
            // The netmask request answers in ifr_netmask. The address request answers in ifr_addr.
            value = TakeAddress(code == SIOCGIFNETMASK ? request.ifr_netmask : request.ifr_addr);
        }
        return result;
    });
}

int RouteRequest(const Route& route, unsigned long code) {
    return OnSocket([&](int fd) {
        rtentry entry{};
        PutAddress(entry.rt_dst, route.destination);
        PutAddress(entry.rt_genmask, route.mask);
        PutAddress(entry.rt_gateway, route.gateway);
        entry.rt_flags = route.flags;
        // The name buffer lives until the ioctl returns, because rt_dev only points at it. With an
        // empty device name, rt_dev stays null.
        char device[IFNAMSIZ] = {};
        if (!route.device.empty()) {
            std::strncpy(device, route.device.c_str(), IFNAMSIZ - 1);
            entry.rt_dev = device;
        }
        return ioctl(fd, code, &entry);
    });
}

int EthtoolRequest(const std::string& device, ethtool_cmd& command) {
    return OnSocket([&](int fd) {
        ifreq request = RequestFor(device);
        // The kernel reads and writes the caller's ethtool_cmd through ifr_data. This is why
        // DoGetLinkSettings reads its fields after the call.
        request.ifr_data = reinterpret_cast<char*>(&command);
        return ioctl(fd, SIOCETHTOOL, &request);
    });
}

}  // namespace

int LinuxNetworkSettings::DoSetAddress(const std::string& device, Ipv4 address) {
    return SetInterfaceAddress(device, SIOCSIFADDR, address);
}

int LinuxNetworkSettings::DoGetAddress(const std::string& device, Ipv4& address) {
    return GetInterfaceAddress(device, SIOCGIFADDR, address);
}

int LinuxNetworkSettings::DoSetNetmask(const std::string& device, Ipv4 mask) {
    return SetInterfaceAddress(device, SIOCSIFNETMASK, mask);
}

int LinuxNetworkSettings::DoGetNetmask(const std::string& device, Ipv4& mask) {
    return GetInterfaceAddress(device, SIOCGIFNETMASK, mask);
}

int LinuxNetworkSettings::DoGetHardwareAddress(const std::string& device, std::array<uint8_t, 6>& mac) {
    return OnSocket([&](int fd) {
        ifreq request = RequestFor(device);
        const int result = ioctl(fd, SIOCGIFHWADDR, &request);
        if (result >= 0) {
            // Only the first six bytes of sa_data are taken, which is the length of an Ethernet
            // hardware address.
            std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
        }
        return result;
    });
}

int LinuxNetworkSettings::DoGetFlags(const std::string& device, uint32_t& flags) {
    return OnSocket([&](int fd) {
        ifreq request = RequestFor(device);
        const int result = ioctl(fd, SIOCGIFFLAGS, &request);
        if (result >= 0) {
            // ifr_flags is a signed short, so it goes through uint16_t first. This stops the top
            // bit from spreading: a raw value of -32768 becomes 0x8000, not 0xFFFF8000.
            flags = static_cast<uint16_t>(request.ifr_flags);
        }
        return result;
    });
}

int LinuxNetworkSettings::DoSetFlags(const std::string& device, uint32_t flags) {
    return OnSocket([&](int fd) {
        ifreq request = RequestFor(device);
        // Only the low 16 bits of flags reach the kernel. Any higher bits are dropped by the cast.
        request.ifr_flags = static_cast<short>(flags);
        return ioctl(fd, SIOCSIFFLAGS, &request);
    });
}

int LinuxNetworkSettings::DoAddRoute(const Route& route) { return RouteRequest(route, SIOCADDRT); }

int LinuxNetworkSettings::DoDeleteRoute(const Route& route) { return RouteRequest(route, SIOCDELRT); }

int LinuxNetworkSettings::DoGetLinkSettings(const std::string& device, LinkSettings& settings) {
    ethtool_cmd command{};
    command.cmd = ETHTOOL_GSET;
    const int result = EthtoolRequest(device, command);
    if (result == 0) {
        settings.supported = command.supported;
        settings.advertising = command.advertising;
        // ethtool_cmd_speed joins the speed and speed_hi halves, so speeds above 65535 Mb/s are
        // kept.
        settings.speed = ethtool_cmd_speed(&command);
        // Every duplex value other than full, an unknown one included, is reported as half.
        settings.duplex = command.duplex == DUPLEX_FULL ? kDuplexFull : kDuplexHalf;
        settings.port = command.port;
        settings.phyAddress = command.phy_address;
        settings.transceiver = command.transceiver;
        settings.autoneg = command.autoneg;
        settings.mdioSupport = command.mdio_support;
        settings.maxTxPackets = command.maxtxpkt;
        settings.maxRxPackets = command.maxrxpkt;
        settings.lpAdvertising = command.lp_advertising;
        settings.tpMdix = command.eth_tp_mdix;
        settings.tpMdixControl = command.eth_tp_mdix_ctrl;
    }
    return result;
}

int LinuxNetworkSettings::DoSetLinkSettings(const std::string& device, const LinkSettings& settings) {
    ethtool_cmd command{};
    command.cmd = ETHTOOL_SSET;
    command.supported = settings.supported;
    command.advertising = settings.advertising;
    // ethtool_cmd_speed_set splits the speed over speed and speed_hi, mirroring how the read side
    // joins them.
    ethtool_cmd_speed_set(&command, settings.speed);
    // Every setting other than kDuplexFull is sent to the driver as half duplex.
    command.duplex = settings.duplex == kDuplexFull ? DUPLEX_FULL : DUPLEX_HALF;
    command.port = settings.port;
    command.phy_address = settings.phyAddress;
    command.transceiver = settings.transceiver;
    command.autoneg = settings.autoneg;
    command.mdio_support = settings.mdioSupport;
    command.maxtxpkt = settings.maxTxPackets;
    command.maxrxpkt = settings.maxRxPackets;
    command.lp_advertising = settings.lpAdvertising;
    command.eth_tp_mdix = settings.tpMdix;
    command.eth_tp_mdix_ctrl = settings.tpMdixControl;
    return EthtoolRequest(device, command);
}

}  // namespace platform
