// The board programming view and the service view, rebuilt from the boards present.
#include "ui/MenuServiceViews.h"

#include <string>

#include "bus/Device.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"
#include "ui/MenuTree.h"

namespace menu_service_views {

// Board kind texts: by type, and for amplifier boards (type 1) by subtype; subtype -1 stands for any.
struct BoardKindRow {
    uint16_t type;
    // The subtype is signed so that -1 can match any board subtype. MenuBoardKindText returns the
    // first row whose type matches and whose subtype is -1 or equal.
    int subType;
    uint16_t text;
};

// clang-format off
constexpr BoardKindRow kBoardKindTexts[] = {
    {kBoardAmplifier, 0, 21},  {kBoardAmplifier, 1, 22},  {kBoardAmplifier, 2, 58},
    {kBoardAmplifier, 3, 59},  {kBoardAmplifier, 4, 60},  {kBoardAmplifier, 5, 61},
    {kBoardAmplifier, 6, 64},  {kBoardAmplifier, 7, 527}, {kBoardAmplifier, 8, 569},
    {kBoardPowerModule, -1, 150},
    {kBoardGasModule, -1, 151},
    {kBoardFuncRegulator, -1, 433},
    {kBoardAmplifier5, -1, 59},
    {kBoardAmplifier6, -1, 64},
    {kBoardAux, -1, 566},
};

// The service title of an amplifier board of the other subtypes, by its detector's subtype.
struct DetectorTitleRow {
    uint16_t detectorSubType;
    uint16_t text;
};
// The detector's own subtype picks the title. For example, subtype 8 gives 15, while subtype 7 has
// no row and falls back to kDetectorTitleOther.
constexpr DetectorTitleRow kDetectorTitles[] = {{4, 58}, {5, 59}, {6, 60}, {8, 15}, {9, 64}, {10, 57}};
constexpr uint16_t kDetectorTitleOther = 0;
// clang-format on

// Class-10 commands of these screens.
constexpr int32_t kClassInstrument = TYPE_NULL;
constexpr int32_t kCmdSave = 1;
constexpr int32_t kCmdBackSaved = 2;
constexpr int32_t kCmdApply = 5;
constexpr int32_t kCmdSaveArch = 12;
constexpr int32_t kCmdSelfProgramming = 11;
constexpr int32_t kCmdBoardProgramming = 22;
constexpr int32_t kCmdResetPassword = 43;
// The power module's own class and command.
constexpr int32_t kClassPowerModule = 12;
// This is the heaters' command row, sent under the power module's class instead of the instrument
// class.
constexpr int32_t kCmdPowerModuleHeaters = 777;
// These counts set the number of submenus, and parameter indexes follow from them: heater k uses
// 2k and 2k+1, tap k uses 6k to 6k+5, and fan k uses k.
constexpr int kPowerModuleHeaters = 12;
constexpr int kPowerModuleTaps = 6;
constexpr int kPowerModuleFans = 3;
// At most two PC address rows are made, one for each connection that has a client address.
constexpr uint8_t kPcAddressRows = 2;

std::string Text(uint16_t id) { return GetLangString(id, 0); }

// The result is the language string, a single space, then the text, as in a heater's power row:
// string 105 followed by the thermostat's panel name.
std::string Joined(uint16_t first, const std::string& second) { return Text(first) + " " + second; }

void AddCommand(CMenu2* node, uint16_t text, int32_t command, int32_t addrClass = kClassInstrument) {
    MakeMenuAction(node, Text(text), addrClass, 0, command, 0, 1);
}

// The next and back rows most service submenus end with.
void AddSaveApply(CMenu2* node) {
    // The save row always comes before the apply row.
    AddCommand(node, 35, kCmdSave);
    AddCommand(node, 29, kCmdApply);
}

// The detector's number row behind its read-only type row, then the save and apply rows.
void AddDetectorRows(CMenu2* entry, const CDetector* detector) {
    if (detector == nullptr) {
        return;  // a board whose detector is not found keeps its entry, without rows to read
    }
    // The detector's element-level unique number addresses both the view and its value row.
    const auto number = static_cast<int32_t>(detector->CElement::GetUniqueNumber());
    CMenu2* view = MakeSubmenuView(entry, 1, Text(117), Text(426), 0, number, 152, MENU_KIND_NUMBER);
    MakeMenuValue(view, Text(117), 0, number, 159, MENU_KIND_NUMBER);
    AddSaveApply(entry);
}

// Without a detector, the board's kind text is used. With one, only the detector's subtype counts,
// and an unlisted subtype gives kDetectorTitleOther even when the board kind has a text.
uint16_t DetectorTitle(const CDetector* detector, const CDevice& board) {
    if (detector == nullptr) {
        return MenuBoardKindText(board).value_or(kDetectorTitleOther);
    }
    for (const DetectorTitleRow& row : kDetectorTitles) {
        if (row.detectorSubType == detector->GetSubType()) {
            return row.text;
        }
    }
    return kDetectorTitleOther;
}

void AddAmplifierEntry(MenuTree& tree, CMenu2* node, CDevice& board, CChromatograph& chrom) {
    CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(board.GetBoardUniqueNumber());
    const uint16_t subType = board.GetSubType();
    // Plain amplifier boards of subtypes 0, 1 and 5 get an empty submenu titled by board kind and
    // serial. It is registered under the detector's equal number only when the detector is found,
    // and a board without a detector keeps an unregistered entry.
    if (board.GetType() == kBoardAmplifier && (subType == 0 || subType == 1 || subType == 5)) {
        // Filled by the live refresh whenever it is shown.
        CMenu2* entry = MakeSubmenu(node, MenuBoardTitle(board));
        if (entry != nullptr && detector != nullptr) {
            tree.detectorViewNodes.Set(detector->GetEqualNumber(), entry);
        }
        return;
    }
    // Type-1 amplifiers are titled by detector subtype. Amplifier 5 and 6 boards take their kind
    // text, 59 and 64.
    const uint16_t title = board.GetType() == kBoardAmplifier ? DetectorTitle(detector, board)
                                                              : MenuBoardKindText(board).value_or(kDetectorTitleOther);
    AddDetectorRows(MakeSubmenu(node, Joined(title, board.GetSerialNumber())), detector);
}

// The power module gets submenus for 12 heaters, 6 taps and 3 fans, then a number row and an apply
// row. For example, heater 3 (k = 2) reads parameters 4 and 5 of command 776, and tap 2 (k = 1)
// reads 6 to 11 of command 779.
void AddPowerModuleEntry(CMenu2* node, CDevice& board, CPanel& panel) {
    constexpr int32_t c = kClassPowerModule;
    CMenu2* entry = MakeSubmenu(node, MenuBoardTitle(board));
    CMenu2* heaters = MakeSubmenu(entry, Text(18));
    for (int k = 0; k < kPowerModuleHeaters; ++k) {
        CMenu2* heater = MakeSubmenu(heaters, Text(33) + " " + std::to_string(k + 1));
        MakeMenuChoiceSub(heater, Text(117), c, 0, 776, 2 * k, MENU_KIND_CHOICE, panel);
        MakeMenuChoiceSub(heater, Text(419), c, 0, 776, 2 * k + 1, MENU_KIND_NUMBER, panel);
    }
    // The heaters end with the class-12 command row, then save and apply in the instrument class.
    AddCommand(heaters, 451, kCmdPowerModuleHeaters, c);
    AddSaveApply(heaters);
    CMenu2* taps = MakeSubmenu(entry, Text(37));
    for (int k = 0; k < kPowerModuleTaps; ++k) {
        CMenu2* tap = MakeSubmenu(taps, Text(7) + " " + std::to_string(k + 1));
        MakeMenuChoiceSub(tap, Text(153), c, 0, 779, 6 * k, MENU_KIND_CHOICE, panel);
        MakeMenuChoiceSub(tap, Text(117), c, 0, 779, 6 * k + 1, MENU_KIND_CHOICE, panel);
        MakeMenuChoiceSub(tap, Text(171), c, 0, 779, 6 * k + 2, MENU_KIND_CHOICE, panel);
        MakeMenuSigned(tap, Text(164), c, 0, 779, 6 * k + 3, 0);
        MakeMenuSigned(tap, Text(165), c, 0, 779, 6 * k + 4, 0);
        MakeMenuSigned(tap, Text(468), c, 0, 779, 6 * k + 5, 0);
        AddSaveApply(tap);
    }
    // The tap and fan lists end with apply only, while each single tap has its own save and apply.
    AddCommand(taps, 29, kCmdApply);
    CMenu2* fans = MakeSubmenu(entry, Text(466));
    for (int k = 0; k < kPowerModuleFans; ++k) {
        MakeMenuChoiceSub(fans, Text(467) + " " + std::to_string(k + 1), c, 0, 778, k, MENU_KIND_CHOICE, panel);
    }
    AddCommand(fans, 29, kCmdApply);
    MakeMenuValue(entry, Text(513), c, 0, 780, MENU_KIND_NUMBER);
    AddCommand(entry, 29, kCmdApply);
}

void AddGasBoardEntry(CMenu2* node, CDevice& board, CPanel& panel) {
    CMenu2* entry = MakeSubmenu(node, MenuBoardTitle(board));
    // These boards address their choice row by their own parameter class and equal number rather
    // than a fixed class.
    MakeMenuChoice(entry, Text(419), static_cast<int32_t>(board.GetParamClass()),
                   static_cast<int32_t>(board.GetEqualNumber()), 773, MENU_KIND_CHOICE, panel);
    AddSaveApply(entry);
}

// Rows use class 0 with the chromatograph's unique number, except the thermostat power rows, which
// use each thermostat's own number. Null thermostats are skipped.
void AddInstrumentSection(CMenu2* node, CChromatograph& chrom, CPanel& panel) {
    const auto n = static_cast<int32_t>(chrom.GetUniqueNumber());
    CMenu2* unit = MakeSubmenu(node, Text(2));
    MakeMenuValue(unit, Text(234), 0, n, 71, MENU_KIND_NUMBER);
    MakeMenuValue(unit, Text(472), 0, n, 86, MENU_KIND_NUMBER);
    CMenu2* power = MakeSubmenu(unit, Text(455));
    MakeMenuValue(power, Text(453), 0, n, 80, MENU_KIND_NUMBER);
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom.GetThermostat(i);
        if (thermostat == nullptr) {
            continue;
        }
        const auto number = static_cast<int32_t>(thermostat->GetUniqueNumber());
        MakeMenuValue(power, Joined(105, thermostat->GetPanelName()), 0, number, 631, MENU_KIND_NUMBER);
        MakeMenuValue(power, Joined(454, thermostat->GetPanelName()), 0, number, 632, MENU_KIND_NUMBER);
    }
    AddCommand(power, 29, kCmdApply);
    MakeMenuChoice(unit, Text(452), 0, n, 79, MENU_KIND_CHOICE, panel);
    AddCommand(unit, 473, kCmdResetPassword);
    MakeMenuValue(unit, Text(425), 0, n, 72, MENU_KIND_NUMBER);
    MakeMenuChoice(unit, Text(509), 0, n, 91, MENU_KIND_CHOICE, panel);
    CMenu2* aux = MakeSubmenu(unit, Text(524));
    for (int k = 0; k < 3; ++k) {
        // Unlike the heater and tap titles, the number follows string 523 with no space.
        MakeMenuChoiceSub(aux, Text(523) + std::to_string(k + 1), 0, n, 95, k, MENU_KIND_CHOICE, panel);
    }
    AddCommand(aux, 29, kCmdApply);
    for (uint8_t connection = 0; connection < kPcAddressRows; ++connection) {
        // A PC address row appears only for a connection whose client address is non-empty, and it
        // uses the connection index as its subindex.
        if (!panel.Connections().GetClientAddress(connection).empty()) {
            MakeMenuViewSub(unit, Text(514), 0, n, 93, connection);
        }
    }
    MakeMenuChoice(unit, Text(533), 0, n, 96, MENU_KIND_CHOICE, panel);
    MakeMenuValue(unit, Text(534), 0, n, 97, MENU_KIND_NUMBER);
    MakeMenuChoice(unit, Text(559), 0, n, 108, MENU_KIND_CHOICE, panel);
    AddCommand(unit, 35, kCmdSave);
    AddCommand(unit, 29, kCmdBackSaved);
    // After the unit submenu, the node itself ends with save-archive and apply rows.
    AddCommand(node, 24, kCmdSaveArch);
    AddCommand(node, 29, kCmdApply);
}

}  // namespace menu_service_views

