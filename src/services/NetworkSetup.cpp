// Interface addresses, the default route and routes to PCs' subnets set on the network settings.
#include "services/NetworkSetup.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Ipv4Text.h"
#include "platform/Console.h"
#include "platform/NetworkSettings.h"

namespace {

constexpr const char* kEth0 = "eth0";
constexpr uint32_t kSubnetMask = 0xFFFFFF00;  // 255.255.255.0

bool RouteRequestMade(int result) {
    // kNoSocket means the request never reached the network stack, so it is reported on the
    // console and counts as failed. Any other value is the request's own outcome.
    if (result == platform::NetworkSettings::kNoSocket) {
        platform::Con().Print("socket is -1\n");
        return false;
    }
    return true;
}

platform::Route DefaultRoute(uint32_t gateway) {
    platform::Route route;
    route.gateway = gateway;
    // Destination and mask keep their defaults. DelDefaultRoute passes gateway 0, which is how any
    // default route is deleted.
    route.flags = platform::kRouteUp | platform::kRouteGateway;
    return route;
}

// Addresses no PC can have: the unspecified one, multicast, the reserved range and broadcast.
bool IsHostAddress(uint32_t address) { return address != 0 && (address >> 28) < 0xE; }

}  // namespace

bool SetInterfaceParam(platform::NetworkSettings& network, const std::string& device, const std::string& text,
                       InterfaceParam param) {
    uint32_t value = 0;
    // The text is parsed before anything is applied, so a bad text leaves the interface untouched.
    if (!ParseDottedQuad(text, value)) {
        platform::Con().Printf("SetInterfaceParam: not an address: %s\n", text.c_str());
        return false;
    }
    if (param == InterfaceParam::Address) {
        network.SetAddress(device, value);
    } else {
        network.SetNetmask(device, value);
    }
    return true;
}

std::string GetInterfaceAddress(platform::NetworkSettings& network, const std::string& device) {
    return FormatDottedQuad(GetInterfaceAddressValue(network, device));
}

std::string GetInterfaceNetmask(platform::NetworkSettings& network, const std::string& device) {
    uint32_t mask = 0;
    if (network.GetNetmask(device, mask) != 0) {
        mask = 0;
    }
    return FormatDottedQuad(mask);
}

uint32_t GetInterfaceAddressValue(platform::NetworkSettings& network, const std::string& device) {
    uint32_t address = 0;
    if (network.GetAddress(device, address) != 0) {
        return 0;
    }
    return address;
}

uint8_t GetInterfaceThirdOctet(platform::NetworkSettings& network, const std::string& device) {
    return static_cast<uint8_t>(GetInterfaceAddressValue(network, device) >> 8);
}

std::string GetMacAddress(platform::NetworkSettings& network, const std::string& device) {
    std::array<uint8_t, 6> mac{};
    if (network.GetHardwareAddress(device, mac) != 0) {
        platform::Con().Print("CPanel: Get addr error\n");
        // Zeroed so a failed read formats as "0000:0000:0000".
        mac = {};
    }
    // Twelve hex digits, two colons and the terminator need 15 bytes, which fits in 16.
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X:%02X%02X:%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

bool IsEth0Running(platform::NetworkSettings& network) {
    uint32_t flags = 0;
    if (network.GetFlags(kEth0, flags) != 0) {
        return false;
    }
    const uint32_t upAndRunning = platform::kInterfaceUp | platform::kInterfaceRunning;
    // Both bits are required, so a link that is up but not running counts as not running.
    return (flags & upAndRunning) == upAndRunning;
}

bool AddDefaultRoute(platform::NetworkSettings& network, const std::string& gateway) {
    uint32_t address = 0;
    if (!ParseDottedQuad(gateway, address)) {
        return false;
    }
    const int result = network.AddRoute(DefaultRoute(address));
    return RouteRequestMade(result) && result == 0;
}

bool DelDefaultRoute(platform::NetworkSettings& network) {
    const int result = network.DeleteRoute(DefaultRoute(0));
    return RouteRequestMade(result) && result == 0;
}

bool AddRoute(platform::NetworkSettings& network, const std::string& address) {
    platform::Con().Print("CExtPanel: AddRoute\n");
    uint32_t value = 0;
    if (!ParseDottedQuad(address, value) || !IsHostAddress(value)) {
        platform::Con().Printf("CExtPanel: AddRoute refused: %s\n", address.c_str());
        return false;
    }
    platform::Route route;
    route.destination = value & kSubnetMask;
    route.mask = kSubnetMask;
    route.flags = platform::kRouteUp | platform::kRouteStatic;
    route.device = kEth0;
    const int result = network.AddRoute(route);
    if (!RouteRequestMade(result)) {
        return false;
    }
    // EEXIST counts as success, so adding a route for a second PC in the same /24 succeeds too.
    if (result != 0 && result != EEXIST) {
        platform::Con().Printf("SIOCADDRT failed , ret-> %d %d %s\n", -1, result, std::strerror(result));
        return false;
    }
    return true;
}

void CheckEth0(platform::NetworkSettings& network, uint8_t& toggle) {
    if (toggle == 0) {
        uint32_t flags = 0;
        if (network.GetFlags(kEth0, flags) == 0 && (flags & platform::kInterfaceUp) != 0 &&
            (flags & platform::kInterfaceRunning) == 0) {
            platform::Con().Print("CheckEth0 : Try to down up interface\n");
            // Down, then up, using the flags read just before.
            network.SetFlags(kEth0, flags & ~platform::kInterfaceUp);
            network.SetFlags(kEth0, flags | platform::kInterfaceUp);
        }
        // The step moves to the settings check whether or not the link was bounced or its flags
        // could be read.
        toggle = 1;
        return;
    }
    platform::LinkSettings settings;
    if (network.GetLinkSettings(kEth0, settings) != 0) {
        platform::Con().Print("Cannot get device settings\n");
        // The toggle stays 1, so the next call retries the settings check.
        return;
    }
    // Only a half-duplex link is changed; a full-duplex link is left at whatever speed it has.
    if (settings.duplex == platform::kDuplexHalf) {
        settings.speed = 100;
        settings.duplex = platform::kDuplexFull;
        const int result = network.SetLinkSettings(kEth0, settings);
        if (result != 0) {
            platform::Con().Printf("Options Cannot get device settings %d %s \n", result, std::strerror(result));
            // The toggle stays 1, so the next step tries the settings again instead of the flag
            // check.
            return;
        }
    }
    // Reached only when the settings were read and were either already full duplex or were
    // accepted.
    toggle = 0;
}
