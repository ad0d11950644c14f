// The simulated front panel as lines of text for a terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/SimI2CBus.h"

namespace platform::sim {

// What the panel view shows at one moment.
struct PanelFrame {
    SimI2CBus::State bus;
    bool startKeyHeld = false;
    // The phase of the blinking outputs: lit in the first half of each blink period.
    bool blinkLit = true;
    // Typing an operator's command after ':' (and its text so far).
    bool typing = false;
    std::string commandLine;
    // The last console lines, oldest first.
    std::vector<std::string> consoleLines;
    // What stays above the console lines while it holds (a port a PC cannot reach): said once on the console,
    // it would scroll away.
    std::vector<std::string> notices;
};

// The view fits a terminal of this size.
constexpr int kPanelViewColumns = 80;
constexpr int kPanelViewRows = 24;

// The frame as kPanelViewRows lines of at most kPanelViewColumns characters (UTF-8): the display in a frame
// (its CP866 bytes as UTF-8, the cursor byte 0xFD as "◄"), the ten LEDs with their legends, the beeper, the
// two start lamps and the Start key, the key help, the notices and the last console lines.
std::vector<std::string> RenderPanel(const PanelFrame& frame);

// Whether any output the view shows blinks (so the view redraws on the blink phase).
bool PanelBlinks(const SimI2CBus::State& bus);

}  // namespace platform::sim
