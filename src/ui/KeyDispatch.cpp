// The keys of the front panel: one key per keyboard pass moves through the menus, edits the value under
// the cursor, writes it, runs commands and recognises the digit sequences of the service key mode.
#include "ui/KeyDispatch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Tap.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "platform/Console.h"
#include "files/ArchitectureFile.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/LedDriver.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuScreens.h"
#include "ui/MenuShow.h"
#include "ui/MenuTree.h"

namespace {

// The class of the instrument's own rows and commands.
constexpr int32_t kKeyInstrumentClass = 10;
// The one command that stays open while the panel is locked: going to cooling is a safe action.
constexpr int32_t kKeyCmdGoToCooling = 9;
// The architecture save, whose failure screen a failed save of the configuration-reading switch shows.
constexpr int32_t kKeyCmdSaveArch = 12;
// The navigation codes of class-10 rows that are no commands.
constexpr int32_t kKeyNavNext = 1;
constexpr int32_t kKeyNavPrev = 2;
constexpr int32_t kKeyNavRoot = 3;
constexpr int32_t kKeyNavNextOuter = 4;
constexpr int32_t kKeyNavBack = 5;
// Result screens of the service key mode and of the password prompt.
constexpr uint32_t kKeyResultPassword = 1402;
constexpr uint32_t kKeyResultServiceMode = 1403;
constexpr uint32_t kKeyResultConfigReading = 1404;
// The longest typed text whose leading minus OnOff still adds or removes; after the flip the text
// is at most ten characters, which fits the edit buffer.
constexpr size_t kKeySignedEditLimit = 9;
constexpr size_t kKeyEditLimit = KeyEditState::kEditLength;

// Each table row names one of these, and ProcessKey dispatches on it; Click keys are logged and
// remembered as the last key but do nothing else.
enum class KeyAction : uint8_t { Digit, Up, Down, Dot, Backspace, GoTo, Back, Enter, OnOff, Click };

// One key: its word for the console, what it does, and for a jump the node (and the node of a double press).
struct KeyTableRow {
    uint8_t code;
    const char* word;
    KeyAction action;
    // Member pointers into MenuTree, read from the keyboard's own tree at the moment of the press,
    // so the table holds no node addresses of its own.
    CMenu2* MenuTree::*node;
    CMenu2* MenuTree::*doubleNode;
};

// clang-format off
const KeyTableRow kKeyTable[] = {
    {0, "0", KeyAction::Digit, nullptr, nullptr},
    {1, "1", KeyAction::Digit, nullptr, nullptr},
    {2, "2", KeyAction::Digit, nullptr, nullptr},
    {3, "3", KeyAction::Digit, nullptr, nullptr},
    {4, "4", KeyAction::Digit, nullptr, nullptr},
    {5, "5", KeyAction::Digit, nullptr, nullptr},
    {6, "6", KeyAction::Digit, nullptr, nullptr},
    {7, "7", KeyAction::Digit, nullptr, nullptr},
    {8, "8", KeyAction::Digit, nullptr, nullptr},
    {9, "9", KeyAction::Digit, nullptr, nullptr},
    {KB_KEY_UP,          "UP",         KeyAction::Up,         nullptr,                        nullptr},
    {KB_KEY_DOWN,        "DOWN",       KeyAction::Down,       nullptr,                        nullptr},
    {KB_KEY_DOT,         "DOT",        KeyAction::Dot,        nullptr,                        nullptr},
    {KB_KEY_BS,          "BS",         KeyAction::Backspace,  nullptr,                        nullptr},
    {KB_KEY_CONTROL,     "CONTROL",    KeyAction::GoTo,       &MenuTree::menuRoot,            &MenuTree::menuInfoMore},
    {KB_KEY_METHOD,      "METHOD",     KeyAction::GoTo,       &MenuTree::menuMethods,         nullptr},
    {KB_KEY_DETECTOR,    "DETECTOR",   KeyAction::GoTo,       &MenuTree::sectionDetectors,    nullptr},
    {KB_KEY_BACK,        "BACK",       KeyAction::Back,       nullptr,                        nullptr},
    {KB_KEY_SIGNAL,      "SIGNAL",     KeyAction::GoTo,       &MenuTree::menuSignals,         nullptr},
    {KB_KEY_COOLING,     "COOLING",    KeyAction::GoTo,       &MenuTree::menuCooling,         nullptr},
    {KB_KEY_ENTER,       "ENTER",      KeyAction::Enter,      nullptr,                        nullptr},
    {KB_KEY_TAP,         "TAP",        KeyAction::GoTo,       &MenuTree::sectionTaps,         nullptr},
    {KB_KEY_THERMOSTAT,  "THERMOSTAT", KeyAction::GoTo,       &MenuTree::sectionThermostats,  nullptr},
    {KB_KEY_CONFIG,      "CONFIG",     KeyAction::GoTo,       &MenuTree::menuConfig,          nullptr},
    {KB_KEY_INFO,        "INFO",       KeyAction::GoTo,       &MenuTree::menuInfo,            &MenuTree::menuInfoMore},
    {KB_KEY_PERIFERY,    "PERIFERY",   KeyAction::GoTo,       &MenuTree::sectionPeripherals,  nullptr},
    {KB_KEY_VAPORIZER,   "VAPORIZER",  KeyAction::GoTo,       &MenuTree::sectionVaporizers,   nullptr},
    {KB_KEY_SETTING,     "SETTING",    KeyAction::GoTo,       &MenuTree::menuSettings,        &MenuTree::menuService},
    {KB_KEY_ONOFF,       "ONOFF",      KeyAction::OnOff,      nullptr,                        nullptr},
    {KB_KEY_CHANNEL1,    "CHANNEL1",   KeyAction::Click,      nullptr,                        nullptr},
    {KB_KEY_CHANNEL2,    "CHANNEL2",   KeyAction::Click,      nullptr,                        nullptr},
    {KB_KEY_CHANNEL_N,   "CHANNEL_N",  KeyAction::Click,      nullptr,                        nullptr},
};
// clang-format on

const KeyTableRow* FindKeyRow(uint8_t code) {
    // A linear search that returns the first row with that code. A code missing from the table
    // gives nullptr, and ProcessKey then logs it in hex and does nothing more with it.
    for (const KeyTableRow& row : kKeyTable) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// A digit or dot typed on a password row (the prompt's, or the one that sets a new password).
bool TypedIntoSecret(CMenu2* current, KeyAction action) {
    if (action != KeyAction::Digit && action != KeyAction::Dot) {
        return false;
    }
    // Only the row under the cursor counts, so digits typed while the cursor is on a password row
    // are the ones masked in the log.
    const CMenu2* child = current != nullptr && current->GetChildCount() > 0 ? current->CurrentChild() : nullptr;
    return child != nullptr && child->IsSecret() != 0;
}

// The buffer holds kEditLength + 1 chars and SetEdit and AppendEdit never fill past kEditLength,
// so a terminating NUL always remains.
size_t EditLength(const KeyEditState& keys) { return std::strlen(keys.editBuffer.data()); }

void SetEdit(KeyEditState& keys, std::string_view text) {
    // Clearing first means a shorter new text leaves no tail of the old one behind.
    keys.editBuffer.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), kKeyEditLimit), keys.editBuffer.begin());
}

