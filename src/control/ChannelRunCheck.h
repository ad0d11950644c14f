// The check a channel passes before its method runs: what would keep it from running is said on the panel.
#pragma once

class CChannel;
class CPanel;

// Posts a message for each element that stops the channel from running; true when there is none.
bool CheckChannelBeforeRun(CPanel& panel, CChannel& channel);
