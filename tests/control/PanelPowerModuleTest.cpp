// The panel's work on the power module: the heater map turned into thermostats, vaporizers and single
// thermostats, the look-ups from a thermostat to its map entry, and the emergency stop's relay step.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/TextUtils.h"
#include "bus/PowerModule.h"
#include "control/HeaterMap.h"
#include "services/Locks.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "model/LangStrings.h"
#include "model/ModelRig.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Vaporizer.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

using BoardBytes = std::vector<uint8_t>;

// The simulated board and CPowerModule share this bus address, so the module's frames reach that
// board.
constexpr uint8_t kAddress = 5;

// A bus that notes whether busMutex was held for every frame written.
class WatchedBus : public platform::sim::SimBus {
public:
    // Both references must outlive the bus. The fixture declares clock and locks before bus, so
    // the language builds them first.
    WatchedBus(platform::Clock& clock, platform::Mutex& mutex) : SimBus(clock), mutex_(mutex) {}
    int writes = 0;
    int unlockedWrites = 0;

protected:
    // If try_lock succeeds, busMutex was free during this write, and the write is counted as
    // unlocked. The lock is released at once so that the check leaves the mutex as it found it.
    int DoWrite(const platform::BusFrame& frame) override {
        ++writes;
        if (mutex_.try_lock()) {
            mutex_.unlock();
            ++unlockedWrites;
        }
        return SimBus::DoWrite(frame);
    }

private:
    platform::Mutex& mutex_;
};

// A panel over a model and a device list whose first board is a power module on a simulated power board.
class PanelPowerModuleTest : public ::testing::Test {
protected:
    // The simulated board, with unique number 0x2000, is handed to the bus, and the module is
    // handed to boards. board and power keep raw pointers that were taken before ownership moved.
    // The power module is the only entry in boards, and the panel is wired to the same busMutex
    // that the module uses.
    PanelPowerModuleTest() {
        platform::sim::SimBoardRecord record;
        record.uniqueNumber = 0x2000;
        auto sim = std::make_unique<platform::sim::SimPowerBoard>(record, kAddress);
        board = sim.get();
        bus.AddBoard(std::move(sim));
        auto module = std::make_unique<CPowerModule>(bus, kAddress, locks.busMutex, nullptr);
        power = module.get();
        boards.push_back(std::move(module));
        panel.Wiring().chrom = &chrom;
        panel.Wiring().deviceList = &boards;
        panel.Wiring().busMutex = &locks.busMutex;
        panel.Wiring().globalTime = &running.clock;
        panel.Wiring().removeList = &removeList;
    }

    // The heater number is the map channel whose entry ConfigureHeaterChannel applies to this
    // thermostat.
    CThermostat* AddThermostat(uint8_t heater) {
        auto* thermostat = new CThermostat();
        thermostat->SetHeaterNumber(heater);
        chrom.AddThermostat(thermostat);
        return thermostat;
    }
    // Sets the map entry of a channel and configures it.
    void Map(uint8_t channel, uint8_t kind, uint8_t number) {
        power->SetThermType(channel, kind);
        power->SetThermNumber(channel, number);
        panel.ConfigureHeaterChannel(channel);
    }
    // Vaporizers and single thermostats are linked to their thermostat by its unique number, which
    // is reached through CElement. The four helpers below look them up by that number.
    uint32_t Owner(CThermostat* thermostat) { return static_cast<CElement&>(*thermostat).GetUniqueNumber(); }
    uint16_t Vaporizers(CThermostat* t) { return chrom.GetVaporizersCountByThermostat(Owner(t)); }
    uint16_t SingleTherms(CThermostat* t) { return chrom.GetSingleThermsCountByThermostat(Owner(t)); }
    CVaporizer* Vaporizer(CThermostat* t, uint16_t n) { return chrom.GetVaporizerByThermostat(Owner(t), n); }
    CSingleTherm* SingleTherm(CThermostat* t, uint16_t n) { return chrom.GetSingleThermByThermostat(Owner(t), n); }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock{1000000};
    UnitLocks locks;
    WatchedBus bus{clock, locks.busMutex};
    platform::sim::SimPowerBoard* board = nullptr;
    CPowerModule* power = nullptr;
    DeviceList boards;
    model_rig::RunningClock running{100 * 100};
    RemoveList removeList;
    CChromatograph chrom;
    CPanel panel;
};

}  // namespace