// Appends while the text stays within the buffer.
void AppendEdit(KeyEditState& keys, std::string_view text) {
    const size_t length = EditLength(keys);
    // All or nothing: a text that would overflow is dropped whole, so a half-written "01/" never
    // appears.
    if (length + text.size() <= kKeyEditLimit) {
        std::copy(text.begin(), text.end(), keys.editBuffer.begin() + static_cast<std::ptrdiff_t>(length));
    }
}

bool EditHas(const KeyEditState& keys, char c) { return std::strchr(keys.editBuffer.data(), c) != nullptr; }

// The next choice index, from the edit in progress or from the child's own value.
void StepChoice(KeyEditState& keys, bool editing, CMenu2& child) {
    const uint8_t count = child.GetCaseCount();
    if (count == 0) {
        return;
    }
    // During an edit the first byte is a raw index, not a character. The step wraps: with 3 cases,
    // index 2 becomes 0.
    const auto current = editing ? static_cast<uint8_t>(keys.editBuffer[0]) : child.GetCaseValue();
    keys.editBuffer.fill('\0');
    keys.editBuffer[0] = static_cast<char>((current + 1) % count);
}


}  // namespace

// Example with skip and n = 10: after typing 5,7,0,1,2 with the 2 at position p, the '0' of "570"
// is compared with p-2, '7' with p-3 and '5' with p-4, so the last two digits stay free as an
// argument.
bool MatchKeySequence(const std::array<uint8_t, KeyEditState::kHistoryLength>& history, uint8_t position,
                      std::string_view text, bool skip) {
    if (text.size() > history.size()) {
        return false;
    }
    const size_t n = history.size();
    // With skip, n - 2 added modulo n steps back two slots without going negative: position 1
    // starts at slot 9.
    size_t at = (position % n + (skip ? n - 2 : 0)) % n;
    for (size_t i = text.size(); i-- > 0;) {
        // Cleared slots hold kNoDigit (10), so a freshly emptied history matches nothing until the
        // digits are typed again.
        if (history[at] > 9 || text[i] != static_cast<char>('0' + history[at])) {
            return false;
        }
        at = (at + n - 1) % n;
    }
    return true;
}

