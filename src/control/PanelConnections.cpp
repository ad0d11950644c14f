// What the panel keeps per PC connection and per TCP client slot.
#include "base/CheckedIndex.h"
#include "control/Panel.h"

void CPanel::SetClientAddress(uint8_t slot, const std::string& address) { WriteAt(clientAddresses, slot, address); }
std::string CPanel::GetClientAddress(uint8_t slot) const { return ReadAt(clientAddresses, slot); }
void CPanel::SetClientConnection(uint8_t slot, uint8_t value) { WriteAt(clientConnections, slot, value); }
uint8_t CPanel::GetClientConnection(uint8_t slot) const { return ReadAt(clientConnections, slot); }