TEST_F(PanelPowerModuleTest, DefaultMapChannelZeroIsAPlainThermostat) {
    CThermostat* thermostat = AddThermostat(0);
    // Kind 1 on channel 0 gives the thermostat subtype 1 and a panel name built from language
    // string 332, entry 1, and the map number. It creates no vaporizer and no single thermostat.
    Map(0, 1, 1);
    EXPECT_EQ(thermostat->GetSubType(), 1);
    EXPECT_EQ(thermostat->GetPanelName(), GetLangString(332, 1) + "1");
    EXPECT_EQ(chrom.GetVaporizersCount(), 0);
    EXPECT_EQ(chrom.GetSingleThermsCount(), 0);
}

// What each map kind makes on its channel.
TEST_F(PanelPowerModuleTest, ElementsByKind) {
    // For each map kind the table gives the vaporizers made, the single thermostats made and the
    // subtype of those single thermostats.
    const struct {
        uint8_t kind;
        uint16_t vaporizers;
        uint16_t singles;
        uint16_t singleSubType;
    } cases[] = {{0, 0, 1, 1}, {1, 0, 0, 0},  {2, 1, 0, 0}, {3, 0, 0, 0}, {4, 0, 1, 2}, {5, 0, 1, 3},
                 {6, 0, 1, 4}, {7, 2, 0, 0}, {8, 0, 2, 3}, {9, 0, 1, 5}, {10, 0, 0, 0}, {11, 0, 0, 0}};
    CThermostat* thermostat = AddThermostat(2);
    // The same thermostat is remapped kind after kind, so each case also checks what the previous
    // kind's elements turn into. A single thermostat's number is the map number 3 plus its index,
    // which gives 3, or 3 and 4 for kind 8.
    for (const auto& c : cases) {
        Map(2, c.kind, 3);
        EXPECT_EQ(thermostat->GetSubType(), c.kind);
        EXPECT_EQ(Vaporizers(thermostat), c.vaporizers) << int{c.kind};
        // ASSERT stops the case before SingleTherm indexes an element that is not there.
        ASSERT_EQ(SingleTherms(thermostat), c.singles) << int{c.kind};
        for (uint16_t k = 0; k < c.singles; ++k) {
            EXPECT_EQ(SingleTherm(thermostat, k)->GetSubType(), c.singleSubType) << int{c.kind};
            EXPECT_EQ(SingleTherm(thermostat, k)->GetThermNumber(), 3 + k) << int{c.kind};
            EXPECT_EQ(SingleTherm(thermostat, k)->GetThermostat(), thermostat);
        }
    }
}

TEST_F(PanelPowerModuleTest, SecondVaporizerComesAndGoesWithKindSeven) {
    CThermostat* thermostat = AddThermostat(3);
    // Kind 2 makes one vaporizer, numbered after the map number 4 and named "-4" from the language
    // strings.
    Map(3, 2, 4);
    ASSERT_EQ(Vaporizers(thermostat), 1);
    CVaporizer* first = Vaporizer(thermostat, 0);
    EXPECT_EQ(first->GetNumber(), 4);
    EXPECT_EQ(first->GetType(), TYPE_VAP);
    EXPECT_EQ(first->GetName(), FormatWithNumber("%s-%d", GetLangString(32, 0), 4));
    EXPECT_EQ(first->GetPanelName(), FormatWithNumber("%s-%d", GetLangString(63, 0), 4));

    // Kind 7 keeps the first vaporizer and adds a second, numbered one past the map number, 5.
    Map(3, 7, 4);
    ASSERT_EQ(Vaporizers(thermostat), 2);
    EXPECT_EQ(Vaporizer(thermostat, 0), first);  // kept, not made again
    EXPECT_EQ(Vaporizer(thermostat, 1)->GetNumber(), 5);
    EXPECT_EQ(Vaporizer(thermostat, 1)->GetName(), FormatWithNumber("%s-%d", GetLangString(32, 0), 5));

    // Going back to kind 2 drops the second vaporizer from the thermostat, and the vaporizer goes
    // onto the remove list.
    Map(3, 2, 4);
    ASSERT_EQ(Vaporizers(thermostat), 1);
    EXPECT_EQ(Vaporizer(thermostat, 0), first);
    EXPECT_EQ(removeList.Size(), 1u);  // the second waits for its deletion
}

