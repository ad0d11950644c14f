#pragma once

// A model of elements over the panel's parameter access, a node to fill and the language texts the element
// submenus name, each text telling its own number ("T<n>", list entries "T<n>.<entry>").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/LanguageFiles.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "params/RegulatedElementRig.h"
#include "ui/Menu2.h"

namespace menu_collect_rig {

struct Row {
    int32_t addrClass;
    int32_t number;
    int32_t param;
    int32_t sub;
    std::string title;
};

// The texts the element submenus name; the ones with entries by mode are lists.
inline const std::vector<int>& CollectTextIds() {
    static const std::vector<int> ids = [] {
        std::vector<int> all = {3,   4,   12,  13,  14,  15,  16,  29,  33,  35,  52,  66,  68,  69,  70,  71,  72,
                                80,  81,  82,  83,  84,  90,  91,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103,
                                104, 105, 106, 107, 108, 109, 110, 113, 114, 116, 117, 118, 129, 130, 132, 138, 174,
                                193, 194, 195, 196, 197, 198, 202, 203, 205, 206, 211, 216, 270, 273, 274, 275, 276,
                                284, 354, 355, 356, 359, 360, 364, 369, 413, 419, 428, 457, 463, 479, 480, 482, 487,
                                489, 503, 504, 505, 525, 530, 531, 532, 537, 539, 543, 553, 555, 557, 570};
        for (int id = 168; id <= 171; ++id) {
            all.push_back(id);
        }
        for (int id = 247; id <= 261; ++id) {
            all.push_back(id);
        }
        for (int id = 547; id <= 552; ++id) {
            all.push_back(id);
        }
        return all;
    }();
    return ids;
}
constexpr int kCollectListIds[] = {358, 363, 368, 373, 485};
constexpr int kCollectListHolder = 30000;

// Each text tells its own number: "T<n>", list entries "T<n>.<entry>". `blank` empties them all again, so
// the process-wide table reads as before for the tests that follow in the same program.
inline void LoadCollectTexts(bool blank = false) {
    std::string strings = "[STRINGS]\n";
    std::string lists = "[STRING_LISTS]\n";
    for (int id : CollectTextIds()) {
        strings.append(std::to_string(id)).append("=");
        if (!blank) {
            strings.append("T").append(std::to_string(id));
        }
        strings.append("\n");
    }
    for (int id : kCollectListIds) {
        lists.append(std::to_string(id)).append("=");
        for (int entry = 0; entry < 3; ++entry) {
            const int holder = kCollectListHolder + id * 10 + entry;
            strings.append(std::to_string(holder)).append("=");
            if (!blank) {
                strings.append("T").append(std::to_string(id)).append(".").append(std::to_string(entry));
                lists.append(std::to_string(holder)).append(";");
            }
            strings.append("\n");
        }
        lists.append("\n");
    }
    LoadLanguageText(UnitLanguageTable(), strings + lists);
}

// Further texts for the screens beyond the element submenus, each "T<n>"; `blank` empties them again.
inline void LoadNumberedTexts(const std::vector<int>& ids, bool blank = false) {
    std::string strings = "[STRINGS]\n";
    for (int id : ids) {
        strings.append(std::to_string(id)).append("=");
        if (!blank) {
            strings.append("T").append(std::to_string(id));
        }
        strings.append("\n");
    }
    LoadLanguageText(UnitLanguageTable(), strings);
}

class CollectTest : public regulated_rig::RegulatedElementTest {
protected:
    void SetUp() override {
        RegulatedElementTest::SetUp();
        LoadCollectTexts();
        node.SetParent(&node);
        node.SetTitle("node");
    }
    void TearDown() override {
        MenuClearChildren(&node);
        LoadCollectTexts(true);
    }

    // Gives the element the next unique number, so the panel's access finds it.
    template <typename T>
    T* Numbered(T* element) {
        // Through the root: detectors and regulators keep their board's number under the same name.
        static_cast<CElement*>(element)->SetUniqueNumber(nextNumber++);
        return element;
    }
    CRegulator* GasRegulator(uint8_t kind, uint8_t channels = 1) {
        CRegulator* regulator = AddRegulator(0, regulatorCount++, channels);
        static_cast<CElement*>(regulator)->SetUniqueNumber(nextNumber++);
        for (uint8_t c = 0; c < channels; ++c) {
            regulator->GetGasChannel(c).SetKind(kind);
            regulator->GetGasChannel(c).SetUniqueNumber(nextNumber++);
        }
        return regulator;
    }
    // The number a row binds.
    static int32_t Uid(const CElement& element) { return static_cast<int32_t>(element.GetUniqueNumber()); }
    CThermostat* NumberedThermostat(uint8_t heater) { return Numbered(AddThermostat(heater)); }
    CTap* AddNumberedTap(uint8_t virtualType) {
        auto* tap = Numbered(model_rig::Make<CTap>(TYPE_TAP));
        tap->SetVirtualType(virtualType);
        chrom.AddTap(tap);
        return tap;
    }
    // An injector fed by its own in-port with the given regulators.
    CInjector* AddNumberedInjector(uint16_t columnType, CRegulator* first, CRegulator* second = nullptr) {
        auto* inPort = Numbered(model_rig::Make<CInPort>(TYPE_INPORT));
        chrom.AddInPort(inPort);
        inPort->SetRegulator(0, first);
        if (second != nullptr) {
            inPort->SetRegulator(1, second);
        }
        auto* injector = Numbered(model_rig::Make<CInjector>(TYPE_INJ, columnType));
        chrom.AddInjector(injector);
        injector->SetInPort(inPort);
        return injector;
    }

    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (uint8_t i = 0; i < node.GetChildCount(); ++i) {
            CMenu2* child = node.GetChild(i);
            rows.push_back({child->GetClass(), child->GetNumber(), child->GetParam(), child->GetSub(), child->GetTitle()});
        }
        return rows;
    }
    std::vector<int32_t> Params() {
        std::vector<int32_t> params;
        for (const Row& row : Rows()) {
            params.push_back(row.param);
        }
        return params;
    }
    std::vector<int32_t> Subs() {
        std::vector<int32_t> subs;
        for (const Row& row : Rows()) {
            subs.push_back(row.sub);
        }
        return subs;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (const Row& row : Rows()) {
            titles.push_back(row.title);
        }
        return titles;
    }

    CMenu2 node;
    uint32_t nextNumber = 500;
    uint8_t regulatorCount = 0;
};

}  // namespace menu_collect_rig
