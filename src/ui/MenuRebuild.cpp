// Rebuilding the channel rows and method menus after the channels or the peripheral mode changed.
#include "ui/MenuRebuild.h"

#include <memory>
#include <string>

#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"
#include "ui/MenuTree.h"

namespace {

constexpr uint16_t kRebuildLangChannelStage = 40;
constexpr uint16_t kRebuildLangCurrMethodAlt = 157;
// The channel rows bind what the builder binds: the stage as the channel's parameter table numbers it.
constexpr int32_t kRebuildParamStage = 201;
constexpr int32_t kRebuildParamStageTime = 202;

// A read-only channel row, linked at `position` of the root's children.
void InsertChannelRow(CMenu2* root, uint8_t position, const std::string& utf8Title, int32_t number,
                      int32_t param2) {
    auto row = std::make_unique<CMenu2>();
    std::string title;
    row->SetTitle(Utf8ToDisplayString(title, utf8Title.c_str()));
    row->SetHasValue2(1);
    row->SetClass(0);
    row->SetNumber(number);
    row->SetParam2(param2);
    // HasValue2 makes MenuRedraw read param2 for this row on each redraw, while ClearEditable
    // keeps the row read-only.
    row->ClearEditable();
    root->InsertChild(position, std::move(row));
}

}  // namespace

void MenuApplyChanges(MenuTree& tree, CPanel& panel) {
    // TakeChanges hands over the flags raised so far, and only a channel change rebuilds: the
    // method menus first, then the root rows. Reseat runs on every pass, with or without changes.
    const uint8_t changes = tree.TakeChanges();
    if ((changes & MENU_CHANGE_CHANNELS) != 0) {
        RebuildMenuChannels(tree, panel);
        RebuildMenuChannelRows(tree, panel);
    }
    tree.Reseat();
}

void RebuildMenuPeriferyMode(MenuTree& tree, CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    const uint16_t count = chrom == nullptr ? 0 : chrom->GetChannelsCount();
    platform::Con().Printf("RUN: RebuildMenuPeriferyMode %u\n", static_cast<unsigned>(count));
    for (uint16_t i = 0; i < count; ++i) {
        platform::Con().Print("0\n");
        CChannel& channel = chrom->GetChannel(i);
        platform::Con().Print("0.2\n");
        // The node is looked up by loop position. A channel past the table or without a stored
        // node is skipped and keeps its children.
        CMenu2* node = i < tree.currMethodChannelNodes.size() ? tree.currMethodChannelNodes[i] : nullptr;
        platform::Con().Print("0.5\n");
        if (node == nullptr) {
            continue;
        }
        MenuClearChildren(node);
        platform::Con().Print("1\n");
        MenuChannelMethod(tree, node, channel, panel);
    }
    platform::Con().Print("FINISH: RebuildMenuPeriferyMode\n");
}

void RebuildCurrMethodMenu(MenuTree& tree, CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    CMenu2* menu = tree.menuCurrMethod;
    if (chrom == nullptr || menu == nullptr) {
        return;
    }
    // The child count before clearing is kept so MenuTopAdjust can move the top row relative to
    // the old length.
    const uint8_t former = menu->GetChildCount();
    MenuClearChildren(menu);
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        CChannel& channel = chrom->GetChannel(i);
        CMenu2* node = MenuCurrMethodChannelItem(menu, channel);
        // Each channel's node is stored under its EqualNumber so later refreshes find it. A number
        // of 16 or more is logged and not stored, but the node is still filled.
        SetMenuChannelNode(tree.currMethodChannelNodes, channel.GetEqualNumber(), node);
        MenuChannelMethod(tree, node, channel, panel);
    }
    MenuCurrMethodCommands(menu, GetLangString(kRebuildLangCurrMethodAlt, 0), panel);
    MenuTopAdjust(menu, former);
}

void RebuildNewMethodMenu(MenuTree& tree, CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    CMenu2* menu = tree.menuNewMethod;
    if (chrom == nullptr || menu == nullptr) {
        return;
    }
    const uint8_t former = menu->GetChildCount();
    MenuClearChildren(menu);
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        CChannel& channel = chrom->GetChannel(i);
        SetMenuChannelNode(tree.newMethodChannelNodes, channel.GetEqualNumber(), MenuNewMethodChannelItem(menu, channel));
    }
    MenuNewMethodCommands(menu, panel);
    MenuTopAdjust(menu, former);
}

