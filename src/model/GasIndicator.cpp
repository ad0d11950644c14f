// The gas indicator's method copies, readiness and pressure programme.
#include "model/GasIndicator.h"

#include "regulation/GasChannel.h"

// Every selector yields the indicator's one gas type.
uint8_t CGasIndicator::GetGasTypeForReg(uint8_t) { return GetGasType(); }

// Addressed by its virtual number plus one, not by EqualNumber: virtual number 2 is addressed as
// 3.
uint16_t CGasIndicator::GetCompNumber() { return static_cast<uint16_t>(VirtualNumber + 1); }

void CGasIndicator::CopyMethod(uint8_t destination, uint8_t source) {
    if (GetSubType() == kSubTypePressureRegulator) {
        CRegulatorOwner::CopyMethod(destination, source);
    }
}

bool CGasIndicator::IsReady() const {
    if (IgnoreOutOfRange != 0 || GetSubType() != kSubTypePressureRegulator) {
        return true;
    }
    const CGasChannel* channel = GetGasChannel(0);
    return channel == nullptr || channel->IsReady();
}

bool CGasIndicator::HasPressureProgram() const {
    const CGasChannel* channel = GetGasChannel(0);
    // Both checks read the working slot. The result is false with no channel, with prelaunch off,
    // or with zero or one point.
    return channel != nullptr && channel->GetPrelaunch(METHOD_SLOT_WORK) != 0 &&
           channel->GetProgramPointCount(METHOD_SLOT_WORK) > 1;
}