void ClearModifyOutsideCurrMethod(MenuTree& tree) {
    if (tree.menuCurrMethod == nullptr || !IsUnder(tree.current, tree.menuCurrMethod)) {
        tree.fl_modifyMethodCommon = 0;
    }
}

// The panel lock: rows are edited and commands run only while the settings' full-edit flag is set.
bool CKeyBoard::AccessGranted() const { return i_panel->Settings().GetFullEditFlag() != 0; }

// Returns the cursor's row only when it both shows a value and may be edited; headings, commands
// and read-only rows give nullptr, and every edit key then does nothing.
CMenu2* CKeyBoard::EditableChild() {
    if (i_currMenu == nullptr || i_currMenu->GetChildCount() == 0) {
        return nullptr;
    }
    CMenu2* child = i_currMenu->CurrentChild();
    return child != nullptr && child->HasValue() != 0 && child->IsEditable() != 0 ? child : nullptr;
}

// A prompt menu always passes, so the password itself can be typed while the panel is locked.
// Otherwise any edit is dropped, a password prompt opens under the current menu and false tells
// the caller to stop. With no model, no prompt opens but the key is still refused.
bool CKeyBoard::PassLock() {
    if (i_currMenu->IsPrompt() != 0 || AccessGranted()) {
        return true;
    }
    i_editing = 0;
    if (CChromatograph* chrom = i_panel->GetChrom()) {
        MenuPasswordPrompt(i_currMenu, *chrom);
    }
    return false;
}

