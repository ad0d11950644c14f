// The network settings on the instrument, through the kernel's interface and route requests.
#pragma once

#include "platform/NetworkSettings.h"

namespace platform {

// The kernel's interface, route and Ethernet requests, each on a throw-away IPv4 datagram socket, so no
// descriptor stays open between requests.
class LinuxNetworkSettings : public NetworkSettings {
protected:
    int DoSetAddress(const std::string& device, Ipv4 address) override;
    int DoGetAddress(const std::string& device, Ipv4& address) override;
    int DoSetNetmask(const std::string& device, Ipv4 mask) override;
    int DoGetNetmask(const std::string& device, Ipv4& mask) override;
    int DoGetHardwareAddress(const std::string& device, std::array<uint8_t, 6>& mac) override;
    int DoGetFlags(const std::string& device, uint32_t& flags) override;
    int DoSetFlags(const std::string& device, uint32_t flags) override;
    int DoAddRoute(const Route& route) override;
    int DoDeleteRoute(const Route& route) override;
    int DoGetLinkSettings(const std::string& device, LinkSettings& settings) override;
    int DoSetLinkSettings(const std::string& device, const LinkSettings& settings) override;
};

}  // namespace platform
