// The on/off valve's method copies, gas channel readiness and method reset.
#include "model/Clapan.h"

#include "regulation/GasChannel.h"

uint8_t CClapan::GetGasTypeForReg(uint8_t) { return 0; }

// Numbered by its board output, not by EqualNumber as the root is: output 0 is addressed as 1.
uint16_t CClapan::GetCompNumber() { return static_cast<uint16_t>(PhysicalNumber + 1); }

void CClapan::CopyMethod(uint8_t destination, uint8_t source) {
    // Each base keeps its own method values, so both must copy the slot; leaving one out would
    // keep that part of the destination's old values.
    CSwitcher::CopyMethod(destination, source);
    CRegulatorOwner::CopyMethod(destination, source);
}

bool CClapan::IsGasChannelReady() const {
    const CGasChannel* channel = GetGasChannel(0);
    // A valve with no linked channel counts as ready.
    return channel == nullptr || channel->IsReady();
}

void CClapan::ResetMethod(uint8_t slot, uint8_t prelaunch) {
    if (slot >= kMethodSlotCount) {
        return;
    }
    if (slot == METHOD_SLOT_WORK) {
        RestartSwitchings();
        SetCurrentPosition(0);
        SetHWPosition(0);
    }
    SetSwitchingsCount(slot, 1);
    SetPrelaunch(slot, prelaunch != 0 ? 1 : 0);
}
