// Making menu nodes: titles in the display's code page, bindings, navigation rows and method commands.
#include "ui/MenuFactories.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "params/ChoiceLists.h"
#include "protocol/KeyStrings.h"
#include "ui/Menu2.h"
#include "ui/MenuLangStrings.h"
#include "ui/MenuTree.h"

namespace {

// Class-10 codes the Enter key and the method commands act on.
constexpr int32_t kNavNext = 1;
constexpr int32_t kNavPrev = 2;
constexpr int32_t kNavToRoot = 3;
constexpr int32_t kNavNextOuter = 4;
constexpr int32_t kNavBack = 5;
// The values overlap with the navigation codes (4 with kNavNextOuter, 5 with kNavBack); navigation
// rows carry command 0, while the save and apply rows carry command 1.
constexpr int32_t kCmdSaveCurrMethod = 4;
constexpr int32_t kCmdApplyCurrMethod = 5;
constexpr int32_t kCmdApplyNewMethod = 6;
constexpr int32_t kCmdSaveNewMethod = 7;
// Parameters the group builders bind.
constexpr int32_t kParamPasswordCheck = 67;
constexpr int32_t kParamSerialNumber = 72;
constexpr int32_t kParamAnalysisTime = 203;
constexpr int32_t kParamWaitingTime = 204;
constexpr int32_t kParamBlowing = 210;

// The element kinds of a channel's method node, in the order their sub-menus follow each other.
constexpr uint16_t kChannelMethodKinds[] = {TYPE_CLAPAN, TYPE_DET, TYPE_TAP, TYPE_VAP,
                                            TYPE_INJ,    TYPE_ST,  TYPE_ED,  TYPE_GI};

// Utf8ToDisplayString writes into the scratch `text`; the answer is the title in the display's
// code page.
std::string DisplayTitle(const std::string& utf8) {
    std::string text;
    return Utf8ToDisplayString(text, utf8.c_str());
}

// Always entry 0 of the language text.
std::string Lang(uint16_t id) { return GetLangString(id, 0); }

// Make, title, set the role.
template <typename Role>
std::unique_ptr<CMenu2> MakeMenuUnlinked(const std::string& title, bool convert, Role&& role) {
    // The role runs on a node that belongs to no parent or tree yet.
    auto node = std::make_unique<CMenu2>();
    // The 20-byte cut in SetTitle comes after conversion, so it counts display bytes; with convert
    // false the title must already be in the display's code page.
    node->SetTitle(convert ? DisplayTitle(title) : title);
    role(*node);
    return node;
}

// The one step every maker shares: make, title, set the role, link. The node is freed again when the link
// fails, so nothing half-made stays behind.
template <typename Role>
CMenu2* MakeMenuNode(CMenu2* parent, const std::string& title, bool convert, Role&& role) {
    // A null parent makes nothing and runs no role, so a chain of makers under a failed parent
    // quietly makes nothing.
    if (parent == nullptr) {
        return nullptr;
    }
    // When the parent is full, AddChild frees the new node and answers null. Linking last means a
    // link set by the role is registered when the node takes its parent's tree.
    return parent->AddChild(MakeMenuUnlinked(title, convert, std::forward<Role>(role)));
}

void BindMenuNode(CMenu2& node, int32_t addrClass, int32_t number, int32_t param, int32_t sub) {
    node.SetClass(addrClass);
    node.SetNumber(number);
    node.SetParam(param);
    node.SetSub(sub);
}

void BindMenuView(CMenu2& node, int32_t addrClass, int32_t number, int32_t param2) {
    node.SetClass(addrClass);
    node.SetNumber(number);
    node.SetParam2(param2);
    // Only the second value is shown, and ClearEditable keeps the row read-only.
    node.SetHasValue2(1);
    node.ClearEditable();
}

void SetMenuAlt(CMenu2& node, const std::string& altTitle) {
    // The alternative title is converted whatever a maker's convert flag says, and it is used only
    // because the flag is set to 1.
    node.SetAltTitle(DisplayTitle(altTitle));
    node.SetUseAltTitle(1);
}

CMenu2* AddNavItem(CMenu2* parent, uint16_t title, int32_t code) {
    // A navigation row binds class TYPE_NULL, number 0 and the navigation code as its parameter,
    // with command 0.
    return MakeMenuAction(parent, Lang(title), TYPE_NULL, 0, code, 0, 0);
}

// The save and apply sub-menu of a method menu.
void MenuMethodCommands(CMenu2* parent, const std::string& title, const std::string& altTitle,
                        uint16_t firstTitle, int32_t firstCode, uint8_t firstKind, int32_t applyCode,
                        CPanel& panel) {
    // Shape: submenu a holds the first row b and a "to root" row; b, a value row with command and
    // submenu set, holds the apply row and its own "to root". If a is null, every later call meets
    // a null parent and makes nothing.
    CMenu2* a = MakeSubmenuAlt(parent, title, altTitle);
    CMenu2* b = MakeMenuValueAlt(a, Lang(firstTitle), altTitle, TYPE_NULL, 0, firstCode, firstKind, 1, 1, panel);
    // The apply row is a kind-1 command with submenu 0, so FillChoices gives it choice texts.
    MakeMenuValueSub(b, Lang(kLangMenuApplyMethod), TYPE_NULL, 0, applyCode, 0, MENU_KIND_CHOICE, 1, 0, panel);
    MakeMenuAction(b, Lang(kLangMenuToRoot), TYPE_NULL, 0, kNavToRoot, 0, 0);
    MakeMenuAction(a, Lang(kLangMenuToRoot), TYPE_NULL, 0, kNavToRoot, 0, 0);
}

std::string ChannelAltTitle(CChannel& channel, uint16_t tail) {
    // Equal numbers count from 0 and the shown one from 1: equal number 0 gives the channel-of
    // text, "1", "." and then the tail text.
    return Lang(kLangMenuChannelOf) + std::to_string(channel.GetEqualNumber() + 1) + "." + Lang(tail);
}

std::string ChannelTitle(CChannel& channel) {
    return Lang(kLangMenuChannel) + " " + std::to_string(channel.GetEqualNumber() + 1);
}

}  // namespace

