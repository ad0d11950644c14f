// What the keys typed at the terminal mean for the simulated front panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

// What a byte sequence typed at the panel view asks for.
struct PanelInput {
    enum class Kind {
        Key,          // `code`: a key of the display controller's keyboard
        StartKey,     // hold or release the panel Start key
        ExternalStart,  // `code` 1 or 2: switch that external start input of the expander
        Command,      // `text`: one line of the operator's commands
        Quit,         // Ctrl-C
    };
    Kind kind = Kind::Key;
    uint8_t code = 0;
    std::string text;

    bool operator==(const PanelInput&) const = default;
};

// Turns the bytes a terminal sends for the typed keys into panel inputs: digits, '.', Backspace, Up, Down,
// Enter, Esc (BACK), one letter for each named key, F1-F3 for the channel keys, F5 for the Start key, F6 and
// F7 for the external starts, ':' for an operator's command line and Ctrl-C. An escape sequence cut between
// two reads is finished by the next one; an Esc alone at the end of a read is the BACK key.
class SimPanelKeys {
public:
    std::vector<PanelInput> Feed(std::string_view bytes);
    // The command line being typed after ':'; `typing` false when none is.
    const std::string& CommandLine() const { return command_; }
    bool Typing() const { return typing_; }

    // The key help of the view, one entry a key.
    static const char* const kHelp[];

private:
    void Byte(char c, std::vector<PanelInput>& out);
    // Parses the escape sequence at pending_ when it is complete; false while it needs more bytes.
    bool Escape(std::vector<PanelInput>& out, bool endOfRead);
    void CommandByte(char c, std::vector<PanelInput>& out);

    std::string pending_;
    bool typing_ = false;
    std::string command_;
};

}  // namespace platform::sim
