// Storing and finding the nodes of channels and elements by kind and number.
#include "ui/MenuNodeTables.h"

#include <algorithm>

#include "model/Element.h"
#include "platform/Console.h"

// An EqualNumber at or beyond kMenuChannelNodes is logged and dropped, so the table never grows
// and the other entries stay as they were. For example, EqualNumber 16 prints the error with 16
// and 16.
void SetMenuChannelNode(MenuChannelNodes& table, uint32_t equalNumber, CMenu2* node) {
    if (equalNumber >= table.size()) {
        platform::Con().Printf("ERROR: menu channel node: EqualNumber %u beyond %zu\n",
                               static_cast<unsigned>(equalNumber), table.size());
        return;
    }
    table[equalNumber] = node;
}

// Each returned span views one array of this struct, so a write through it lands in that array. An
// unknown type gets an empty span, so Get answers null for it and Set logs "beyond 0" and fails.
std::span<CMenu2*> MenuElementNodes::TableOf(uint16_t elementType) {
    switch (elementType) {
        case TYPE_VAP: return vaporizers;
        case TYPE_DET: return detectors;
        case TYPE_ST: return singleTherms;
        case TYPE_CLAPAN: return valves;
        case TYPE_TAP: return taps;
        case TYPE_INJ: return injectors;
        case TYPE_ED: return extDevs;
        case TYPE_GI: return gasIndicators;
        default: return {};
    }
}

CMenu2* MenuElementNodes::Get(uint16_t elementType, uint32_t equalNumber) {
    const std::span<CMenu2*> table = TableOf(elementType);
    return equalNumber < table.size() ? table[equalNumber] : nullptr;
}

bool MenuElementNodes::Set(uint16_t elementType, uint32_t equalNumber, CMenu2* node) {
    const std::span<CMenu2*> table = TableOf(elementType);
    if (equalNumber >= table.size()) {
        platform::Con().Printf("ERROR: menu node table of type %u: EqualNumber %u beyond %zu\n",
                               static_cast<unsigned>(elementType), static_cast<unsigned>(equalNumber), table.size());
        return false;
    }
    table[equalNumber] = node;
    return true;
}

namespace menu_node_tables {
constexpr uint16_t kTabledTypes[] = {TYPE_VAP, TYPE_DET, TYPE_ST, TYPE_CLAPAN, TYPE_TAP, TYPE_INJ, TYPE_ED, TYPE_GI};
}  // namespace menu_node_tables

// A null node is refused up front because empty entries are null, and the search would otherwise
// report the first empty slot as a match.
bool MenuElementNodes::Find(const CMenu2* node, uint16_t& elementType, uint32_t& equalNumber) {
    if (node == nullptr) {
        return false;
    }
    // Tables are searched in kTabledTypes order and the first hit wins, so a node stored under two
    // types reports the earlier one. The offset in the table is the EqualNumber: a node in taps[3]
    // gives TYPE_TAP and 3.
    for (const uint16_t type : menu_node_tables::kTabledTypes) {
        const std::span<CMenu2*> table = TableOf(type);
        const auto found = std::find(table.begin(), table.end(), node);
        if (found != table.end()) {
            elementType = type;
            equalNumber = static_cast<uint32_t>(found - table.begin());
            return true;
        }
    }
    return false;
}

// Every entry equal to the node is set to null in all eight tables, so a node stored more than
// once leaves no stale pointer behind.
void MenuElementNodes::Forget(const CMenu2* node) {
    for (const uint16_t type : menu_node_tables::kTabledTypes) {
        const std::span<CMenu2*> table = TableOf(type);
        std::replace_if(table.begin(), table.end(), [node](const CMenu2* entry) { return entry == node; }, nullptr);
    }
}

bool MenuBoardNodes::Set(uint32_t index, CMenu2* node) {
    if (index >= nodes.size()) {
        platform::Con().Printf("ERROR: menu board node table: index %u beyond %zu\n", static_cast<unsigned>(index),
                               nodes.size());
        return false;
    }
    nodes[index] = node;
    return true;
}

// Null is refused for the same reason as in Find: empty entries are null and would match.
int MenuBoardNodes::IndexOf(const CMenu2* node) const {
    if (node == nullptr) {
        return -1;
    }
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    return found == nodes.end() ? -1 : static_cast<int>(found - nodes.begin());
}

void MenuBoardNodes::Forget(const CMenu2* node) {
    std::replace_if(nodes.begin(), nodes.end(), [node](const CMenu2* entry) { return entry == node; }, nullptr);
}

int MenuSectionNodes::ChannelOf(const CMenu2* node) const {
    if (node == nullptr) {
        return -1;
    }
    const auto found = std::find(channels.begin(), channels.end(), node);
    return found == channels.end() ? -1 : static_cast<int>(found - channels.begin());
}

void MenuSectionNodes::Forget(const CMenu2* node) {
    // The all-elements node and the channel entries are cleared independently, so a node held in
    // both places is cleared in both.
    if (all == node) {
        all = nullptr;
    }
    std::replace_if(channels.begin(), channels.end(), [node](const CMenu2* entry) { return entry == node; }, nullptr);
}