CMenu2* MakeMenuItem(CMenu2* parent, const std::string& title) {
    return MakeMenuNode(parent, title, true, [](CMenu2&) {});
}

CMenu2* MakeMenuPrompt(CMenu2* parent, const std::string& title, uint8_t prompt) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) { node.SetPrompt(prompt); });
}

std::unique_ptr<CMenu2> MakeListScreen(CMenu2* parent, const std::string& title) {
    // The screen is not added to the parent's children, so it gets no tree here; the parent
    // pointer is set alone, and the caller owns the answer.
    std::unique_ptr<CMenu2> screen = MakeMenuUnlinked(title, true, [](CMenu2& node) { node.SetKind(MENU_KIND_LIST); });
    screen->SetParent(parent);
    return screen;
}

CMenu2* MakeMenuAction(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                       int32_t sub, uint8_t command) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        BindMenuNode(node, addrClass, number, param, sub);
        node.SetCommand(command);
    });
}

CMenu2* MakeMenuValueSub(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                         int32_t sub, uint8_t kind, uint8_t command, uint8_t submenu, CPanel& panel) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        // SetKind has to come before FillChoices, which acts only on kind 1 and reads the class,
        // number, parameter and sub bound here.
        BindMenuNode(node, addrClass, number, param, sub);
        // SetHasValue also marks the row editable.
        node.SetHasValue(1);
        node.SetCommand(command);
        node.SetSubmenu(submenu);
        node.SetKind(kind);
        FillChoices(node, panel);
    });
}

CMenu2* MakeMenuValueAlt(CMenu2* parent, const std::string& title, const std::string& altTitle, int32_t addrClass,
                         int32_t number, int32_t param, uint8_t kind, uint8_t command, uint8_t submenu,
                         CPanel& panel) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        SetMenuAlt(node, altTitle);
        // This maker always binds sub 0.
        BindMenuNode(node, addrClass, number, param, 0);
        node.SetHasValue(1);
        node.SetCommand(command);
        node.SetSubmenu(submenu);
        node.SetKind(kind);
        FillChoices(node, panel);
    });
}

CMenu2* MakeSubmenu(CMenu2* parent, const std::string& title) {
    return MakeMenuNode(parent, title, true, [](CMenu2& node) { node.SetSubmenu(1); });
}

CMenu2* MakeSubmenuAlt(CMenu2* parent, const std::string& title, const std::string& altTitle) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        SetMenuAlt(node, altTitle);
        node.SetSubmenu(1);
    });
}

CMenu2* MakeSubmenuBound(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        // A bound submenu carries class and number without a parameter.
        node.SetSubmenu(1);
        node.SetClass(addrClass);
        node.SetNumber(number);
    });
}

CMenu2* MakeSubmenuView(CMenu2* parent, uint8_t convert, const std::string& title, const std::string& altTitle,
                        int32_t addrClass, int32_t number, int32_t param2, uint8_t kind) {
    // `convert` governs the title only.
    return MakeMenuNode(parent, title, convert != 0, [&](CMenu2& node) {
        SetMenuAlt(node, altTitle);
        BindMenuView(node, addrClass, number, param2);
        node.SetSubmenu(1);
        node.SetKind(kind);
    });
}

