#include "accessories/CryoHub.h"

void CCryoHub::CopyMethod(uint8_t, uint8_t) {}

void CCryoHub::ClearComputerData(uint8_t) { computerData.ClearAll(); }

void CCryoHub::AddComputerData(uint8_t kind, uint32_t value) {
    if (kind == 0) {
        computerData.Push(value);
    }
}
