// Composition root of the simulated instrument: the host's clock and threads, the console on the terminal,
// and every path of the unit under one data directory. Nothing here changes the host.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/SigwaitStopSignals.h"
#include "platform/sim/SimThreads.h"

namespace platform {

namespace {

// Folders a fresh SD card of the instrument carries.
constexpr const char* kCardFolders[] = {
    "/mnt/mmc/Logs",
};

class SimPlatform : public Platform {
public:
    explicit SimPlatform(std::string dataDir) : files_(std::move(dataDir)) { Console::Install(&console_); }
    ~SimPlatform() override { Console::Install(nullptr); }

    bool PrepareDataDirectory() {
        for (const char* folder : kCardFolders) {
            if (!files_.MakeDirectories(folder)) {
                std::fprintf(stderr, "Cannot create the data directory %s%s\n", files_.Root().c_str(), folder);
                return false;
            }
        }
        return true;
    }

    Clock& GetClock() override { return clock_; }
    Threads& GetThreads() override { return threads_; }
    Console& GetConsole() override { return console_; }
    FileSystem& GetFiles() override { return files_; }
    StopSignals& GetStopSignals() override { return stopSignals_; }

private:
    SteadyClock clock_;
    sim::SimThreads threads_;
    StdioConsole console_;
    DirectoryFileSystem files_;
    SigwaitStopSignals stopSignals_;
};

void Usage(const char* program) {
    std::fprintf(stderr, "usage: %s --data-dir DIR\n  DIR holds the simulated SD card, USB stick and root folders.\n",
                 program);
}

}  // namespace

std::unique_ptr<Platform> CreatePlatform(int argc, char** argv) {
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
            dataDir = argv[++i];
        } else {
            Usage(argv[0]);
            return nullptr;
        }
    }
    if (dataDir.empty()) {
        Usage(argv[0]);
        return nullptr;
    }
    auto platform = std::make_unique<SimPlatform>(dataDir);
    if (!platform->PrepareDataDirectory()) {
        return nullptr;
    }
    return platform;
}

}  // namespace platform
