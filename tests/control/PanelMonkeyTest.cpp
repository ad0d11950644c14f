// The front panel under random keys on the whole simulated unit. In one run, while the operator (a fixed-seed
// random one) types, boards leave the bus and come back and the liquid sampler falls silent long enough to be
// removed and then announces itself again; in another, a PC writes configuration rows between the keys (the
// channel count, the channels of elements, virtual devices added and removed), as a configuration upload does.
// After every keyboard pass the simulated display shows exactly what the renderer believes it shows, the
// cursor stays on a child row and the node on display is a node of the menu tree; the sanitizers of the test
// command watch the menu tree being rebuilt under the keyboard thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "control/PanelRig.h"
#include "control/SimUnitRig.h"
#include "control/TestMethod.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "platform/sim/SimPlatform.h"
#include "ui/KeyBoard.h"
#include "ui/KeyDispatch.h"
#include "ui/Menu2.h"
#include "ui/MenuShow.h"
#include "ui/MenuTree.h"

namespace panel_monkey_test {

// One key a keyboard pass. Enough passes for a board to be missed and found again and for the sampler's
// silence to outlast the link's 21 s, and few enough that the run stays within seconds under the
// sanitizers and the board's emulator.
constexpr int kKeys = 700;
constexpr uint64_t kPassMicros = 100000;
constexpr uint32_t kSeed = 20261214;
constexpr uint32_t kGasModule = 0x300;
constexpr unsigned kSamplerPort = 0;

// What happens to the instrument at a key: boards leave and return, the sampler falls silent and returns.
struct InstrumentEvent {
    int atKey;
    enum class Kind { Unplug, Plug, Silent, Speaks } kind;
    uint32_t board;
};
constexpr InstrumentEvent kEvents[] = {
    {20, InstrumentEvent::Kind::Unplug, test_method::kTcd},
    {50, InstrumentEvent::Kind::Silent, 0},
    {200, InstrumentEvent::Kind::Plug, test_method::kTcd},
    {300, InstrumentEvent::Kind::Unplug, kGasModule},
    {330, InstrumentEvent::Kind::Speaks, 0},
    {420, InstrumentEvent::Kind::Unplug, test_method::kFid},
    {520, InstrumentEvent::Kind::Plug, kGasModule},
    {600, InstrumentEvent::Kind::Plug, test_method::kFid},
};

// The panel's keys with their weights: moving about and Enter most, so that the walk goes deep between the
// jumps of the section keys; INFO and SETTING a little more, for their double presses.
struct WeightedKey {
    uint8_t code;
    int weight;
};
constexpr WeightedKey kKeyTable[] = {
    {KB_KEY_UP, 10},       {KB_KEY_DOWN, 16},    {KB_KEY_ENTER, 16},     {KB_KEY_BACK, 6},
    {KB_KEY_0, 1},         {1, 1},               {2, 1},                 {3, 1},
    {4, 1},                {5, 1},               {6, 1},                 {7, 1},
    {8, 1},                {KB_KEY_9, 1},        {KB_KEY_DOT, 2},        {KB_KEY_BS, 1},
    {KB_KEY_ONOFF, 2},     {KB_KEY_CONTROL, 1},  {KB_KEY_METHOD, 1},     {KB_KEY_DETECTOR, 1},
    {KB_KEY_SIGNAL, 1},    {KB_KEY_COOLING, 1},  {KB_KEY_TAP, 1},        {KB_KEY_THERMOSTAT, 1},
    {KB_KEY_CONFIG, 1},    {KB_KEY_INFO, 2},     {KB_KEY_PERIFERY, 1},   {KB_KEY_VAPORIZER, 1},
    {KB_KEY_SETTING, 2},   {KB_KEY_CHANNEL1, 1}, {KB_KEY_CHANNEL2, 1},   {KB_KEY_CHANNEL_N, 1},
};

// The operator of the PC's run keeps to the menus a PC's rows rebuild: the methods, the element sections and
// the configuration.
constexpr WeightedKey kMethodKeyTable[] = {
    {KB_KEY_UP, 8},        {KB_KEY_DOWN, 12},     {KB_KEY_ENTER, 14},     {KB_KEY_BACK, 4},
    {KB_KEY_0, 1},         {5, 1},                {KB_KEY_DOT, 1},        {KB_KEY_ONOFF, 1},
    {KB_KEY_METHOD, 5},    {KB_KEY_DETECTOR, 1},  {KB_KEY_TAP, 1},        {KB_KEY_CONFIG, 2},
    {KB_KEY_PERIFERY, 1},  {KB_KEY_VAPORIZER, 1}, {KB_KEY_THERMOSTAT, 1}, {KB_KEY_CONTROL, 1},
};

class PanelMonkey : public ::testing::Test {
protected:
    static simunit::SimUnitOptions Options() {
        simunit::SimUnitOptions options;
        options.args = {"--accessory", std::to_string(kSamplerPort) + "=AS"};
        return options;
    }

