// Saved detector data read back from a channel's data file into frames, record by record.
#include "protocol/RestoreDataCadr.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/TextUtils.h"
#include "control/LogSaver.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "protocol/DevTextNames.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"

namespace {

constexpr std::string_view kDataFileSuffix = ".cnt";
// What the saver writes between a record's unique number and its point count: subtype, component number
// and frequency code.
constexpr size_t kSkippedHeaderBytes = 3;

// Reads up to `size` bytes, through short reads; the count read (short only at the end of the file or on an
// error).
size_t ReadUpTo(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

bool ReadExactly(int fd, void* buffer, size_t size) { return ReadUpTo(fd, buffer, size) == size; }

uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

float FloatOfBits(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool Exists(const std::string& hostPath) { return ::access(hostPath.c_str(), F_OK) == 0; }

// The number of the newest data file of the folder (the highest leading number of a ".cnt" name); none
// when the folder holds none or cannot be read.
std::optional<uint32_t> NewestDataFileNumber(const std::string& hostDir) {
    platform::Console& con = platform::Con();
    DIR* dir = ::opendir(hostDir.c_str());
    if (dir == nullptr) {
        con.Printf("Ошибка при открытии каталога %s\n", CLogSaver::kDataDir);
        return std::nullopt;
    }
    con.Print("2\n");
    std::optional<uint32_t> newest;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name(entry->d_name);
        if (name.size() <= kDataFileSuffix.size() || !name.ends_with(kDataFileSuffix) ||
            platform::IsTemporaryFileName(name)) {
            continue;
        }
        const int number = LeadingNumber(name);
        if (number > 0 && (!newest || static_cast<uint32_t>(number) > *newest)) {
            newest = static_cast<uint32_t>(number);
        }
    }
    if (errno != 0) {
        con.Printf("Ошибка при чтении каталога %s\n", CLogSaver::kDataDir);
    }
    ::closedir(dir);
    return newest;
}

// Opens the channel's data file read-only: the one the saver closed last, or the newest of the folder when
// that is not there. -1, with a console line, when there is none to open.
int OpenRestoreFile(CPanel& panel, CChannel& channel) {
    platform::Console& con = platform::Con();
    const platform::FileSystem* files = panel.GetFileSystem();
    const std::optional<std::string> hostDir = files != nullptr ? files->Resolve(CLogSaver::kDataDir) : std::nullopt;
    if (!hostDir) {
        con.Print("CollectRestoreDataCadr: no data folder\n");
        return -1;
    }
    std::string name = channel.GetLastDetSaveFileName();
    // The name becomes a path: only a bare name of the data folder is taken.
    if (!name.empty() && !IsBareFileName(name)) {
        con.Printf("CollectRestoreDataCadr: refused data file name %s\n", WithoutControlBytes(name).c_str());
        return -1;
    }
    std::string path = *hostDir + name + std::string(kDataFileSuffix);
    if (name.empty() || !Exists(path)) {
        const std::optional<uint32_t> newest = NewestDataFileNumber(*hostDir);
        if (!newest) {
            con.Print("CollectRestoreDataCadr: no saved data to restore\n");
            return -1;
        }
        path = *hostDir + std::to_string(*newest) + std::string(kDataFileSuffix);
    }
    con.Print("3\n");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        con.Printf("CollectRestoreDataCadr: %s not opened: %s\n", path.c_str(), std::strerror(errno));
    }
    return fd;
}

void EndRestore(CChannel& channel) {
    const int fd = channel.GetRestoreFileHandle();
    if (channel.IsRestoreFileOpened() != 0 && fd >= 0) {
        ::close(fd);
    }
    channel.SetRestoreFileHandle(-1);  // no file
    channel.SetRestoreFileOpened(0);
    channel.ClearRestoreRequest();
}

enum class RecordResult : uint8_t { Added, Skipped, End };

// Reads one record and adds its entry. End at the end of the file and at a record cut short (nothing added).
RecordResult ReadRecord(CPanel& panel, TextCadrTable& table, CChromatograph* chrom, int fd) {
    platform::Console& con = platform::Con();
    uint8_t head[4];
    if (!ReadExactly(fd, head, sizeof head)) {
        return RecordResult::End;
    }
    con.Printf("CollectRestoreDataCadr: buf__ = %d %d %d %d\n", head[0], head[1], head[2], head[3]);
    const uint32_t unique = BigEndian32(head);
    con.Printf("51\n511 %u\n", unique);
    CDetector* detector = chrom != nullptr ? chrom->GetDetectorByBoardUniqueNumber(unique) : nullptr;
    con.Print("52\n");
    uint8_t skipped[kSkippedHeaderBytes];
    uint8_t count = 0;
    if (!ReadExactly(fd, skipped, sizeof skipped)) {
        return RecordResult::End;
    }
    con.Print("6\n");
    if (!ReadExactly(fd, &count, 1)) {
        return RecordResult::End;
    }
    con.Printf("Count = %d\n", count);
    uint8_t points[255 * 4];
    if (!ReadExactly(fd, points, static_cast<size_t>(count) * 4)) {
        return RecordResult::End;
    }
    if (detector == nullptr) {
        con.Printf("CollectRestoreDataCadr: no detector %u, record skipped\n", unique);
        return RecordResult::Skipped;
    }
    if (!TextCadrHasRoom(table)) {
        return RecordResult::Skipped;
    }
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, GetDevTextName(*panel.GetNameDictionary(), TYPE_DET, detector->GetSubType()),
                 detector->GetCompNumber(), "RS", "f");
    char text[64];
    // Beyond 120 values the entry drops the rest.
    for (uint32_t k = 0; k < count && k < kTextCadrValueCapacity; ++k) {
        std::snprintf(text, sizeof text, "%1.5f", static_cast<double>(FloatOfBits(BigEndian32(points + 4 * k))));
        AddTextCadrValue(cadr, text);
    }
    IncTextCadrCount(table);
    return RecordResult::Added;
}

}  // namespace

bool CollectRestoreDataCadr(CPanel& panel, TextCadrTable& table, CChannel& channel) {
    platform::Console& con = platform::Con();
    if (channel.IsRestoreFileOpened() == 0) {
        con.Print("1\n");
        const int fd = OpenRestoreFile(panel, channel);
        if (fd < 0) {
            // Retrying would find the same nothing every send cycle: the request ends here.
            EndRestore(channel);
            return false;
        }
        channel.SetRestoreFileHandle(fd);
        channel.SetRestoreFileOpened(1);
    }
    con.Print("4\n5\n");
    const RecordResult result = ReadRecord(panel, table, panel.GetChrom(), channel.GetRestoreFileHandle());
    con.Print("7\n");
    if (result == RecordResult::End) {
        EndRestore(channel);
    }
    return true;
}
