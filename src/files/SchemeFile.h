// The scheme file a PC uploads whole and downloads again.
#pragma once

#include <cstdint>

class CPanel;
namespace platform {
class FileSystem;
}

// The scheme block "/mnt/mmc/Scheme/1.sch": stored whole from a complete upload, and read into the send
// buffer for the PCs. 1 when written.
uint8_t SaveScheme(const platform::FileSystem* files, CPanel& panel);
// False when the file cannot be read or does not fit the send buffer (which is then left empty).
bool ReadScheme(const platform::FileSystem* files, CPanel& panel);
