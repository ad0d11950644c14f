// The panel's temporary screens: messages, element and board events, board changes, command results and
// progress.
#include "ui/MenuScreens.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "platform/Console.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuFactories.h"
#include "ui/MenuShow.h"
#include "ui/MenuTree.h"

namespace {

// Passes the start-up's screens stay: the operator reads them once the unit is up.
constexpr uint8_t kStartUpListPasses = 200;

// Language strings are looked up with a second argument of 0 throughout this file. The result is
// treated as UTF-8, so it must pass through DisplayText before it becomes a title or a line.
std::string ScreenText(uint16_t id) { return GetLangString(id, 0); }

// Utf8ToDisplayString fills a scratch string with the display encoding of the UTF-8 input, and the
// function returns that string. Titles and lines handed to CMenu2 by the helpers below are display
// text, which is why ConsoleTitle converts back before printing.
std::string DisplayText(const std::string& utf8) {
    std::string text;
    return Utf8ToDisplayString(text, utf8.c_str());
}

// A menu's title for a console line: the console gets UTF-8, the title is kept for the display.
std::string ConsoleTitle(const CMenu2* node) {
    // A null node gives an empty string, so the console lines in ShowMessage and MenuCloseList can
    // still print when no menu is current.
    return node == nullptr ? std::string() : DisplayToUtf8(node->GetTitle());
}

// A list screen titled with display text over the current node, made current.
CMenu2* OpenListScreen(MenuTree& tree, const std::string& displayTitle) {
    auto screen = std::make_unique<CMenu2>();
    screen->SetTitle(displayTitle);
    screen->SetKind(MENU_KIND_LIST);
    // The parent is whatever node was current, so MenuCloseList returns there later. The screen
    // goes to the tree rather than into the parent's children, and the tree takes ownership
    // through the moved unique_ptr.
    screen->SetParent(tree.current);
    // The returned pointer is the new current screen, which callers use to add lines under it.
    return tree.OpenListScreen(std::move(screen));
}

// One line of display text under a list screen.
void AddListLine(CMenu2* screen, const std::string& displayText) {
    auto line = std::make_unique<CMenu2>();
    line->SetTitle(displayText);
    screen->AddChild(std::move(line));
}

// A long text on lines of 19 display characters.
void AddCutLines(CMenu2* screen, const std::string& utf8) {
    // The cut is made on the converted display text, 19 at a time. A 45-character text gives lines
    // of 19, 19 and 7, and an empty text adds no line at all, leaving the title alone.
    const std::string text = DisplayText(utf8);
    constexpr size_t kLineLength = 19;
    for (size_t at = 0; at < text.size(); at += kLineLength) {
        AddListLine(screen, text.substr(at, kLineLength));
    }
}

// A single language string becomes one line without cutting, unlike AddCutLines.
void AddTextLine(CMenu2* screen, uint16_t id) { AddListLine(screen, DisplayText(ScreenText(id))); }

// A screen whose title is the whole text (the result screens).
void OpenFactoryScreen(MenuTree& tree, uint16_t id) { tree.OpenListScreen(MakeListScreen(tree.current, ScreenText(id))); }

std::string ElementTitle(const CElement& element) { return DisplayText(element.GetName()); }

// Only a list screen is closed. If the current node is an ordinary menu node it stays, and the new
// screen opens over it as its parent.
void CloseShownList(MenuTree& tree) {
    if (tree.current != nullptr && tree.current->GetKind() == MENU_KIND_LIST) {
        MenuCloseList(tree);
    }
}

// Message codes of the queues.
constexpr uint32_t kSourceElement = 0;
// These match the source argument of ShowMessage and ShowEventMessage. Any other source opens
// nothing in either function, though the shown list is still closed.
constexpr uint32_t kSourceSystem = 10;
constexpr uint32_t kSourcePowerModule = 12;
constexpr uint32_t kSourceExtDevice = 16;

// Chromatograph elements open a result screen only for codes 1433 (string 520) and 1434 (string
// 521), and raise the countdown to 20 over the 10 that ShowMessage set. Channel, detector and
// accessory elements always get a screen titled with the element's name. If no kLines row matches,
// that screen holds the title alone. Other element types open nothing.
void ElementMessage(MenuTree& tree, CElement& element, uint32_t code) {
    struct Line {
        uint16_t type;
        uint32_t code;
        uint16_t text;
        bool cut;
    };
    // Each row pairs an element type and a code with a language string. The loop below does not
    // stop at a match, so two rows with the same type and code would each add their lines.
    static constexpr Line kLines[] = {
        {TYPE_CHAN, 1405, 432, true},
        {TYPE_CHAN, 1570, 474, true},
        {TYPE_DET, 1543, 542, true},
        {TYPE_ED, 1400, 323, false},
    };
    const uint16_t type = element.GetType();
    if (type == TYPE_CHROM) {
        if (code == 1433 || code == 1434) {
            OpenFactoryScreen(tree, code == 1433 ? 520 : 521);
            tree.listCountdown = 20;
        }
        return;
    }
    if (type != TYPE_CHAN && type != TYPE_DET && type != TYPE_ED) {
        return;
    }
    CMenu2* screen = OpenListScreen(tree, ElementTitle(element));
    for (const Line& line : kLines) {
        if (line.type == type && line.code == code) {
            if (line.cut) {
                AddCutLines(screen, ScreenText(line.text));
            } else {
                AddTextLine(screen, line.text);
            }
        }
    }
}

// The language string of an accessory kind (0-5); 0 for another kind.
uint16_t ExtDeviceKindText(uint32_t kind) {
    static constexpr uint16_t kKindTexts[] = {219, 220, 221, 222, 223, 456};
    // Kinds 6 and above give 0, and ShowMessage then leaves the screen title empty while still
    // opening the screen.
    return kind < std::size(kKindTexts) ? kKindTexts[kind] : 0;
}

// The error text of an accessory's event by its kind (0-3); 0 where it has none.
uint16_t ExtDeviceErrorText(uint32_t code, uint32_t kind) {
    // The first entry with the code decides, and its column is picked by kind. A 0 cell means no
    // text. For example, code 1711 gives 277 for kind 1 but 0 for kind 0, so ElementEvent shows
    // that kind the title alone. Kinds of 4 and above always give 0.
    struct Entry {
        uint32_t code;
        uint16_t texts[4];
    };
    static constexpr Entry kErrors[] = {
        {1700, {225, 225, 225, 225}}, {1701, {263, 0, 0, 0}},     {1702, {264, 0, 0, 0}},
        {1703, {265, 0, 0, 0}},       {1704, {266, 0, 0, 0}},     {1705, {267, 0, 0, 0}},
        {1706, {268, 0, 0, 0}},       {1711, {0, 277, 277, 0}},   {1712, {0, 278, 278, 0}},
        {1713, {0, 280, 280, 0}},     {1714, {0, 282, 282, 0}},   {1723, {0, 279, 0, 0}},
        {1725, {0, 281, 0, 0}},       {1727, {0, 283, 0, 0}},     {1731, {0, 0, 0, 271}},
        {1732, {0, 0, 0, 272}},
    };
    for (const Entry& entry : kErrors) {
        if (entry.code == code && kind < 4) {
            return entry.texts[kind];
        }
    }
    return 0;
}

void ElementEvent(MenuTree& tree, CChromatograph& chromatograph, CElement& element, uint32_t code) {
    // Event lines by element type and code; a code without a line gives the title alone.
    struct Line {
        uint16_t type;
        uint32_t code;
        uint16_t text;
    };
    static constexpr Line kEventLines[] = {
        {TYPE_CLAPAN, 1520, 384}, {TYPE_THERM, 1530, 389}, {TYPE_THERM, 1531, 388}, {TYPE_THERM, 1532, 390},
        {TYPE_TAP, 1520, 385},    {TYPE_TAP, 1521, 387},   {TYPE_TAP, 1522, 386},
    };
    // For valves and taps, an event with this code is dropped before any screen opens.
    constexpr uint32_t kCodeCount = 1429;
    const uint16_t type = element.GetType();
    // The switch only filters. Unlisted types, and accessories with a subtype above 3, return with
    // nothing opened.
    switch (type) {
        case TYPE_CLAPAN:
        case TYPE_TAP:
            if (code == kCodeCount) {
                return;
            }
            break;
        case TYPE_THERM:
        case TYPE_INJ:
            break;
        case TYPE_ED:
            if (element.GetSubType() > 3) {
                return;
            }
            break;
        default:
            return;
    }
    // Injectors never get a titled list. Code 1561 opens a result screen from string 556, and any
    // other code opens nothing.
    if (type == TYPE_INJ) {
        if (code == 1561) {
            OpenFactoryScreen(tree, 556);
        }
        return;
    }
    std::string title = ElementTitle(element);
    // A thermostat's event is titled with the element the chromatograph links to the thermostat's
    // unique number. When there is none, the thermostat's own name stays.
    if (type == TYPE_THERM) {
        if (CElement* heated = chromatograph.GetElementByThermostat(element.GetUniqueNumber())) {
            title = ElementTitle(*heated);
        }
    }
    // From here a screen always opens, even when no text is found for the code.
    CMenu2* screen = OpenListScreen(tree, title);
    if (type == TYPE_ED) {
        const uint32_t kind = element.GetSubType();
        if (const uint16_t text = ExtDeviceErrorText(code, kind); text != 0) {
            AddCutLines(screen, ScreenText(text));
            // Only kinds 1 to 3 also print the text on the console. The console gets the UTF-8
            // string, not the converted one.
            if (kind >= 1) {
                platform::Con().Printf("ss = %s\n", ScreenText(text).c_str());
            }
        }
        return;
    }
    for (const Line& line : kEventLines) {
        if (line.type == type && line.code == code) {
            AddTextLine(screen, line.text);
        }
    }
}

// Code 1502 opens a screen with the fixed title of string 321 and no line, whatever the module
// number. The codes in kPowerLines get string 149 followed by the module number plus one, so
// module 0 is titled "#1". Any other code opens nothing.
void PowerModuleEvent(MenuTree& tree, uint32_t number, uint32_t code) {
    struct Line {
        uint32_t code;
        uint16_t text;
        bool cut;
    };
    static constexpr Line kPowerLines[] = {{1500, 381, false}, {1501, 383, false}, {1509, 515, true}};
    constexpr uint32_t kDoorOpened = 1502;
    if (code == kDoorOpened) {
        OpenListScreen(tree, DisplayText(ScreenText(321)));
        return;
    }
    for (const Line& line : kPowerLines) {
        if (line.code == code) {
            char title[64];
            // snprintf cuts the result to 63 bytes, so a long language string shortens the title.
            // The conversion to display text happens after formatting.
            std::snprintf(title, sizeof title, "%s #%d", ScreenText(149).c_str(), static_cast<int>(number + 1));
            CMenu2* screen = OpenListScreen(tree, DisplayText(title));
            if (line.cut) {
                AddCutLines(screen, ScreenText(line.text));
            } else {
                AddTextLine(screen, line.text);
            }
        }
    }
}

}  // namespace

