// The scheme file a PC uploads whole and downloads again.
#pragma once

#include <cstdint>
#include <functional>

#include "files/IniWriter.h"

class CPanel;
namespace platform {
class FileSystem;
}

// The scheme block "/mnt/mmc/Scheme/1.sch": stored whole from a complete upload, and read into the send
// buffer for the PCs. The block is taken from the receive buffer at once and written through the panel's card
// worker: 1 when written (a queued write answers 0), and `done` hears the result when it has landed.
uint8_t SaveScheme(const platform::FileSystem* files, CPanel& panel, SaveDone done = nullptr);
// False when the file cannot be read or does not fit the send buffer (which is then left empty).
bool ReadScheme(const platform::FileSystem* files, CPanel& panel);
// The same for a PC while the unit serves: read on the card's worker without mainMutex; the send buffer is
// filled under it in one step, then `then` hears whether it was.
void ReadSchemeOffLock(const platform::FileSystem* files, CPanel& panel, std::function<void(bool filled)> then);