CMenu2* CKeyBoard::ProcessKey() {
    const int read = ReadKeyBoard();
    // A negative or out-of-range read becomes KB_KEY_NONE, so nothing is dispatched and only the
    // redraw and show at the end run.
    const auto key = static_cast<uint8_t>(read >= 0 && read < 256 ? read : KB_KEY_NONE);
    CMenu2* previous = i_currMenu;
    // A password prompt is left behind by the key or closed by it (and gone then): known by its parent.
    CMenu2* promptParent = previous != nullptr && previous->IsPrompt() != 0 ? previous->GetParent() : nullptr;
    CChromatograph* chrom = i_panel->GetChrom();
    if (key != KB_KEY_NONE) {
        const KeyTableRow* row = FindKeyRow(key);
        if (row != nullptr && TypedIntoSecret(i_currMenu, row->action)) {
            // What is typed into a password is not told: the console keeps only that a key came.
            platform::Con().Print("prKey = KB_KEY_*\n");
        } else if (row != nullptr) {
            platform::Con().Printf("prKey = KB_KEY_%s\n", row->word);
        } else {
            platform::Con().Printf("prKey = %x\n", key);
        }
        // BeepOn followed at once by BeepOff gives a short click. BeepOff brings the alarm tone
        // back when an alarm is on.
        if (chrom != nullptr && chrom->GetSoundKeyboard() != 0 && i_ledDriver != nullptr) {
            i_ledDriver->BeepOn();
            i_ledDriver->BeepOff();
        }
        // An unknown code is still stored as the last key, which ends any pending double press.
        uint8_t last = key;
        if (row != nullptr) {
            switch (row->action) {
                case KeyAction::Digit:
                    KeyDigit(key);
                    break;
                case KeyAction::Up:
                    i_editing = 0;
                    MenuCursorUp(i_currMenu);
                    break;
                case KeyAction::Down:
                    i_editing = 0;
                    MenuCursorDown(i_currMenu);
                    break;
                case KeyAction::Dot:
                    KeyDot();
                    break;
                case KeyAction::Backspace:
                    KeyBackspace();
                    break;
                case KeyAction::GoTo:
                    // Pressing the same jump key twice in a row takes the second node: INFO then
                    // INFO opens menuInfoMore. last is set to none so that a third INFO opens
                    // menuInfo again, not menuInfoMore once more.
                    if (row->doubleNode != nullptr && keys.lastKey == key) {
                        MenuGoTo(i_menu.*row->doubleNode);
                        last = KB_KEY_NONE;
                    } else {
                        MenuGoTo(i_menu.*row->node);
                    }
                    break;
                case KeyAction::Back:
                    MenuBack();
                    break;
                case KeyAction::Enter:
                    KeyEnter();
                    break;
                case KeyAction::OnOff:
                    KeyOnOff();
                    break;
                case KeyAction::Click:
                    break;
            }
        }
        keys.lastKey = last;
    }
    // The prompt counts as left only when the key moved away from it to a node outside it. Typing
    // and scrolling within the prompt keep it.
    if (promptParent != nullptr && previous != i_currMenu && !IsUnder(i_currMenu, previous)) {
        // A prompt left behind goes now rather than stay a row of its parent.
        promptParent->DropPrompts();
        // The redraw then gets no node that belonged to the dropped prompt.
        previous = nullptr;
    }
    // Runs after every pass, with or without a key, so moving out of the current method's menu by
    // any route clears its pending-change flag.
    ClearModifyOutsideCurrMethod(i_menu);
    if (chrom != nullptr) {
        MenuRedraw(i_menu, previous, *chrom, *i_panel);
    }
    MenuShow(i_menu.display, i_currMenu, i_editing, keys.editBuffer.data());
    return i_currMenu;
}

void CKeyBoard::KeyDigit(uint8_t digit) {
    // Choice rows take no digits: OnOff and DOT step them. For them, and for every row that is not
    // editable, digits fall through to the service key history.
    if (CMenu2* child = EditableChild(); child != nullptr && child->GetKind() != MENU_KIND_CHOICE) {
        if (!PassLock()) {
            return;
        }
        const char text[2] = {static_cast<char>('0' + digit), '\0'};
        // The first digit replaces the text; later ones append. AppendEdit silently drops a digit
        // once 16 characters are typed.
        if (i_editing == 0) {
            SetEdit(keys, text);
        } else {
            AppendEdit(keys, text);
        }
        i_editing = 1;
        return;
    }
    // While a choice is being stepped, digits are neither typed nor recorded.
    if (i_editing != 0) {
        return;
    }
    // The hidden service mode turns taps and valves past the lock: it listens only while access is granted.
    if (!AccessGranted()) {
        return;
    }
    // The digit is written at the current slot before matching, so MatchKeySequence's position is
    // the digit just typed. The slot only advances after ServiceSequences returns.
    keys.keyHistory[keys.keyHistoryPos] = digit;
    ServiceSequences();
    keys.keyHistoryPos = static_cast<uint8_t>((keys.keyHistoryPos + 1) % KeyEditState::kHistoryLength);
}

