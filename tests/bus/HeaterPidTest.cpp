#include "bus/HeaterPid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "BusTestSupport.h"
#include "bus/PowerModule.h"
#include "services/Locks.h"

namespace {

// A board with no hub: the routines need only its control state and its door flag.
struct PidRig {
    bustest::SteppingClock clock;
    platform::sim::SimBus bus{clock};
    UnitLocks locks;
    CPowerModule board{bus, 5, locks.busMutex, nullptr};

    uint16_t A(uint8_t kind, int32_t setPoint, int32_t measured, uint8_t channel = 0) {
        PidTerms terms;
        uint8_t failure = 0;
        return CalcPowerPid(board, channel, kind, measured, setPoint, terms, failure);
    }
};

TEST(HeaterPidTest, RoutineASaturatesFarFromTheSetPoint) {
    const struct {
        uint8_t kind;
        int32_t setPoint;
        int32_t measured;
        uint8_t door;
        uint16_t output;
    } cases[] = {
        {0, 100000, 40000, 0, 4095},   // e = 60000
        {5, 150000, 90000, 0, 2047},   // a kind-5 zone at most 150 degrees gets half power
        {5, 200000, 140000, 0, 4095},
        {6, 100000, 120000, 0, 0},     // e = -20000
        {0, 100000, 40000, 1, 0},      // the door is open
    };
    for (const auto& c : cases) {
        PidRig rig;
        rig.board.SetDoorOpen(c.door);
        EXPECT_EQ(rig.A(c.kind, c.setPoint, c.measured), c.output) << int{c.kind} << " " << c.setPoint;
    }
}

// A falling error with a large bend used to wrap the 16-bit D term into heating 9 degrees above the set point.
TEST(HeaterPidTest, RoutineABrakingTermNeverTurnsIntoHeating) {
    PidRig rig;
    rig.A(2, 100000, 55000);  // e = 45000
    EXPECT_EQ(rig.A(2, 100000, 109000), 0);  // e = -9000
}

TEST(HeaterPidTest, RoutineAReportsAHeaterThatDoesNotHeatOnce) {
    for (const int32_t rise : {5000, 15000}) {
        PidRig rig;
        int failures = 0;
        for (int n = 0; n < 300; ++n) {
            PidTerms terms;
            uint8_t failure = 0;
            const int32_t measured = 25000 + rise * std::min(n, 150) / 150;
            EXPECT_EQ(CalcPowerPid(rig.board, 3, 0, measured, 200000, terms, failure), 4095);
            failures += failure;
        }
        EXPECT_EQ(failures, rise < 10000 ? 1 : 0) << rise;
    }
}

TEST(HeaterPidTest, RoutineBSoftStartsFromTenDegreesBelow) {
    PidRig rig;
    PidTerms terms;
    uint8_t failure = 0;
    int32_t effective = 0;
    const int32_t setPoint = 80000;
    EXPECT_EQ(CalcPowerPidSoftStart(rig.board, 1, 2, 60000, setPoint, terms, effective, 1000, failure), 4095);
    CalcPowerPidSoftStart(rig.board, 1, 2, 75000, setPoint, terms, effective, 1000, failure);
    EXPECT_EQ(effective, setPoint - 10000);
    CalcPowerPidSoftStart(rig.board, 1, 2, 75000, setPoint, terms, effective, 1000 + 4990, failure);
    EXPECT_LT(effective, setPoint);
    CalcPowerPidSoftStart(rig.board, 1, 2, 75000, setPoint, terms, effective, 1000 + 5000, failure);
    EXPECT_EQ(effective, setPoint);
}

// Each board keeps its own controller state: the same heater channel on a second board starts afresh.
TEST(HeaterPidTest, BoardsDoNotShareControllerState) {
    PidRig first;
    PidRig second;
    first.A(0, 100000, 99000, 4);
    first.A(0, 100000, 99000, 4);
    EXPECT_NE(first.board.GetControlState().integral[4], 0);
    EXPECT_EQ(second.board.GetControlState().integral[4], 0);
}

}  // namespace
