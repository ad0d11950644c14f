// The scheme block stored from an upload and read back in pieces.
#include "files/SchemeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "files/IniText.h"
#include "files/IniWriter.h"
#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "services/FileWriter.h"

namespace {
constexpr const char* kSchemeDir = "/mnt/mmc/Scheme";
constexpr const char* kSchemeFile = "/mnt/mmc/Scheme/1.sch";
// The pieces the block is taken and read back in.
constexpr uint32_t kSchemePiece = 4224;
}  // namespace

uint8_t SaveScheme(const platform::FileSystem* files, CPanel& panel, SaveDone done) {
    platform::Console& con = platform::Con();
    con.Print("Run: SaveScheme\n");
    const auto refuse = [&done] {
        if (done) {
            done(false);
        }
        return uint8_t{0};
    };
    // A block with a hole in it would be kept as the scheme: only a whole upload is stored.
    if (files == nullptr || !panel.Transfer().IsUploadComplete()) {
        con.Print("SaveScheme: no scheme to save\n");
        return refuse();
    }
    con.Print("Open file\n");
    std::string block;
    uint8_t piece[kSchemePiece];
    uint32_t n = 0;
    do {
        con.Print("MIDDLE 1\n");
        n = panel.Transfer().ReadRecvBuffer(piece, kSchemePiece);
        con.Printf("MIDDLE 2 jj = %u\n", n);
        block.append(reinterpret_cast<const char*>(piece), n);
        con.Printf("MIDDLE 3 wrt_ret = %u\n", n);
    } while (n > 0);
    // What could not be sent back whole to a PC is not kept: the old scheme stays.
    if (block.size() > CPanel::kSendBufferSize) {
        con.Printf("SaveScheme: scheme of %zu bytes too long (at most %u)\n", block.size(), CPanel::kSendBufferSize);
        return refuse();
    }
    con.Print("Finished\n");
    // The block is the snapshot: the receive buffer is freed once the save is queued.
    auto result = std::make_shared<bool>(false);
    panel.GetFileWriter().Replace(
        kSchemeFile, std::move(block),
        [files](const std::string& content) {
            if (!files->MakeDirectories(kSchemeDir)) {
                const int error = errno != 0 ? errno : EIO;
                platform::Con().Print("DIR not created\n");
                PrintWriteFailure(kSchemeDir, error);
                return error;
            }
            if (!files->ReplaceFile(kSchemeFile, content)) {
                const int error = errno != 0 ? errno : EIO;
                platform::Con().Print("int file_handle: File not opened\n");
                PrintWriteFailure(kSchemeFile, error);
                return error;
            }
            return 0;
        },
        [result, done = std::move(done)](int error) {
            *result = error == 0;
            if (*result) {
                platform::Con().Print("FINISHED: SaveScheme\n");
            }
            if (done) {
                done(*result);
            }
        });
    return *result ? 1 : 0;
}

namespace {

// Puts what was read of the scheme into the send buffer, under mainMutex.
bool FillSchemeSendBuffer(const UnitFileRead& read, CPanel& panel) {
    platform::Console& con = platform::Con();
    con.Print("RUN: ReadScheme\n");
    panel.Transfer().ClearSendBuffer();
    if (!read.read) {
        con.Printf("%s Don't opened\n%s\n", kSchemeFile, std::strerror(read.error));
        return false;
    }
    const std::string& content = read.content;
    bool fits = true;
    for (size_t at = 0;;) {
        con.Print("read\n");
        const auto n = static_cast<uint32_t>(std::min<size_t>(kSchemePiece, content.size() - at));
        con.Printf("cntBytes %u\nSuccess\n", n);
        if (n == 0) {
            break;
        }
        // A longer file would go to the PC cut short; it is refused whole instead.
        if (fits && !panel.Transfer().AppendSendBuffer(reinterpret_cast<const uint8_t*>(content.data() + at), n)) {
            fits = false;
        }
        at += n;
        if (n < kSchemePiece) {
            break;
        }
    }
    if (!fits) {
        panel.Transfer().ClearSendBuffer();
        con.Print("ReadScheme: scheme too long\n");
        return false;
    }
    con.Print("FINISHED: ReadScheme\n");
    return true;
}

}  // namespace

bool ReadScheme(const platform::FileSystem* files, CPanel& panel) {
    UnitFileRead read;
    read.error = ENOENT;
    if (files != nullptr) {
        read.read = ReadUnitFile(*files, kSchemeFile, read.content);
        read.error = read.read ? 0 : errno;
    }
    return FillSchemeSendBuffer(read, panel);
}

void ReadSchemeOffLock(const platform::FileSystem* files, CPanel& panel, std::function<void(bool filled)> then) {
    auto finish = [&panel, then = std::move(then)](const UnitFileRead& read) {
        const bool filled = FillSchemeSendBuffer(read, panel);
        if (then) {
            then(filled);
        }
    };
    if (files == nullptr) {
        UnitFileRead none;
        none.error = ENOENT;
        finish(none);
        return;
    }
    ReadUnitFileOffLock(panel.GetFileWriter(), *files, kSchemeFile, std::move(finish));
}
