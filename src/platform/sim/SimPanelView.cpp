// The panel view's drawing: the display rows, the LEDs and their blinking.
#include "platform/sim/SimPanelView.h"

#include <algorithm>

#include "base/TextUtils.h"
#include "platform/sim/SimPanelKeys.h"

namespace platform::sim {

namespace {

// The byte the display uses for its cursor; DisplayRow draws it as "◄" instead of passing it
// through DisplayCodePoint like the other printable bytes.
constexpr uint8_t kViewCursorByte = 0xFD;
constexpr int kViewLedCount = 10;
// The selector output that drives the beeper. The ten LEDs use outputs 0-9, and PanelBlinks scans
// all sixteen outputs, so a blinking beeper also counts.
constexpr int kViewBeeperOutput = 15;
// Our own legends of the ten LEDs.
constexpr const char* kViewLedLegends[kViewLedCount] = {
    "Ready 1", "Ready 2", "Purge", "Temp falling", "Temp steady", "Temp rising", "Run", "Start 1", "Prepare", "Not ready",
};

// Cuts a UTF-8 line to `columns` characters (every character the view prints takes one column) and drops
// control bytes, so a console line can never move the cursor.
std::string FitLine(const std::string& text, int columns) {
    std::string out;
    int used = 0;
    // The lead byte sets the length of the sequence, and `i` jumps by that length, so continuation
    // bytes are never read as leads. The loop runs while `used <= columns` so control bytes after
    // the last column are still skipped before the break. Example: "a\tbc" cut to 2 columns gives
    // "ab".
    for (size_t i = 0; i < text.size() && used <= columns;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // Control bytes are dropped before the width check, so they never take a column. A tab,
        // for example, would otherwise move the terminal's cursor.
        if (lead < 0x20 || lead == 0x7F) {
            ++i;
            continue;
        }
        // Stops only at the first printable character past the width.
        if (used == columns) {
            break;
        }
        // The append takes at most the bytes left in `text`, so a sequence cut short at the end of
        // the line is copied as it stands.
        out.append(text, i, length);
        i += length;
        ++used;
    }
    return out;
}

// Code 0 is lit and 1 is dark. Every other code blinks: it is drawn lit only in the lit half of
// the blink phase.
const char* LedMark(uint8_t code, bool blinkLit) {
    if (code == 0) {
        return "●";
    }
    if (code == 1) {
        return "○";
    }
    return blinkLit ? "◉" : "○";
}

// Each display byte becomes one column. Control bytes become spaces so that screen contents can
// never steer the terminal.
std::string DisplayRow(const std::array<uint8_t, SimI2CBus::kColumns>& bytes) {
    std::string row;
    for (const uint8_t b : bytes) {
        if (b == kViewCursorByte) {
            row += "◄";
        } else if (b < 0x20 || b == 0x7F) {
            row += ' ';
        } else {
            AppendUtf8(row, DisplayCodePoint(b));
        }
    }
    return row;
}

std::string LedCell(const SimI2CBus::State& bus, int led, bool blinkLit) {
    std::string cell = std::string(LedMark(SimI2CBus::OutputCode(bus.ledSelectors, led), blinkLit)) + " " +
                       kViewLedLegends[led];
    // The cell is padded to 16 columns: the mark and its space take 2, and the legend takes its
    // length, because the legends are ASCII. Example: "Temp falling" is 12, so 14 are shown and 2
    // spaces follow; two cells per row make 32 columns.
    const size_t width = 16;
    const size_t shown = static_cast<size_t>(2 + std::char_traits<char>::length(kViewLedLegends[led]));
    cell.append(shown < width ? width - shown : 0, ' ');
    return cell;
}

std::string BeeperText(const SimI2CBus::State& bus, bool blinkLit) {
    const uint8_t code = SimI2CBus::OutputCode(bus.ledSelectors, kViewBeeperOutput);
    if (code == 0) {
        return "♪ Beep";
    }
    if (code == 1) {
        return "  quiet";
    }
    return blinkLit ? "♪ Alarm" : "  Alarm";
}

}  // namespace

// An output blinks when its selector code is 2 or more, matching LedMark and BeeperText. Outputs
// the view does not draw are checked too.
bool PanelBlinks(const SimI2CBus::State& bus) {
    for (int output = 0; output < 16; ++output) {
        if (SimI2CBus::OutputCode(bus.ledSelectors, output) >= 2) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> RenderPanel(const PanelFrame& frame) {
    const SimI2CBus::State& bus = frame.bus;
    std::vector<std::string> lines;
    std::string top = "┌";
    std::string bottom = "└";
    for (int i = 0; i < SimI2CBus::kColumns; ++i) {
        top += "─";
        bottom += "─";
    }
    top += "┐";
    bottom += "┘";
    // The borders are kColumns plus the two corners wide, so they line up with the "│…│" display
    // rows.
    lines.push_back(top + "   Front panel (simulated)");
    for (int row = 0; row < SimI2CBus::kRows; ++row) {
        std::string line = "│" + DisplayRow(bus.rows[static_cast<size_t>(row)]) + "│   ";
        // Two LEDs a row beside the display, the last two below it.
        line += LedCell(bus, 2 * row, frame.blinkLit) + LedCell(bus, 2 * row + 1, frame.blinkLit);
        lines.push_back(line);
    }
    // LEDs 8 and 9 sit beside the bottom border, after the display rows have shown two LEDs each.
    lines.push_back(bottom + "   " + LedCell(bus, 8, frame.blinkLit) + LedCell(bus, 9, frame.blinkLit));
    // The expander's output bit 0x02 lights start lamp 1 and bit 0x01 lights start lamp 2. Input
    // bit 0x08 is external start 1 and 0x04 is external start 2.
    const auto lamp = [&](uint8_t bit) { return (bus.expanderOutput & bit) != 0 ? "●" : "○"; };
    lines.push_back(std::string("Beeper ") + BeeperText(bus, frame.blinkLit) + "   Start lamp 1 " + lamp(0x02) +
                    "  Start lamp 2 " + lamp(0x01) + "   Start key " + (frame.startKeyHeld ? "held" : "up") +
                    "   Ext start " + ((bus.expanderInput & 0x08) != 0 ? "1" : "-") +
                    ((bus.expanderInput & 0x04) != 0 ? "2" : "-"));
    // The key help, as many entries a line as fit.
    std::string help;
    for (const char* const* entry = SimPanelKeys::kHelp; *entry != nullptr; ++entry) {
        const std::string piece = std::string(*entry) + "  ";
        // An entry moves to a new line only when adding it would pass 80 columns. The last partial
        // line is pushed after the loop.
        if (static_cast<int>(help.size() + piece.size()) > kPanelViewColumns) {
            lines.push_back(help);
            help.clear();
        }
        help += piece;
    }
    lines.push_back(help);
    lines.push_back(std::string(kPanelViewColumns, '-'));
    for (const std::string& notice : frame.notices) {
        // Notices stop one row short of the bottom, leaving the row the command line needs. Any
        // further notices are not shown.
        if (static_cast<int>(lines.size()) < kPanelViewRows - 1) {
            lines.push_back("! " + notice);
        }
    }
    const int consoleRows = kPanelViewRows - static_cast<int>(lines.size()) - 1;
    const size_t first = frame.consoleLines.size() > static_cast<size_t>(consoleRows)
                             ? frame.consoleLines.size() - static_cast<size_t>(consoleRows)
                             : 0;
    for (size_t i = first; i < frame.consoleLines.size(); ++i) {
        lines.push_back(frame.consoleLines[i]);
    }
    // Pads with empty rows so the command line always lands on row kPanelViewRows.
    while (static_cast<int>(lines.size()) < kPanelViewRows - 1) {
        lines.push_back("");
    }
    lines.push_back(frame.typing ? ":" + frame.commandLine : "");
    for (std::string& line : lines) {
        // Every row, borders included, is cut to 80 columns here. The box-drawing characters count
        // as one column each.
        line = FitLine(line, kPanelViewColumns);
    }
    return lines;
}

}  // namespace platform::sim
