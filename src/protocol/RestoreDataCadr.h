// The frames that return a channel's saved detector data to a PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CChannel;
class CPanel;
class TextCadrTable;

// A restore's data file as the card's worker has read it ahead of the sender: the sender takes its records
// from memory under mainMutex and never waits on the card.
struct RestoreReading {
    std::string path;         // the file's unit path, once the worker has found it
    uint64_t fileOffset = 0;  // where the next chunk starts in the file
    std::string bytes;        // read and not yet taken; a record cut by a chunk's end waits for the next
    size_t at = 0;            // the next record's start in `bytes`
    bool reading = false;     // a chunk is on the worker
    bool atEnd = false;       // the file holds nothing after `bytes`
    bool failed = false;      // no file was found or read: the restore ends
};

// Bytes read from the card at a time: a few dozen records of a run, read while the sender sends earlier ones.
constexpr size_t kRestoreChunkBytes = 64 * 1024;

// Saved detector data of one channel back to a PC after "RLA": each call adds the next record of the data
// file the saver wrote for the channel as one "RS" entry. The file is found and read on the card's worker,
// chunk by chunk ahead of the sender; a call that finds the next record not yet read adds nothing and the
// restore runs on. The restore state (request, what was read) is the channel's, so one restore's records are
// shared by whichever connections' send cycles call first. The restore ends, its request cleared, at the end
// of the file, at a record cut short, or when no data file can be found or read (a console line says which).
// True while the restore runs on.
bool CollectRestoreDataCadr(CPanel& panel, TextCadrTable& table, CChannel& channel,
                            size_t chunkBytes = kRestoreChunkBytes);
