#include "control/Panel.h"

#include "model/Channel.h"

void CPanel::BurningProcessing(CChannel& channel) { (void)channel; }

void CPanel::FlameHousekeeping(CChannel& channel, uint32_t now) {
    (void)channel;
    (void)now;
}

void CPanel::LampProcessing(CChannel& channel, uint32_t now) {
    (void)channel;
    (void)now;
}
