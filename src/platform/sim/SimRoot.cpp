// Composition root of the simulated instrument on a PC: the host's monotonic clock, the terminal as the
// console, and the options from the command line.
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "platform/sim/SimPanelTerminal.h"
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
    ~HostSimPlatform() override {
        // The terminal first: whatever ended the program, the user gets the terminal back as it was.
        panel_.reset();
        clock.RequestStop(stop_);
        reader_.Join();
    }

    // The operator's commands from stdin, on a thread of their own.
    void StartOperator() {
        GetThreads().Start(reader_, "SimOperator", Scheduling{}, [this] { ReadCommands(); });
    }

    // The front panel in the terminal, which then also takes the operator's commands.
    bool StartPanel() {
        panel_ = std::make_unique<sim::SimPanelTerminal>(*this, clock, console);
        return panel_->Start();
    }

private:
    void ReadCommands() {
        sim::SimOperator op(*this);
        std::string pending;
        char buffer[256];
        for (;;) {
            const ssize_t n = ReadOrStop(STDIN_FILENO, buffer, sizeof buffer, stop_);
            if (n <= 0) {
                return;  // the end of the input ends the reading, not the unit
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                op.Execute(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    StopToken stop_;
    Thread reader_;
    std::unique_ptr<sim::SimPanelTerminal> panel_;
};

}  // namespace

void PrepareProcess() {
    BlockStopSignals();
    // A PC that leaves in the middle of a send must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

std::unique_ptr<Platform> CreatePlatform(int argc, char** argv, int& exitStatus) {
    sim::SimCommandLine commandLine = sim::ReadSimCommandLine(argc, argv);
    exitStatus = commandLine.exitStatus;
    std::optional<sim::SimOptions>& options = commandLine.options;
    if (!options) {
        return nullptr;
    }
    exitStatus = 2;
    if (sim::NamesNoBoard(*options)) {
        sim::AddDefaultInstrument(*options);
    }
    if (options->panel && !sim::SimPanelTerminal::HaveTerminal()) {
        Con().Print("--panel needs a terminal\n");
        return nullptr;
    }
    auto platform = std::make_unique<HostSimPlatform>(*options);
    if (!platform->Open()) {
        return nullptr;
    }
    if (options->panel) {
        if (!platform->StartPanel()) {
            return nullptr;
        }
    } else {
        platform->StartOperator();
    }
    return platform;
}

}  // namespace platform
