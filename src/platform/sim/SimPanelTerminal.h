// The simulated front panel drawn in the host program's terminal, and the console that logs while it shows.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Stop.h"
#include "platform/Threads.h"
#include "platform/sim/SimPanelKeys.h"
#include "platform/sim/SimPlatform.h"

namespace platform::sim {

// The console while the panel is shown: every line goes to "console.log" in the data directory (written by
// the view's thread, never by the thread that prints, which may hold the model's lock) and the last few
// stay for the view.
class PanelConsole : public Console {
public:
    static constexpr size_t kKeptLines = 40;

    // Appends the pending text to the host file `logPath`.
    void WriteLog(const std::string& logPath);
    std::deque<std::string> LastLines(uint64_t& version) const;

protected:
    void Write(Stream stream, std::string_view text) override;

private:
    mutable std::mutex mutex_;
    std::string pendingLog_;
    std::string openLine_;
    std::deque<std::string> lines_;
    uint64_t version_ = 0;
};

// The simulated front panel drawn in the host program's terminal: the alternate screen in raw mode, redrawn
// on change at most 20 times a second; typed keys go to the simulated keyboard controller, the Start key and
// the external starts, ':' lines to the operator's commands, Ctrl-C ends the program as SIGINT does. The
// terminal is restored by Stop (and by the destructor), whatever ended the program.
class SimPanelTerminal {
public:
    // `console` is the host's own, put back when the view ends.
    SimPanelTerminal(SimPlatform& platform, Clock& clock, Console& console);
    ~SimPanelTerminal();
    SimPanelTerminal(const SimPanelTerminal&) = delete;
    SimPanelTerminal& operator=(const SimPanelTerminal&) = delete;

    // Whether standard input and output are a terminal.
    static bool HaveTerminal();
    // Takes over the terminal and starts the view's threads; false (said) when the terminal cannot be set.
    bool Start();
    void Stop();

private:
    void ReadKeys();
    void Draw();
    void Apply(const PanelInput& input);
    void RestoreTerminal();

    SimPlatform& platform_;
    Clock& clock_;
    Console& hostConsole_;
    PanelConsole console_;
    std::string logPath_;
    SimPanelKeys keys_;
    std::mutex viewMutex_;
    bool startKeyHeld_ = false;
    bool externalStart_[2] = {false, false};
    uint64_t inputVersion_ = 0;
    termios saved_{};
    bool rawMode_ = false;
    StopToken stop_;
    Thread reader_;
    Thread drawer_;
};

}  // namespace platform::sim
