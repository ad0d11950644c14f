// The architecture file: what the unit knows of its own boards and heaters, kept across start-ups.
#pragma once

#include "files/IniWriter.h"
#include <cstdint>

namespace platform {
class FileSystem;
}
class CChromatograph;
class CPanel;

// The architecture file "/mnt/mmc/Archs/1.ini" (what the unit knows of its own boards and heaters, kept apart
// from the configuration) and its switch file "2.ini" (whether the architecture and configuration files are
// read at start-up).

// Writes "1.ini"; false when nothing could be written or the card reported an error.
bool SaveArchitecture(const platform::FileSystem& files, CPanel& panel, SaveDone done = nullptr);
// Writes "2.ini"; false, and why on the console, when the card did not take it or reported an error.
[[nodiscard]] bool SaveConfigReadingEnable(const platform::FileSystem& files, const CPanel& panel,
                                           SaveDone done = nullptr);
// Reads "2.ini" and, while its switch allows, the sections of "1.ini" that belong to the board with unique
// number `board` (0: every board, and the instrument's own [CHROM]). False when the switch is off or "1.ini"
// cannot be read.
bool ReadArchitectureFile(const platform::FileSystem& files, CChromatograph& chromatograph, CPanel& panel,
                          uint32_t board);
// The same while the unit serves (a board that comes late): both files are read on the card's worker without
// mainMutex and applied under it in one step.
void ReadArchitectureFileOffLock(CPanel& panel, uint32_t board);