CMenu2* MakeMenuView(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param2) {
    return MakeMenuNode(parent, title, true,
                        [&](CMenu2& node) { BindMenuView(node, addrClass, number, param2); });
}

CMenu2* MakeMenuViewSub(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number,
                        int32_t param2, int32_t sub2) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        BindMenuView(node, addrClass, number, param2);
        node.SetSub2(sub2);
    });
}

CMenu2* MakeMenuValue(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                      uint8_t kind) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        // No FillChoices here, so a kind-1 row made by this maker has no choice texts.
        BindMenuNode(node, addrClass, number, param, 0);
        node.SetHasValue(1);
        node.SetKind(kind);
    });
}

CMenu2* MakeMenuChoice(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                       uint8_t kind, CPanel& panel) {
    // The same as MakeMenuChoiceSub with sub-index 0.
    return MakeMenuChoiceSub(parent, title, addrClass, number, param, 0, kind, panel);
}

CMenu2* MakeMenuChoiceSub(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number,
                          int32_t param, int32_t sub, uint8_t kind, CPanel& panel) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        BindMenuNode(node, addrClass, number, param, sub);
        node.SetHasValue(1);
        node.SetKind(kind);
        FillChoices(node, panel);
    });
}

CMenu2* MakeMenuPair(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                     int32_t param2) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        BindMenuNode(node, addrClass, number, param, 0);
        node.SetParam2(param2);
        node.SetHasValue2(1);
        // SetHasValue sets the editable flag, so ClearEditable must follow it for the pair to stay
        // read-only.
        node.SetHasValue(1);
        node.ClearEditable();
    });
}

CMenu2* MakeMenuSigned(CMenu2* parent, const std::string& title, int32_t addrClass, int32_t number, int32_t param,
                       int32_t sub, uint8_t sign) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        BindMenuNode(node, addrClass, number, param, sub);
        node.SetHasValue(1);
        // `sign` can only set the flag; zero leaves the row unsigned.
        if (sign != 0) {
            node.SetSigned();
        }
    });
}

CMenu2* MakeMenuLink(CMenu2* parent, const std::string& title, CMenu2* link) {
    return MakeMenuNode(parent, title, true, [&](CMenu2& node) {
        // On a node outside any tree SetLink only stores the pointer; the tree starts watching it
        // when AddChild hands the node its parent's tree.
        node.SetLink(link);
        node.SetIsLink(1);
    });
}

CMenu2* MakeMenuLinkAction(CMenu2* parent, uint8_t convert, const std::string& title, int32_t addrClass,
                           int32_t number, int32_t param, int32_t sub, CMenu2* link, uint8_t command) {
    return MakeMenuNode(parent, title, convert != 0, [&](CMenu2& node) {
        BindMenuNode(node, addrClass, number, param, sub);
        node.SetLink(link);
        node.SetIsLink(1);
        node.SetCommand(command);
    });
}

void FillChoices(CMenu2& node, CPanel& panel) {
    // Only kind-1 nodes get texts; every other kind returns at once.
    if (node.GetKind() != MENU_KIND_CHOICE) {
        return;
    }
    const auto ask = [&](uint32_t request, uint32_t index) {
        // Each question carries the node's binding and kSourceUnit; only the request and the index
        // vary.
        return GetParamChoice(panel, static_cast<uint32_t>(node.GetClass()), static_cast<uint32_t>(node.GetNumber()),
                                    static_cast<uint32_t>(node.GetParam()), request, static_cast<uint32_t>(node.GetSub()),
                                    index, kSourceUnit);
    };
    // A count from outside the node's 8-bit range would ask in vain (or for ever); the node keeps at most 255.
    const int count = std::clamp(LeadingNumber(ask(kChoiceReqCount, 0)), 0, static_cast<int>(CMenu2::kMaxEntries));
    // The count is the answer's leading number, clamped: 3 asks for texts 0, 1 and 2, a negative
    // count asks for none, 300 stops at 255.
    for (int i = 0; i < count; ++i) {
        node.AddCase(ask(kChoiceReqText, static_cast<uint32_t>(i)));
    }
}

// Prev and Back share one title but carry codes 2 and 5; Next and NextOuter share one title with
// codes 1 and 4.
CMenu2* AddNavPrev(CMenu2* parent) { return AddNavItem(parent, kLangMenuBack, kNavPrev); }
CMenu2* AddNavBack(CMenu2* parent) { return AddNavItem(parent, kLangMenuBack, kNavBack); }
CMenu2* AddNavNext(CMenu2* parent) { return AddNavItem(parent, kLangMenuNext, kNavNext); }
CMenu2* AddNavNextOuter(CMenu2* parent) { return AddNavItem(parent, kLangMenuNext, kNavNextOuter); }

