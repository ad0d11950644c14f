// The panel's door to the change queues of the PC connections.
#include "instrument/Panel.h"
#include "model/Chromatograph.h"

void CPanel::NotifyChanged(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, uint8_t onlyOne,
                           uint8_t source) {
    const uint32_t chromatographNumber = chrom != nullptr ? chrom->GetUniqueNumber() : 0;
    connections.Changes().Notify({addrClass, number, param, sub}, onlyOne, source, chromatographNumber);
}
