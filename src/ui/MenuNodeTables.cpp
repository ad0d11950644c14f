#include "ui/MenuNodeTables.h"

#include <algorithm>

#include "model/Element.h"
#include "platform/Console.h"
#include "ui/MenuBuilder.h"

MenuElementNodes currMethodElementNodes;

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

void MenuElementNodes::Forget(const CMenu2* node) {
    constexpr uint16_t kTabledTypes[] = {TYPE_VAP, TYPE_DET, TYPE_ST, TYPE_CLAPAN, TYPE_TAP, TYPE_INJ, TYPE_ED, TYPE_GI};
    for (const uint16_t type : kTabledTypes) {
        const std::span<CMenu2*> table = TableOf(type);
        std::replace_if(table.begin(), table.end(), [node](const CMenu2* entry) { return entry == node; }, nullptr);
    }
}

void ForgetMenuNode(const CMenu2* node) {
    currMethodElementNodes.Forget(node);
    ForgetMenuBuilderNode(node);
}