TEST_F(PanelPowerModuleTest, KindThreeRemovesTheColumnSingleThermostat) {
    // The model gets a channel, so the column single thermostat made by kind 0 can be placed in
    // channel 0.
    chrom.AddChannel(CChannel(nullptr));
    CThermostat* thermostat = AddThermostat(1);
    Map(1, 0, 1);
    CSingleTherm* column = SingleTherm(thermostat, 0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetType(), TYPE_ST);
    EXPECT_EQ(column->GetSubType(), CSingleTherm::kSubTypeColumn);
    EXPECT_EQ(column->GetName(), GetLangString(73, 0));
    EXPECT_EQ(column->GetPanelName(), GetLangString(72, 0));
    EXPECT_TRUE(chrom.GetChannel(0).HasElement(column->GetUniqueNumber()));
    // Configuring the same entry again reuses the existing column thermostat and does not add
    // another one.
    Map(1, 0, 1);  // again: the same one
    EXPECT_EQ(chrom.GetSingleThermsCount(), 1);
    EXPECT_EQ(SingleTherm(thermostat, 0), column);

    // Kind 3 takes the column thermostat out of the model and out of its channel, and hands it to
    // the remove list.
    Map(1, 3, 1);
    EXPECT_EQ(chrom.GetSingleThermsCount(), 0);
    EXPECT_EQ(chrom.GetChannel(0).GetSingleThermsCount(), 0);
    EXPECT_EQ(removeList.Size(), 1u);
}

TEST_F(PanelPowerModuleTest, KindEightFromOneZoneGetsItsSecondZone) {
    CThermostat* thermostat = AddThermostat(6);
    Map(6, 5, 2);
    CSingleTherm* zone = SingleTherm(thermostat, 0);
    ASSERT_NE(zone, nullptr);
    // Going from kind 5, one zone numbered 2, to kind 8 keeps that zone and adds a second numbered
    // 3.
    Map(6, 8, 2);
    ASSERT_EQ(SingleTherms(thermostat), 2);
    EXPECT_EQ(SingleTherm(thermostat, 0), zone);
    EXPECT_EQ(SingleTherm(thermostat, 1)->GetThermNumber(), 3);
    EXPECT_EQ(SingleTherm(thermostat, 1)->GetName(), FormatWithNumber("%s-%d", GetLangString(34, 0), 3));
}

TEST_F(PanelPowerModuleTest, ThermostatsOfAKindAreNumberedByMapNumberThenChannel) {
    CThermostat* a = AddThermostat(3);
    CThermostat* b = AddThermostat(4);
    CThermostat* c = AddThermostat(5);
    CThermostat* other = AddThermostat(0);
    // Channel 0 gets kind 1 without being configured, so it never joins the kind 2 thermostats.
    power->SetThermType(0, 1);
    Map(3, 2, 2);
    Map(4, 2, 1);
    // Among the kind 2 thermostats, equal numbers go by map number first: b with 1 gets 0. The two
    // thermostats with number 2 then go by channel, a on 3 before c on 5.
    Map(5, 2, 2);  // the same number as channel 3: after it
    EXPECT_EQ(a->GetEqualNumber(), 1u);
    EXPECT_EQ(b->GetEqualNumber(), 0u);
    EXPECT_EQ(c->GetEqualNumber(), 2u);
    EXPECT_EQ(other->GetEqualNumber(), 0u);
}

