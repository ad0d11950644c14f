// The unit's saves of its settings, DHCP configuration and counters as the commands, the start-up and the
// power-off ask for them: a unit without its card writes nothing and says so to whoever waits.
#pragma once

#include "files/IniWriter.h"

class CPanel;

// Each is queued on the card's worker and answers whether it was; `done` hears, under mainMutex, whether the
// file was written.
bool SaveSettings(CPanel& panel, SaveDone done = nullptr);
[[nodiscard]] bool WriteDhcpConfig(CPanel& panel, SaveDone done = nullptr);
// Due at every analysis end and power-off.
bool SaveCounters(CPanel& panel, SaveDone done = nullptr);