    void Apply(const InstrumentEvent& event) {
        platform::sim::SimPlatform& sim = unit.Platform();
        switch (event.kind) {
            case InstrumentEvent::Kind::Unplug:
                ASSERT_TRUE(sim.UnplugBoard(event.board));
                break;
            case InstrumentEvent::Kind::Plug:
                ASSERT_TRUE(sim.PlugBoard(event.board));
                break;
            case InstrumentEvent::Kind::Silent:
            case InstrumentEvent::Kind::Speaks:
                ASSERT_NE(sim.AccessoryOnPort(kSamplerPort), nullptr);
                sim.AccessoryOnPort(kSamplerPort)->SetSilent(event.kind == InstrumentEvent::Kind::Silent);
                break;
        }
    }

    bool BoardPresent(uint32_t uniqueNumber) {
        for (const auto& board : unit.Unit().devices) {
            if (board->GetBoardUniqueNumber() == uniqueNumber) {
                return true;
            }
        }
        return false;
    }

    template <size_t N>
    void StartUp(const WeightedKey (&table)[N]) {
        ASSERT_TRUE(unit.Start());
        ASSERT_TRUE(unit.DriveUntil("CKeyBoard: KeyBoardProc created)))\n", 120));
        ASSERT_TRUE(unit.RunUntil([&] { return unit.Unit().chrom.GetExtDevsCount() == 1; }, 30));
        keys.assign(std::begin(table), std::end(table));
        std::vector<int> weights;
        for (const WeightedKey& key : keys) {
            weights.push_back(key.weight);
        }
        pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }

    // Whether `node` is `under` or lies in its subtree.
    static bool InSubtree(CMenu2* under, const CMenu2* node) {
        if (under == node) {
            return true;
        }
        for (uint8_t i = 0; i < under->GetChildCount(); ++i) {
            if (InSubtree(under->GetChild(i), node)) {
                return true;
            }
        }
        return false;
    }
    // A node of the tree, or a list screen over one (list screens are in no parent's children).
    static bool LiveNode(CMenu2* root, CMenu2* node) {
        for (int depth = 0; node != nullptr && node->GetKind() == MENU_KIND_LIST && depth < 16; ++depth) {
            node = node->GetParent();
        }
        return node != nullptr && InSubtree(root, node);
    }

    // The operator's way into a channel of the new or the current method: the key that takes him on, or
    // KB_KEY_NONE once he is there.
    struct Dive {
        CMenu2* MenuTree::*menu = nullptr;
        uint8_t channel = 0;
        int keysLeft = 0;
    };
    uint8_t DiveKey() {
        const auto model = unit.TakeModel();
        MenuTree& tree = unit.Routine().GetKeyBoard()->Menu();
        CMenu2* menu = tree.*dive.menu;
        CMenu2* target = menu != nullptr && dive.channel < menu->GetChildCount() ? menu->GetChild(dive.channel) : nullptr;
        if (dive.keysLeft-- <= 0 || target == nullptr || tree.current == target) {
            return KB_KEY_NONE;
        }
        for (CMenu2* at : {menu, tree.menuMethods}) {
            if (tree.current == at) {
                CMenu2* next = at == menu ? target : menu;
                return at->CurrentChild() == next ? KB_KEY_ENTER : KB_KEY_DOWN;
            }
        }
        return KB_KEY_METHOD;
    }

