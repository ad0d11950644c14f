// The network set-up routines: interface addresses, the default route and routes to PCs.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class NetworkSettings;
}

// The network set-up routines: interface addresses, the default route, a route to a PC's subnet and the
// upkeep of the Ethernet link. Each request is one of the platform's; callers hold mainMutex.

enum class InterfaceParam : uint8_t { Address, Netmask };

// Applies a dotted address or mask to the interface; the request's outcome is not reported. False, with
// nothing applied, when the text is no dotted address.
bool SetInterfaceParam(platform::NetworkSettings& network, const std::string& device, const std::string& text,
                       InterfaceParam param);
// "%d.%d.%d.%d"; "0.0.0.0" when the interface cannot be read.
std::string GetInterfaceAddress(platform::NetworkSettings& network, const std::string& device);
std::string GetInterfaceNetmask(platform::NetworkSettings& network, const std::string& device);
// The address with its first byte in bits 24-31; 0 when it cannot be read.
uint32_t GetInterfaceAddressValue(platform::NetworkSettings& network, const std::string& device);
uint8_t GetInterfaceThirdOctet(platform::NetworkSettings& network, const std::string& device);
// "%02X%02X:%02X%02X:%02X%02X"; six zero bytes, after a console line, when it cannot be read.
std::string GetMacAddress(platform::NetworkSettings& network, const std::string& device);
bool IsEth0Running(platform::NetworkSettings& network);

// The default route through the gateway, added or (any one of them) deleted. True when the request succeeded.
bool AddDefaultRoute(platform::NetworkSettings& network, const std::string& gateway);
bool DelDefaultRoute(platform::NetworkSettings& network);
// A route to the /24 subnet of a PC's address through eth0. The destination is the subnet itself, which is
// what the routing layer accepts; no address (0.0.0.0), multicast or broadcast address, which would route
// traffic no PC sent. A subnet already routed counts as done.
bool AddRoute(platform::NetworkSettings& network, const std::string& address);

// One upkeep step of eth0, alternating between two checks with `toggle` (0 first): a link that is up but
// not running is taken down and up again; a half-duplex link is set to 100 Mbit/s full duplex. A driver
// that refuses the settings keeps the next step on the settings side.
void CheckEth0(platform::NetworkSettings& network, uint8_t& toggle);