void RebuildMenuChannels(MenuTree& tree, CPanel& panel) {
    RebuildCurrMethodMenu(tree, panel);
    RebuildNewMethodMenu(tree, panel);
}

void RebuildMenuChannelRows(MenuTree& tree, CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    CMenu2* root = &tree.Root();
    if (chrom == nullptr || tree.menuMethods == nullptr) {
        return;
    }
    const uint16_t wanted = chrom->GetChannelsCount();
    // The channel rows come in pairs ahead of menuMethods, so half its index is the number of
    // pairs present: at index 6 there are 3. When menuMethods is not a child of the root, none are
    // counted.
    const int methods = root->IndexOf(tree.menuMethods);
    const uint16_t present = methods < 0 ? 0 : static_cast<uint16_t>(methods / 2);
    if (present < wanted) {
        // Missing pairs go in at 2k and 2k+1, name row first, both bound to the channel's unique
        // number. Going from 1 pair to 3 inserts rows at 2, 3, 4 and 5.
        for (uint16_t k = present; k < wanted; ++k) {
            CChannel& channel = chrom->GetChannel(k);
            const auto number = static_cast<int32_t>(channel.GetUniqueNumber());
            InsertChannelRow(root, static_cast<uint8_t>(2 * k), channel.GetName(), number, kRebuildParamStage);
            InsertChannelRow(root, static_cast<uint8_t>(2 * k + 1), GetLangString(kRebuildLangChannelStage, 0),
                             number, kRebuildParamStageTime);
        }
    } else if (wanted < present) {
        // The rows of the channels beyond the count go: nothing refers to them.
        for (uint16_t pair = wanted; pair < present; ++pair) {
            for (int row = 0; row < 2; ++row) {
                // Each removal shifts the later rows down, so index 2*wanted is removed twice per
                // surplus pair. Going from 3 pairs to 1 makes four removals at index 2.
                root->RemoveChild(static_cast<uint8_t>(2 * wanted));
            }
        }
    } else {
        return;
    }
    // Only after an actual change is the view reset to the top with the cursor on row 1.
    root->SetTop(0);
    root->SetCursorRow(1);
}

void MenuTopAdjust(CMenu2* node, uint8_t formerCount) {
    if (node == nullptr) {
        return;
    }
    const uint8_t count = node->GetChildCount();
    // A top on the former last or next-to-last row follows to the new last or next-to-last. With
    // 10 children before, 7 after and top 9, the top becomes 6; a top still past the count then
    // goes to 0.
    if (node->GetTop() == static_cast<uint8_t>(formerCount - 1)) {
        node->SetTop(static_cast<uint8_t>(count - 1));
    }
    if (node->GetTop() == static_cast<uint8_t>(formerCount - 2)) {
        node->SetTop(static_cast<uint8_t>(count - 2));
    }
    if (node->GetTop() > count) {
        node->SetTop(0);
    }
}

void MenuCursorToElement(CMenu2* node, int32_t addrClass, int32_t number, int32_t code) {
    if (node == nullptr) {
        return;
    }
    CMenu2* current = node->CurrentChild();
    const uint8_t count = node->GetChildCount();
    if (current == nullptr || count == 0) {
        return;
    }
    // Classes 0, 4 and 5 match by element number and class 10 by parameter code; any other class
    // leaves the top as it is.
    const bool byElement = addrClass == 0 || addrClass == 4 || addrClass == 5;
    const bool byCommand = addrClass == 10;
    if (!byElement && !byCommand) {
        return;
    }
    auto matches = [&](CMenu2* child) {
        return child->GetClass() == addrClass && (byElement ? child->GetNumber() == number : child->GetParam() == code);
    };
    // When the current child already matches, nothing moves.
    if (matches(current)) {
        return;
    }
    const int row = node->GetCursorRow();
    for (uint8_t i = 0; i < count; ++i) {
        if (matches(node->GetChild(i))) {
            // The top is derived from the match's index and the cursor row, wrapped into
            // 0..count-1. With 10 children and cursor row 2, a match at 5 gives top 4 and a match
            // at 0 gives top 9. Every match sets it, so the last one wins.
            const int top = ((i - row + 1) % count + count) % count;
            node->SetTop(static_cast<uint8_t>(top));
        }
    }
}
