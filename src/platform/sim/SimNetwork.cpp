// The simulated interfaces and route table: addresses, masks, flags, routes and link settings in memory.
#include "platform/sim/SimNetwork.h"

#include <algorithm>

namespace platform::sim {

namespace {

// A mask is a run of ones from the top bit down.
bool IsContiguous(Ipv4 mask) { return (~mask & (~mask + 1)) == 0; }

SimNetwork::Interface MakeInterface(const SimInterfaceSetup& setup) {
    SimNetwork::Interface interface;
    interface.name = setup.name;
    interface.address = setup.address;
    interface.mask = setup.mask;
    interface.mac = setup.mac;
    interface.link = SimNetwork::FastFullDuplex();
    return interface;
}

bool SameRoute(const Route& a, const Route& b) {
    return a.destination == b.destination && a.mask == b.mask && a.gateway == b.gateway && a.device == b.device;
}

}  // namespace

// The supported mask is described by its own comment; the other fields give a 100 Mbit/s
// full-duplex link with auto-negotiation on, at PHY address 1.
LinkSettings SimNetwork::FastFullDuplex() {
    LinkSettings link;
    link.supported = 0x2CF;  // 10 and 100 Mbit/s, half and full duplex, auto-negotiation, twisted pair, MII
    link.advertising = 0x4F;
    link.speed = 100;
    link.duplex = kDuplexFull;
    link.phyAddress = 1;
    link.autoneg = 1;
    return link;
}

// The constructor is the only place in this file that fills interfaces_, with eth0 first and usb0
// second, so front() is eth0 and the pointers Find returns stay valid.
SimNetwork::SimNetwork(const SimNetworkSetup& setup) : routes_(setup.routes) {
    interfaces_.push_back(MakeInterface(setup.eth0));
    interfaces_.push_back(MakeInterface(setup.usb0));
    Interface& eth0 = interfaces_.front();
    eth0.carrier = !setup.eth0NotRunning;
    eth0.up = !setup.eth0Down;
    // Only eth0 takes the fault knobs; usb0 always starts up, with carrier, at FastFullDuplex.
    if (setup.halfDuplex) {
        eth0.link.speed = 10;
        eth0.link.duplex = kDuplexHalf;
    }
    linkSettingsRefused_ = setup.linkSettingsRefused;
    routesRefused_ = setup.routesRefused;
}

// Find takes no lock of its own, so every caller here calls it with mutex_ already held.
SimNetwork::Interface* SimNetwork::Find(const std::string& name) {
    for (Interface& interface : interfaces_) {
        if (interface.name == name) {
            return &interface;
        }
    }
    return nullptr;
}

// This is a linear copy of Find's search, because Find is not const.
SimNetwork::Interface SimNetwork::GetInterface(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Interface& interface : interfaces_) {
        if (interface.name == name) {
            return interface;
        }
    }
    return {};
}

std::vector<Route> SimNetwork::GetRoutes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return routes_;
}

bool SimNetwork::SetInterfaceState(const std::string& name, bool up, bool carrier) {
    std::lock_guard<std::mutex> lock(mutex_);
    Interface* interface = Find(name);
    if (interface == nullptr) {
        return false;
    }
    interface->up = up;
    interface->carrier = carrier;
    return true;
}

void SimNetwork::SetLinkSettingsRefused(bool refused) {
    std::lock_guard<std::mutex> lock(mutex_);
    linkSettingsRefused_ = refused;
}

void SimNetwork::SetRoutesRefused(bool refused) {
    std::lock_guard<std::mutex> lock(mutex_);
    routesRefused_ = refused;
}

// The lambda runs while mutex_ is held. That lets it read the refusal flags and change the
// interface in one consistent step.
template <typename Request>
int SimNetwork::OnInterface(const std::string& device, Request request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Interface* interface = Find(device);
    return interface != nullptr ? request(*interface) : ENODEV;
}

int SimNetwork::DoSetAddress(const std::string& device, Ipv4 address) {
    return OnInterface(device, [&](Interface& interface) {
        interface.address = address;
        return 0;
    });
}

int SimNetwork::DoGetAddress(const std::string& device, Ipv4& address) {
    return OnInterface(device, [&](Interface& interface) {
        address = interface.address;
        return 0;
    });
}

