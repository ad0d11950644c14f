// The column oven's cooling accessory: its limit temperature and state.
#include "accessories/Conditioner.h"

#include "base/NumberConversion.h"

void CConditioner::SetLimitTemp(float degrees) {
    if (degrees > kMaxLimitTemp) {
        degrees = kMaxLimitTemp;
    }
    LimitTemp = model::TruncToUint32(degrees * 10.0f);
}

uint8_t CConditioner::GetFNS() const {
    if ((Status & 0x02) == 0) {
        return 0;
    }
    return (Status & 0x04) != 0 ? 2 : 1;
}