// The shown list is closed and the countdown set to 10 before any branch runs. A message that
// opens nothing therefore still clears the previous list. System codes 13 and 14 share the title
// of string 241, and only 14 adds the line of string 242.
CMenu2* ShowMessage(MenuTree& tree, CPanel& panel, uint32_t source, uint32_t number, uint32_t code) {
    platform::Con().Printf("ShowMessage %u %u %u\n", source, number, code);
    platform::Con().Print("Run: ShowMessage\nShowMessage RPM\n");
    CloseShownList(tree);
    tree.listCountdown = 10;
    platform::Con().Print("ShowMessage RPM After\n");
    if (source == kSourceSystem && (code == 13 || code == 14)) {
        CMenu2* screen = OpenListScreen(tree, DisplayText(ScreenText(241)));
        if (code == 14) {
            AddTextLine(screen, 242);
        }
    } else if (source == kSourceElement && panel.GetChrom() != nullptr) {
        // The number indexes the panel's chromatograph elements. A number with no element opens
        // nothing.
        if (CElement* element = panel.GetChrom()->GetElement(number)) {
            ElementMessage(tree, *element, code);
        }
    } else if (source == kSourceExtDevice) {
        platform::Con().Printf("SubNumber == %u\n", number);
        // The number packs the port into the upper 16 bits and the accessory kind into the lower
        // 16. For example, 0x00020001 gives port 2 and kind 1, which becomes string 220 followed
        // by " 3". An unknown kind leaves the title empty, but the screen still opens.
        const uint32_t port = number >> 16;
        const uint16_t kindText = ExtDeviceKindText(number & 0xFFFF);
        std::string title;
        if (kindText != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%s %d", ScreenText(kindText).c_str(), static_cast<int>(port + 1));
            title = DisplayText(text);
        }
        CMenu2* screen = OpenListScreen(tree, title);
        if (code == 1401) {
            AddTextLine(screen, 324);
        }
    }
    platform::Con().Printf("ShowMessage i_currMenu->GetTitle()%s\n", ConsoleTitle(tree.current).c_str());
    platform::Con().Print("ShowMessage finished\n");
    // The result is the node current now: the new screen, or the node left after CloseShownList
    // when nothing opened.
    return tree.current;
}

