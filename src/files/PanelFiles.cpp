#include "instrument/Panel.h"
#include "platform/Console.h"

// The state files are not written yet: each writer reports that nothing was written.
bool CPanel::SaveSettings() { return false; }
bool CPanel::WriteDhcpConfig() { return false; }
// The counters are due at every analysis end and power-off; until their file exists the call is said.
bool CPanel::SaveCounters() {
    platform::Con().Print("SaveCounters: counters file not written\n");
    return false;
}
bool CPanel::SaveExistElements() { return false; }
