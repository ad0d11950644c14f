// The cryo hub's reported values and the figures derived from them.
#include "accessories/CryoHub.h"

#include <algorithm>

#include "base/NumberConversion.h"

void CCryoHub::CopyMethod(uint8_t, uint8_t) {}

void CCryoHub::ClearComputerData(uint8_t) { computerData.ClearAll(); }

void CCryoHub::AddComputerData(uint8_t kind, uint32_t value) {
    if (kind == 0) {
        computerData.Push(value);
    }
}

// The derived values come out of single-precision arithmetic with the fraction dropped, as the hub computes
// them; a result outside 16 bits (a part above 100, a speed of 0) is held at the nearer end instead of wrapping.
uint16_t CCryoHub::ComputeSW(uint32_t part, uint32_t speed) {
    const float sw = 120.0f * (100.0f - static_cast<float>(part)) / static_cast<float>(speed) * 10.0f / 100.0f;
    return static_cast<uint16_t>(model::TruncToUint32(sw, 0xFFFF));
}

uint16_t CCryoHub::GetSW() const {
    return MethodParam[kSpeed] == 0 ? 0 : ComputeSW(MethodParam[kPart], MethodParam[kSpeed]);
}

uint16_t CCryoHub::GetTU() const {
    if (MethodParam[kSpeed] == 0) {
        return 0;
    }
    const float tu = 162.0f / static_cast<float>(MethodParam[kSpeed]) * 10.0f;
    return static_cast<uint16_t>(model::TruncToUint32(tu, 0xFFFF));
}

uint16_t CCryoHub::GetHU() const {
    if (Charge == 0) {
        return 0;
    }
    const int64_t hu = (static_cast<int64_t>(MethodParam[kVolume]) * 60 - static_cast<int64_t>(Charge) * GetSW()) /
                       static_cast<int64_t>(Charge);
    return hu < 0 ? 0 : static_cast<uint16_t>(std::min<int64_t>(hu, 0xFFFF));
}

void CCryoHub::SetMethodParam(uint8_t index, uint16_t value) {
    if (index >= kMethodParamCount) {
        return;
    }
    const uint32_t volume = MethodParam[kVolume];
    bool accepted = true;
    switch (index) {
    case kVolume:
        value = std::clamp(value, kMinVolume, kMaxVolume);
        accepted = VolumeCoversCharge(value, Charge, GetSW());
        break;
    case kSpeed:
        accepted = value != 0 && VolumeCoversCharge(volume, Charge, ComputeSW(MethodParam[kPart], value));
        break;
    case kPart:
        accepted = value < kPartLimit && VolumeCoversCharge(volume, Charge, ComputeSW(value, MethodParam[kSpeed]));
        break;
    default:
        break;
    }
    if (accepted) {
        MethodParam[index] = value;
    }
}

void CCryoHub::SetCharge(uint16_t value) {
    value = std::clamp(value, kMinCharge, kMaxCharge);
    if (VolumeCoversCharge(MethodParam[kVolume], value, GetSW())) {
        Charge = value;
    }
}
