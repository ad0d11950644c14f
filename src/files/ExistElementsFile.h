// The existing-elements file: the board elements the unit had, so a missing one is noticed.
#pragma once

#include "files/IniWriter.h"

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;

// The existing-elements file "/mnt/mmc/Archs/4.ini": the board taps, valves, detectors, thermostats and
// regulators the unit had when its configuration was last confirmed, each by kind and component number.
// Reading it back marks those still present as existing and puts the missing ones on the lost list.

bool SaveExistElementsFile(const platform::FileSystem& files, CPanel& panel, SaveDone done = nullptr);
void ReadExistElementsFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel);