int SimNetwork::DoSetNetmask(const std::string& device, Ipv4 mask) {
    return OnInterface(device, [&](Interface& interface) {
        // The mask 0xFFFFFF00 passes: ~mask + 1 is 0x100, and 0xFF & 0x100 is 0. The mask
        // 0xFF00FF00 gives 0x00FF0000 and is refused. A mask of 0 counts as contiguous.
        if (!IsContiguous(mask)) {
            return EINVAL;
        }
        interface.mask = mask;
        return 0;
    });
}

int SimNetwork::DoGetNetmask(const std::string& device, Ipv4& mask) {
    return OnInterface(device, [&](Interface& interface) {
        mask = interface.mask;
        return 0;
    });
}

int SimNetwork::DoGetHardwareAddress(const std::string& device, std::array<uint8_t, 6>& mac) {
    return OnInterface(device, [&](Interface& interface) {
        mac = interface.mac;
        return 0;
    });
}

int SimNetwork::DoGetFlags(const std::string& device, uint32_t& flags) {
    return OnInterface(device, [&](Interface& interface) {
        // The running flag is reported only when the interface is both up and has carrier. A down
        // interface with its cable in therefore shows no flags.
        flags = (interface.up ? kInterfaceUp : 0) | (interface.up && interface.carrier ? kInterfaceRunning : 0);
        return 0;
    });
}

int SimNetwork::DoSetFlags(const std::string& device, uint32_t flags) {
    return OnInterface(device, [&](Interface& interface) {
        // Running follows the carrier; only up is the unit's to set.
        interface.up = (flags & kInterfaceUp) != 0;
        interface.flagWrites.push_back(flags);
        return 0;
    });
}

bool SimNetwork::IsReachable(Ipv4 gateway, const std::string& device) const {
    return std::any_of(interfaces_.begin(), interfaces_.end(), [&](const Interface& interface) {
        return interface.up && (device.empty() || device == interface.name) &&
               (gateway & interface.mask) == (interface.address & interface.mask);
    });
}

// The checks run in a fixed order, so the first failure decides the errno: a refused request gives
// EPERM, then a bad mask or destination gives EINVAL, an unknown device gives ENODEV, and an
// unreachable gateway gives ENETUNREACH. A route with no gateway flag needs a device. An identical
// route gives EEXIST.
int SimNetwork::DoAddRoute(const Route& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (routesRefused_) {
        return EPERM;
    }
    if (!IsContiguous(route.mask) || (route.destination & ~route.mask) != 0) {
        return EINVAL;
    }
    if (!route.device.empty() && Find(route.device) == nullptr) {
        return ENODEV;
    }
    if ((route.flags & kRouteGateway) != 0) {
        if (!IsReachable(route.gateway, route.device)) {
            return ENETUNREACH;
        }
    } else if (route.device.empty()) {
        return ENODEV;
    }
    for (const Route& present : routes_) {
        if (SameRoute(present, route)) {
            return EEXIST;
        }
    }
    routes_.push_back(route);
    return 0;
}

int SimNetwork::DoDeleteRoute(const Route& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (routesRefused_) {
        return EPERM;
    }
    // An empty gateway or device matches any, as the kernel matches them.
    const auto found = std::find_if(routes_.begin(), routes_.end(), [&](const Route& present) {
        return present.destination == route.destination && present.mask == route.mask &&
               (route.gateway == 0 || present.gateway == route.gateway) &&
               (route.device.empty() || present.device == route.device);
    });
    if (found == routes_.end()) {
        return ESRCH;
    }
    // Only the first matching route is removed. A wildcard request run twice deletes two routes
    // one at a time.
    routes_.erase(found);
    return 0;
}

int SimNetwork::DoGetLinkSettings(const std::string& device, LinkSettings& settings) {
    return OnInterface(device, [&](Interface& interface) {
        // The refusal is checked only after the device is found, so an unknown device still gives
        // ENODEV.
        if (linkSettingsRefused_) {
            return EOPNOTSUPP;
        }
        settings = interface.link;
        return 0;
    });
}

int SimNetwork::DoSetLinkSettings(const std::string& device, const LinkSettings& settings) {
    return OnInterface(device, [&](Interface& interface) {
        if (linkSettingsRefused_) {
            return EOPNOTSUPP;
        }
        interface.link = settings;
        return 0;
    });
}

}  // namespace platform::sim
