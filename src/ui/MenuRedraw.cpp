// The redraw before each screen: bound values read afresh, and the signal, thermostat and gas overviews
// rebuilt from the model.
#include "ui/MenuRedraw.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/LangStrings.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "ui/Menu2.h"
#include "ui/MenuFactories.h"
#include "ui/MenuScreens.h"
#include "ui/MenuTree.h"

namespace {

// Values the panel reads go in as the front panel's (source 0).
constexpr ParamSource kRedrawSource = 0;

std::string RedrawText(uint16_t id) { return GetLangString(id, 0); }

// GetParametr writes the text into value, reading as source 0, the front panel's.
std::string RedrawValue(CPanel& panel, int32_t addrClass, int32_t number, int32_t param, int32_t sub) {
    std::string value;
    GetParametr(panel, static_cast<uint32_t>(addrClass), static_cast<uint32_t>(number), static_cast<uint32_t>(param),
                      static_cast<uint32_t>(sub), value, kRedrawSource);
    return value;
}

// These classes take the node's number as an element's unique number, which MenuRedraw checks
// against the chromatograph.
bool BoundToElementClass(const CMenu2& node) {
    const int32_t addrClass = node.GetClass();
    return addrClass == 0 || addrClass == 4 || addrClass == 5;
}

// Rebuilt from scratch on each visit: one view row per detector, bound to parameter 121. The title
// is the name plus text 53 and the channel number, or text 123 when the channel reads 0; atoi also
// turns a non-numeric reading into 0.
void RebuildSignals(CMenu2* node, CChromatograph& chromatograph, CPanel& panel) {
    MenuClearChildren(node);
    for (uint16_t i = 0; i < chromatograph.GetDetectorsCount(); ++i) {
        CDetector* detector = chromatograph.GetDetector(i);
        if (detector == nullptr) {
            continue;
        }
        const auto number = static_cast<int32_t>(detector->CElement::GetUniqueNumber());
        const auto channel = static_cast<uint16_t>(std::atoi(RedrawValue(panel, 0, number, 122, 0).c_str()));
        std::string title = detector->CElement::GetName();
        title.append(" ");
        if (channel != 0) {
            title.append(RedrawText(53)).append(std::to_string(channel));
        } else {
            title.append(RedrawText(123));
        }
        MakeMenuView(node, title, 0, number, 121);
    }
}

// The element a thermostat heats, by the thermostat's kind; null when there is none.
CElement* HeatedElement(CChromatograph& chromatograph, CThermostat& thermostat) {
    const uint32_t number = thermostat.GetUniqueNumber();
    switch (thermostat.GetSubType()) {
        case 1: return chromatograph.GetDetectorByThermostat(number, 0);
        case 2:
        case 7: return chromatograph.GetVaporizerByThermostat(number, 0);
        case 3: return chromatograph.GetTapByThermostat(number, 0);
        case 0:
        case 4:
        case 5:
        case 6:
        case 8: return chromatograph.GetSingleThermByThermostat(number, 0);
        default: return nullptr;
    }
}

void RebuildThermOverview(CMenu2* node, CChromatograph& chromatograph) {
    MenuClearChildren(node);
    for (uint16_t i = 0; i < chromatograph.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chromatograph.GetThermostat(i);
        if (thermostat == nullptr) {
            continue;
        }
        const CElement* heated = HeatedElement(chromatograph, *thermostat);
        // When no heated element is found, the row takes the thermostat's own panel name.
        const std::string title = heated != nullptr ? heated->GetPanelName() : thermostat->GetPanelName();
        MakeMenuPair(node, title, 0, static_cast<int32_t>(thermostat->GetUniqueNumber()), 502, 501);
    }
    // The ambient temperature row comes last and appears only when the ambient store has a
    // temperature sensor.
    if (chromatograph.GetAmbientStore().HasTemperatureSensor()) {
        std::string title = RedrawText(4);
        title.append(" ").append(RedrawText(464));
        MakeMenuView(node, title, 0, static_cast<int32_t>(chromatograph.GetUniqueNumber()), 84);
    }
}

void RebuildGasOverview(CMenu2* node, CChromatograph& chromatograph) {
    MenuClearChildren(node);
    const std::string gas = RedrawText(420);
    for (uint16_t i = 0; i < chromatograph.GetRegulatorsCount(); ++i) {
        CRegulator* regulator = chromatograph.GetRegulator(i);
        if (regulator == nullptr) {
            continue;
        }
        // A one-channel regulator gets a plain title; with several channels each title ends in
        // ":c", giving "... name:0", "... name:1". snprintf cuts titles at 95 characters.
        const uint8_t count = regulator->GetChannelCount();
        for (uint8_t c = 0; c < count; ++c) {
            char title[96];
            if (count == 1) {
                std::snprintf(title, sizeof title, "%s %s", gas.c_str(), regulator->GetPanelName().c_str());
            } else {
                std::snprintf(title, sizeof title, "%s %s:%d", gas.c_str(), regulator->GetPanelName().c_str(), c);
            }
            const auto number = static_cast<int32_t>(regulator->GetGasChannel(c).GetUniqueNumber());
            // Flow channels bind parameters 663 and 662, the other channels 692 and 691, each on
            // the gas channel's own unique number.
            if (regulator->IsFlowChannel(c) != 0) {
                MakeMenuPair(node, title, 0, number, 663, 662);
            } else {
                MakeMenuPair(node, title, 0, number, 692, 691);
            }
        }
    }
    if (chromatograph.GetAmbientStore().HasPressureSensor()) {
        std::string title = RedrawText(465);
        title.append(" ").append(RedrawText(355));
        MakeMenuView(node, title, 0, static_cast<int32_t>(chromatograph.GetUniqueNumber()), 85);
    }
}

}  // namespace

