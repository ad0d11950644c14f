#include "files/SchemeFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

namespace {
constexpr const char* kSchemeDir = "/mnt/mmc/Scheme";
constexpr const char* kSchemeFile = "/mnt/mmc/Scheme/1.sch";
constexpr uint32_t kReadChunk = 4096;
}  // namespace

uint8_t SaveScheme(const platform::FileSystem* files, CPanel& panel) {
    // A block with a hole in it would be kept as the scheme: only a whole upload is stored.
    if (files == nullptr || !panel.IsUploadComplete() || !files->MakeDirectories(kSchemeDir)) {
        platform::Con().Print("SaveScheme: no scheme to save\n");
        return 0;
    }
    std::string block;
    uint8_t chunk[kReadChunk];
    for (uint32_t n = panel.ReadRecvBuffer(chunk, kReadChunk); n > 0; n = panel.ReadRecvBuffer(chunk, kReadChunk)) {
        block.append(reinterpret_cast<const char*>(chunk), n);
    }
    return files->ReplaceFile(kSchemeFile, block) ? 1 : 0;
}

bool ReadScheme(const platform::FileSystem* files, CPanel& panel) {
    panel.ClearSendBuffer();
    const std::optional<std::string> host = files != nullptr ? files->Resolve(kSchemeFile) : std::nullopt;
    std::ifstream in(host.value_or(std::string()), std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!panel.AppendSendBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        platform::Con().Print("ReadScheme: scheme too long\n");
        return false;
    }
    return true;
}
