// The mappings between address classes, sources, PC connections and method slots: plain arithmetic on
// the numbers, which every layer above the instrument object asks.
#include "instrument/Panel.h"

#include "model/Element.h"

uint8_t CPanel::GetCompSlotOfClass(uint8_t addrClass) { return IsCompClass(addrClass) ? addrClass : 0; }

uint8_t CPanel::GetCompOfClass(uint8_t addrClass) { return IsCompClass(addrClass) ? addrClass : 0; }

uint8_t CPanel::GetCompOfSource(uint16_t source) {
    return IsCompClass(source) ? static_cast<uint8_t>(source - 1) : kNoConnection;
}

uint8_t CPanel::GetCompSlotOfComp(uint16_t source) { return IsCompClass(source) ? static_cast<uint8_t>(source) : 0; }

uint8_t CPanel::GetCompIndexOfClass(uint16_t addrClass) {
    return IsCompClass(addrClass) ? static_cast<uint8_t>(addrClass - 1) : 0;
}

uint8_t CPanel::GetPanelSlotOfClass(uint32_t addrClass) {
    return addrClass == METHOD_SLOT_NEW || addrClass == METHOD_SLOT_CURR ? static_cast<uint8_t>(addrClass) : 0;
}

bool CPanel::IsClassOfComp(uint8_t addrClass, uint16_t source) { return IsCompClass(addrClass) && addrClass == source; }
