// What the panel keeps per PC connection and per TCP client slot.
#include "control/Panel.h"

void CPanel::SetClientAddress(uint8_t slot, const std::string& address) {
    if (slot < kClientSlotCount) {
        clientAddresses[slot] = address;
    }
}

std::string CPanel::GetClientAddress(uint8_t slot) const {
    return slot < kClientSlotCount ? clientAddresses[slot] : std::string();
}

void CPanel::SetClientConnection(uint8_t slot, uint8_t value) {
    if (slot < kClientSlotCount) {
        clientConnections[slot] = value;
    }
}

uint8_t CPanel::GetClientConnection(uint8_t slot) const {
    return slot < kClientSlotCount ? clientConnections[slot] : 0;
}
