// Saved detector data read back from a channel's data file into frames, record by record.
#include "protocol/RestoreDataCadr.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/TextUtils.h"
#include "services/DataFiles.h"
#include "services/DirectoryListing.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "protocol/DevTextNames.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"
#include "services/FileWriter.h"

namespace {

constexpr std::string_view kDataFileSuffix = ".cnt";
// What the saver writes between a record's unique number and its point count: subtype, component number
// and frequency code.
constexpr size_t kSkippedHeaderBytes = 3;
// Unique number, the skipped bytes, the point count.
constexpr size_t kRecordHeadBytes = 4 + kSkippedHeaderBytes + 1;

uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

float FloatOfBits(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string DataFilePath(const std::string& name) {
    return std::string(kDetectorDataDir) + name + std::string(kDataFileSuffix);
}

// The number of the newest data file of the folder (the highest leading number of a ".cnt" name); none
// when the folder holds none or cannot be read. Runs on the card's worker: what went wrong goes to `problem`.
std::optional<uint32_t> NewestDataFileNumber(const platform::FileSystem& files, std::string& problem) {
    const DirectoryListing listing = ListDirectory(files, kDetectorDataDir);
    char line[128];
    if (!listing.opened) {
        std::snprintf(line, sizeof line, "Ошибка при открытии каталога %s\n", kDetectorDataDir);
        problem += line;
        return std::nullopt;
    }
    if (listing.failed) {
        std::snprintf(line, sizeof line, "Ошибка при чтении каталога %s\n", kDetectorDataDir);
        problem += line;
    }
    std::optional<uint32_t> newest;
    for (const std::string& name : listing.names) {
        if (name.size() <= kDataFileSuffix.size() || !std::string_view(name).ends_with(kDataFileSuffix)) {
            continue;
        }
        const int number = LeadingNumber(name);
        if (number > 0 && (!newest || static_cast<uint32_t>(number) > *newest)) {
            newest = static_cast<uint32_t>(number);
        }
    }
    return newest;
}

// What the card's worker read of the restore's file.
struct Chunk {
    bool read = false;
    std::string path;
    std::string bytes;
    std::string problem;  // the console's lines, printed under the lock
};

// Reads the chunk at `offset` of `path`; with no path yet, of the channel's last saved file, or of the newest
// of the folder when that one is not there. Runs on the card's worker, without mainMutex.
Chunk ReadChunk(const platform::FileSystem& files, std::string path, const std::string& lastName, uint64_t offset,
                size_t chunkBytes) {
    Chunk chunk;
    bool tried = false;
    int error = 0;
    if (path.empty() && !lastName.empty()) {
        chunk.read = files.ReadPart(DataFilePath(lastName), offset, chunkBytes, chunk.bytes);
        error = errno;
        if (chunk.read || error != ENOENT) {
            path = DataFilePath(lastName);
            tried = true;
        }
    }
    if (path.empty()) {
        const std::optional<uint32_t> newest = NewestDataFileNumber(files, chunk.problem);
        if (!newest) {
            chunk.problem += "CollectRestoreDataCadr: no saved data to restore\n";
            return chunk;
        }
        path = DataFilePath(std::to_string(*newest));
    }
    chunk.path = path;
    if (!tried) {
        chunk.read = files.ReadPart(path, offset, chunkBytes, chunk.bytes);
        error = errno;
    }
    if (!chunk.read) {
        chunk.problem += "CollectRestoreDataCadr: " + path + " not read: " + std::strerror(error) + "\n";
    }
    return chunk;
}

// Has the card's worker read the next chunk of the restore's file; what it read joins the reading under
// mainMutex. Before the worker runs, at once.
void ReadNextChunk(CPanel& panel, const std::shared_ptr<RestoreReading>& reading, const std::string& lastName,
                   size_t chunkBytes) {
    const platform::FileSystem* files = panel.GetFileSystem();
    if (files == nullptr) {
        platform::Con().Print("CollectRestoreDataCadr: no data folder\n");
        reading->failed = true;
        return;
    }
    reading->reading = true;
    auto chunk = std::make_shared<Chunk>();
    panel.GetFileWriter().Run(
        [files, chunk, path = reading->path, lastName, offset = reading->fileOffset, chunkBytes] {
            *chunk = ReadChunk(*files, path, lastName, offset, chunkBytes);
        },
        [weak = std::weak_ptr<RestoreReading>(reading), chunk, chunkBytes] {
            platform::Con().Print(chunk->problem.c_str());
            const std::shared_ptr<RestoreReading> r = weak.lock();
            if (r == nullptr) {
                return;  // the restore ended meanwhile
            }
            r->reading = false;
            if (!chunk->read) {
                // A file that cannot be read from the start ends the restore; later, what was read still goes.
                r->failed = r->path.empty();
                r->atEnd = true;
                return;
            }
            r->path = chunk->path;
            r->bytes.erase(0, r->at);
            r->at = 0;
            r->bytes += chunk->bytes;
            r->fileOffset += chunk->bytes.size();
            r->atEnd = chunk->bytes.size() < chunkBytes;
        });
}

void EndRestore(CChannel& channel) {
    channel.SetRestoreReading(nullptr);
    channel.ClearRestoreRequest();
}

enum class RecordResult : uint8_t { Added, Skipped, End, NotRead };

// Takes the next record of what was read and adds its entry. NotRead while the rest of it is still on the
// card; End at the end of the file and at a record cut short there (nothing added).
RecordResult TakeRecord(TextCadrTable& table, CChromatograph* chrom, RestoreReading& reading) {
    platform::Console& con = platform::Con();
    const size_t held = reading.bytes.size() - reading.at;
    const auto* record = reinterpret_cast<const uint8_t*>(reading.bytes.data()) + reading.at;
    const size_t count = held >= kRecordHeadBytes ? record[kRecordHeadBytes - 1] : 0;
    const size_t length = kRecordHeadBytes + count * 4;
    if (held < length) {
        return reading.atEnd ? RecordResult::End : RecordResult::NotRead;
    }
    reading.at += length;
    const uint32_t unique = BigEndian32(record);
    con.Printf("CollectRestoreDataCadr: record of %u, Count = %u\n", unique, static_cast<unsigned>(count));
    CDetector* detector = chrom != nullptr ? chrom->GetDetectorByBoardUniqueNumber(unique) : nullptr;
    if (detector == nullptr) {
        con.Printf("CollectRestoreDataCadr: no detector %u, record skipped\n", unique);
        return RecordResult::Skipped;
    }
    if (!TextCadrHasRoom(table)) {
        return RecordResult::Skipped;
    }
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, GetDevTextName(table.DevNames(), TYPE_DET, detector->GetSubType()),
                 detector->GetCompNumber(), "RS", "f");
    const uint8_t* points = record + kRecordHeadBytes;
    char text[64];
    // Beyond 120 values the entry drops the rest.
    for (size_t k = 0; k < count && k < kTextCadrValueCapacity; ++k) {
        std::snprintf(text, sizeof text, "%1.5f", static_cast<double>(FloatOfBits(BigEndian32(points + 4 * k))));
        AddTextCadrValue(cadr, text);
    }
    IncTextCadrCount(table);
    return RecordResult::Added;
}

}  // namespace