void MenuRedraw(MenuTree& tree, CMenu2* previous, CChromatograph& chromatograph, CPanel& panel) {
    CMenu2* root = &tree.Root();
    CMenu2*& current = tree.current;
    // A null current node is reset to the root before anything reads it.
    if (current == nullptr) {
        current = root;
    }
    // Each redraw on a list screen counts listCountdown down, and reaching zero closes the list.
    if (current->GetKind() == MENU_KIND_LIST) {
        --tree.listCountdown;
        if (tree.listCountdown == 0) {
            MenuCloseList(tree);
        }
    }
    // A list screen left for another node is never shown again.
    tree.DropListScreensNotShown();
    // Climbs away from nodes bound to an element the chromatograph no longer has. It stops at the
    // root, at a node that is not element-bound or whose element exists, or at a node whose parent
    // is null or itself.
    while (current != nullptr && current != root && BoundToElementClass(*current) &&
           chromatograph.GetElementByUniqueNumber(static_cast<uint32_t>(current->GetNumber())) == nullptr &&
           current->GetParent() != nullptr && current->GetParent() != current) {
        current = current->GetParent();
    }
    if (current == nullptr) {
        current = root;
        return;
    }
    // The refresh and Reseat run before the overview screens are rebuilt, so the children read
    // below are the rebuilt ones.
    MenuRefreshCurrent(tree, previous, chromatograph, panel);
    tree.Reseat();
    current->DropPrompts();
    if (current == tree.menuSignals) {
        RebuildSignals(current, chromatograph, panel);
    }
    if (current == tree.menuThermOverview) {
        RebuildThermOverview(current, chromatograph);
    }
    if (current == tree.menuGasOverview) {
        RebuildGasOverview(current, chromatograph);
    }
    // Each child with a value is read afresh. Text kinds take the text, and the choice kind takes
    // the number parsed by atoi and cut to 8 bits; other kinds ignore the value.
    for (uint8_t i = 0; i < current->GetChildCount(); ++i) {
        CMenu2* child = current->GetChild(i);
        if (child->HasValue() != 0) {
            const std::string value = RedrawValue(panel, child->GetClass(), child->GetNumber(), child->GetParam(),
                                                  child->GetSub());
            switch (child->GetKind()) {
                case MENU_KIND_NUMBER:
                case MENU_KIND_TIME:
                case MENU_KIND_DATE:
                case MENU_KIND_DOTTED: child->SetValueText(value); break;
                case MENU_KIND_CHOICE: child->SetCaseValue(static_cast<uint8_t>(std::atoi(value.c_str()))); break;
                default: break;
            }
        }
        // The second value is read separately with param2 and sub2 and is set as text whatever the
        // child's kind.
        if (child->HasValue2() != 0) {
            child->SetValue2Text(
                RedrawValue(panel, child->GetClass(), child->GetNumber(), child->GetParam2(), child->GetSub2()));
        }
    }
}