CMenu2* ShowEventMessage(MenuTree& tree, CChromatograph& chromatograph, uint32_t source, uint32_t number,
                         uint32_t code) {
    platform::Con().Printf("ShowEventMessage %u %u %u\n", source, number, code);
    CloseShownList(tree);
    if (source == kSourcePowerModule) {
        PowerModuleEvent(tree, number, code);
    } else if (source == kSourceElement) {
        if (CElement* element = chromatograph.GetElement(number)) {
            ElementEvent(tree, chromatograph, *element, code);
        }
    }
    // The countdown is set after dispatch, so it is 20 whether or not a screen opened.
    tree.listCountdown = 20;
    return tree.current;
}

// Only the first boardCount boards are compared, capped by the list size. The screen opens lazily
// on the first difference, so with no difference the tree and `made` are left untouched. Removed
// numbers come first, then new ones. For example, stored {5, 7} against boards {7, 9} gives "--5"
// and then "++9". A null `stored` marks every board as new.
CMenu2* ShowBoardListChanges(MenuTree& tree, const DeviceList& boards, uint8_t boardCount, const uint32_t* stored,
                             uint8_t storedCount, uint8_t& made) {
    const size_t shownBoards = std::min<size_t>(boardCount, boards.size());
    CMenu2* screen = nullptr;
    auto addLine = [&](const char* format, uint32_t number) {
        if (screen == nullptr) {
            screen = OpenListScreen(tree, DisplayText(ScreenText(139)));
            // The start-up length applies because this list appears while the unit comes up.
            tree.listCountdown = kStartUpListPasses;
            made = 1;
        }
        // The buffer has 24 bytes, which holds a two-character prefix and a 32-bit number of up to
        // 10 digits.
        char line[24];
        std::snprintf(line, sizeof line, format, static_cast<unsigned>(number));
        AddListLine(screen, line);
    };
    auto inBoards = [&](uint32_t number) {
        for (size_t i = 0; i < shownBoards; ++i) {
            if (boards[i]->GetBoardUniqueNumber() == number) {
                return true;
            }
        }
        return false;
    };
    for (uint8_t i = 0; stored != nullptr && i < storedCount; ++i) {
        if (!inBoards(stored[i])) {
            addLine("--%u", stored[i]);
        }
    }
    for (size_t i = 0; i < shownBoards; ++i) {
        const uint32_t number = boards[i]->GetBoardUniqueNumber();
        // std::find returns the end pointer when the board's number is not among the stored ones.
        if (stored == nullptr || std::find(stored, stored + storedCount, number) == stored + storedCount) {
            addLine("++%u", number);
        }
    }
    return tree.current;
}

