// The regulator slots of an element and the gas channels and gas types they map to.
#include "model/RegulatorOwner.h"

#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

// Slots of 4 or more are dropped without notice, so the array is never written past kSlotCount.
void CRegulatorOwner::SetRegulator(uint8_t slot, CRegulator* regulator) {
    if (slot < kSlotCount) {
        regulators[slot] = regulator;
    }
}

void CRegulatorOwner::ClearFirstTwoRegulators() {
    regulators[0] = nullptr;
    regulators[1] = nullptr;
}

// Example: slot 0 holds a regulator with 2 channels. Gas index 1 then maps to its channel 1, and
// gas index 2 to channel 0 of slot 2's regulator. Index 0 only ever looks at slot 0.
CGasChannel* CRegulatorOwner::GetGasChannel(uint8_t gasIndex) const {
    if (gasIndex > 2) {
        return nullptr;
    }
    CRegulator* first = regulators[0];
    if (gasIndex == 0) {
        return first != nullptr ? &first->GetGasChannel(0) : nullptr;
    }
    // A channel count greater than the index means the slot-0 regulator has that channel;
    // otherwise the lookup falls through to the slot numbered like the index.
    if (first != nullptr && first->GetChannelCount() > gasIndex) {
        return &first->GetGasChannel(gasIndex);
    }
    CRegulator* own = regulators[gasIndex];
    return own != nullptr ? &own->GetGasChannel(0) : nullptr;
}

// Without a channel the result is 0, the same as a channel whose gas type is 0.
uint8_t CRegulatorOwner::GasTypeOf(uint8_t gasIndex) const {
    const CGasChannel* channel = GetGasChannel(gasIndex);
    return channel != nullptr ? channel->GetGasType() : 0;
}

void CRegulatorOwner::SetGasTypeOf(uint8_t gasIndex, uint8_t gasType) {
    if (CGasChannel* channel = GetGasChannel(gasIndex)) {
        channel->SetGasType(gasType);
    }
}

void CRegulatorOwner::CopyMethod(uint8_t destination, uint8_t source) {
    // Each index maps to a different channel, so no channel is copied twice.
    for (uint8_t gasIndex = 0; gasIndex < kSlotCount; ++gasIndex) {
        // Indices without a channel are skipped; index 3 is visited by the loop, but GetGasChannel
        // returns null for it.
        if (CGasChannel* channel = GetGasChannel(gasIndex)) {
            channel->CopyMethod(destination, source);
        }
    }
}