    // One key (the next of a dive, else a random one), a keyboard pass, and what must hold after it.
    void PressAndCheck(int k) {
        CKeyBoard& keyboard = *unit.Routine().GetKeyBoard();
        platform::sim::SimI2CBus& panel = unit.Platform().SimulatedI2C();
        uint8_t key = dive.menu != nullptr ? DiveKey() : static_cast<uint8_t>(KB_KEY_NONE);
        if (key == KB_KEY_NONE) {
            dive = Dive{};
            key = keys[pick(random)].code;
        }
        ASSERT_TRUE(panel.PushKey(key));
        unit.Step(kPassMicros);
        ASSERT_FALSE(unit.Ended()) << "the unit ended after key " << k << " (" << int{key} << ")";

        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        const auto shown = panel.Snapshot();
        for (int row = 0; row < kScreenRows; ++row) {
            const std::string display(shown.rows[row].begin(), shown.rows[row].end());
            const std::string shadow(keyboard.Menu().display.shadow.data() + row * kScreenColumns, kScreenColumns);
            ASSERT_EQ(display, shadow) << "row " << row << " after key " << k << " (" << int{key} << ")";
        }
        CMenu2* current = keyboard.GetCurrMenu();
        ASSERT_NE(current, nullptr) << "after key " << k;
        ASSERT_TRUE(LiveNode(keyboard.GetMenuRoot(), current)) << "after key " << k << " (" << int{key} << ")";
        ASSERT_GE(current->GetCursorRow(), 1) << "after key " << k << " (" << int{key} << ")";
        ASSERT_LE(current->GetCursorRow(), 3) << "after key " << k << " (" << int{key} << ")";
        screens.insert(current->GetTitle());
    }

