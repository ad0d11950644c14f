// The network interfaces' addresses, routes and link settings behind an interface, so the simulation never
// touches the host's network.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

namespace platform {

// An IPv4 address or mask as a number: the first byte of the dotted form in bits 24-31.
using Ipv4 = uint32_t;

// Interface flags, with the values the operating system gives them.
constexpr uint32_t kInterfaceUp = 0x1;
constexpr uint32_t kInterfaceRunning = 0x40;

// Route flags, with the values the operating system gives them.
constexpr uint16_t kRouteUp = 0x1;
constexpr uint16_t kRouteGateway = 0x2;
constexpr uint16_t kRouteStatic = 0x400;

// One route: to destination/mask, through a gateway or straight out of an interface.
struct Route {
    Ipv4 destination = 0;
    Ipv4 mask = 0;
    Ipv4 gateway = 0;
    uint16_t flags = 0;
    // Empty: the routing layer chooses the interface.
    std::string device;
};

constexpr uint8_t kDuplexHalf = 0;
constexpr uint8_t kDuplexFull = 1;

// The Ethernet link settings as the driver reports them; the unit changes speed and duplex and hands the
// rest back as it was read.
struct LinkSettings {
    uint32_t supported = 0;
    uint32_t advertising = 0;
    uint32_t speed = 0;  // Mbit/s
    uint8_t duplex = kDuplexHalf;
    uint8_t port = 0;
    uint8_t phyAddress = 0;
    uint8_t transceiver = 0;
    uint8_t autoneg = 0;
    uint8_t mdioSupport = 0;
    uint32_t maxTxPackets = 0;
    uint32_t maxRxPackets = 0;
    uint32_t lpAdvertising = 0;
    uint8_t tpMdix = 0;
    uint8_t tpMdixControl = 0;

    bool operator==(const LinkSettings&) const = default;
};

// The interface and route settings of the unit's network interfaces ("eth0", "usb0"). Every request
// answers 0 or the error number of its failure; kNoSocket when the request could not even be made.
class NetworkSettings {
public:
    static constexpr int kNoSocket = -1;

    NetworkSettings() = default;
    NetworkSettings(const NetworkSettings&) = delete;
    NetworkSettings& operator=(const NetworkSettings&) = delete;
    virtual ~NetworkSettings() = default;

    int SetAddress(const std::string& device, Ipv4 address) { return DoSetAddress(device, address); }
    int GetAddress(const std::string& device, Ipv4& address) { return DoGetAddress(device, address); }
    int SetNetmask(const std::string& device, Ipv4 mask) { return DoSetNetmask(device, mask); }
    int GetNetmask(const std::string& device, Ipv4& mask) { return DoGetNetmask(device, mask); }
    int GetHardwareAddress(const std::string& device, std::array<uint8_t, 6>& mac) {
        return DoGetHardwareAddress(device, mac);
    }
    int GetFlags(const std::string& device, uint32_t& flags) { return DoGetFlags(device, flags); }
    int SetFlags(const std::string& device, uint32_t flags) { return DoSetFlags(device, flags); }
    int AddRoute(const Route& route) { return DoAddRoute(route); }
    int DeleteRoute(const Route& route) { return DoDeleteRoute(route); }
    int GetLinkSettings(const std::string& device, LinkSettings& settings) {
        return DoGetLinkSettings(device, settings);
    }
    int SetLinkSettings(const std::string& device, const LinkSettings& settings) {
        return DoSetLinkSettings(device, settings);
    }

protected:
    virtual int DoSetAddress(const std::string& device, Ipv4 address) = 0;
    virtual int DoGetAddress(const std::string& device, Ipv4& address) = 0;
    virtual int DoSetNetmask(const std::string& device, Ipv4 mask) = 0;
    virtual int DoGetNetmask(const std::string& device, Ipv4& mask) = 0;
    virtual int DoGetHardwareAddress(const std::string& device, std::array<uint8_t, 6>& mac) = 0;
    virtual int DoGetFlags(const std::string& device, uint32_t& flags) = 0;
    virtual int DoSetFlags(const std::string& device, uint32_t flags) = 0;
    virtual int DoAddRoute(const Route& route) = 0;
    virtual int DoDeleteRoute(const Route& route) = 0;
    virtual int DoGetLinkSettings(const std::string& device, LinkSettings& settings) = 0;
    virtual int DoSetLinkSettings(const std::string& device, const LinkSettings& settings) = 0;
};

// No network: every interface is missing and no route can be changed.
class AbsentNetworkSettings : public NetworkSettings {
protected:
    int DoSetAddress(const std::string&, Ipv4) override { return ENODEV; }
    int DoGetAddress(const std::string&, Ipv4&) override { return ENODEV; }
    int DoSetNetmask(const std::string&, Ipv4) override { return ENODEV; }
    int DoGetNetmask(const std::string&, Ipv4&) override { return ENODEV; }
    int DoGetHardwareAddress(const std::string&, std::array<uint8_t, 6>&) override { return ENODEV; }
    int DoGetFlags(const std::string&, uint32_t&) override { return ENODEV; }
    int DoSetFlags(const std::string&, uint32_t) override { return ENODEV; }
    int DoAddRoute(const Route&) override { return ENETUNREACH; }
    int DoDeleteRoute(const Route&) override { return ESRCH; }
    int DoGetLinkSettings(const std::string&, LinkSettings&) override { return ENODEV; }
    int DoSetLinkSettings(const std::string&, const LinkSettings&) override { return ENODEV; }
};

}  // namespace platform
