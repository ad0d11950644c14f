#include "files/CountersFile.h"
#include "instrument/Panel.h"
#include "platform/Console.h"

// The state files are not written yet: each writer reports that nothing was written.
bool CPanel::SaveSettings() { return false; }
bool CPanel::WriteDhcpConfig() { return false; }
// Due at every analysis end and power-off. A unit without its card writes nothing.
bool CPanel::SaveCounters() {
    if (fileSystem == nullptr) {
        platform::Con().Print("SaveCounters don't saved: no card\n");
        return false;
    }
    return SaveCountersFile(*fileSystem, *this);
}
bool CPanel::SaveExistElements() { return false; }