    simunit::SimUnitRig unit{Options()};
    std::mt19937 random{kSeed};
    std::vector<WeightedKey> keys;
    std::discrete_distribution<size_t> pick;
    Dive dive;
    std::set<std::string> screens;
};

TEST_F(PanelMonkey, RandomKeysWhileBoardsAndTheSamplerComeAndGoKeepTheDisplayAndCursorSound) {
    ASSERT_NO_FATAL_FAILURE(StartUp(kKeyTable));

    const auto started = std::chrono::steady_clock::now();
    size_t nextEvent = 0;
    std::set<uint32_t> missed;
    for (int k = 0; k < kKeys; ++k) {
        while (nextEvent < std::size(kEvents) && kEvents[nextEvent].atKey == k) {
            ASSERT_NO_FATAL_FAILURE(Apply(kEvents[nextEvent]));
            ++nextEvent;
        }
        ASSERT_NO_FATAL_FAILURE(PressAndCheck(k));
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        for (const InstrumentEvent& event : kEvents) {
            if (event.kind == InstrumentEvent::Kind::Unplug && !BoardPresent(event.board)) {
                missed.insert(event.board);
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("panel monkey: %d keys over %zu screens in %.2f s\n", kKeys, screens.size(), seconds);
    ASSERT_EQ(nextEvent, std::size(kEvents));
    // The keys reached the dispatcher (a pass of a loaded host may still hold the last few).
    EXPECT_GE(panel_rig::CountOf(unit.Console(), "prKey = "), static_cast<size_t>(kKeys - 10));

    // The instrument really changed under the keys: every unplugged board was missed and the sampler removed,
    // and all of them come back.
    for (const InstrumentEvent& event : kEvents) {
        if (event.kind == InstrumentEvent::Kind::Unplug) {
            EXPECT_EQ(missed.count(event.board), 1u) << std::hex << event.board;
        }
    }
    EXPECT_TRUE(unit.Console().Contains("REMOVE DEVICE Completed\n"));
    EXPECT_TRUE(unit.RunUntil(
        [&] {
            return unit.Unit().chrom.GetExtDevsCount() == 1 && BoardPresent(test_method::kTcd) &&
                   BoardPresent(test_method::kFid) && BoardPresent(kGasModule);
        },
        60));
}

// A PC's configuration rows, as a configuration upload writes them: the instrument's channel count, an
// element's channel, a virtual device added or the first one removed.
class PcConfigWriter {
public:
    enum class Row { ChanCount, Channel, Add, Remove };

    explicit PcConfigWriter(uint32_t seed) : random(seed) {}

    // One row, with the model held; which one it was. The channel count comes twice as often as each other
    // row: it rebuilds the method menus.
    Row Write(CPanel& panel, CChromatograph& chrom) {
        constexpr Row kRows[] = {Row::ChanCount, Row::ChanCount, Row::Channel, Row::Add, Row::Remove};
        Row row = kRows[std::uniform_int_distribution<size_t>(0, std::size(kRows) - 1)(random)];
        if (row == Row::Remove && panel.GetVirtualDevCount() == 0) {
            row = Row::Add;
        }
        if (row == Row::Add && panel.GetVirtualDevCount() >= kMostVirtualDevices) {
            row = Row::Remove;
        }
        switch (row) {
            case Row::ChanCount:
                // Now and then the count it has already: an upload repeats it.
                SetParametr(panel, 0, chrom.GetUniqueNumber(), kParamChanCount, 0,
                                  Number(1, kMostChannels), kFromPc);
                break;
            case Row::Channel:
                if (CElement* element = AnyElement(chrom)) {
                    SetParametr(panel, 0, element->GetUniqueNumber(), kParamChannel, 0,
                                      Number(0, chrom.GetChannelsCount()), kFromPc);
                }
                break;
            case Row::Add:
                SetParametr(panel, kInstrumentClass, 0, kParamAddDevice, 0, Number(0, kVirtualKinds - 1), kFromPc);
                break;
            case Row::Remove:
                SetParametr(panel, kInstrumentClass, 0, kParamRemoveDevice, 0, ParamValue::Text("0"), kFromPc);
                break;
        }
        // No PC reads the change notices here: room for what follows.
        panel.Connections().Changes().Clear(kFromPc);
        return row;
    }

private:
    static constexpr ParamSource kFromPc = 1;
    static constexpr uint32_t kInstrumentClass = 10;
    static constexpr uint32_t kParamChanCount = 71;     // "ChanCount=", of the chromatograph
    static constexpr uint32_t kParamChannel = 122;      // "Channel=", of an element
    static constexpr uint32_t kParamAddDevice = 16;     // "AD", the kind counted from 0
    static constexpr uint32_t kParamRemoveDevice = 17;  // "RD", the position counted from 0
    static constexpr int kVirtualKinds = 6;
    static constexpr int kMostChannels = 3;
    static constexpr uint8_t kMostVirtualDevices = 6;

    ParamValue Number(int low, int high) {
        return ParamValue::Text(std::to_string(std::uniform_int_distribution<int>(low, high)(random)));
    }
    // A detector, tap or valve, or a virtual device the rows added.
    CElement* AnyElement(CChromatograph& chrom) {
        std::vector<CElement*> elements;
        for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
            elements.push_back(chrom.GetDetector(i));
        }
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            elements.push_back(chrom.GetTap(i));
        }
        for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
            elements.push_back(chrom.GetExtDev(i));
        }
        if (elements.empty()) {
            return nullptr;
        }
        return elements[std::uniform_int_distribution<size_t>(0, elements.size() - 1)(random)];
    }

    std::mt19937 random;
};

TEST_F(PanelMonkey, RandomKeysWhileAPcWritesConfigurationRowsKeepTheMenuOnLiveNodes) {
    ASSERT_NO_FATAL_FAILURE(StartUp(kMethodKeyTable));
    constexpr int kPcKeys = 900;
    // A row before about every other key; a dive into the method menus about every tenth, of a dozen keys
    // at most.
    constexpr int kRowEvery = 2;
    constexpr int kDiveEvery = 10;
    constexpr int kDiveKeys = 12;
    PcConfigWriter pc(kSeed + 1);
    std::set<uint16_t> channelCounts;
    std::set<PcConfigWriter::Row> rows;
    for (int k = 0; k < kPcKeys; ++k) {
        // Now and then the operator goes straight into a channel of the new or the current method, where the
        // rows of the channel count rebuild under him; the random keys take him on from there.
        if (dive.menu == nullptr && std::uniform_int_distribution<int>(0, kDiveEvery - 1)(random) == 0) {
            const bool current = std::uniform_int_distribution<int>(0, 1)(random) == 1;
            dive.menu = current ? &MenuTree::menuCurrMethod : &MenuTree::menuNewMethod;
            dive.channel = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 1)(random));
            dive.keysLeft = kDiveKeys;
        }
        if (std::uniform_int_distribution<int>(0, kRowEvery - 1)(random) == 0) {
            const auto model = unit.TakeModel();
            ASSERT_TRUE(model.owns_lock());
            rows.insert(pc.Write(unit.Unit().panel, unit.Unit().chrom));
            channelCounts.insert(unit.Unit().chrom.GetChannelsCount());
        }
        ASSERT_NO_FATAL_FAILURE(PressAndCheck(k));
    }
    std::printf("panel monkey with a PC: %d keys over %zu screens\n", kPcKeys, screens.size());
    EXPECT_GE(panel_rig::CountOf(unit.Console(), "prKey = "), static_cast<size_t>(kPcKeys - 10));
    // Every kind of row was written, and the channel count really moved.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_GE(channelCounts.size(), 2u);
}

}  // namespace panel_monkey_test
