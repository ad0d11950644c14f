// Composition root of the simulated instrument on a PC: the host's monotonic clock, the terminal as the
// console, and the options from the command line.
#include <csignal>
#include <memory>

#include "platform/sim/SimPlatform.h"

namespace platform {

namespace {

// Built before the platform that refers to them, destroyed after it.
struct HostParts {
    HostParts() { Console::Install(&console); }
    ~HostParts() { Console::Install(nullptr); }
    SteadyClock clock;
    StdioConsole console;
};

class HostSimPlatform : private HostParts, public sim::SimPlatform {
public:
    explicit HostSimPlatform(const sim::SimOptions& options) : SimPlatform(options, clock, console) {}
};

}  // namespace

void PrepareProcess() {
    BlockStopSignals();
    // A PC that leaves in the middle of a send must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

std::unique_ptr<Platform> CreatePlatform(int argc, char** argv) {
    std::optional<sim::SimOptions> options = sim::ParseSimOptions(argc, argv);
    if (!options) {
        return nullptr;
    }
    auto platform = std::make_unique<HostSimPlatform>(*options);
    if (!platform->Open()) {
        return nullptr;
    }
    return platform;
}

}  // namespace platform
