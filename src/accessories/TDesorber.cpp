#include "accessories/TDesorber.h"

#include "platform/Console.h"

void CTDesorber::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CTDesorber::ResetMethod(uint8_t slot) {
    if (records.IsSlot(slot)) {
        records.Get(slot).Reset();
    }
    Stage = 0;
    StateFlags = 0;
}

void CTDesorber::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

TDesorberMethodRecord* CTDesorber::GetMethod(uint8_t slot) {
    if (!records.IsSlot(slot)) {
        platform::Con().Print("ERROR: CTDesorber::GetMethod\n");
    }
    return &records.Get(slot);
}
