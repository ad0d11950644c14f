// The instrument object's saves of settings, counters, architecture and the DHCP configuration.
#include "files/CountersFile.h"
#include "files/ExistElementsFile.h"
#include "files/SettingsFile.h"
#include "instrument/Panel.h"
#include "platform/Console.h"

bool CPanel::SaveSettings() { return fileSystem != nullptr && ::SaveSettings(*fileSystem, chrom, *this); }
bool CPanel::WriteDhcpConfig() { return fileSystem != nullptr && ::WriteDhcpConfig(*fileSystem, *this); }

// Due at every analysis end and power-off. A unit without its card writes nothing.
bool CPanel::SaveCounters() {
    if (fileSystem == nullptr) {
        platform::Con().Print("SaveCounters don't saved: no card\n");
        return false;
    }
    return SaveCountersFile(*fileSystem, *this);
}

// Due at the confirmation of the configuration and, once confirmed, at every power-off.
bool CPanel::SaveExistElements() {
    if (fileSystem == nullptr) {
        platform::Console& con = platform::Con();
        con.Print("SaveExistElements:RUN\n");
        con.Print("SaveExistElements don't saved: no card\n");
        return false;
    }
    return SaveExistElementsFile(*fileSystem, *this);
}
