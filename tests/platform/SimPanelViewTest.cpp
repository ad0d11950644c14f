/*
 * Tests the simulated front panel in two halves: SimPanelKeys turns raw terminal bytes into panel
 * inputs, and RenderPanel turns a PanelFrame snapshot into exactly 24 text rows. The key tests
 * feed one or more reads to a fresh decoder and compare every input it produced, so escape
 * sequences and a half-typed ':' command line must survive being split across reads. The render
 * tests fill a frame's display rows, LED selectors, expander bytes and console or notice lines,
 * then compare rows as exact text.
 */
#include "platform/sim/SimPanelView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimPanelKeys.h"

namespace {

using platform::sim::PanelInput;
using Kind = platform::sim::PanelInput::Kind;

// Key inputs carry no text; only Command inputs below fill the third field.
PanelInput PanelKey(uint8_t code) { return PanelInput{Kind::Key, code, {}}; }

}  // namespace

TEST(SimPanelKeysTest, TypedBytesBecomeKeysOfThePanel) {
    struct Case {
        std::vector<std::string> reads;  // what each read of the terminal brought
        std::vector<PanelInput> inputs;
    };
    // A bare "\x1b[" yields nothing yet, and an unknown sequence such as F12 is dropped as a
    // whole, so the "7" after it still decodes.
    const Case cases[] = {
        {{"0.9"}, {PanelKey(0), PanelKey(34), PanelKey(9)}},
        {{"\x7f\r"}, {PanelKey(35), PanelKey(89)}},
        {{"\x1b[A\x1bOB"}, {PanelKey(32), PanelKey(33)}},
        {{"\x1b"}, {PanelKey(82)}},             // Esc alone: BACK
        {{"\x1b" "5"}, {PanelKey(82), PanelKey(5)}},
        {{"\x1b\x1b"}, {PanelKey(82), PanelKey(82)}},
        {{"\x1bOP\x1b[12~\x1b[13~"}, {PanelKey(105), PanelKey(112), PanelKey(113)}},
        {{"\x1b[1", "1~"}, {PanelKey(105)}},  // a sequence cut between two reads
        {{"\x1b["}, {}},
        {{"\x1b[15~\x1b[17~\x1b[18~"},
         {PanelInput{Kind::StartKey, 0, {}}, PanelInput{Kind::ExternalStart, 1, {}},
          PanelInput{Kind::ExternalStart, 2, {}}}},
        {{"\x1b[24~7"}, {PanelKey(7)}},  // F12: not a panel key, dropped whole
        {{"oCmdslthfipvE"},
         {PanelKey(104), PanelKey(36), PanelKey(64), PanelKey(71), PanelKey(86), PanelKey(87), PanelKey(96),
          PanelKey(97), PanelKey(98), PanelKey(99), PanelKey(100), PanelKey(101), PanelKey(103)}},
        {{":start 1\r1"}, {PanelInput{Kind::Command, 0, "start 1"}, PanelKey(1)}},
        {{":powx\x7f" "er", "\r"}, {PanelInput{Kind::Command, 0, "power"}}},
        {{":unplug\x1b", "2"}, {PanelKey(2)}},  // Esc abandons the command line
        {{"1\x03"}, {PanelKey(1), PanelInput{Kind::Quit, 0, {}}}},
    };
    for (const Case& c : cases) {
        // Only the first read names the case in a failure.
        SCOPED_TRACE(c.reads.front());
        // A new decoder per case, so a sequence or command line left unfinished by one case cannot
        // leak into the next.
        platform::sim::SimPanelKeys keys;
        std::vector<PanelInput> got;
        for (const std::string& read : c.reads) {
            for (PanelInput& input : keys.Feed(read)) {
                got.push_back(std::move(input));
            }
        }
        // Comparing the collected inputs rather than each read's lets a sequence cut between two
        // reads count once.
        EXPECT_EQ(got, c.inputs);
    }
}

TEST(SimPanelKeysTest, CommandLineIsShownWhileTyped) {
    platform::sim::SimPanelKeys keys;
    // Without Enter the command yields no input; Typing and CommandLine expose the unfinished
    // text, without its colon, for the view to draw.
    EXPECT_TRUE(keys.Feed(":plu").empty());
    EXPECT_TRUE(keys.Typing());
    EXPECT_EQ(keys.CommandLine(), "plu");
}

