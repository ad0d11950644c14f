#include "control/Panel.h"

#include "model/Channel.h"

void CPanel::ChannelProcessing(CChannel& channel, uint8_t startRequest) {
    (void)channel;
    (void)startRequest;
}

void CPanel::ExtDevChannelProcessing(CChannel& channel, uint32_t now) {
    (void)channel;
    (void)now;
}
