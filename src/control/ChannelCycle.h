// A channel's runtime cycle, called by the main loop once per pass for each channel.
#pragma once

#include <cstdint>

class CChannel;
class CPanel;

// The per-channel runtime cycle, called with mainMutex held; `startRequest` is nonzero when a start (or, for
// an analysing channel, a stop) was asked for in this pass. It is the only place an analysis starts.
void ChannelProcessing(CPanel& panel, CChannel& channel, uint8_t startRequest);
// The timed purge, sampling and blowing cycle of the channel's connected manual external devices.
void ExtDevChannelProcessing(CChannel& channel, uint32_t now);