// Each path is logged, then listed with the card prefix removed, so "/mnt/mmc/Archs/1.ini" shows
// as "Archs/1.ini". Paths outside the card keep their full form. Unlike ShowMessage, this does not
// close a shown list first, so the new screen's parent is whatever is current.
CMenu2* ShowUnreadableFiles(MenuTree& tree, const std::vector<std::string>& unitPaths) {
    constexpr uint16_t kReadError = 381;
    constexpr std::string_view kCard = "/mnt/mmc/";
    if (unitPaths.empty()) {
        return tree.current;
    }
    for (const std::string& path : unitPaths) {
        platform::Con().Printf("ShowUnreadableFiles %s\n", path.c_str());
    }
    CMenu2* screen = OpenListScreen(tree, DisplayText(ScreenText(kReadError)));
    for (const std::string& path : unitPaths) {
        AddListLine(screen, DisplayText(path.starts_with(kCard) ? path.substr(kCard.size()) : path));
    }
    // As long as the board list: it comes at the start, and the unit runs on defaults from then on.
    tree.listCountdown = kStartUpListPasses;
    return tree.current;
}

// Success means the panel's command result equals 1. Class 0 covers channel and chromatograph
// element commands, class 10 covers instrument commands through kResults, and any other class
// shows nothing. For chromatograph codes 1403 and 1404 the title does not depend on success, and
// `sub` picks the line with opposite senses: sub 1 gives 315 for 1403, while sub 0 gives 315 for
// 1404.
void MenuCommandResult(MenuTree& tree, CChromatograph* chromatograph, uint32_t addrClass, uint32_t number,
                       uint32_t code, uint32_t sub, CPanel& panel) {
    platform::Con().Printf("MenuCommandResult %u %u %u %u\n", addrClass, number, code, sub);
    const bool ok = panel.Status().GetCommandResult() == 1;
    uint16_t title = 0;
    uint16_t line = 0;
    uint8_t countdown = 20;
    if (addrClass == 0) {
        // The element index is bounds-checked against the count before GetElement is called.
        if (chromatograph == nullptr || number >= chromatograph->GetElementsCount()) {
            return;
        }
        CElement* element = chromatograph->GetElement(number);
        if (element == nullptr) {
            return;
        }
        if (element->GetType() == TYPE_CHAN) {
            switch (code) {
                case 208: title = ok ? 304 : 305; break;
                case 92: title = ok ? 302 : 303; break;
                case 209: title = ok ? 306 : 307; break;
                default: return;
            }
        } else if (element->GetType() == TYPE_CHROM) {
            switch (code) {
                case 1402: title = ok ? 312 : 313; break;
                case 1403: title = 314; line = sub == 1 ? 315 : 316; break;
                case 1404: title = 380; line = sub == 0 ? 315 : 316; break;
                default: return;
            }
        } else {
            return;
        }
    } else if (addrClass == 10) {
        struct Result {
            uint32_t code;
            uint16_t okText;
            uint16_t failText;
            uint8_t countdown;
        };
        static constexpr Result kResults[] = {
            {4, 294, 295, 10},  {5, 296, 297, 10},  {6, 296, 297, 10},  {7, 294, 295, 10},  {8, 298, 299, 10},
            {9, 308, 309, 10},  {10, 300, 301, 10}, {11, 310, 311, 10}, {12, 298, 299, 10}, {18, 422, 423, 20},
            {20, 302, 303, 20}, {37, 294, 295, 10},
        };
        constexpr uint32_t kProgramFromUsb = 24;
        if (code == kProgramFromUsb) {
            if (ok) {
                return;
            }
            title = 146;
            line = 470;
        } else {
            const Result* found = nullptr;
            for (const Result& result : kResults) {
                if (result.code == code) {
                    found = &result;
                }
            }
            // An unlisted code shows nothing. Codes 4, 5 and 6 show only while the method flags
            // report a save or an apply, and otherwise they stay silent.
            if (found == nullptr || (code == 4 && panel.Methods().IsSaveCurrMethod() == 0) ||
                ((code == 5 || code == 6) && panel.Methods().IsApplyMethod() == 0)) {
                return;
            }
            title = ok ? found->okText : found->failText;
            countdown = found->countdown;
        }
    } else {
        return;
    }
    // No shown list is closed here, so the result screen opens over whatever node is current.
    OpenFactoryScreen(tree, title);
    if (line != 0 && tree.current != nullptr) {
        // The line goes under the screen just opened. MakeMenuItem gets the language string
        // unconverted, just as MakeListScreen gets the title.
        MakeMenuItem(tree.current, ScreenText(line));
    }
    // The countdown is 20 by default, or 10 or 20 from the kResults row.
    tree.listCountdown = countdown;
}

