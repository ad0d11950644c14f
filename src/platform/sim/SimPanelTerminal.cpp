// The front panel in the host's terminal: raw mode, redraws, keys, and the console kept in a log meanwhile.
#include "platform/sim/SimPanelTerminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/sim/SimPanelView.h"

namespace platform::sim {

namespace {

// The drawing thread wakes every 50 ms. It redraws only when the rendered frame differs from the
// one already on screen.
constexpr uint64_t kPanelRedrawMicros = 50000;  // at most 20 redraws a second
// blinkLit is on while Now / 500000 is even. At 1.2 s the quotient is 2, so it is lit; at 0.7 s
// the quotient is 1, so it is dark.
constexpr uint64_t kPanelBlinkMicros = 500000;

// The loop retries short writes until all the text is written. On an error or a zero-byte write it
// returns and drops the rest.
void WriteTerminal(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

bool TerminalFits() {
    winsize size{};
    // When the size cannot be read, the terminal is assumed to fit and the panel is drawn anyway.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return true;  // nothing to tell: draw
    }
    return size.ws_col >= kPanelViewColumns && size.ws_row >= kPanelViewRows;
}

}  // namespace

// Every byte goes to pendingLog_ for the log file. Only lines ended by a newline reach lines_,
// capped at kKeptLines with the oldest dropped first. version_ rises on every write.
void PanelConsole::Write(Stream, std::string_view text) {
    std::lock_guard<std::mutex> hold(mutex_);
    pendingLog_.append(text);
    for (const char c : text) {
        if (c == '\n') {
            lines_.push_back(openLine_);
            openLine_.clear();
            if (lines_.size() > kKeptLines) {
                lines_.pop_front();
            }
        } else {
            openLine_ += c;
        }
    }
    ++version_;
}

void PanelConsole::WriteLog(const std::string& logPath) {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The text is swapped out under the lock, so the file is opened and written with the lock
        // released.
        text.swap(pendingLog_);
    }
    if (text.empty() || logPath.empty()) {
        return;
    }
    if (std::FILE* file = std::fopen(logPath.c_str(), "a")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

std::deque<std::string> PanelConsole::LastLines(uint64_t& version) const {
    std::lock_guard<std::mutex> hold(mutex_);
    version = version_;
    return lines_;
}

SimPanelTerminal::SimPanelTerminal(SimPlatform& platform, Clock& clock, Console& console)
    : platform_(platform), clock_(clock), hostConsole_(console) {
    // When the path cannot be resolved it is left empty, and WriteLog then writes no file.
    logPath_ = platform.GetFiles().Resolve("/console.log").value_or("");
}

SimPanelTerminal::~SimPanelTerminal() { Stop(); }

bool SimPanelTerminal::HaveTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool SimPanelTerminal::Start() {
    // saved_ holds the terminal's settings from before; RestoreTerminal puts them back.
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) {
        hostConsole_.Print("--panel: the terminal cannot be set\n");
        return false;
    }
    termios raw = saved_;
    // Keys one by one, no echo, Ctrl-C as a byte (the view ends the program in order itself).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // With ICRNL off, Enter arrives as '\r', which SimPanelKeys takes as Enter just as it takes
    // '\n'. VMIN 1 with VTIME 0 makes each read wait for at least one byte.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
        hostConsole_.Print("--panel: the terminal cannot be set\n");
        return false;
    }
    rawMode_ = true;
    // These sequences switch to the alternate screen, hide the cursor and clear the screen.
    // RestoreTerminal undoes the first two.
    WriteTerminal("\x1b[?1049h\x1b[?25l\x1b[2J");
    Console::Install(&console_);
    // stop_ is reset before the threads start, so a stop requested earlier does not end them at
    // once.
    stop_.Reset();
    platform_.GetThreads().Start(reader_, "SimPanelKeys", Scheduling{}, [this] { ReadKeys(); });
    platform_.GetThreads().Start(drawer_, "SimPanelView", Scheduling{}, [this] { Draw(); });
    return true;
}

void SimPanelTerminal::Stop() {
    // rawMode_ is set only once Start has succeeded, so calling Stop after a failed Start, or a
    // second time, does nothing.
    if (!rawMode_) {
        return;
    }
    clock_.RequestStop(stop_);
    // Both threads are joined before the host console is put back and the last log text is
    // flushed. After that, nothing draws over the restored terminal.
    reader_.Join();
    drawer_.Join();
    Console::Install(&hostConsole_);
    console_.WriteLog(logPath_);
    RestoreTerminal();
}