bool CollectRestoreDataCadr(CPanel& panel, TextCadrTable& table, CChannel& channel, size_t chunkBytes) {
    chunkBytes = std::max<size_t>(chunkBytes, 1);
    const std::string lastName = channel.GetLastDetSaveFileName();
    std::shared_ptr<RestoreReading> reading = channel.GetRestoreReading();
    if (reading == nullptr) {
        // The name becomes a path: only a bare name of the data folder is taken.
        if (!lastName.empty() && !IsBareFileName(lastName)) {
            platform::Con().Printf("CollectRestoreDataCadr: refused data file name %s\n",
                                   WithoutControlBytes(lastName).c_str());
            EndRestore(channel);
            return false;
        }
        reading = std::make_shared<RestoreReading>();
        channel.SetRestoreReading(reading);
        ReadNextChunk(panel, reading, lastName, chunkBytes);
    }
    for (;;) {
        if (reading->failed) {
            // Retrying would find the same nothing every send cycle: the request ends here.
            EndRestore(channel);
            return false;
        }
        const RecordResult result = TakeRecord(table, panel.GetChrom(), *reading);
        if (result == RecordResult::NotRead) {
            if (reading->reading) {
                return true;  // on the card's worker: a later send cycle takes it
            }
            ReadNextChunk(panel, reading, lastName, chunkBytes);
            continue;
        }
        if (result == RecordResult::End) {
            EndRestore(channel);
            return true;
        }
        // The next chunk is read while the sender sends what is left of this one.
        if (!reading->atEnd && !reading->reading && reading->bytes.size() - reading->at < chunkBytes / 2) {
            ReadNextChunk(panel, reading, lastName, chunkBytes);
        }
        return true;
    }
}
