// The unit's network interfaces and routes as an in-memory table, so the simulation never touches the
// host's network.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NetworkSettings.h"

namespace platform::sim {

// One simulated interface as it starts.
struct SimInterfaceSetup {
    std::string name;
    Ipv4 address = 0;
    Ipv4 mask = 0;
    std::array<uint8_t, 6> mac = {};
};

// The simulated network at power-on: "eth0" and "usb0" at the unit's factory addresses, both up and running
// at 100 Mbit/s full duplex, and no route. The knobs are the faults a real link shows.
struct SimNetworkSetup {
    SimInterfaceSetup eth0 = {"eth0", 0xC0A83763, 0xFFFFFF00, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};  // 192.168.55.99
    SimInterfaceSetup usb0 = {"usb0", 0xC0A80A05, 0xFFFFFF00, {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F}};  // 192.168.10.5
    std::vector<Route> routes = {};
    // eth0 is up but has no carrier, so it never runs.
    bool eth0NotRunning = false;
    // eth0 is down (and not running) at power-on.
    bool eth0Down = false;
    // eth0's link came up at 10 Mbit/s half duplex.
    bool halfDuplex = false;
    // The driver refuses the Ethernet settings requests.
    bool linkSettingsRefused = false;
    // The routing layer refuses every route request.
    bool routesRefused = false;
};

// The unit's network interfaces and route table as an in-memory table: nothing of the host is touched.
// Requests are judged as the kernel judges them: a route whose destination has bits outside its mask, a
// mask that is not contiguous and a gateway outside every connected subnet of an up interface are refused.
class SimNetwork : public NetworkSettings {
public:
    struct Interface {
        std::string name;
        Ipv4 address = 0;
        Ipv4 mask = 0;
        std::array<uint8_t, 6> mac = {};
        bool up = true;
        bool carrier = true;
        LinkSettings link;
        // Every flag word the unit wrote, in order.
        std::vector<uint32_t> flagWrites;
    };

    explicit SimNetwork(const SimNetworkSetup& setup = {});

    // A copy of the interface's state; a default one, without name, when there is none.
    Interface GetInterface(const std::string& name) const;
    std::vector<Route> GetRoutes() const;
    void SetLinkSettingsRefused(bool refused);
    void SetRoutesRefused(bool refused);
    // Takes an interface down or up and pulls or plugs its cable; false when there is none.
    bool SetInterfaceState(const std::string& name, bool up, bool carrier);

    // The link settings of a healthy 100 Mbit/s full-duplex port with auto-negotiation.
    static LinkSettings FastFullDuplex();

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

private:
    Interface* Find(const std::string& name);
    // Runs the request on the named interface under the lock; ENODEV when there is none.
    template <typename Request>
    int OnInterface(const std::string& device, Request request);
    bool IsReachable(Ipv4 gateway, const std::string& device) const;

    mutable std::mutex mutex_;
    std::vector<Interface> interfaces_;
    std::vector<Route> routes_;
    bool linkSettingsRefused_ = false;
    bool routesRefused_ = false;
};

}  // namespace platform::sim