TEST_F(PanelPowerModuleTest, LookUpsByMapEntry) {
    CThermostat* a = AddThermostat(3);
    // Heater 13 is past the map, so the look-ups for this thermostat find no entry.
    CThermostat* column = AddThermostat(13);
    Map(3, 2, 2);
    EXPECT_EQ(panel.GetHeaterThermNumber(a), 2);
    EXPECT_EQ(GetHeaterThermType(panel.GetDeviceList(), a), 2);
    EXPECT_EQ(panel.GetThermostatByHeaterKind(2, 2), a);
    EXPECT_EQ(panel.GetThermostatByHeaterKind(2, 1), nullptr);
    EXPECT_EQ(panel.GetHeaterThermNumber(nullptr), 0);
    EXPECT_EQ(GetHeaterThermType(panel.GetDeviceList(), nullptr), 0);
    // Past the map: no number, and the board's own error line for the kind.
    console.Clear();
    // The number look-up returns 0 without writing anything, while the type look-up returns 0
    // after the board writes its own error line.
    EXPECT_EQ(panel.GetHeaterThermNumber(column), 0);
    EXPECT_FALSE(console.Contains("ERROR"));
    EXPECT_EQ(GetHeaterThermType(panel.GetDeviceList(), column), 0);
    EXPECT_TRUE(console.Contains("ERROR: CPowerModule::GetThermType \n"));
}

TEST_F(PanelPowerModuleTest, NothingChangesOutsideTheMap) {
    CThermostat* thermostat = AddThermostat(13);
    thermostat->SetSubType(0);
    // Channel 13 is outside the map, and channel 4 has no thermostat, so neither call changes a
    // name, a subtype or a count.
    panel.ConfigureHeaterChannel(13);
    panel.ConfigureHeaterChannel(4);  // no thermostat
    EXPECT_EQ(thermostat->GetPanelName(), "");
    EXPECT_EQ(chrom.GetVaporizersCount() + chrom.GetSingleThermsCount(), 0);
}

TEST_F(PanelPowerModuleTest, WithoutPowerModuleNothingIsFound) {
    // With no power module, ConfigureHeaterChannel leaves the subtype at 5 and both map look-ups
    // return 0.
    boards.clear();
    CThermostat* first = AddThermostat(3);
    AddThermostat(4);
    first->SetSubType(5);
    panel.ConfigureHeaterChannel(3);
    EXPECT_EQ(first->GetSubType(), 5);
    EXPECT_EQ(chrom.GetSingleThermsCount(), 0);
    EXPECT_EQ(panel.GetHeaterThermNumber(first), 0);
    EXPECT_EQ(GetHeaterThermType(panel.GetDeviceList(), first), 0);
    // Kind 0 with number 0 still finds the first thermostat added, the one on heater 3.
    EXPECT_EQ(panel.GetThermostatByHeaterKind(0, 0), first);
    EXPECT_EQ(panel.GetThermostatByHeaterKind(2, 1), nullptr);
}

TEST_F(PanelPowerModuleTest, EmergencyStopSwitchesTheRelayOffUnderTheBusLock) {
    // The relay is active beforehand, so the stop has a command to send.
    power->SetRelayActive(1);
    panel.EmergencyStop();
    // The stop sends exactly one command frame and one data write to the board, and clears the
    // module's relay flag.
    EXPECT_EQ(board->Commands(), (std::vector<BoardBytes>{{10, 255, 0}}));
    EXPECT_EQ(board->DataWrites(), (std::vector<BoardBytes>{{3, 8, 5, 20}}));
    EXPECT_EQ(power->IsRelayActive(), 0);
    EXPECT_GT(bus.writes, 0);
    // At least one frame is written, and none of them is written while busMutex is free.
    EXPECT_EQ(bus.unlockedWrites, 0);
}

TEST_F(PanelPowerModuleTest, EmergencyStopDuringAFirmwareTransferLeavesTheBusAlone) {
    power->SetRelayActive(1);
    // The bus is turned off, and below the test thread holds busMutex through its lock_guard for
    // the whole stop.
    chrom.SetBusEnabled(0);
    // The transfer holds the bus; the stop must not wait for it.
    std::lock_guard<platform::Mutex> transfer(locks.busMutex);
    panel.EmergencyStop();
    // No frame is written, yet the module's relay flag is cleared all the same.
    EXPECT_EQ(bus.writes, 0);
    EXPECT_EQ(power->IsRelayActive(), 0);  // the control step switches the relay off once the bus is back
}