// The first console line reads the screen's title while the screen still exists.
void MenuCloseList(MenuTree& tree) {
    CMenu2* screen = tree.current;
    if (screen == nullptr) {
        return;
    }
    platform::Con().Printf("RPM i_currMenu->GetTitle()%s\n", ConsoleTitle(screen).c_str());
    // The parent becomes current before the tree frees the screen, so tree.current never points at
    // the freed screen. A screen without a parent falls back to the root.
    tree.current = screen->GetParent() != nullptr ? screen->GetParent() : &tree.Root();
    platform::Con().Printf("RPM i_currMenu->GetTitle()%s\n", ConsoleTitle(tree.current).c_str());
    tree.CloseListScreen(screen);
}

// The copy runs only while the shared method-edit flag is 0. It runs once for each table entry
// equal to `node`, so a node listed in several tables copies several times. The chromatograph
// argument is unused.
void RefreashCurrMethod(MenuTree& tree, CMenu2* node, CChromatograph&, CPanel& panel) {
    platform::Con().Print("RUN: RefreashCurrMethod\n");
    platform::Con().Printf("fl_modifyMethodCommon = %d\n", tree.fl_modifyMethodCommon);
    if (tree.fl_modifyMethodCommon == 0 && node != nullptr) {
        auto copyForEach = [&](std::span<CMenu2*> table) {
            for (const CMenu2* entry : table) {
                if (entry == node) {
                    panel.CopyMethodToCurrSlot();
                }
            }
        };
        copyForEach(tree.currMethodChannelNodes);
        // Only nodes of the channel table and of these eight element types trigger the copy.
        constexpr uint16_t kMethodTypes[] = {TYPE_CLAPAN, TYPE_TAP, TYPE_VAP, TYPE_INJ,
                                             TYPE_ST,     TYPE_DET, TYPE_ED,  TYPE_GI};
        for (const uint16_t type : kMethodTypes) {
            copyForEach(tree.currMethodElementNodes.TableOf(type));
        }
    }
    platform::Con().Print("FINISHED: RefreashCurrMethod\n");
}

