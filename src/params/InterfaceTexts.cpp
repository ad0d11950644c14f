// The network settings' texts checked, made canonical and applied to their interfaces.
#include "params/InterfaceTexts.h"

#include "base/Ipv4Text.h"
#include "instrument/Panel.h"

namespace {

// Indexes 0 and 1 go to eth0 and 2 and 3 to usb0, in the header's index order.
constexpr const char* kInterfaceOfIndex[kInterfaceTextCount] = {"eth0", "eth0", "usb0", "usb0"};

// Even indexes hold addresses and odd ones hold masks.
bool IsAddressIndex(uint8_t index) { return index % 2 == 0; }

// Ones from the top, then zeros only.
bool IsContiguousMask(uint32_t mask) {
    const uint32_t hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}

}  // namespace

bool CanonicalInterfaceText(std::string_view text, uint8_t index, std::string& canonical) {
    uint32_t value = 0;
    if (index >= kInterfaceTextCount || !ParseDottedQuad(text, value)) {
        return false;
    }
    if (IsAddressIndex(index) ? (value >> 24) == 0 : !IsContiguousMask(value)) {
        return false;
    }
    // The text is rebuilt from the parsed number rather than copied from the input.
    canonical = FormatDottedQuad(value);
    return true;
}

bool CanonicalGatewayText(std::string_view text, std::string& canonical) {
    uint32_t value = 0;
    if (!ParseDottedQuad(text, value)) {
        return false;
    }
    canonical = FormatDottedQuad(value);
    return true;
}

void ApplyInterfaceText(CPanel& panel, uint8_t index, const std::string& canonical) {
    if (index >= kInterfaceTextCount) {
        return;
    }
    // The reconnect request is made before the address or mask is set.
    panel.Addresses().SetEtherReConnect();
    if (IsAddressIndex(index)) {
        panel.SetInterfaceAddress(kInterfaceOfIndex[index], canonical, index);
    } else {
        panel.SetInterfaceNetmask(kInterfaceOfIndex[index], canonical, index);
    }
}
