// The bus thread itself, stepped on a manual clock: its period, hot plug in cycle 0 and a pass that ends
// in an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "ShedulerRig.h"
#include "bus/PowerModule.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimAmplifierBoard.h"
#include "platform/sim/SimThreads.h"

namespace {

class BusShedulerThreadTest : public ::testing::Test, public shedrig::ShedulerRig {
protected:
    BusShedulerThreadTest() { sheduler.SetPlatform(clock, threads); }
    ~BusShedulerThreadTest() override { sheduler.Stop(); }

    void StartAndWait() {
        sheduler.Start();
        ASSERT_TRUE(clock.WaitForSleepers(1));
    }
    // One period: the thread runs one pass and sleeps again.
    void Period() {
        clock.Advance(CBusSheduler::kPeriodMicros);
        ASSERT_TRUE(clock.WaitForSleepers(1));
    }
    size_t Boards() {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        return devices.size();
    }

    platform::sim::ManualClock clock{5000000};
    platform::sim::SimThreads threads;
};

}  // namespace

TEST_F(BusShedulerThreadTest, AnAmplifierPluggedInAt63IsFoundInCycleZero) {
    AddAmplifier(0x101, 0, 4);
    StartAndWait();
    EXPECT_EQ(threads.RequestedPriority("BusShedulerCycleProc"), 99);
    bus.PlugIn(std::make_unique<platform::sim::SimAmplifierBoard>(
        platform::sim::SimBoardRecord{0x0F1D, "S0F1D", 1, 0, 1, "FID"}, 7, busClock));
    for (int cycle = 1; cycle <= 9; ++cycle) {
        Period();
        EXPECT_EQ(Boards(), 1u) << cycle;
    }
    Period();
    std::lock_guard<platform::Mutex> hold(mainMutex);
    ASSERT_EQ(devices.size(), 2u);
    CDevice& board = *devices[1];
    EXPECT_EQ(board.GetAddress(), 1);  // the lowest free one
    EXPECT_EQ(board.GetType(), kBoardAmplifier);
    EXPECT_EQ(bus.FindBoard(0x0F1D)->Address(), 1);
    CDetector* detector = chrom.GetDetectorByBoardUniqueNumber(0x0F1D);
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(detector->GetSubType(), DET_FID);
}

TEST_F(BusShedulerThreadTest, APassThatThrowsReleasesBothLocksAndWaitsItsPeriod) {
    bustest::AddBoard(bus, 0x201, 2, 2);
    Add<CPowerModule>(0x201, 2, kBoardPowerModule, &hub);
    std::atomic<int> steps{0};
    sheduler.SetPowerModuleStep([&](CPowerModule&) {
        std::lock_guard<platform::Mutex> hold(busMutex);
        if (steps.fetch_add(1) == 0) {
            throw std::runtime_error("lookup failed");
        }
    });
    StartAndWait();
    Period();  // cycle 1 throws
    EXPECT_EQ(steps.load(), 1);
    EXPECT_EQ(sheduler.GetCycle(), 1);
    ASSERT_TRUE(mainMutex.try_lock());
    ASSERT_TRUE(busMutex.try_lock());
    busMutex.unlock();
    mainMutex.unlock();
    // Appended rather than concatenated (g++ 12 warns falsely on operator+ here).
    std::string caught(25, '\n');
    caught.append("BusShedulerCycle catch").append(30, '\n');
    EXPECT_NE(console.Text().find(caught), std::string::npos);
    Period();  // cycle 1 again, served this time
    EXPECT_EQ(steps.load(), 2);
    EXPECT_EQ(sheduler.GetCycle(), 2);
}

TEST_F(BusShedulerThreadTest, AFailedStartIsSaid) {
    threads.FailNextStarts(1);
    sheduler.Start();
    EXPECT_NE(console.Text().find("CBusSheduler: BusShedulerCycleProcThread not created(((\n"), std::string::npos);
}

TEST_F(BusShedulerThreadTest, ThePeriodRunsFromTheMomentThePassHoldsTheModel) {
    StartAndWait();
    ASSERT_EQ(sheduler.GetCycle(), 1);
    mainMutex.lock();
    clock.Advance(CBusSheduler::kPeriodMicros);
    clock.Advance(200000);  // the model stays held by another thread meanwhile
    mainMutex.unlock();
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(sheduler.GetCycle(), 2);
    // No catching up: the next pass comes a whole period after the late one took the model.
    clock.Advance(CBusSheduler::kPeriodMicros - 1);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(sheduler.GetCycle(), 2);
    clock.Advance(1);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_EQ(sheduler.GetCycle(), 3);
}

TEST_F(BusShedulerThreadTest, AStopEndsAPassThatPausesBetweenExchanges) {
    // The bus pauses on the thread's own stepped clock, as on the simulated unit.
    platform::sim::SimBus pausingBus{clock};
    CBusSheduler pausing{pausingBus, busMutex, hub, PanelShedulerHooks(panel), mainMutex};
    pausing.SetPlatform(clock, threads);
    pausing.Start();
    // Cycle 0's search pauses after its first address command, with the model and the bus held.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    ASSERT_EQ(pausing.GetCycle(), 0);
    ASSERT_FALSE(mainMutex.try_lock());
    pausing.Stop();
    ASSERT_TRUE(mainMutex.try_lock());
    ASSERT_TRUE(busMutex.try_lock());
    busMutex.unlock();
    mainMutex.unlock();
    EXPECT_EQ(pausing.GetCycle(), 1);  // the pass ran to its end
    // Started again, its pauses wait for the clock once more.
    pausing.Start();
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_FALSE(mainMutex.try_lock());
    pausing.Stop();
}
