// The instrument object's saves of settings, counters, architecture and the DHCP configuration.
#include <memory>
#include <utility>

#include "files/CountersFile.h"
#include "files/ExistElementsFile.h"
#include "files/SettingsFile.h"
#include "files/UnitSaves.h"
#include "instrument/Panel.h"
#include "platform/Console.h"

bool SaveSettings(CPanel& panel, SaveDone done) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        if (done) {
            done(false);
        }
        return false;
    }
    return SaveSettings(*files, panel.GetChrom(), panel, std::move(done));
}
bool WriteDhcpConfig(CPanel& panel, SaveDone done) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        if (done) {
            done(false);
        }
        return false;
    }
    return WriteDhcpConfig(*files, panel, std::move(done));
}

void CPanel::SaveSettingsAndDhcp(std::function<void(bool)> done) {
    // The worker answers every save in the order asked, so this DHCP file's result is in before the settings'.
    auto dhcp = std::make_shared<bool>(false);
    (void)WriteDhcpConfig(*this, [dhcp](bool written) { *dhcp = written; });
    SaveSettings(*this, [dhcp, done = std::move(done)](bool written) {
        if (done) {
            done(written && *dhcp);
        }
    });
}

// A unit without its card writes nothing.
bool SaveCounters(CPanel& panel, SaveDone done) {
    const platform::FileSystem* fileSystem = panel.GetFileSystem();
    if (fileSystem == nullptr) {
        platform::Con().Print("SaveCounters don't saved: no card\n");
        if (done) {
            done(false);
        }
        return false;
    }
    return SaveCountersFile(*fileSystem, panel, std::move(done));
}

// Due at the confirmation of the configuration and, once confirmed, at every power-off.
bool CPanel::SaveExistElements(std::function<void(bool)> done) {
    if (fileSystem == nullptr) {
        platform::Console& con = platform::Con();
        con.Print("SaveExistElements:RUN\n");
        con.Print("SaveExistElements don't saved: no card\n");
        if (done) {
            done(false);
        }
        return false;
    }
    return SaveExistElementsFile(*fileSystem, *this, std::move(done));
}
