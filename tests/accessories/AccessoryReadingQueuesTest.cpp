// The readings every accessory kind queues for each PC connection: how many a connection keeps, what a
// connection with a full queue misses, and which queues a re-established connection empties.
#include <gtest/gtest.h>

#include <memory>

#include "accessories/AGS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/HydroSensor.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"

namespace {

// Which connections' queues ClearComputerData (connection) empties.
enum class ClearScope { kThatConnection, kEveryConnection, kNone };

// One stream of readings: how the device side pushes a reported value, how the PC side counts and pops it
// (in the unit the PC is given), and what a new PC connection does to it.
struct ReadingStreamCase {
    // Printed by SCOPED_TRACE, so a failing check names the stream it came from.
    const char* name;
    // Builds a fresh device of the stream's kind, so every case and every clearing trial starts
    // with empty queues.
    std::unique_ptr<CExtDev> (*make)();
    // Takes the raw count as the device reports it; the pop side gives it back scaled by unit.
    void (*push)(CExtDev&, uint16_t);
    size_t (*count)(CExtDev&, uint8_t);
    // Widens each kind's popped value to double, so one set of checks with one tolerance covers
    // every kind.
    double (*pop)(CExtDev&, uint8_t);
    double unit;  // what one pushed count reads as
    // Drives the expected counts in ANewConnectionEmptiesWhatTheKindSays.
    ClearScope clear;
};

// Each instantiation is a plain function with no capture, which is what the make pointer in
// ReadingStreamCase needs.
template <typename Device>
std::unique_ptr<CExtDev> MakeReadingKind() {
    return std::make_unique<Device>();
}
// A static_cast downcast is defined only when the device really is a Device; each row's make and
// lambdas name the same kind to keep that true.
template <typename Device>
Device& ReadingDevice(CExtDev& device) {
    return static_cast<Device&>(device);
}

// The lambdas capture nothing, so they convert to the plain function pointers of
// ReadingStreamCase. AVS and TDS appear in several rows, each on its own device, so one stream
// never feeds another's counts here; streams sharing a device are checked in the last test.
const ReadingStreamCase kReadingStreams[] = {
    {"AGS tap", MakeReadingKind<CAGS>, [](CExtDev& d, uint16_t v) { ReadingDevice<CAGS>(d).AddMeasuredTapTemp(v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CAGS>(d).GetComputerDataCount(c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CAGS>(d).PopComputerData(c)}; }, 0.1,
     ClearScope::kThatConnection},
    {"AVS probe", MakeReadingKind<CAVS>, [](CExtDev& d, uint16_t v) { ReadingDevice<CAVS>(d).AddMeasuredProbeTemp(v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CAVS>(d).GetProbeTempCount(c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CAVS>(d).PopProbeTemp(c)}; }, 0.1,
     ClearScope::kThatConnection},
    {"AVS tap", MakeReadingKind<CAVS>, [](CExtDev& d, uint16_t v) { ReadingDevice<CAVS>(d).AddMeasuredTapTemp(v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CAVS>(d).GetTapTempCount(c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CAVS>(d).PopTapTemp(c)}; }, 0.1,
     ClearScope::kThatConnection},
    // The headspace sampler's pressures outlive a new PC connection.
    {"AVS pressure B", MakeReadingKind<CAVS>,
     [](CExtDev& d, uint16_t v) { ReadingDevice<CAVS>(d).AddMeasuredPressure(1, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CAVS>(d).GetPressureCount(1, c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CAVS>(d).PopPressure(1, c)}; }, 0.1, ClearScope::kNone},
    {"BON value 5", MakeReadingKind<CBON>, [](CExtDev& d, uint16_t v) { ReadingDevice<CBON>(d).AddMeasuredValue(5, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CBON>(d).GetComputerDataCount(c, 5); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CBON>(d).PopComputerData(c, 5)}; }, 0.1,
     ClearScope::kNone},
    {"CHB", MakeReadingKind<CCryoHub>, [](CExtDev& d, uint16_t v) { ReadingDevice<CCryoHub>(d).AddComputerData(0, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CCryoHub>(d).GetComputerDataCount(c, 0); },
     [](CExtDev& d, uint8_t c) { return double(ReadingDevice<CCryoHub>(d).PopComputerData(c, 0)); }, 1.0,
     ClearScope::kEveryConnection},
    {"HS value 1", MakeReadingKind<CHydroSensor>,
     [](CExtDev& d, uint16_t v) { ReadingDevice<CHydroSensor>(d).SetMeasuredValue(1, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CHydroSensor>(d).GetMeasuredCount(c, 1); },
     [](CExtDev& d, uint8_t c) { return double(ReadingDevice<CHydroSensor>(d).PopMeasuredValue(c, 1)); }, 1.0,
     ClearScope::kEveryConnection},
    {"PRL", MakeReadingKind<CPyrolysisPB>, [](CExtDev& d, uint16_t v) { ReadingDevice<CPyrolysisPB>(d).AddReading(v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CPyrolysisPB>(d).GetReadingCount(c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CPyrolysisPB>(d).PopReading(c)}; }, 0.1,
     ClearScope::kNone},
    {"DES stream 3", MakeReadingKind<CDesorberPB>,
     [](CExtDev& d, uint16_t v) { ReadingDevice<CDesorberPB>(d).PushReading(3, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CDesorberPB>(d).GetReadingCount(c, 3); },
     [](CExtDev& d, uint8_t c) { return double(ReadingDevice<CDesorberPB>(d).PopReading(c, 3)); }, 1.0,
     ClearScope::kEveryConnection},
    {"TDS TT", MakeReadingKind<CTDesorber>,
     [](CExtDev& d, uint16_t v) { ReadingDevice<CTDesorber>(d).AddData(CTDesorber::kDataTT, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CTDesorber>(d).GetDataCount(CTDesorber::kDataTT, c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CTDesorber>(d).PopData(CTDesorber::kDataTT, c)}; }, 0.1,
     ClearScope::kThatConnection},
    {"TDS PT", MakeReadingKind<CTDesorber>,
     [](CExtDev& d, uint16_t v) { ReadingDevice<CTDesorber>(d).AddData(CTDesorber::kDataPT, v); },
     [](CExtDev& d, uint8_t c) { return ReadingDevice<CTDesorber>(d).GetDataCount(CTDesorber::kDataPT, c); },
     [](CExtDev& d, uint8_t c) { return double{ReadingDevice<CTDesorber>(d).PopData(CTDesorber::kDataPT, c)}; }, 0.1,
     ClearScope::kThatConnection},
};

// How many readings one connection's queue holds before it starts missing new ones.
constexpr size_t kReadingCapacity = 1024;

// A connection whose queue is full misses the new reading; the others still get it.
TEST(AccessoryReadingQueues, AFullConnectionMissesTheReadingAlone) {
    for (const ReadingStreamCase& c : kReadingStreams) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CExtDev> device = c.make();
        // Pushes 1 to 1024, which fills every connection's queue exactly.
        for (uint16_t v = 1; v <= kReadingCapacity; ++v) {
            c.push(*device, v);
        }
        // Oldest first: the first pop returns the first push, 1 × unit.
        EXPECT_NEAR(c.pop(*device, 0), 1 * c.unit, 1e-4);  // room for one more on connection 0
        // Only connection 0 has room, so 2000 lands there alone; connections 1 and 2 stay at 1024
        // and lose it.
        c.push(*device, 2000);
        // Every connection reads back at capacity, connection 0 because the pop freed one place
        // and the push refilled it.
        for (uint8_t connection = 0; connection < kComputerCount; ++connection) {
            EXPECT_EQ(c.count(*device, connection), kReadingCapacity) << int(connection);
        }
        double last0 = 0.0;
        double last1 = 0.0;
        for (size_t i = 0; i < kReadingCapacity; ++i) {
            last0 = c.pop(*device, 0);
            last1 = c.pop(*device, 1);
        }
        // Connection 0 held 2 to 1024 and then 2000, so its last pop is 2000 × unit, which is 200
        // for a 0.1 kind.
        EXPECT_NEAR(last0, 2000 * c.unit, 1e-3);
        // Connection 1 never got 2000 and ends on the last fill value, 1024 × unit.
        EXPECT_NEAR(last1, kReadingCapacity * c.unit, 1e-3);
        EXPECT_EQ(c.count(*device, 0), 0u);
        // An empty queue answers 0, not an error, so only the count tells a real zero from no
        // reading.
        EXPECT_EQ(c.pop(*device, 0), 0.0);  // an empty queue reads 0
        // Popping connections 0 and 1 leaves connection 2 full.
        EXPECT_EQ(c.count(*device, 2), kReadingCapacity);
        // A connection above 2 holds nothing and pops 0.
        EXPECT_EQ(c.count(*device, 3), 0u);
        // Popping a connection out of range leaves connection 2's queue as it was, as the next
        // check confirms.
        EXPECT_EQ(c.pop(*device, 3), 0.0);
        EXPECT_EQ(c.count(*device, 2), kReadingCapacity);
    }
}

TEST(AccessoryReadingQueues, ANewConnectionEmptiesWhatTheKindSays) {
    for (const ReadingStreamCase& c : kReadingStreams) {
        SCOPED_TRACE(c.name);
        // Connection 3 is out of range, so a kind that clears only that connection keeps all three
        // readings everywhere, while a kind that clears every connection still empties them all.
        for (uint8_t cleared : {1, 3}) {
            // A fresh device for each trial, so readings emptied when clearing 1 don't change the
            // counts in the trial with 3.
            std::unique_ptr<CExtDev> device = c.make();
            for (uint16_t v : {10, 20, 30}) {
                c.push(*device, v);
            }
            // Called through the CExtDev pointer; the expected counts hold only if this reaches
            // the kind's own clearing.
            device->ClearComputerData(cleared);
            for (uint8_t connection = 0; connection < kComputerCount; ++connection) {
                size_t expected = 3;
                // For example, CHB cleared with 3 expects 0 everywhere, while AGS tap cleared with
                // 1 expects 0 on connection 1 and 3 on connections 0 and 2.
                if (c.clear == ClearScope::kEveryConnection ||
                    (c.clear == ClearScope::kThatConnection && connection == cleared)) {
                    expected = 0;
                }
                // The casts print the uint8_t numbers as digits rather than as characters.
                EXPECT_EQ(c.count(*device, connection), expected) << int(cleared) << " " << int(connection);
            }
        }
    }
}

// Streams of one device are apart: clearing or filling one leaves the others.
TEST(AccessoryReadingQueues, StreamsOfOneDeviceAreApart) {
    CAVS avs;
    avs.AddMeasuredProbeTemp(700);
    avs.AddMeasuredPressure(0, 15);
    avs.AddMeasuredPressure(1, 25);
    // Uses the same base entry point that a new connection uses.
    static_cast<CExtDev&>(avs).ClearComputerData(1);
    // The probe temperature is cleared for connection 1, while both pressure queues keep their
    // reading there.
    EXPECT_EQ(avs.GetProbeTempCount(1), 0u);
    EXPECT_EQ(avs.GetPressureCount(0, 1), 1u);
    EXPECT_EQ(avs.GetPressureCount(1, 1), 1u);
    // Pressure index 2 holds nothing: pop answers 0 and the count stays 0.
    EXPECT_EQ(avs.PopPressure(2, 1), 0.0f);
    EXPECT_EQ(avs.GetPressureCount(2, 1), 0u);
    // 25 counts at 0.1 each.
    EXPECT_FLOAT_EQ(avs.PopPressure(1, 1), 2.5f);
    // Takes no connection and returns the last reported pressure 0, 15 × 0.1.
    EXPECT_FLOAT_EQ(avs.GetMeasuredPressure(0), 1.5f);
    EXPECT_EQ(avs.GetMeasuredPressure(2), 0.0f);

    CTDesorber tds;
    tds.AddData(CTDesorber::kDataLT, 1200);
    tds.AddData(CTDesorber::kDataFT, 30);
    tds.AddData(6, 99);  // no such value
    // The LT reading reached connection 2, while TT, never pushed, stays empty.
    EXPECT_EQ(tds.GetDataCount(CTDesorber::kDataLT, 2), 1u);
    EXPECT_EQ(tds.GetDataCount(CTDesorber::kDataTT, 2), 0u);
    // Index 6 keeps no queue, so the push above left nothing and a pop answers 0.
    EXPECT_EQ(tds.GetDataCount(6, 2), 0u);
    EXPECT_EQ(tds.PopData(6, 2), 0.0f);
    // Clears connection 2 for LT and FT alike.
    static_cast<CExtDev&>(tds).ClearComputerData(2);
    EXPECT_EQ(tds.GetDataCount(CTDesorber::kDataLT, 2), 0u);
    EXPECT_EQ(tds.GetDataCount(CTDesorber::kDataFT, 2), 0u);
    // Connection 0 was not cleared, so FT's 30 counts still pop as 3.0.
    EXPECT_FLOAT_EQ(tds.PopData(CTDesorber::kDataFT, 0), 3.0f);
}

}  // namespace
