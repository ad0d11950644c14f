/*
 * Checks the default state of a plain board and the free functions that number boards in a
 * DeviceList. The functions covered are equal numbers per kind, dev numbers per kind and subtype,
 * gas-board numbers shared by gas modules and functional regulators, the lowest free bus address
 * and the stop-all report. Each test builds its list by hand with Add, setting only the fields the
 * function reads. AddGasBoard asks for a number before it appends the board, so a board never
 * counts against its own number.
 */
#include "bus/Device.h"

#include <gtest/gtest.h>

#include "bus/Adapter.h"
#include "bus/Addressing.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "platform/sim/CaptureConsole.h"

using platform::sim::CaptureConsole;

namespace {

// Sets the kind, hands the board to the list and returns the stored one.
CDevice& Add(DeviceList& list, std::unique_ptr<CDevice> board, uint16_t kind) {
    board->SetType(kind);
    list.push_back(std::move(board));
    return *list.back();
}

CDevice& Add(DeviceList& list, uint16_t kind) { return Add(list, std::make_unique<CDevice>(), kind); }

// Numbers a new gas module or functional regulator as its creation does and appends it.
template <class Board>
uint16_t AddGasBoard(DeviceList& list, uint16_t kind) {
    // Static, so every call of one template instance builds its boards on the same bus, mutex and
    // hub.
    static platform::AbsentBusDevice bus;
    static platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    static CAdapter hub;
    // Asked before appending, so the new board does not count against itself.
    const uint16_t n = GetFirstFreeGasBoardNumber(list, kind);
    auto board = std::make_unique<Board>(bus, 0, busMutex, hub);
    board->SetBoardNumber(static_cast<uint8_t>(n));
    Add(list, std::move(board), kind);
    return n;
}

}  // namespace

TEST(DeviceTest, Defaults) {
    CDevice device;
    // A fresh board has unique number 1 and everything else zero or empty.
    EXPECT_EQ(device.GetBoardUniqueNumber(), 1u);
    EXPECT_EQ(device.GetSerialNumber(), "");
    EXPECT_EQ(device.GetHardVersion(), 0);
    EXPECT_EQ(device.GetDevNumber(), 0);
    EXPECT_EQ(device.GetReadErrors(), 0);
    EXPECT_EQ(device.IsConfigured(), 0);
    EXPECT_EQ(device.GetCompNumber(), 1);  // EqualNumber 0 is shown as 1
    device.SetEqualNumber(4);
    EXPECT_EQ(device.GetCompNumber(), 5);
    device.SetConfigured();
    EXPECT_EQ(device.IsConfigured(), 1);
    device.IncReadErrors();
    device.IncReadErrors();
    EXPECT_EQ(device.GetReadErrors(), 2);
    device.ClearReadErrors();
    EXPECT_EQ(device.GetReadErrors(), 0);
}

TEST(DeviceTest, FirstFreeEqualNumberFillsTheGap) {
    DeviceList list;
    Add(list, 3).SetEqualNumber(0);
    Add(list, 3).SetEqualNumber(2);
    Add(list, 2).SetEqualNumber(1);  // another kind does not count
    // Kind 3 holds 0 and 2, so 1 is the lowest free; kind 2 holds only 1, so 0 is.
    EXPECT_EQ(GetFirstFreeEqualNumber(list, 3), 1);
    EXPECT_EQ(GetFirstFreeEqualNumber(list, 2), 0);
}

TEST(DeviceTest, FirstFreeDevNumberPerKindAndSubtype) {
    DeviceList list;
    for (uint16_t subType : {3, 3, 4}) {
        // Subtype 3 twice gives 0 then 1; subtype 4 numbers on its own from 0.
        const uint8_t n = GetFirstFreeDevNumber(list, 1, subType);
        CDevice& board = Add(list, 1);
        board.SetSubType(subType);
        board.SetDevNumber(n);
    }
    EXPECT_EQ(list[0]->GetDevNumber(), 0);
    EXPECT_EQ(list[1]->GetDevNumber(), 1);
    EXPECT_EQ(list[2]->GetDevNumber(), 0);
}

TEST(DeviceTest, GasModulesAndFunctionalRegulatorsShareGasBoardNumbers) {
    DeviceList list;
    auto addGasModule = [&list] { return AddGasBoard<CGasModule>(list, kBoardGasModule); };
    auto addRegulator = [&list] { return AddGasBoard<CFuncRegulator>(list, kBoardFuncRegulator); };
    EXPECT_EQ(addGasModule(), 0);
    EXPECT_EQ(addRegulator(), 1);
    EXPECT_EQ(addRegulator(), 1);  // every functional regulator shares the first one's number
    // 0 and 1 are taken by the module and the regulators, so the next module gets 2.
    EXPECT_EQ(addGasModule(), 2);
}

TEST(DeviceTest, GasBoardNumberOfAnotherKindIsRefused) {
    CaptureConsole console;
    DeviceList list;
    // A power module is not a gas-board kind: the answer is 0 along with a console error.
    EXPECT_EQ(GetFirstFreeGasBoardNumber(list, kBoardPowerModule), 0);
    EXPECT_EQ(console.Text(), "ERROR: GetFirstFreeGasBoardNumber: Free EqualNumbers is empty\n");
}

TEST(DeviceTest, FreeAddressIsTheLowestUnusedAndNoneFreeReadsAs63) {
    CaptureConsole console;
    DeviceList list;
    EXPECT_EQ(GetFreeAddress(list), 0);
    for (uint8_t a : {0, 1, 3}) {
        Add(list, 3).SetAddress(a);
    }
    EXPECT_EQ(GetFreeAddress(list), 2);
    list.clear();
    for (int a = 0; a < 64; ++a) {
        Add(list, 3).SetAddress(static_cast<uint8_t>(a));
    }
    // A full list gives 63, a real address, so only the console line tells it apart.
    EXPECT_EQ(GetFreeAddress(list), 63);
    EXPECT_EQ(console.Text(), "ERROR: GetFreeAddress: Free Adresses is empty\n");
}

TEST(DeviceTest, StopAllDevicesReportsTheListSize) {
    CaptureConsole console;
    DeviceList list;
    Add(list, 3);
    Add(list, kBoardUnknown);
    StopAllDevices(list);
    EXPECT_EQ(console.Text(), "StopAllDevices i_DeviceList->size() = 2\nStopAllDevices End\n");
    // The boards stay in the list; only the report reads its size.
    EXPECT_EQ(list.size(), 2u);
}