void CKeyBoard::ServiceSequences() {
    CChromatograph* chrom = i_panel->GetChrom();
    if (chrom == nullptr) {
        return;
    }
    const uint32_t self = chrom->GetUniqueNumber();
    const auto& history = keys.keyHistory;
    const uint8_t pos = keys.keyHistoryPos;
    // The panel's own service code is checked first, on every digit, whatever the mode. It toggles
    // the mode and clears the history so the same digits cannot toggle it again.
    if (MatchKeySequence(history, pos, i_panel->Settings().GetServiceCode(), false)) {
        keys.serviceMode = keys.serviceMode != 0 ? 0 : 1;
        keys.keyHistory = KeyEditState::EmptyHistory();
        MenuCommandResult(i_menu, chrom, 0, self, kKeyResultServiceMode, keys.serviceMode, *i_panel);
        return;
    }
    // Tap, valve and configuration-reading sequences are recognised only while the service mode is
    // on.
    if (keys.serviceMode == 0) {
        return;
    }
    const size_t n = KeyEditState::kHistoryLength;
    // The two digits after the sequence: a position in tens and units.
    const unsigned position = history[(pos + n - 1) % n] * 10u + history[pos];
    // "570" followed by two digits rotates that tap, and "202" followed by two digits rotates that
    // valve. In both, the history is cleared whether or not the number exists.
    if (MatchKeySequence(history, pos, "570", true)) {
        keys.keyHistory = KeyEditState::EmptyHistory();
        if (position < chrom->GetTapsCount()) {
            chrom->GetTap(static_cast<uint16_t>(position))->Rotate();
        }
    } else if (MatchKeySequence(history, pos, "202", true)) {
        keys.keyHistory = KeyEditState::EmptyHistory();
        if (position < chrom->GetClapansCount()) {
            chrom->GetClapan(static_cast<uint16_t>(position))->Rotate();
        }
    } else if (MatchKeySequence(history, pos, "101", false)) {
        keys.keyHistory = KeyEditState::EmptyHistory();
        // Kept so that a refused save can put the old switch value back.
        const uint8_t before = i_panel->Settings().GetConfigReadingEnable();
        i_panel->Settings().ToggleConfigReadingEnable();
        // The screen comes when the card has the switch (or refused it).
        const auto shown = [this, before, self](bool written) {
            if (!written) {
                // The card keeps the switch as it was, and so does the unit: the save's failure screen.
                i_panel->Settings().SetConfigReadingEnable(before);
                i_panel->Status().SetCommandResult(0);
            }
            ShowScreen([this, written, self] {
                CChromatograph* model = i_panel->GetChrom();
                if (!written) {
                    MenuCommandResult(i_menu, model, kKeyInstrumentClass, 0, kKeyCmdSaveArch, 0, *i_panel);
                } else {
                    MenuCommandResult(i_menu, model, 0, self, kKeyResultConfigReading,
                                      i_panel->Settings().GetConfigReadingEnable(), *i_panel);
                }
            });
        };
        // With no file system there is nothing to save to, so the toggle stands and the new value
        // is shown at once.
        if (const platform::FileSystem* files = i_panel->GetFileSystem()) {
            (void)SaveConfigReadingEnable(*files, *i_panel, shown);
        } else {
            shown(true);
        }
    }
}

void CKeyBoard::KeyDot() {
    CMenu2* child = EditableChild();
    if (child == nullptr || !PassLock()) {
        return;
    }
    // Read before the switch below, so each kind can tell the first press (which replaces the
    // text) from a later one (which appends to it).
    const bool editing = i_editing != 0;
    const size_t length = EditLength(keys);
    switch (child->GetKind()) {
        // Example: the first DOT gives "01/" and a second DOT gives "01/01/". Typing "01/05" and
        // then DOT gives "01/05/". At two slashes, further dots are ignored.
        case MENU_KIND_DATE:
            if (!editing) {
                SetEdit(keys, "01/");
            } else if (std::count(keys.editBuffer.begin(), keys.editBuffer.end(), '/') < 2 && length <= 15) {
                // "01/" only when it fits: the text never grows past the buffer.
                AppendEdit(keys, length > 0 && keys.editBuffer[length - 1] == '/' ? "01/" : "/");
            }
            break;
        case MENU_KIND_TIME:
            if (!editing) {
                SetEdit(keys, "00:");
            } else if (!EditHas(keys, ':') && length <= 15) {
                AppendEdit(keys, ":");
            }
            break;
        // For a choice, DOT and OnOff act the same way: each press moves to the next case,
        // wrapping round.
        case MENU_KIND_CHOICE:
            StepChoice(keys, i_editing != 0, *child);
            break;
        case MENU_KIND_DOTTED:
            if (!editing) {
                SetEdit(keys, ".");
            } else if (length <= 15) {
                AppendEdit(keys, ".");
            }
            break;
        // Plain numbers: the first dot gives "0.", and later dots are ignored once the text holds
        // a decimal point.
        default:
            if (!editing) {
                SetEdit(keys, "0.");
            } else if (!EditHas(keys, '.') && length <= 15) {
                AppendEdit(keys, ".");
            }
            break;
    }
    // Set even when nothing was appended, so the row now shows the edit buffer rather than its
    // stored value.
    i_editing = 1;
}

