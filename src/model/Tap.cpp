// The tap's method copies, regulator slots, readiness and method reset.
#include "model/Tap.h"

#include "regulation/GasChannel.h"

// The selector is ignored, so every regulator slot reads the gas type of gas index 0.
uint8_t CTap::GetGasTypeForReg(uint8_t) { return GetGasType(); }

// A board tap is numbered by its physical output and any other kind by its virtual number, both
// counted from 1.
uint16_t CTap::GetCompNumber() {
    return static_cast<uint16_t>((VirtualType == TAP_BOARD ? PhysicalNumber : VirtualNumber) + 1);
}

// Copies the switching programmes, the thermostat's programme and every gas channel the regulators
// reach; CElement's part is not called here.
void CTap::CopyMethod(uint8_t destination, uint8_t source) {
    CSwitcher::CopyMethod(destination, source);
    CThermOwner::CopyMethod(destination, source);
    CRegulatorOwner::CopyMethod(destination, source);
}

// Hides the non-virtual base ClearRegulator, so the paired clearing of slot 1 happens only when
// the call goes through a CTap.
void CTap::ClearRegulator(uint8_t slot) {
    CRegulatorOwner::ClearRegulator(slot);
    if (slot == 0) {
        CRegulatorOwner::ClearRegulator(1);
    }
}

// A gas index without a channel counts as ready, so a tap without regulators is ready whenever its
// thermostat is.
bool CTap::IsGasChannelReady(uint8_t gasIndex) const {
    const CGasChannel* channel = GetGasChannel(gasIndex);
    return channel == nullptr || channel->IsReady();
}

bool CTap::IsReady() const { return CThermOwner::IsReady() && IsGasChannelReady(0) && IsGasChannelReady(1); }

void CTap::ResetMethod(uint8_t slot) {
    if (slot >= kMethodSlotCount) {
        return;
    }
    // Only the working slot touches live state. The cursor is rewound on the programme before it
    // is cut, so it may point past step 0 until CurrentStep clamps it.
    if (slot == METHOD_SLOT_WORK) {
        SetCurrentPosition(0);
        SetHWPosition(0);
        RestartSwitchings();
    }
    SetSwitchingsCount(slot, 1);
    // Prelaunch exists only for board taps and framed multi-position valves.
    if (HasPrelaunch()) {
        SetPrelaunch(slot, 0);
    }
}
