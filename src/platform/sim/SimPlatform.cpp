#include "platform/sim/SimPlatform.h"

#include <cstring>

namespace platform::sim {

namespace {

// Folders a fresh SD card of the instrument carries.
constexpr const char* kCardFolders[] = {
    "/mnt/mmc/Logs",
};

void Usage(const char* program) {
    Con().Printf("usage: %s --data-dir DIR\n  DIR holds the simulated SD card, USB stick and root folders.\n",
                 program);
}

}  // namespace

std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv) {
    SimOptions options;
    const char* program = argc > 0 ? argv[0] : "chromunit";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else {
            Usage(program);
            return std::nullopt;
        }
    }
    if (options.dataDir.empty()) {
        Usage(program);
        return std::nullopt;
    }
    return options;
}

SimPlatform::SimPlatform(const SimOptions& options, Clock& clock, Console& console)
    : clock_(clock), console_(console), files_(options.dataDir) {}

bool SimPlatform::Open() {
    for (const char* folder : kCardFolders) {
        if (!files_.MakeDirectories(folder)) {
            Con().Printf("Cannot create the data directory %s%s\n", files_.Root().c_str(), folder);
            return false;
        }
    }
    return true;
}

}  // namespace platform::sim
