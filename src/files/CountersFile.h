// The counters file: the wear counters of channels, taps, valves and lamps, kept across start-ups.
#pragma once

#include "files/IniWriter.h"

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;

// The counters file "/mnt/mmc/Archs/3.ini": the wear counters of channels, taps, valves and photo-ionisation
// detectors, and the learned cooling and DAC tables. Counters of a tap, valve or detector board that is
// missing are kept by the panel and written back, so a refitted part gets its count again.

bool SaveCountersFile(const platform::FileSystem& files, CPanel& panel, SaveDone done = nullptr);
void ReadCountersFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel);