void MenuCurrMethodCommands(CMenu2* parent, const std::string& altTitle, CPanel& panel) {
    // The current method's first row is a choice titled with the save text, under a submenu titled
    // "Next".
    MenuMethodCommands(parent, Lang(kLangMenuNext), altTitle, kLangMenuSaveCurrMethod, kCmdSaveCurrMethod,
                       MENU_KIND_CHOICE, kCmdApplyCurrMethod, panel);
}

void MenuNewMethodCommands(CMenu2* parent, CPanel& panel) {
    // For a new method the first row is a number (kind 0), so FillChoices leaves it without texts.
    MenuMethodCommands(parent, Lang(kLangMenuNewMethod), Lang(kLangMenuNewMethodAlt), kLangMenuSaveNewMethod,
                       kCmdSaveNewMethod, MENU_KIND_NUMBER, kCmdApplyNewMethod, panel);
}

void MenuChannelMethod(MenuTree& tree, CMenu2* node, CChannel& channel, CPanel& panel) {
    // The three channel rows bind the current-method slot to the channel's unique number.
    const auto n = static_cast<int32_t>(channel.GetUniqueNumber());
    MakeMenuValue(node, Lang(kLangMenuAnalysisTime), METHOD_SLOT_CURR, n, kParamAnalysisTime, MENU_KIND_NUMBER);
    MakeMenuValue(node, Lang(kLangMenuWaitingTime), METHOD_SLOT_CURR, n, kParamWaitingTime, MENU_KIND_NUMBER);
    MakeMenuChoice(node, Lang(kLangMenuBlowing), METHOD_SLOT_CURR, n, kParamBlowing, MENU_KIND_CHOICE, panel);
    // Submenus follow the order of kChannelMethodKinds, and within one kind the elements'
    // positions; an element whose type is no entry of the list gets no submenu.
    for (const uint16_t kind : kChannelMethodKinds) {
        for (uint16_t position = 0; position < channel.GetElementsCount(); ++position) {
            CElement* element = channel.GetElement(position);
            if (element == nullptr || element->GetType() != kind) {
                continue;
            }
            CMenu2* submenu = MakeSubmenu(node, element->GetName());
            if (submenu != nullptr) {
                // Only a submenu that was made is recorded, keyed by its kind and the element's
                // equal number.
                tree.currMethodElementNodes.Set(kind, element->GetEqualNumber(), submenu);
            }
        }
    }
    // "Back" closes the node after every submenu.
    AddNavPrev(node);
}

void MenuPasswordPrompt(CMenu2*& current, CChromatograph& chromatograph) {
    // Prompt flag 1 is the value DropPrompts removes.
    CMenu2* prompt = MakeMenuPrompt(current, Lang(kLangMenuPasswordTitle), 1);
    if (prompt == nullptr) {
        return;
    }
    // The entry checks the chromatograph's parameter 67 in the work slot.
    CMenu2* entry = MakeMenuValue(prompt, Lang(kLangMenuPassword), METHOD_SLOT_WORK,
                                  static_cast<int32_t>(chromatograph.GetUniqueNumber()), kParamPasswordCheck,
                                  MENU_KIND_NUMBER);
    if (entry != nullptr) {
        entry->SetSecret();
    }
    // `current` moves only when the prompt was made, so the caller's later rows go under the
    // prompt; on failure they stay on the old node.
    current = prompt;
}

void MakeVersionItems(CMenu2* parent, CElement& element) {
    // The version and build texts are converted like any other title.
    MakeMenuItem(parent, std::string(KeyStrings::kVersionText));
    MakeMenuItem(parent, std::string(KeyStrings::kBuildDate));
    // A read-only view of the element's serial number.
    MakeMenuView(parent, Lang(kLangMenuSerialNumber), METHOD_SLOT_WORK, static_cast<int32_t>(element.GetUniqueNumber()),
                 kParamSerialNumber);
}

CMenu2* MenuCurrMethodChannelItem(CMenu2* parent, CChannel& channel) {
    // The title reads "Channel N"; the alternative title ends with the current-method tail.
    return MakeSubmenuAlt(parent, ChannelTitle(channel), ChannelAltTitle(channel, kLangMenuCurrMethodTail));
}

CMenu2* MenuNewMethodChannelItem(CMenu2* parent, CChannel& channel) {
    return MakeSubmenuAlt(parent, ChannelTitle(channel), ChannelAltTitle(channel, kLangMenuNewMethodTail));
}
