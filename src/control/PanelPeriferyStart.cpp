#include "control/Panel.h"

#include "model/Chromatograph.h"

void CPanel::PeriferyStartProcessing(CChromatograph& chromatograph,
                                     std::array<uint8_t, kChannelRequestCount>& startRequest) {
    (void)chromatograph;
    (void)startRequest;
}
