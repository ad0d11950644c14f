// The terminal's key bytes turned into panel keys and typed commands.
#include "platform/sim/SimPanelKeys.h"

#include <cctype>
#include <cstring>

namespace platform::sim {

namespace {

// The keyboard's codes (the display controller's numbering).
constexpr uint8_t kPanelKeyUp = 32;
constexpr uint8_t kPanelKeyDown = 33;
constexpr uint8_t kPanelKeyDot = 34;
constexpr uint8_t kPanelKeyBs = 35;
constexpr uint8_t kPanelKeyBack = 82;
constexpr uint8_t kPanelKeyEnter = 89;

struct LetterKey {
    char letter;
    uint8_t code;
};
// One letter per named key.
constexpr LetterKey kPanelLetterKeys[] = {
    {'o', 104},  // ONOFF
    {'c', 36},   // CONTROL
    {'m', 64},   // METHOD
    {'d', 71},   // DETECTOR
    {'s', 86},   // SIGNAL
    {'l', 87},   // COOLING
    {'t', 96},   // TAP
    {'h', 97},   // THERMOSTAT
    {'f', 98},   // CONFIG
    {'i', 99},   // INFO
    {'p', 100},  // PERIFERY
    {'v', 101},  // VAPORIZER
    {'e', 103},  // SETTING
};

struct EscapeKey {
    const char* sequence;  // after the Esc
    PanelInput::Kind kind;
    uint8_t code;
};
// The sequences of xterm-like terminals (tmux and the Linux console send one of each pair).
constexpr EscapeKey kPanelEscapeKeys[] = {
    {"[A", PanelInput::Kind::Key, kPanelKeyUp},
    {"OA", PanelInput::Kind::Key, kPanelKeyUp},
    {"[B", PanelInput::Kind::Key, kPanelKeyDown},
    {"OB", PanelInput::Kind::Key, kPanelKeyDown},
    {"OP", PanelInput::Kind::Key, 105},  // F1: CHANNEL1
    {"[11~", PanelInput::Kind::Key, 105},
    {"[[A", PanelInput::Kind::Key, 105},
    {"OQ", PanelInput::Kind::Key, 112},  // F2: CHANNEL2
    {"[12~", PanelInput::Kind::Key, 112},
    {"[[B", PanelInput::Kind::Key, 112},
    {"OR", PanelInput::Kind::Key, 113},  // F3: CHANNEL_N
    {"[13~", PanelInput::Kind::Key, 113},
    {"[[C", PanelInput::Kind::Key, 113},
    {"[15~", PanelInput::Kind::StartKey, 0},  // F5
    {"[[E", PanelInput::Kind::StartKey, 0},
    {"[17~", PanelInput::Kind::ExternalStart, 1},  // F6
    {"[18~", PanelInput::Kind::ExternalStart, 2},  // F7
};

PanelInput KeyInput(uint8_t code) { return PanelInput{PanelInput::Kind::Key, code, {}}; }

}  // namespace

const char* const SimPanelKeys::kHelp[] = {
    "0-9 . digits",  "BkSp BS",      "Up/Down",        "Enter",        "Esc BACK",     "o ON/OFF",
    "c CONTROL",     "m METHOD",     "d DETECTOR",     "s SIGNAL",     "l COOLING",    "t TAP",
    "h THERMOSTAT",  "f CONFIG",     "i INFO",         "p PERIFERY",   "v VAPORIZER",  "e SETTING",
    "F1-F3 channel", "F5 Start key", "F6/F7 ext start", ": command",   "Ctrl-C quit",  nullptr,
};

std::vector<PanelInput> SimPanelKeys::Feed(std::string_view bytes) {
    std::vector<PanelInput> out;
    for (const char c : bytes) {
        Byte(c, out);
    }
    if (!pending_.empty()) {
        Escape(out, true);
    }
    return out;
}

void SimPanelKeys::Byte(char c, std::vector<PanelInput>& out) {
    if (!pending_.empty()) {
        pending_ += c;
        Escape(out, false);
        return;
    }
    if (c == '\x03') {
        out.push_back(PanelInput{PanelInput::Kind::Quit, 0, {}});
        return;
    }
    if (c == '\x1b') {
        pending_ = c;
        return;
    }
    if (typing_) {
        CommandByte(c, out);
        return;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) {
        out.push_back(KeyInput(static_cast<uint8_t>(c - '0')));
    } else if (c == '.') {
        out.push_back(KeyInput(kPanelKeyDot));
    } else if (c == '\x7f' || c == '\b') {
        out.push_back(KeyInput(kPanelKeyBs));
    } else if (c == '\r' || c == '\n') {
        out.push_back(KeyInput(kPanelKeyEnter));
    } else if (c == ':') {
        typing_ = true;
        command_.clear();
    } else {
        const char lower = static_cast<char>(std::tolower(u));
        for (const LetterKey& key : kPanelLetterKeys) {
            if (key.letter == lower) {
                out.push_back(KeyInput(key.code));
                return;
            }
        }
    }
}

bool SimPanelKeys::Escape(std::vector<PanelInput>& out, bool endOfRead) {
    const std::string_view after = std::string_view(pending_).substr(1);
    for (const EscapeKey& key : kPanelEscapeKeys) {
        if (after == key.sequence) {
            pending_.clear();
            if (!typing_) {
                out.push_back(PanelInput{key.kind, key.code, {}});
            }
            return true;
        }
    }
    bool prefix = false;
    for (const EscapeKey& key : kPanelEscapeKeys) {
        prefix = prefix || std::string_view(key.sequence).starts_with(after);
    }
    if (prefix && !(endOfRead && after.empty())) {
        return false;  // more of a known sequence to come, perhaps in the next read
    }
    if (!after.empty() && (after[0] == '[' || after[0] == 'O')) {
        // A sequence of a key the panel does not have: dropped whole, up to its final byte.
        const char last = after.back();
        if (after.size() >= 2 && last >= 0x40 && last <= 0x7E) {
            pending_.clear();
            return true;
        }
        return false;
    }
    // An Esc alone: BACK, or the end of a command line being typed; a byte after it counts on its own.
    const std::string rest(after);
    pending_.clear();
    if (typing_) {
        typing_ = false;
        command_.clear();
    } else {
        out.push_back(KeyInput(kPanelKeyBack));
    }
    for (const char c : rest) {
        Byte(c, out);
    }
    return true;
}

void SimPanelKeys::CommandByte(char c, std::vector<PanelInput>& out) {
    if (c == '\r' || c == '\n') {
        typing_ = false;
        out.push_back(PanelInput{PanelInput::Kind::Command, 0, command_});
        command_.clear();
    } else if (c == '\x7f' || c == '\b') {
        if (!command_.empty()) {
            command_.pop_back();
        }
    } else if (static_cast<unsigned char>(c) >= 0x20 && command_.size() < 60) {
        command_ += c;
    }
}

}  // namespace platform::sim
