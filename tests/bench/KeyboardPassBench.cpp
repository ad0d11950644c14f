// One keyboard pass (the live refresh and value fetch of MenuRedraw, then MenuShow) on the largest node the
// refresh rebuilds from the model, over the full simulated instrument: the keyboard thread does this under
// mainMutex every 100 ms while the operator looks at that screen, beside the bus passes of every 90 ms.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "FullUnit.h"
#include "base/TextUtils.h"
#include "files/LanguageFiles.h"
#include "platform/sim/SimLanguageFile.h"
#include "ui/I2CPanel.h"
#include "ui/KeyBoard.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuShow.h"
#include "ui/MenuTree.h"

namespace keyboard_pass_bench {

size_t SubtreeSize(CMenu2* node) {
    size_t size = 0;
    for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
        size += 1 + SubtreeSize(node->GetChild(i));
    }
    return size;
}

// The menu tree of the full instrument with the panel's display on the simulated I2C bus.
struct PanelOnFullUnit {
    PanelOnFullUnit() {
        LoadLanguageText(UnitLanguageTable(), platform::sim::ShippedLanguageFile());
        SetPanelI2CBus(&unit.platform.GetI2C());
        unit.panel.Wiring().menu = &tree;
        MenuBuilder(tree, unit.panel);
    }
    ~PanelOnFullUnit() {
        unit.panel.Wiring().menu = nullptr;
        SetPanelI2CBus(nullptr);
    }
    PanelOnFullUnit(const PanelOnFullUnit&) = delete;
    PanelOnFullUnit& operator=(const PanelOnFullUnit&) = delete;

    // The operator stays on the node on display: the pass after the one that entered it.
    void Pass() {
        MenuRedraw(tree, tree.current, unit.chrom, unit.panel);
        MenuShow(tree.display, tree.current, 0, "");
    }

    // Of the nodes the refresh rebuilds, the one whose rows make the most nodes once refreshed.
    CMenu2* LargestDynamicNode(size_t& size) {
        CMenu2* const candidates[] = {tree.menuInfoMore,       tree.menuService,       tree.menuBoards,
                                      tree.menuInfo,           tree.menuCurrMethod,    tree.menuNewMethod,
                                      tree.menuConfig,         tree.sectionDetectors,  tree.sectionThermostats,
                                      tree.sectionVaporizers,  tree.sectionTaps,       tree.sectionPeripherals,
                                      tree.menuLoadMethod,     tree.menuDeleteMethod};
        CMenu2* largest = nullptr;
        size = 0;
        for (CMenu2* candidate : candidates) {
            if (candidate == nullptr) {
                continue;
            }
            tree.current = candidate;
            MenuRedraw(tree, &tree.Root(), unit.chrom, unit.panel);
            const size_t rows = SubtreeSize(tree.current);
            if (tree.current == candidate && rows > size) {
                size = rows;
                largest = candidate;
            }
        }
        return largest;
    }

    benchrig::FullUnit unit;
    // The keyboard's menu.
    MenuTree& tree = unit.keyboard.Menu();
};

void BM_KeyboardPassOnLargestDynamicNode(benchmark::State& state) {
    PanelOnFullUnit panel;
    std::unique_lock<platform::Mutex> model(panel.unit.mainMutex);
    size_t size = 0;
    CMenu2* node = panel.LargestDynamicNode(size);
    if (node == nullptr) {
        state.SkipWithError("no dynamic node");
        return;
    }
    panel.tree.current = node;
    panel.Pass();
    for (auto _ : state) {
        panel.Pass();
        benchmark::DoNotOptimize(panel.tree.current);
    }
    state.SetLabel(DisplayToUtf8(node->GetTitle()) + ", " + std::to_string(size) + " nodes");
}
BENCHMARK(BM_KeyboardPassOnLargestDynamicNode)->Unit(benchmark::kMicrosecond);

}  // namespace keyboard_pass_bench