void CKeyBoard::KeyBackspace() {
    CMenu2* child = EditableChild();
    if (child == nullptr || child->GetKind() == MENU_KIND_CHOICE || !PassLock()) {
        return;
    }
    // The first backspace starts from the row's shown value, so one press trims it: "12.5" becomes
    // "12.".
    if (i_editing == 0) {
        // A secret's shown text is only its mask.
        SetEdit(keys, child->IsSecret() != 0 ? "" : child->GetValueText());
    }
    // On an empty text, backspace leaves it empty but still starts an edit, so ENTER then writes
    // nothing.
    if (const size_t length = EditLength(keys); length > 0) {
        keys.editBuffer[length - 1] = '\0';
    }
    i_editing = 1;
}

void CKeyBoard::KeyOnOff() {
    CMenu2* child = EditableChild();
    if (child == nullptr) {
        return;
    }
    const bool choice = child->GetKind() == MENU_KIND_CHOICE;
    // OnOff acts only on choices and on signed numbers; on any other row it is ignored before the
    // lock is checked.
    if (!choice && child->IsSigned() == 0) {
        return;
    }
    // The lock holds here too: a choice may be the lock itself.
    if (!PassLock()) {
        return;
    }
    if (choice) {
        StepChoice(keys, i_editing != 0, *child);
    } else if (i_editing == 0) {
        SetEdit(keys, "-");
    } else if (const size_t length = EditLength(keys); length <= kKeySignedEditLimit) {
        std::string text(keys.editBuffer.data());
        if (!text.empty() && text[0] == '-') {
            text.erase(0, 1);
        } else {
            text.insert(0, 1, '-');
        }
        SetEdit(keys, text);
    }
    i_editing = 1;
}

// Commands run while access is granted. When the panel is locked, only the instrument's
// go-to-cooling command is open.
bool CKeyBoard::CommandOpen(const CMenu2& child) const {
    return AccessGranted() ||
           (child.GetClass() == kKeyInstrumentClass && child.GetParam() == kKeyCmdGoToCooling);
}

