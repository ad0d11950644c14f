// The front panel under random keys on the whole simulated unit: while the operator (a fixed-seed random
// one) types, boards leave the bus and come back and the liquid sampler falls silent long enough to be
// removed and then announces itself again. After every keyboard pass the simulated display shows exactly
// what the renderer believes it shows and the cursor stays on a child row; the sanitizers of the test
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
#include "platform/sim/SimPlatform.h"
#include "ui/KeyBoard.h"
#include "ui/KeyDispatch.h"
#include "ui/Menu2.h"
#include "ui/MenuShow.h"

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

    simunit::SimUnitRig unit{Options()};
};

TEST_F(PanelMonkey, RandomKeysWhileBoardsAndTheSamplerComeAndGoKeepTheDisplayAndCursorSound) {
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(unit.DriveUntil("CKeyBoard: KeyBoardProc created)))\n", 120));
    ASSERT_TRUE(unit.RunUntil([&] { return unit.Unit().chrom.GetExtDevsCount() == 1; }, 30));
    CKeyBoard& keyboard = *unit.Routine().GetKeyBoard();
    platform::sim::SimI2CBus& panel = unit.Platform().SimulatedI2C();

    std::mt19937 random(kSeed);
    std::vector<int> weights;
    for (const WeightedKey& key : kKeyTable) {
        weights.push_back(key.weight);
    }
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());

    const auto started = std::chrono::steady_clock::now();
    size_t nextEvent = 0;
    std::set<std::string> screens;
    std::set<uint32_t> missed;
    for (int k = 0; k < kKeys; ++k) {
        while (nextEvent < std::size(kEvents) && kEvents[nextEvent].atKey == k) {
            ASSERT_NO_FATAL_FAILURE(Apply(kEvents[nextEvent]));
            ++nextEvent;
        }
        const uint8_t key = kKeyTable[pick(random)].code;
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
        ASSERT_GE(current->GetCursorRow(), 1) << "after key " << k << " (" << int{key} << ")";
        ASSERT_LE(current->GetCursorRow(), 3) << "after key " << k << " (" << int{key} << ")";
        screens.insert(current->GetTitle());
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

}  // namespace panel_monkey_test
