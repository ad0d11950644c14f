// The regulators of a gas board taken onto the removal list with it.
#include "bus/BoardRemoval.h"

#include "model/Chromatograph.h"
#include "regulation/Regulator.h"

void RemoveBoardRegulators(CAdapter& hub, uint32_t boardUniqueNumber) {
    CChromatograph* chrom = hub.GetChromatograph();
    if (chrom == nullptr) {
        return;
    }
    RemoveMatching<CRegulator>(
        hub, [&] { return chrom->GetRegulatorsCount(); }, [&](uint16_t i) { return chrom->GetRegulator(i); },
        [&](const CRegulator& reg) { return reg.GetUniqueNumber() == boardUniqueNumber; },
        [&](CRegulator* reg) { return chrom->RemoveRegulator(reg); });
}