std::optional<uint16_t> MenuBoardKindText(const CDevice& board) {
    using menu_service_views::kBoardKindTexts;
    for (const auto& row : kBoardKindTexts) {
        // The first matching row wins. Amplifier rows list subtypes 0 to 8 explicitly, so an
        // amplifier of subtype 9 or more gets no text.
        if (row.type == board.GetType() && (row.subType < 0 || row.subType == board.GetSubType())) {
            return row.text;
        }
    }
    return std::nullopt;
}

std::string MenuBoardTitle(const CDevice& board, const std::string& separator) {
    const std::optional<uint16_t> text = MenuBoardKindText(board);
    // An unknown board kind gives an empty title, which MenuBoardProgrammingView uses to skip the
    // board.
    return text ? GetLangString(*text, 0) + separator + board.GetSerialNumber() : std::string();
}

void MenuBoardProgrammingView(MenuTree& tree, CMenu2* node, CPanel& panel) {
    using namespace menu_service_views;
    // The self-programming row comes first. Each board with a known kind then gets a programming
    // action addressed by its device index i, and its USB submenu is registered under the same
    // index. Skipped boards leave gaps, so indexes follow the device list, not the entries.
    AddCommand(node, 214, kCmdSelfProgramming);
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        const CDevice& board = *panel.GetDevice(static_cast<uint8_t>(i));
        const std::string title = MenuBoardTitle(board);
        if (title.empty()) {
            continue;
        }
        CMenu2* entry = MakeSubmenu(node, title);
        MakeMenuAction(entry, Text(430), kClassInstrument, i, kCmdBoardProgramming, 0, 1);
        CMenu2* usb = MakeSubmenuAlt(entry, Text(429), title);
        if (usb != nullptr) {
            tree.usbProgrammingNodes.Set(i, usb);
        }
    }
}

CMenu2* MenuServiceView(MenuTree& tree, CMenu2* node, CPanel& panel) {
    using namespace menu_service_views;
    CChromatograph* chrom = panel.GetChrom();
    // Without a chromatograph the node is returned with nothing added.
    if (chrom == nullptr) {
        return node;
    }
    // Boards are handled in device order. Boards of other types, such as aux, add no entry, and
    // the instrument section always comes last.
    for (uint16_t i = 0; i < panel.GetDeviceCount(); ++i) {
        CDevice& board = *panel.GetDevice(static_cast<uint8_t>(i));
        switch (board.GetType()) {
            case kBoardAmplifier:
            case kBoardAmplifier5:
            case kBoardAmplifier6: AddAmplifierEntry(tree, node, board, *chrom); break;
            case kBoardPowerModule: AddPowerModuleEntry(node, board, panel); break;
            case kBoardGasModule:
            case kBoardFuncRegulator: AddGasBoardEntry(node, board, panel); break;
            default: break;
        }
    }
    AddInstrumentSection(node, *chrom, panel);
    return node;
}
