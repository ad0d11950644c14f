#include "files/SettingsFile.h"
#include "instrument/Panel.h"
#include "platform/Console.h"

bool CPanel::SaveSettings() { return fileSystem != nullptr && ::SaveSettings(*fileSystem, chrom, *this); }
bool CPanel::WriteDhcpConfig() { return fileSystem != nullptr && ::WriteDhcpConfig(*fileSystem, *this); }

// The other state files are not written yet: each writer reports that nothing was written.
// The counters are due at every analysis end and power-off; until their file exists the call is said.
bool CPanel::SaveCounters() {
    platform::Con().Print("SaveCounters: counters file not written\n");
    return false;
}
bool CPanel::SaveExistElements() { return false; }
