// The front panel's key codes and what the keys keep between two presses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class CMenu2;
class MenuTree;

// The front panel's key codes (the display controller's numbering).
enum PanelKey : uint8_t {
    KB_KEY_0 = 0,
    KB_KEY_9 = 9,
    KB_KEY_UP = 32,
    KB_KEY_DOWN = 33,
    KB_KEY_DOT = 34,
    KB_KEY_BS = 35,
    KB_KEY_CONTROL = 36,
    KB_KEY_METHOD = 64,
    KB_KEY_DETECTOR = 71,
    KB_KEY_BACK = 82,
    KB_KEY_SIGNAL = 86,
    KB_KEY_COOLING = 87,
    KB_KEY_ENTER = 89,
    KB_KEY_TAP = 96,
    KB_KEY_THERMOSTAT = 97,
    KB_KEY_CONFIG = 98,
    KB_KEY_INFO = 99,
    KB_KEY_PERIFERY = 100,
    KB_KEY_VAPORIZER = 101,
    KB_KEY_SETTING = 103,
    KB_KEY_ONOFF = 104,
    KB_KEY_CHANNEL1 = 105,
    KB_KEY_CHANNEL2 = 112,
    KB_KEY_CHANNEL_N = 113,
    KB_KEY_NONE = 119,
};

// What the keys are doing between two key presses (beside the keyboard's editing flag): the value being typed, the digits typed outside an
// edit (for the service key mode) and the previous key (for the double presses). Owned by the keyboard
// object and touched only by its thread, under mainMutex.
struct KeyEditState {
    static constexpr size_t kEditLength = 16;
    static constexpr size_t kHistoryLength = 10;
    // A cleared history slot: matches no digit.
    static constexpr uint8_t kNoDigit = 10;

    // The text being typed, NUL-terminated; for a choice its first byte is the index of the choice.
    std::array<char, kEditLength + 1> editBuffer{};
    std::array<uint8_t, kHistoryLength> keyHistory = EmptyHistory();
    uint8_t keyHistoryPos = 0;
    uint8_t serviceMode = 0;
    uint8_t lastKey = KB_KEY_NONE;

    static constexpr std::array<uint8_t, kHistoryLength> EmptyHistory() {
        std::array<uint8_t, kHistoryLength> history{};
        history.fill(kNoDigit);
        return history;
    }
};

// Whether the digits of `text` are the last ones typed: compared from its last character backwards with
// the history, from `position` (the digit just written) or, with `skip`, from two digits before it, going
// back with wrap. A text longer than the history never matches.
bool MatchKeySequence(const std::array<uint8_t, KeyEditState::kHistoryLength>& history, uint8_t position,
                      std::string_view text, bool skip);

// What the keyboard thread keeps from pass to pass: the start inputs (bit 0 the panel Start key, bit 1
// external start 1, bit 2 external start 2) of the previous pass, each input's hold-off and held counters,
// and the power-on sound's tick.
struct KeyPassState {
    static constexpr uint8_t kInputs = 3;
    uint8_t previousInputs = 0;
    std::array<uint16_t, kInputs> holdOff{};
    // Passes the panel Start key is held, passes external start 1 is NOT active, passes external start 2
    // is held.
    std::array<uint16_t, kInputs> held{};
    uint8_t powerOnTick = 0;
};

// Leaving the current method's menu ends its pending changes: unless the node on display lies under
// menuCurrMethod, fl_modifyMethodCommon is cleared.
void ClearModifyOutsideCurrMethod(MenuTree& tree);