void SimPanelTerminal::RestoreTerminal() {
    if (!rawMode_) {
        return;
    }
    WriteTerminal("\x1b[?25h\x1b[?1049l");
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    rawMode_ = false;
}

void SimPanelTerminal::ReadKeys() {
    char buffer[64];
    for (;;) {
        const ssize_t n = ReadOrStop(STDIN_FILENO, buffer, sizeof buffer, stop_);
        if (n <= 0) {
            return;
        }
        std::vector<PanelInput> inputs;
        {
            // keys_ is fed under viewMutex_ because Draw reads its typing state. The inputs are
            // applied after the lock is released, since Apply takes the same non-recursive mutex
            // for its toggles.
            std::lock_guard<std::mutex> hold(viewMutex_);
            inputs = keys_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
            ++inputVersion_;
        }
        for (const PanelInput& input : inputs) {
            Apply(input);
        }
    }
}

void SimPanelTerminal::Apply(const PanelInput& input) {
    switch (input.kind) {
        case PanelInput::Kind::Key:
            platform_.SimulatedI2C().PushKey(input.code);
            break;
        case PanelInput::Kind::StartKey: {
            // Each F5 toggles the Start key: the first press holds it, the next releases it.
            bool held = false;
            {
                std::lock_guard<std::mutex> hold(viewMutex_);
                held = startKeyHeld_ = !startKeyHeld_;
            }
            platform_.SimulatedSignals().SetStartKey(held);
            break;
        }
        case PanelInput::Kind::ExternalStart: {
            bool active = false;
            {
                std::lock_guard<std::mutex> hold(viewMutex_);
                // Code 1 toggles the first line; any other code toggles the second.
                bool& line = externalStart_[input.code == 1 ? 0 : 1];
                active = line = !line;
            }
            platform_.SimulatedI2C().SetExternalStart(input.code, active);
            break;
        }
        case PanelInput::Kind::Command:
            SimOperator(platform_).Execute(input.text);
            break;
        case PanelInput::Kind::Quit:
            // As SIGINT: the unit ends in order, and Stop puts the terminal back.
            static_cast<SimStopSignals&>(platform_.GetStopSignals()).Stop();
            break;
    }
}

void SimPanelTerminal::Draw() {
    uint64_t next = clock_.Now();
    std::optional<std::vector<std::string>> shown;
    bool noticeShown = false;
    // next advances by a fixed 50 ms from the start, not from the end of each draw. The loop ends
    // when SleepUntil returns false after a stop.
    while (clock_.SleepUntil(next, stop_)) {
        next += kPanelRedrawMicros;
        console_.WriteLog(logPath_);
        if (!TerminalFits()) {
            // The notice is written once while the terminal stays too small. Resetting shown makes
            // the next full frame clear the screen first.
            if (!noticeShown) {
                WriteTerminal("\x1b[H\x1b[2JEnlarge the terminal to 80 x 24 to see the panel.");
                noticeShown = true;
                shown.reset();
            }
            continue;
        }
        noticeShown = false;
        PanelFrame frame;
        frame.bus = platform_.SimulatedI2C().Snapshot();
        frame.blinkLit = (clock_.Now() / kPanelBlinkMicros) % 2 == 0;
        {
            std::lock_guard<std::mutex> hold(viewMutex_);
            frame.startKeyHeld = startKeyHeld_;
            frame.typing = keys_.Typing();
            frame.commandLine = keys_.CommandLine();
        }
        uint64_t consoleVersion = 0;
        const std::deque<std::string> last = console_.LastLines(consoleVersion);
        frame.consoleLines.assign(last.begin(), last.end());
        frame.notices = platform_.SimulatedSockets().UnboundPorts();
        std::vector<std::string> lines = RenderPanel(frame);
        if (shown && *shown == lines) {
            continue;  // nothing changed
        }
        // The first frame clears the screen; later frames only move the cursor home and overwrite.
        // The \x1b[K erases whatever a longer earlier line left to the right. The last row gets no
        // line feed, so a screen exactly the view's height does not scroll.
        std::string screen = shown ? "\x1b[H" : "\x1b[H\x1b[2J";
        for (size_t i = 0; i < lines.size(); ++i) {
            screen += lines[i];
            screen += "\x1b[K";
            if (i + 1 < lines.size()) {
                screen += "\r\n";
            }
        }
        WriteTerminal(screen);
        shown = std::move(lines);
    }
}

}  // namespace platform::sim