TEST(SimPanelViewTest, RendersTheDisplayLedsLampsAndConsole) {
    platform::sim::PanelFrame frame;
    const std::string row0 = "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!\xFD       ";  // "Привет, мир!◄"
    // The copy below has no bound of its own, so the row's byte count is checked against the
    // 20-column display first.
    ASSERT_EQ(row0.size(), 20u);
    std::copy(row0.begin(), row0.end(), frame.bus.rows[0].begin());
    const std::string row3 = "T=100.5 C     Ready ";
    std::copy(row3.begin(), row3.end(), frame.bus.rows[3].begin());
    // Rows 1 and 2 are blanked so they render as empty display lines.
    for (int r = 1; r < 3; ++r) {
        frame.bus.rows[static_cast<size_t>(r)].fill(' ');
    }
    // LED 0 lit, LED 7 blinking, LED 9 lit, the rest dark; the beeper sounding.
    frame.bus.ledSelectors = {0x54, 0x95, 0x51, 0x05};
    frame.bus.expanderOutput = 0x02;
    frame.bus.expanderInput = 0x04;
    frame.startKeyHeld = true;
    frame.blinkLit = true;
    frame.consoleLines = {"KeyBoardProc: HELLO", "Run: BeepOn"};

    // Six rows of boxed display with lamps beside it, a status row, four help rows, an 80-dash
    // separator, the two console lines, then blank rows padding to 24.
    const std::vector<std::string> expected = {
        "┌────────────────────┐   Front panel (simulated)",
        "│Привет, мир!◄       │   ● Ready 1       ○ Ready 2       ",
        "│                    │   ○ Purge         ○ Temp falling  ",
        "│                    │   ○ Temp steady   ○ Temp rising   ",
        "│T=100.5 C     Ready │   ○ Run           ◉ Start 1       ",
        "└────────────────────┘   ○ Prepare       ● Not ready     ",
        "Beeper ♪ Beep   Start lamp 1 ●  Start lamp 2 ○   Start key held   Ext start -2",
        "0-9 . digits  BkSp BS  Up/Down  Enter  Esc BACK  o ON/OFF  c CONTROL  m METHOD  ",
        "d DETECTOR  s SIGNAL  l COOLING  t TAP  h THERMOSTAT  f CONFIG  i INFO  ",
        "p PERIFERY  v VAPORIZER  e SETTING  F1-F3 channel  F5 Start key  ",
        "F6/F7 ext start  : command  Ctrl-C quit  ",
        std::string(80, '-'),
        "KeyBoardProc: HELLO",
        "Run: BeepOn",
        "", "", "", "", "", "", "", "", "", "",
    };
    EXPECT_EQ(platform::sim::RenderPanel(frame), expected);

    // With blinkLit false the blinking Start 1 lamp drops from ◉ to ○, and typing puts ":power" on
    // the last row.
    frame.blinkLit = false;
    frame.typing = true;
    frame.commandLine = "power";
    const std::vector<std::string> blinking = platform::sim::RenderPanel(frame);
    EXPECT_EQ(blinking[4], "│T=100.5 C     Ready │   ○ Run           ○ Start 1       ");
    EXPECT_EQ(blinking.back(), ":power");
}

// Thirty console lines overflow the view; the newest ends on row 22, cut to 80 columns so neither
// its overflow nor the trailing escape sequence reaches the terminal.
TEST(SimPanelViewTest, LongAndControlledConsoleLinesStayInTheirRow) {
    platform::sim::PanelFrame frame;
    frame.consoleLines.assign(30, "line");
    frame.consoleLines.back() = std::string(100, 'x');
    frame.consoleLines.back().append("\x1b[2J");
    const std::vector<std::string> lines = platform::sim::RenderPanel(frame);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[22], std::string(80, 'x'));
    EXPECT_EQ(lines[21], "line");
}

// A notice (a port a PC cannot reach) stays in sight above the console lines, however many come after it.
TEST(SimPanelViewTest, NoticesStayAboveTheLastConsoleLines) {
    // The notice takes row 12, just under the separator, so only ten console lines fit, line20 to
    // line29; older lines are dropped rather than the notice.
    platform::sim::PanelFrame frame;
    for (int i = 0; i < 30; ++i) {
        frame.consoleLines.push_back("line" + std::to_string(i));
    }
    frame.notices = {"PC TCP port 2010 cannot be bound (Address already in use)"};
    const std::vector<std::string> lines = platform::sim::RenderPanel(frame);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[11], std::string(80, '-'));
    // Notices are marked with a leading "! ".
    EXPECT_EQ(lines[12], "! PC TCP port 2010 cannot be bound (Address already in use)");
    EXPECT_EQ(lines[13], "line20");
    EXPECT_EQ(lines[22], "line29");
}