void CKeyBoard::KeyEnter() {
    if (i_currMenu == nullptr || i_currMenu->GetChildCount() == 0) {
        return;
    }
    CChromatograph* chrom = i_panel->GetChrom();
    CMenu2* child = i_currMenu->CurrentChild();
    if (child == nullptr || chrom == nullptr) {
        i_editing = 0;
        return;
    }
    // With an edit in progress, ENTER writes the value, to the row and through SetParametr, and
    // then acts on the row that ends up under the cursor.
    if (i_editing != 0) {
        bool closedPrompt = false;
        const auto addrClass = static_cast<uint32_t>(child->GetClass());
        const auto number = static_cast<uint32_t>(child->GetNumber());
        const auto param = static_cast<uint32_t>(child->GetParam());
        const auto sub = static_cast<uint32_t>(child->GetSub());
        const std::string text(keys.editBuffer.data());
        // For a choice, the buffer's first byte is the case index, written as a single byte
        // parameter.
        if (child->GetKind() == MENU_KIND_CHOICE) {
            const auto index = static_cast<uint8_t>(keys.editBuffer[0]);
            child->SetCaseValue(index);
            SetParametr(*i_panel, addrClass, number, param, sub, ParamValue::Byte(index), kSourceUnit);
        } else if (!text.empty()) {
            child->SetValueText(text);
            SetParametr(*i_panel, addrClass, number, param, sub, ParamValue::Text(text), kSourceUnit);
        }
        const uint8_t kind = child->GetKind();
        // After a written value, other than a choice, a date or a row of kinds 2 or 3, a prompt
        // closes: the cursor goes back to its parent and the prompt rows are dropped.
        if (kind != MENU_KIND_CHOICE && kind != 2 && kind != 3 && kind != MENU_KIND_DATE &&
            i_currMenu->IsPrompt() != 0 && i_currMenu->GetParent() != nullptr) {
            CMenu2* parent = i_currMenu->GetParent();
            i_currMenu = parent;
            parent->DropPrompts();
            closedPrompt = true;
        }
        MenuRedraw(i_menu, i_currMenu, *chrom, *i_panel);
        // The row under the cursor after the redraw decides what comes next. The check runs on the
        // parent when a prompt was just closed.
        CMenu2* now = i_currMenu->GetChildCount() > 0 ? i_currMenu->CurrentChild() : nullptr;
        // A command reached this way runs with afterEdit set, so RunChildCommand does not follow
        // its link.
        if (now != nullptr && now->IsCommand() != 0 && CommandOpen(*now)) {
            RunChildCommand(*now, true);
        } else if (now != nullptr && now->IsSubmenu() != 0) {
            i_currMenu = now;
        } else if (closedPrompt) {
            MenuCommandResult(i_menu, chrom, 0, chrom->GetUniqueNumber(), kKeyResultPassword,
                              i_panel->Status().GetCommandResult(), *i_panel);
        } else {
            // Otherwise the cursor moves to the next row, so a column of values can be typed in
            // one go.
            MenuCursorDown(i_currMenu);
        }
        i_editing = 0;
        return;
    }
    // Without an edit, ENTER acts on the row itself: it runs a command, opens a link or submenu,
    // or for an instrument row does the navigation coded in its parameter.
    i_editing = 0;
    if (child->IsCommand() != 0) {
        if (!CommandOpen(*child)) {
            MenuPasswordPrompt(i_currMenu, *chrom);
            return;
        }
        RunChildCommand(*child, false);
    } else if (child->IsLink() != 0 || child->IsSubmenu() != 0) {
        // A link jumps to its target and a submenu opens itself. The current and new method views
        // are refreshed for the node just entered.
        CMenu2* next = child->IsLink() != 0 ? child->GetLink() : child;
        if (next != nullptr) {
            i_currMenu = next;
            RefreashCurrMethod(i_menu, i_currMenu, *chrom, *i_panel);
            RefreashNewMethod(i_currMenu, *chrom, *i_panel);
        }
    } else if (child->GetClass() != kKeyInstrumentClass) {
        MenuCursorDown(i_currMenu);
    } else {
        Navigate(child->GetParam());
    }
}

// Every code but root first climbs to the parent. Codes other than the five known ones stop there,
// just as back does.
void CKeyBoard::Navigate(int32_t code) {
    CMenu2* parent = i_currMenu->GetParent();
    // Root needs no parent, so it works even from the top of the tree.
    if (code == kKeyNavRoot) {
        MenuGoTo(i_menuRoot);
        return;
    }
    if (parent == nullptr) {
        return;
    }
    i_currMenu = parent;
    if (code == kKeyNavBack) {
        return;
    }
    // Next and previous move the parent's cursor to the sibling and enter it when it is a submenu.
    // Otherwise the parent stays shown with the cursor on that sibling.
    if (code == kKeyNavNext || code == kKeyNavPrev) {
        code == kKeyNavNext ? MenuCursorDown(parent) : MenuCursorUp(parent);
        if (CMenu2* next = parent->CurrentChild(); next != nullptr && next->IsSubmenu() != 0) {
            i_currMenu = next;
        }
        return;
    }
    // Next-outer first tries the next sibling. If that is not a submenu, it climbs once more and
    // tries the grandparent's next row.
    if (code == kKeyNavNextOuter) {
        MenuCursorDown(parent);
        CMenu2* next = parent->CurrentChild();
        if (next != nullptr && next->IsSubmenu() != 0) {
            i_currMenu = next;
            return;
        }
        if (CMenu2* grand = parent->GetParent(); grand != nullptr) {
            i_currMenu = grand;
            MenuCursorDown(grand);
            if (CMenu2* outer = grand->CurrentChild(); outer != nullptr && outer->IsSubmenu() != 0) {
                i_currMenu = outer;
            }
        }
    }
}

