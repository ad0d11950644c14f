// The bus scheduler's passes over boards of every kind, one pass at a time, with the request log of the
// simulated bus telling which boards a pass served.
#include "bus/BusSheduler.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ShedulerRig.h"
#include "base/CycleStats.h"
#include "bus/Aux.h"
#include "bus/CreateDevice.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimThreads.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"

using Cycles = std::set<int>;
using Bytes = std::vector<uint8_t>;

namespace {

// Joins gtest to the rig, whose members (sheduler, bus, devices, chrom, panel, console and the
// rest) every test below uses directly.
class BusShedulerTest : public ::testing::Test, public shedrig::ShedulerRig {};

}  // namespace

TEST_F(BusShedulerTest, AmplifierSlotsFollowListOrderAndFrequency) {
    CAmplifier& a = AddAmplifier(0x101, 1, 0);
    CAmplifier& b = AddAmplifier(0x102, 2, 0);
    CAmplifier& c = AddAmplifier(0x103, 3, 1);
    sheduler.Prepare();
    // Boards with code 0 take slots 6 and 7 in list order, and the code-1 board takes 2. The slot
    // table then serves a code-1 board again five cycles on, hence c's {2, 7} below.
    EXPECT_EQ(a.GetPollSlot(), 6);
    EXPECT_EQ(b.GetPollSlot(), 7);
    EXPECT_EQ(c.GetPollSlot(), 2);
    // Indexed by bus address, so four entries cover addresses 1 to 3.
    std::vector<Cycles> served(4);
    for (int p = 0; p < 20; ++p) {
        // Read before Pass, which moves the scheduler on to the next cycle.
        const int cycle = sheduler.GetCycle();
        for (uint8_t address : Pass()) {
            served[address].insert(cycle);
        }
    }
    EXPECT_EQ(served[1], (Cycles{6}));
    EXPECT_EQ(served[2], (Cycles{7}));
    EXPECT_EQ(served[3], (Cycles{2, 7}));
}

