// The unit's own network addresses as set through it, kept as the texts the PCs and the panel read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {
class NetworkSettings;
}

// The unit's own network addresses as set through it: the texts of the interface addresses and masks it
// applied, the default gateway, and the request to the link to rebuild its TCP connections after a change.
class NetworkAddresses {
public:
    // Index 0 is eth0's address, 1 its mask, 2 usb0's address, 3 its mask.
    static constexpr uint8_t kTextCount = 4;
    // Panel messages of a gateway change.
    static constexpr uint32_t kMessageGatewayOk = 1433;     // "DGOk"
    static constexpr uint32_t kMessageGatewayError = 1434;  // "DGError"

    // A text that is no dotted address applies nothing and keeps the old text; so does a bad index.
    void SetInterfaceAddress(platform::NetworkSettings& settings, const std::string& device, const std::string& text,
                             uint8_t index);
    void SetInterfaceNetmask(platform::NetworkSettings& settings, const std::string& device, const std::string& text,
                             uint8_t index);
    std::string GetInterfaceAddressText(uint8_t index) const;
    const std::string& GetGateway() const { return gatewayText; }
    // Replaces the default routes by one through the gateway and answers the panel message of the outcome.
    // A refused gateway leaves the text "0.0.0.0" and puts the previous default route back; a text that is
    // no address changes nothing.
    uint32_t SetDefaultGateway(platform::NetworkSettings& settings, const std::string& text);

    void SetEtherReConnect() { etherReConnect = 1; }
    void ClearEtherReConnect() { etherReConnect = 0; }
    uint8_t IsEtherReConnect() const { return etherReConnect; }
    // Which half of the eth0 upkeep comes next; the start-up's search waits and the link's waiting thread
    // take turns on it.
    uint8_t& Eth0CheckToggle() { return eth0CheckToggle; }

private:
    std::array<std::string, kTextCount> interfaceTexts;
    std::string gatewayText;
    uint8_t etherReConnect = 0;
    uint8_t eth0CheckToggle = 0;
};
