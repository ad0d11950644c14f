// The unit's own network addresses as text from the PCs, the front panel and the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CPanel;

// The texts of the unit's own network settings as PCs, the front panel and the settings file give them.
// Index 0 is eth0's address, 1 its mask, 2 usb0's address, 3 its mask.
constexpr uint8_t kInterfaceTextCount = 4;

// The canonical dotted form of a text for interface index `index`: an address needs a nonzero first number,
// a mask contiguous bits. False for any other text or index, which then changes nothing.
bool CanonicalInterfaceText(std::string_view text, uint8_t index, std::string& canonical);
// The canonical dotted form of a gateway text; false when it is no dotted address.
bool CanonicalGatewayText(std::string_view text, std::string& canonical);

// Applies a canonical text to its interface and keeps it at its index; the link is told to rebuild its TCP
// connections.
void ApplyInterfaceText(CPanel& panel, uint8_t index, const std::string& canonical);
