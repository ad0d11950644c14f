#include "ui/MenuRebuild.h"

#include <string>

#include "base/TextUtils.h"
#include "files/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuFactories.h"

namespace {

constexpr uint16_t kRebuildLangChannelStage = 40;
constexpr uint16_t kRebuildLangCurrMethodAlt = 157;
// The channel rows bind what the builder binds: the stage as the channel's parameter table numbers it.
constexpr int32_t kRebuildParamStage = 201;
constexpr int32_t kRebuildParamStageTime = 202;

// A read-only channel row, linked at `position` of the root's children.
void InsertChannelRow(CMenu2* root, uint8_t position, const std::string& utf8Title, int32_t number,
                      int32_t param2) {
    auto* row = new CMenu2();
    std::string title;
    row->SetTitle(Utf8ToDisplayString(title, utf8Title.c_str()));
    row->SetHasValue2(1);
    row->SetClass(0);
    row->SetNumber(number);
    row->SetParam2(param2);
    row->ClearEditable();
    row->SetParent(root);
    if (!root->InsertChild(position, row)) {
        delete row;
    }
}

}  // namespace

void RebuildMenuPeriferyMode(CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    const uint16_t count = chrom == nullptr ? 0 : chrom->GetChannelsCount();
    platform::Con().Printf("RUN: RebuildMenuPeriferyMode %u\n", static_cast<unsigned>(count));
    for (uint16_t i = 0; i < count; ++i) {
        platform::Con().Print("0\n");
        CChannel& channel = chrom->GetChannel(i);
        platform::Con().Print("0.2\n");
        CMenu2* node = i < currMethodChannelNodes.size() ? currMethodChannelNodes[i] : nullptr;
        platform::Con().Print("0.5\n");
        if (node == nullptr) {
            continue;
        }
        MenuClearChildren(node);
        platform::Con().Print("1\n");
        MenuChannelMethod(node, channel, panel);
    }
    platform::Con().Print("FINISH: RebuildMenuPeriferyMode\n");
}

void RebuildCurrMethodMenu(CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr || menuCurrMethod == nullptr) {
        return;
    }
    const uint8_t former = menuCurrMethod->GetChildCount();
    MenuClearChildren(menuCurrMethod);
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        CChannel& channel = chrom->GetChannel(i);
        CMenu2* node = MenuCurrMethodChannelItem(menuCurrMethod, channel);
        SetMenuChannelNode(currMethodChannelNodes, channel.GetEqualNumber(), node);
        MenuChannelMethod(node, channel, panel);
    }
    MenuCurrMethodCommands(menuCurrMethod, GetLangString(kRebuildLangCurrMethodAlt, 0), panel);
    MenuTopAdjust(menuCurrMethod, former);
}

void RebuildNewMethodMenu(CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr || menuNewMethod == nullptr) {
        return;
    }
    const uint8_t former = menuNewMethod->GetChildCount();
    MenuClearChildren(menuNewMethod);
    for (uint16_t i = 0; i < chrom->GetChannelsCount(); ++i) {
        CChannel& channel = chrom->GetChannel(i);
        SetMenuChannelNode(newMethodChannelNodes, channel.GetEqualNumber(),
                           MenuNewMethodChannelItem(menuNewMethod, channel));
    }
    MenuNewMethodCommands(menuNewMethod, panel);
    MenuTopAdjust(menuNewMethod, former);
}

void RebuildMenuChannels(CPanel& panel) {
    RebuildCurrMethodMenu(panel);
    RebuildNewMethodMenu(panel);
}

void RebuildMenuChannelRows(CMenu2* root, CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    if (root == nullptr || chrom == nullptr) {
        return;
    }
    const uint16_t wanted = chrom->GetChannelsCount();
    uint16_t present = 0;
    for (uint8_t i = 0; i < root->GetChildCount(); ++i) {
        if (root->GetChild(i) == menuMethods && menuMethods != nullptr) {
            present = i / 2;
            break;
        }
    }
    if (present < wanted) {
        for (uint16_t k = present; k < wanted; ++k) {
            CChannel& channel = chrom->GetChannel(k);
            const auto number = static_cast<int32_t>(channel.GetUniqueNumber());
            InsertChannelRow(root, static_cast<uint8_t>(2 * k), channel.GetName(), number, kRebuildParamStage);
            InsertChannelRow(root, static_cast<uint8_t>(2 * k + 1), GetLangString(kRebuildLangChannelStage, 0),
                             number, kRebuildParamStageTime);
        }
    } else if (wanted < present) {
        // The rows of the channels beyond the count are freed as they are unlinked: nothing refers to them.
        for (uint16_t pair = wanted; pair < present; ++pair) {
            for (int row = 0; row < 2; ++row) {
                CMenu2* removed = root->GetChild(static_cast<uint8_t>(2 * wanted));
                root->RemoveChild(static_cast<uint8_t>(2 * wanted));
                MenuClearChildren(removed);
                delete removed;
            }
        }
    } else {
        return;
    }
    root->SetTop(0);
    root->SetCursorRow(1);
}

void MenuTopAdjust(CMenu2* node, uint8_t formerCount) {
    if (node == nullptr) {
        return;
    }
    const uint8_t count = node->GetChildCount();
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
    const bool byElement = addrClass == 0 || addrClass == 4 || addrClass == 5;
    const bool byCommand = addrClass == 10;
    if (!byElement && !byCommand) {
        return;
    }
    auto matches = [&](CMenu2* child) {
        return child->GetClass() == addrClass && (byElement ? child->GetNumber() == number : child->GetParam() == code);
    };
    if (matches(current)) {
        return;
    }
    const int row = node->GetCursorRow();
    for (uint8_t i = 0; i < count; ++i) {
        if (matches(node->GetChild(i))) {
            const int top = ((i - row + 1) % count + count) % count;
            node->SetTop(static_cast<uint8_t>(top));
        }
    }
}
