#include "files/SchemeFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {
constexpr const char* kSchemeDir = "/mnt/mmc/Scheme";
constexpr const char* kSchemeFile = "/mnt/mmc/Scheme/1.sch";
// The pieces the block is taken and read back in.
constexpr uint32_t kSchemePiece = 4224;
}  // namespace

uint8_t SaveScheme(const platform::FileSystem* files, CPanel& panel) {
    platform::Console& con = platform::Con();
    con.Print("Run: SaveScheme\n");
    // A block with a hole in it would be kept as the scheme: only a whole upload is stored.
    if (files == nullptr || !panel.IsUploadComplete()) {
        con.Print("SaveScheme: no scheme to save\n");
        return 0;
    }
    con.Print("Open file\n");
    if (!files->MakeDirectories(kSchemeDir)) {
        con.Print("DIR not created\n");
        return 0;
    }
    std::string block;
    uint8_t piece[kSchemePiece];
    uint32_t n = 0;
    do {
        con.Print("MIDDLE 1\n");
        n = panel.ReadRecvBuffer(piece, kSchemePiece);
        con.Printf("MIDDLE 2 jj = %u\n", n);
        block.append(reinterpret_cast<const char*>(piece), n);
        con.Printf("MIDDLE 3 wrt_ret = %u\n", n);
    } while (n > 0);
    // What could not be sent back whole to a PC is not kept: the old scheme stays.
    if (block.size() > CPanel::kSendBufferSize) {
        con.Printf("SaveScheme: scheme of %zu bytes too long (at most %u)\n", block.size(), CPanel::kSendBufferSize);
        return 0;
    }
    con.Print("Finished\n");
    if (!files->ReplaceFile(kSchemeFile, block)) {
        con.Print("int file_handle: File not opened\n");
        return 0;
    }
    con.Print("FINISHED: SaveScheme\n");
    return 1;
}

bool ReadScheme(const platform::FileSystem* files, CPanel& panel) {
    platform::Console& con = platform::Con();
    con.Print("RUN: ReadScheme\n");
    panel.ClearSendBuffer();
    const std::optional<std::string> host = files != nullptr ? files->Resolve(kSchemeFile) : std::nullopt;
    errno = 0;
    std::ifstream in(host.value_or(std::string()), std::ios::binary);
    if (!in) {
        con.Printf("%s Don't opened\n%s\n", kSchemeFile, std::strerror(errno != 0 ? errno : ENOENT));
        return false;
    }
    char piece[kSchemePiece];
    bool fits = true;
    for (;;) {
        con.Print("read\n");
        in.read(piece, kSchemePiece);
        const auto n = static_cast<uint32_t>(in.gcount());
        con.Printf("cntBytes %u\n%s\n", n, in.bad() ? "Input/output error" : "Success");
        if (n == 0) {
            break;
        }
        // A longer file would go to the PC cut short; it is refused whole instead.
        if (fits && !panel.AppendSendBuffer(reinterpret_cast<const uint8_t*>(piece), n)) {
            fits = false;
        }
        if (!in) {
            break;
        }
    }
    if (!fits || in.bad()) {
        panel.ClearSendBuffer();
        con.Print(fits ? "ReadScheme: read error\n" : "ReadScheme: scheme too long\n");
        return false;
    }
    con.Print("FINISHED: ReadScheme\n");
    return true;
}