TEST_F(BusShedulerTest, SlotTables) {
    struct Row {
        uint8_t code;
        uint8_t slot;
        Cycles cycles;
    };
    // Each row is frequency code, slot and the cycles it is served in. Code 0 runs once at its
    // slot, code 1 runs at slot and slot+5, code 2 every third cycle, code 3 every second, and
    // codes 4 and 5 every cycle whatever the slot. Code 6 runs only in cycle 0, while 7 and 255
    // never run.
    const Row rows[] = {
        {0, 6, {6}},       {1, 2, {2, 7}},    {2, 0, {0, 3, 6, 9}},          {3, 1, {1, 3, 5, 7, 9}},
        {4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {5, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {6, 0, {0}},       {7, 0, {}},        {255, 0, {}},
    };
    for (const Row& row : rows) {
        Cycles cycles;
        // One whole round of the scheme, cycle by cycle.
        for (uint8_t c = 0; c < CBusSheduler::kCycles; ++c) {
            if (CBusSheduler::IsAmpSlot(row.code, row.slot, c)) {
                cycles.insert(c);
            }
        }
        EXPECT_EQ(cycles, row.cycles) << int(row.code);
    }
    // Cycles served per gas-board number. Numbers 0 to 2 use offsets 0, 2 and 1, stepping by
    // three; numbers 3 and 4 share {2, 5, 9}.
    const Cycles modules[] = {{0, 3, 6}, {2, 5, 8}, {1, 4, 7}, {2, 5, 9}, {2, 5, 9}};
    for (uint8_t number = 0; number < std::size(modules); ++number) {
        Cycles cycles;
        for (uint8_t c = 0; c < CBusSheduler::kCycles; ++c) {
            if (CBusSheduler::IsModuleSlot(number, c)) {
                cycles.insert(c);
            }
        }
        EXPECT_EQ(cycles, modules[number]) << int(number);
    }
}

TEST_F(BusShedulerTest, AFrequencyChangeReassignsEverySlotBeforeTheChangedBoardsTest) {
    CAmplifier& a = AddAmplifier(0x101, 1, 0);
    CAmplifier& b = AddAmplifier(0x102, 2, 0);
    CAmplifier& c = AddAmplifier(0x103, 3, 1);
    sheduler.Prepare();
    Pass();
    Pass();
    // a's new code-1 slot is 2, so the pass right after the change is the one that serves it.
    ASSERT_EQ(sheduler.GetCycle(), 2);
    // The change makes the scheduler hand out every slot again before the next pass, with a first:
    // a gets slot 2, b alone keeps a code-0 slot (6) and c moves on to 3.
    Detector(a).SetFrequency(1);
    // Reassigned first, a is in slot 2 and so served in this very pass; c moved on to slot 3.
    EXPECT_EQ(Pass(), (std::vector<uint8_t>{1}));
    EXPECT_EQ(a.GetFrequency(), 1);
    EXPECT_EQ(a.GetPollSlot(), 2);
    EXPECT_EQ(b.GetPollSlot(), 6);
    EXPECT_EQ(c.GetPollSlot(), 3);
    // The simulated board's own command log shows the new code reached the board; the code 1 is
    // the command's last byte.
    const auto commands = static_cast<platform::sim::ScriptedBoard*>(bus.FindBoard(0x101))->Commands();
    EXPECT_EQ(commands.back(), (Bytes{15, 1}));
}

TEST_F(BusShedulerTest, ALatePassServesEveryAmplifier) {
    AddAmplifier(0x101, 1, 0);
    AddAmplifier(0x102, 2, 0);
    AddAmplifier(0x103, 3, 1);
    sheduler.Prepare();
    running.AdvanceHundredths(30);
    // No board holds slot 0 (the slots are 6, 7 and 2), so an on-time cycle 0 serves nothing.
    EXPECT_TRUE(Pass().empty());  // cycle 0, 0.30 s after the previous pass
    running.AdvanceHundredths(31);
    // 0.31 s after the previous pass counts as late, so cycle 1 serves all three amplifiers in
    // list order, whatever their slots.
    EXPECT_EQ(Pass(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Pass(), (std::vector<uint8_t>{3}));  // on time again: cycle 2 serves its slot only
}

TEST_F(BusShedulerTest, GasModulesByTheirGasBoardNumber) {
    bustest::AddBoard(bus, 0x301, 4, 3);
    bustest::AddBoard(bus, 0x302, 5, 3);
    Add<CGasModule>(0x301, 4, kBoardGasModule, hub).SetBoardNumber(0);
    Add<CGasModule>(0x302, 5, kBoardGasModule, hub).SetBoardNumber(1);
    sheduler.Prepare();
    // Indexed by address; the modules sit at 4 and 5.
    std::vector<Cycles> served(6);
    for (int p = 0; p < 10; ++p) {
        const int cycle = sheduler.GetCycle();
        for (uint8_t address : Pass()) {
            served[address].insert(cycle);
        }
    }
    // Gas-board numbers 0 and 1 give the module slots {0, 3, 6} and {2, 5, 8} from the slot table.
    EXPECT_EQ(served[4], (Cycles{0, 3, 6}));
    EXPECT_EQ(served[5], (Cycles{2, 5, 8}));
}

TEST_F(BusShedulerTest, FunctionalRegulatorsAreServedTogetherInTheFirstOnesCycles) {
    for (uint8_t address = 6; address <= 8; ++address) {
        bustest::AddBoard(bus, 0x400u + address, address, 4);
        // Only the first board's gas-board number counts.
        Add<CFuncRegulator>(0x400u + address, address, kBoardFuncRegulator, hub).SetBoardNumber(address == 6 ? 1 : 0);
    }
    sheduler.Prepare();
    for (int p = 0; p < 10; ++p) {
        const int cycle = sheduler.GetCycle();
        const std::vector<uint8_t> reads = Pass();
        if (cycle == 2 || cycle == 5 || cycle == 8) {
            EXPECT_EQ(reads, (std::vector<uint8_t>{6, 7, 8})) << cycle;
        } else {
            EXPECT_TRUE(reads.empty()) << cycle;
        }
    }
    // The index runs over the regulators in list order: 0 to 2 are addresses 6 to 8, and index 3
    // is past the end, so it gives nullptr and a console error.
    EXPECT_EQ(sheduler.GetFuncRegulatorsCount(), 3);
    EXPECT_EQ(sheduler.GetFuncRegulator(2)->GetAddress(), 8);
    EXPECT_EQ(sheduler.GetFuncRegulator(3), nullptr);
    EXPECT_NE(console.Text().find("ERROR:CBusSheduler::GetFuncRegulator - Device not Exist"), std::string::npos);
}

TEST_F(BusShedulerTest, PowerModuleInOddCyclesAndOnRequest) {
    Add<CPowerModule>(0x201, 2, kBoardPowerModule, &hub);
    Cycles served;
    sheduler.SetPowerModuleStep([&](CPowerModule&) { served.insert(sheduler.GetCycle()); });
    sheduler.Prepare();
    for (int p = 0; p < 10; ++p) {
        // Raised just before cycle 4's pass, an even cycle that would otherwise have no step.
        if (sheduler.GetCycle() == 4) {
            panel.Status().SetPowerCycleRequest();
        }
        Pass();
    }
    // The odd cycles plus 4; the request is consumed by that step and reads 0 afterwards.
    EXPECT_EQ(served, (Cycles{1, 3, 4, 5, 7, 9}));
    EXPECT_EQ(panel.Status().GetPowerCycleRequest(), 0);
}

TEST_F(BusShedulerTest, AuxBoardInItsSlot) {
    bustest::AddBoard(bus, 0x801, 9, 8);
    CAux& aux = Add<CAux>(0x801, 9, kBoardAux, &hub);
    aux.SetEqualNumber(2);
    aux.Run();
    sheduler.Prepare();
    // Two rounds of passes, with the board served only in cycle 3, its slot for equal number 2.
    EXPECT_EQ(CyclesServed(9, 20), (Cycles{3}));
}

TEST_F(BusShedulerTest, DacTestModeWritesTheScaledValue) {
    // Code 4 puts the amplifier in every cycle, so each Pass below reaches its DAC write.
    CAmplifier& amp = AddAmplifier(0x101, 1, 4);
    sheduler.Prepare();
    chrom.SetDACChecking(1);
    struct Row {
        float volts;
        uint32_t code;
    };
    // The code is volts times 27416, clamped to 0..262143. For example, 9.56166419 V times 27416
    // gives 262143, exactly the top, so 100 V also gives 262143 and -1 V gives 0.
    const Row rows[] = {{1.0f, 27416}, {0.0f, 0}, {9.56166419f, 262143}, {100.0f, 262143}, {-1.0f, 0}};
    for (const Row& row : rows) {
        chrom.SetDACValue(row.volts);
        Pass();
        EXPECT_EQ(dac.value, row.code) << row.volts;
    }
    // Out of test mode only a detector that uses the DAC writes it.
    chrom.SetDACChecking(0);
    // Count of writes so far; a pass with test mode off and the DAC unused must add none.
    const int writes = dac.writes;
    Detector(amp).SetUseDAC(0);
    Pass();
    EXPECT_EQ(dac.writes, writes);
}

TEST_F(BusShedulerTest, ABoardWithElevenReadErrorsWritesNoDacValue) {
    CAmplifier& amp = AddAmplifier(0x101, 1, 4);
    sheduler.Prepare();
    chrom.SetDACChecking(1);
    chrom.SetDACValue(1.0f);
    // Ten errors are counted in advance, so the unplugged board's first failed read is its
    // eleventh. It removes the board and its detector in this very pass, before any DAC write.
    for (int i = 0; i < 10; ++i) {
        amp.IncReadErrors();
    }
    bus.Unplug(0x101);
    Pass();
    EXPECT_EQ(dac.writes, 0);
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(chrom.GetDetectorsCount(), 0);
    EXPECT_NE(console.Text().find("RemoveDevice\n"), std::string::npos);
}

TEST_F(BusShedulerTest, AnUnpluggedGasModuleLeavesAfterElevenFailedReads) {
    // The name the lost-element record shows below comes from this entry.
    devNames.Add("GM", DevNameKey{13, 0});
    bustest::AddBoard(bus, 0x301, 4, 3);
    CGasModule& module = Add<CGasModule>(0x301, 4, kBoardGasModule, hub);
    module.SetEqualNumber(1);
    for (int i = 0; i < 2; ++i) {
        // These two carry the module's unique number and leave with it; the third, with 0x999,
        // stays.
        auto* reg = new CRegulator();
        reg->SetType(TYPE_REG);
        reg->SetUniqueNumber(0x301);
        chrom.AddRegulator(reg);
    }
    auto* other = new CRegulator();
    other->SetType(TYPE_REG);
    other->SetUniqueNumber(0x999);
    chrom.AddRegulator(other);
    // The board behind it is served in every cycle.
    AddAmplifier(0x101, 1, 4);
    sheduler.Prepare();
    ASSERT_TRUE(bus.Unplug(0x301));
    int failedServices = 0;
    std::vector<uint8_t> reads;
    // Capped at 20 passes, so a module that never leaves cannot hang the test.
    while (devices.size() == 2 && failedServices < 20) {
        reads = Pass();
        // A pass whose first request goes to address 4 is one where the unplugged module was
        // tried.
        failedServices += reads.front() == 4 ? 1 : 0;
    }
    EXPECT_EQ(failedServices, 11);
    // The amplifier moved into the gas module's place and is still served in that pass.
    EXPECT_EQ(reads.back(), 1);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->GetBoardUniqueNumber(), 0x101u);
    EXPECT_EQ(Pass(), (std::vector<uint8_t>{1}));

    ASSERT_EQ(chrom.GetRegulatorsCount(), 1);
    EXPECT_EQ(chrom.GetRegulator(0), other);
    EXPECT_EQ(removeList.Size(), 3u);  // two regulators, then the board
    bool lost = false;
    // The loss is reported on the event queue as well as in the panel's lost-elements record
    // checked next.
    for (const MessageRecord& event : bustest::DrainEvents(events)) {
        lost = lost || (event.source == 17 && event.number == 0 && event.code == 1401);
    }
    EXPECT_TRUE(lost);
    ASSERT_EQ(panel.Records().GetLostElementsCount(), 1);
    EXPECT_EQ(panel.Records().GetLostElement(0).Name, "GM");
    // Equal number 1 is shown as 2, as GetCompNumber adds one.
    EXPECT_EQ(panel.Records().GetLostElement(0).Number, 2);
    EXPECT_EQ(panel.Records().GetLostElement(0).Origin, 1);
    EXPECT_NE(console.Text().find("RemoveDevice i_GM\n"), std::string::npos);
    EXPECT_NE(console.Text().find("RUNNING COOLING\n"), std::string::npos);
}

// The amplifier removes itself in its own step; the board behind it moves into its place and must not lose
// its turn.
TEST_F(BusShedulerTest, ABoardBehindAnAmplifierRemovedMidPassIsServedInThatPass) {
    CAmplifier& amp = AddAmplifier(0x101, 1, 4);
    AddAmplifier(0x102, 2, 4);
    Add<CPowerModule>(0x201, 3, kBoardPowerModule, &hub);
    int powerSteps = 0;
    sheduler.SetPowerModuleStep([&](CPowerModule&) { ++powerSteps; });
    sheduler.Prepare();
    // Cycle 0 has no power step, so powerSteps below counts only the step in cycle 1.
    Pass();  // cycle 0: no power module step
    for (int i = 0; i < 10; ++i) {
        amp.IncReadErrors();
    }
    bus.Unplug(0x101);
    const std::vector<uint8_t> reads = Pass();  // cycle 1: the silent amplifier's tries, then the next board
    ASSERT_FALSE(reads.empty());
    // The board that moved into the removed amplifier's place still got its request in that pass.
    EXPECT_EQ(reads.back(), 2);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->GetBoardUniqueNumber(), 0x102u);
    // The power module, now second in the list, still got its odd-cycle step in the same pass.
    EXPECT_EQ(powerSteps, 1);
    EXPECT_EQ(removeList.Size(), 2u);  // the detector, then the board
}

// The PID's lamp counter sums its on-time in whole seconds; a lamp switched on just before the clock's
// hundredths wrap counts the seconds it was on, not the distance to the wrap.
TEST_F(BusShedulerTest, LampCounterAddsTheOnTimeAcrossTheWrapOfTheClock) {
    CAmplifier& amp = AddAmplifier(0x101, 1, 4);
    Detector(amp).SetSubType(DET_PID);
    auto& lamp = dynamic_cast<CPID&>(Detector(amp));
    sheduler.Prepare();
    // The clock is placed 1000 hundredths before its wrap, so the 3000 below carry it across.
    running.AdvanceToBeforeWrap(1000);
    Detector(amp).SetSourceState(1);
    Pass();
    const uint32_t before = lamp.GetCounter();
    running.AdvanceHundredths(3000);
    Detector(amp).SetSourceState(0);
    Pass();
    // 3000 hundredths is 30 s on, whatever the wrap did to the raw clock value.
    EXPECT_EQ(lamp.GetCounter() - before, 30u);
}

TEST_F(BusShedulerTest, WithTheBusDisabledNoBoardIsServedNorSearchedFor) {
    AddAmplifier(0x101, 1, 4);
    // A board waits at address 63, where the search finds new boards, so an enabled bus would talk
    // to it.
    bustest::AddBoard(bus, 0x501, 63, 1);
    chrom.SetBusEnabled(0);
    sheduler.Prepare();
    for (int p = 0; p < 10; ++p) {
        // Cleared before each pass, so each pass is checked on its own requests.
        bus.ClearRequestLog();
        sheduler.Pass();
        EXPECT_TRUE(bus.RequestLog().empty()) << p;
    }
    // Passes on a disabled bus do not advance the cycle.
    EXPECT_EQ(sheduler.GetCycle(), 0);
    EXPECT_EQ(devices.size(), 1u);
}

TEST_F(BusShedulerTest, CreateDeviceByKind) {
    struct Row {
        uint8_t kind;
        uint8_t subType;
        bool programming;
        uint16_t type;
        uint16_t storedSubType;
        uint8_t configured;
    };
    const Row rows[] = {
        {7, 3, false, 255, 0, 1},  // unknown: a plain board, configured, subtype never set
        {1, 12, false, 1, 9, 0},   // amplifier subtypes above 8 become 9
        {1, 5, true, 1, 5, 1},     // configured when it runs its loader
        {5, 2, false, 5, 2, 0},
        {4, 2, false, 4, 0, 0},    // functional regulator: only 0 or 1 is kept
        {4, 1, false, 4, 1, 0},
        {3, 4, false, 3, 0, 0},
        {2, 4, false, 2, 0, 0},
        {8, 1, false, 8, 0, 1},
    };
    // Each row gets its own address from 10 up and a unique number to match.
    uint8_t address = 10;
    for (const Row& row : rows) {
        // Stands for what the search read off the bus; CreateDevice builds a board of that kind
        // from it.
        CDevice identified;
        identified.SetType(row.kind);
        identified.SetSubType(row.subType);
        identified.SetBoardUniqueNumber(0x9000u + address);
        identified.SetName("Board");
        CDevice* board = CreateDevice(busMutex, bus, hub, identified, address, row.programming);
        // The new board is appended to devices and the returned pointer is that last element.
        ASSERT_EQ(board, devices.back().get());
        EXPECT_EQ(board->GetAddress(), address);
        EXPECT_EQ(board->GetType(), row.type) << int(row.kind);
        EXPECT_EQ(board->GetSubType(), row.storedSubType) << int(row.kind);
        EXPECT_EQ(board->IsConfigured(), row.configured) << int(row.kind);
        ++address;
    }
}

TEST_F(BusShedulerTest, CreateDeviceNumbersAmongTheBoardsOfTheKind) {
    const auto create = [&](uint8_t kind, uint8_t subType, uint8_t address) {
        CDevice identified;
        identified.SetType(kind);
        identified.SetSubType(subType);
        identified.SetBoardUniqueNumber(0x9000u + address);
        return CreateDevice(busMutex, bus, hub, identified, address, false);
    };
    // Kind 1 with subtypes 0, 2 and 0, then a kind-5 board. Equal numbers count per kind (0, 1, 2
    // and 0), while dev numbers count per kind and subtype (0, 0, 1).
    CDevice* fid0 = create(1, 0, 1);
    CDevice* ecd = create(1, 2, 2);
    CDevice* fid1 = create(1, 0, 3);
    CDevice* bridge = create(5, 0, 4);
    EXPECT_EQ(fid0->GetEqualNumber(), 0u);
    EXPECT_EQ(ecd->GetEqualNumber(), 1u);
    EXPECT_EQ(fid1->GetEqualNumber(), 2u);
    EXPECT_EQ(bridge->GetEqualNumber(), 0u);
    EXPECT_EQ(fid0->GetDevNumber(), 0);
    EXPECT_EQ(ecd->GetDevNumber(), 0);
    EXPECT_EQ(fid1->GetDevNumber(), 1);
    auto* power0 = static_cast<CPowerModule*>(create(2, 0, 5));
    auto* power1 = static_cast<CPowerModule*>(create(2, 0, 6));
    EXPECT_EQ(power1->GetEqualNumber(), 1u);
    EXPECT_EQ(power0->GetBoardNumber(), 0);
    EXPECT_EQ(power1->GetBoardNumber(), 1);
    auto* module = static_cast<CGasModule*>(create(3, 0, 7));
    // Asked on an empty list, the first free number is what the first gas board gets.
    EXPECT_EQ(module->GetBoardNumber(), GetFirstFreeGasBoardNumber(DeviceList{}, kBoardGasModule));
    auto* regulator = static_cast<CFuncRegulator*>(create(4, 0, 8));
    EXPECT_EQ(regulator->GetAddress(), 8);
    // The regulator is numbered after the module, so it cannot take the module's number.
    EXPECT_NE(regulator->GetBoardNumber(), module->GetBoardNumber());
}

TEST_F(BusShedulerTest, ABoardPluggedBackReplacesItsOldObject) {
    bustest::AddBoard(bus, 0x301, 4, 3);
    Add<CGasModule>(0x301, 4, kBoardGasModule, hub);
    for (int i = 0; i < 2; ++i) {
        auto* reg = new CRegulator();
        reg->SetType(TYPE_REG);
        reg->SetUniqueNumber(0x301);
        chrom.AddRegulator(reg);
    }
    ASSERT_TRUE(bus.Unplug(0x301));
    bus.PlugIn(std::make_unique<platform::sim::ScriptedBoard>(
        platform::sim::SimBoardRecord{0x301, "S301", 3, 0, 1, "GM"}, 20));
    sheduler.SearchProc();
    ASSERT_EQ(devices.size(), 1u);
    // The old object is gone before the new one is numbered, so the list is empty and the lowest
    // free address is 0.
    EXPECT_EQ(devices[0]->GetAddress(), 0);
    EXPECT_EQ(devices[0]->GetType(), kBoardGasModule);
    EXPECT_NE(dynamic_cast<CGasModule*>(devices[0].get()), nullptr);
    EXPECT_EQ(chrom.GetRegulatorsCount(), 0);
    // The two regulators and the old board.
    EXPECT_EQ(removeList.Size(), 3u);
    // Replaced, not lost.
    EXPECT_TRUE(bustest::DrainEvents(events).empty());
    EXPECT_EQ(panel.Records().GetLostElementsCount(), 0);
    EXPECT_NE(console.Text().find("SearchProc Finished\n"), std::string::npos);
}

TEST_F(BusShedulerTest, SearchProcWithoutAFreeAddressDoesNothing) {
    // Every address from 0 to 63 is taken, leaving none for a newcomer.
    for (uint8_t address = 0; address < 64; ++address) {
        auto board = std::make_unique<CDevice>();
        board->SetAddress(address);
        devices.push_back(std::move(board));
    }
    bustest::AddBoard(bus, 0x501, 63, 1);
    sheduler.SearchProc();
    EXPECT_EQ(devices.size(), 64u);
    // No free address means no request at all, even to the waiting board at 63.
    EXPECT_TRUE(bus.RequestLog().empty());
    EXPECT_NE(console.Text().find("ERROR: GetFreeAddress: Free Adresses is empty\n"), std::string::npos);
}

// The timing counters on a stepped clock: a pass is planned for the previous pass's deadline, a power step
// for the plan of its pass; a pass a whole period late is an overrun.
TEST_F(BusShedulerTest, PassAndPowerStepTiming) {
    platform::sim::ManualClock clock(1000000);
    platform::sim::SimThreads threads;
    sheduler.SetPlatform(clock, threads);
    Add<CPowerModule>(0x201, 2, kBoardPowerModule, &hub);
    constexpr uint64_t kStepMicros = 2000;
    sheduler.SetPowerModuleStep([&](CPowerModule&) { clock.Advance(kStepMicros); });
    sheduler.Prepare();
    constexpr uint64_t kPeriod = CBusSheduler::kPeriodMicros;
    // How late each pass starts against the deadline the previous one gave.
    const uint64_t lateness[] = {0, 0, 30000, 0, 0, kPeriod, 3 * kPeriod + 5, 0};
    // The first pass starts exactly on time.
    uint64_t deadline = clock.Now();
    for (uint64_t late : lateness) {
        // Steps the clock to the previous deadline plus this pass's lateness.
        clock.Advance(deadline + late - clock.Now());
        // Pass returns the deadline for the next one.
        deadline = sheduler.Pass();
    }
    const CycleStats& passes = sheduler.GetPassStats();
    EXPECT_EQ(passes.Count(), 8u);
    // Only the passes a whole period or more late count: kPeriod and 3 * kPeriod + 5, not 30000.
    EXPECT_EQ(passes.Overruns(), 2u);
    EXPECT_EQ(passes.MaxLateness(), 3 * kPeriod + 5);
    // The only work that takes clock time is the power step's 2000 µs.
    EXPECT_EQ(passes.MaxDuration(), kStepMicros);
    // Steps in cycles 1, 3, 5 and 7, on time but for the pass of cycle 5.
    const CycleStats& steps = sheduler.GetPowerStepStats();
    EXPECT_EQ(steps.Count(), 4u);
    // The cycle-5 pass started kPeriod late, and its step inherits that lateness.
    EXPECT_EQ(steps.MaxLateness(), kPeriod);
    EXPECT_EQ(steps.Overruns(), 0u);
    EXPECT_EQ(steps.MaxDuration(), kStepMicros);
}