// The command goes to the panel under the row's class, number, parameter and sub, with the sub
// narrowed to 16 bits.
void CKeyBoard::RunChildCommand(CMenu2& child, bool afterEdit) {
    CChromatograph* chrom = i_panel->GetChrom();
    const auto addrClass = static_cast<uint32_t>(child.GetClass());
    const auto number = static_cast<uint32_t>(child.GetNumber());
    const auto command = static_cast<uint32_t>(child.GetParam());
    const auto sub = static_cast<uint32_t>(child.GetSub());
    i_panel->RunCommand(addrClass, number, command, static_cast<uint16_t>(sub), kSourceUnit);
    // Afterwards, a command row that is also a submenu opens itself, and one with a link opens the
    // link when it was not reached after an edit. Any other command returns to the root.
    if (child.IsSubmenu() != 0) {
        i_currMenu = &child;
    } else if (!afterEdit && child.IsLink() != 0 && child.GetLink() != nullptr) {
        i_currMenu = child.GetLink();
    } else {
        i_currMenu = i_menuRoot;
    }
    // The model pointer is captured now, so a result shown later uses the same model.
    const auto show = [this, chrom, addrClass, number, command, sub] {
        MenuCommandResult(i_menu, chrom, addrClass, number, command, sub, *i_panel);
    };
    // A command that queued a save shows its result when the card's worker has done what was queued so far.
    FileWriter& writer = i_panel->GetFileWriter();
    // When saves are queued, the result screen is deferred until the writer has run them, so it
    // reflects the saved state. With nothing pending it is shown at once.
    if (writer.Pending() != 0) {
        writer.Run(nullptr, [this, show] { ShowScreen(show); });
    } else {
        show();
    }
}

// The cursor row counts from 1. Down moves the cursor until row 3 or the last child, and after
// that scrolls the list by raising top.
void CKeyBoard::MenuCursorDown(CMenu2* menu) {
    if (menu == nullptr || menu->GetChildCount() == 0) {
        return;
    }
    const uint8_t row = menu->GetCursorRow();
    if (row != 3 && row != menu->GetChildCount()) {
        menu->SetCursorRow(static_cast<uint8_t>(row + 1));
    } else {
        // top wraps to 0 past the last child: with 5 children, top 4 becomes 0.
        menu->SetTop(static_cast<uint8_t>(menu->GetTop() + 1 >= menu->GetChildCount() ? 0 : menu->GetTop() + 1));
    }
}

void CKeyBoard::MenuCursorUp(CMenu2* menu) {
    if (menu == nullptr || menu->GetChildCount() == 0) {
        return;
    }
    const uint8_t row = menu->GetCursorRow();
    if (row != 1) {
        menu->SetCursorRow(static_cast<uint8_t>(row - 1));
    } else {
        // At row 1, up scrolls back instead, wrapping top from 0 to the last child: with 5
        // children, top 0 becomes 4.
        menu->SetTop(static_cast<uint8_t>(menu->GetTop() == 0 ? menu->GetChildCount() - 1 : menu->GetTop() - 1));
    }
}

// At the root the parent is null, so the menu stays as it is, but any edit in progress still ends.
void CKeyBoard::MenuBack() {
    if (i_currMenu != nullptr) {
        MenuGoTo(i_currMenu->GetParent());
    }
}

// A null node leaves the current menu unchanged; the edit is dropped either way.
void CKeyBoard::MenuGoTo(CMenu2* node) {
    if (node != nullptr) {
        i_currMenu = node;
    }
    i_editing = 0;
}