void RefreashNewMethod(CMenu2*, CChromatograph&, CPanel& panel) {
    platform::Con().Print("RUN: RefreashNewMethod\n");
    // The flag is cleared after the copy, so each change copies once. The node and chromatograph
    // arguments are unused.
    if (panel.Methods().IsRefreshNewMethod() != 0) {
        panel.CopyMethodToNewSlot();
        panel.Methods().ClearRefreshNewMethod();
    }
    platform::Con().Print("FINISHED: RefreashNewMethod\n");
}

// A null value shows as empty. Without a tree, a local MenuDisplay with an empty shadow and forced
// redraw makes every row go out. With a tree, its display is used, so its shadow records what this
// drew. The screen is a local unique_ptr that never enters the tree and is freed on return,
// leaving tree.current unchanged.
void ShowProgressScreen(MenuTree* tree, uint16_t titleString, uint16_t rowString, const char* value) {
    const char* shown = value == nullptr ? "" : value;
    platform::Con().Printf("MenuShow %s: %s %s\n", GetLangString(titleString, 0).c_str(),
                           GetLangString(rowString, 0).c_str(), shown);
    // Without a menu (a panel of no keyboard) nothing else draws: every row goes out.
    MenuDisplay alone{.shadow = {}, .forceRedraw = 1};
    MenuDisplay& display = tree != nullptr ? tree->display : alone;
    // A screen of its own for the moment: the transfer holds mainMutex, so nothing else draws meanwhile.
    auto screen = std::make_unique<CMenu2>();
    std::string title;
    screen->SetTitle(Utf8ToDisplayString(title, GetLangString(titleString, 0).c_str()));
    CMenu2* row = MakeMenuItem(screen.get(), GetLangString(rowString, 0));
    // The row shows the value text and cannot be edited.
    row->SetValueText(shown);
    row->SetHasValue(1);
    row->ClearEditable();
    MenuShow(display, screen.get(), 0, "");
}
