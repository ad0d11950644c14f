/*
 * Drives a power module's reply parser with hand-built reply bodies and checks what reaches the
 * model and the event queue through its hub. Each test builds a fresh WiredPowerRig, registers the
 * model elements the case needs, feeds one or more bodies through Parse, then reads counts and
 * flags or drains the posted event codes with TakeCodes. A body is a run of messages, each
 * starting with its own length byte and then a kind byte. Bodies are often sent twice in a row to
 * show that a repeated state adds no reading or event and only a change does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BusTestSupport.h"
#include "bus/Adapter.h"
#include "bus/PowerModule.h"
#include "services/Locks.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// The sensor-option test attaches a simulated board at this same address, so commands the module
// sends land on that board.
constexpr uint8_t kElementsAddress = 5;

using Bytes = std::vector<uint8_t>;

// A power module whose hub reaches a model and an event queue.
struct WiredPowerRig {
    bustest::SteppingClock clock;
    platform::sim::SimBus bus{clock};
    UnitLocks locks;
    CChromatograph chrom;
    EventQueue events;
    CAdapter hub;
    // Declared after bus, locks and hub because it takes references to them, and members are
    // constructed in declaration order.
    CPowerModule power{bus, kElementsAddress, locks.busMutex, &hub};
    platform::sim::CaptureConsole console;

    // Wiring the hub in the constructor means the first Parse of every test already reaches the
    // model and the queue.
    WiredPowerRig() {
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
    }

    // One reply of length-first messages handed to the parser.
    void Parse(const Bytes& body) {
        BusCadr reply;
        // Length counts only the body bytes; the bodies in these tests are short enough that the
        // one-byte cast keeps their size.
        reply.Length = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), reply.Body);
        power.ParseData(reply);
    }

    // The codes of the events posted since the last call.
    std::vector<uint32_t> TakeCodes() {
        std::vector<uint32_t> codes;
        // Drains the queue completely, so each call sees only events posted since the previous
        // call and an empty result means nothing was posted.
        while (GetMessageCount(events) > 0) {
            MessageRecord record;
            PopMessageRecord(events, record);
            codes.push_back(record.code);
        }
        return codes;
    }
};

}  // namespace

// Byte 3 of the reading is the series counter. Repeating counter 7 adds nothing. Moving from 7 to
// 10 is a step of 10 − 7 = 3, so the count goes from 1 to 4.
TEST(PowerElementsTest, HeaterReadingCountsByTheSeriesCounter) {
    WiredPowerRig rig;
    auto* thermostat = new CThermostat();
    thermostat->SetHeaterNumber(0);
    rig.chrom.AddThermostat(thermostat);
    const Bytes reading = {0x07, 0x03, 0x00, 0x07, 0x10, 0x27, 0x00, 0x00};
    rig.Parse(reading);
    EXPECT_EQ(thermostat->GetReadingsCount(), 1u);
    EXPECT_EQ(thermostat->GetNewDataCount(), 1u);
    rig.Parse(reading);  // the same counter again: nothing new
    EXPECT_EQ(thermostat->GetReadingsCount(), 1u);
    rig.Parse({0x07, 0x03, 0x00, 0x0A, 0x10, 0x27, 0x00, 0x00});  // counter 10 after 7: three readings
    EXPECT_EQ(thermostat->GetReadingsCount(), 4u);
}

// The tap is registered both in the model and in a channel. Losing the tap then ends that channel.
// AddChannel returns the position that is later used to look the channel up.
TEST(PowerElementsTest, LostTapPostsOnce) {
    WiredPowerRig rig;
    auto* tap = new CTap();
    tap->SetPhysicalNumber(0);
    tap->SetUniqueNumber(77);
    rig.chrom.AddTap(tap);
    CChannel channel(nullptr);  // no clock: the stop is stamped 0
    channel.AddElement(tap);
    const uint16_t position = rig.chrom.AddChannel(channel);
    // Status sub-kind 0: tap 0 in the low two bits of the first state byte.
    const auto taps = [](uint8_t state) { return Bytes{0x09, 0x04, 0x00, state, 0, 0, 0, 0, 0, 0}; };
    rig.Parse(taps(3));  // at rest in position 1
    EXPECT_TRUE(rig.TakeCodes().empty());
    EXPECT_EQ(rig.chrom.GetChannel(position).IsEndSignal(), 0u);
    rig.Parse(taps(0));
    // Only the change from position 1 to the lost state posts 1520; the repeat at the next Parse
    // posts nothing.
    EXPECT_EQ(rig.TakeCodes(), std::vector<uint32_t>{1520});
    EXPECT_EQ(rig.chrom.GetChannel(position).IsEndSignal(), 1u);  // the tap's channel ends its analysis
    rig.Parse(taps(0));  // still lost: no second event
    EXPECT_TRUE(rig.TakeCodes().empty());
}

// All cases run in order on one rig, so each expectation depends on the door state before it. The
// first closed report posts nothing, opening posts 1502, staying open posts nothing, and closing
// posts 1503.
TEST(PowerElementsTest, DoorEdgesPostOnceEach) {
    WiredPowerRig rig;
    const auto status = [](uint8_t door) { return Bytes{0x04, 0x04, 0x02, 0x00, door}; };
    const struct {
        uint8_t door;
        std::vector<uint32_t> codes;
    } cases[] = {{0, {}}, {1, {1502}}, {1, {}}, {0, {1503}}};
    for (const auto& c : cases) {
        rig.Parse(status(c.door));
        EXPECT_EQ(rig.TakeCodes(), c.codes) << int{c.door};
    }
}

TEST(PowerElementsTest, ConfigReportAddsElementsOnce) {
    WiredPowerRig rig;
    // Byte 3 is the low heater mask and bit 0 selects heater 0. That gives one thermostat at
    // physical number 0, and the same report also adds one door.
    const Bytes config = {0x06, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00};
    rig.Parse(config);
    EXPECT_EQ(rig.chrom.GetThermostatsCount(), 1u);
    EXPECT_EQ(rig.chrom.GetDoorsCount(), 1u);
    EXPECT_EQ(rig.chrom.GetTapsCount(), 0u);
    EXPECT_EQ(rig.chrom.GetClapansCount(), 0u);
    ASSERT_NE(rig.chrom.GetThermostatByPhysNumber(0), nullptr);
    // The identical second report leaves both counts at one, so already known elements are not
    // added again.
    rig.Parse(config);
    EXPECT_EQ(rig.chrom.GetThermostatsCount(), 1u);
    EXPECT_EQ(rig.chrom.GetDoorsCount(), 1u);
}

TEST(PowerElementsTest, ColumnSingleThermostatFollowsTheBackPanelFan) {
    WiredPowerRig rig;
    // Heater channel 13 (bit 5 of the high mask byte): the column.
    rig.Parse({0x06, 0x06, 0x00, 0x00, 0x20, 0x00, 0x00});
    CSingleTherm* column = rig.chrom.GetColumnSingleTherm();
    ASSERT_NE(column, nullptr);
    CThermostat* thermostat = rig.chrom.GetThermostatByPhysNumber(13);
    ASSERT_NE(thermostat, nullptr);
    EXPECT_EQ(thermostat->GetHeaterPower(), 2000u);
    EXPECT_EQ(thermostat->GetPowerLimit(), 2000u);
    // Discards whatever the configuration posted, so each case below starts from an empty queue.
    rig.TakeCodes();

    // Back-panel report of kind 0x0A with a two-byte value, low byte first; only the value's low
    // byte varies here.
    const auto panel = [](uint8_t value) { return Bytes{0x03, 0x0A, value, 0x00}; };
    const struct {
        uint8_t value;
        std::vector<uint32_t> codes;
        uint8_t flag;
    } cases[] = {{1, {}, 1}, {0, {1508}, 0}, {0, {}, 0}, {1, {}, 1}};
    for (const auto& c : cases) {
        rig.Parse(panel(c.value));
        EXPECT_EQ(rig.TakeCodes(), c.codes) << int{c.value};
        EXPECT_EQ(column->GetPowerFlag(), c.flag) << int{c.value};
    }
}

TEST(PowerElementsTest, MessageRunningPastTheBodyPosts1500) {
    WiredPowerRig rig;
    // The equal number set here shows up as the record's number field in the posted event.
    rig.power.SetEqualNumber(1);
    auto* thermostat = new CThermostat();
    thermostat->SetHeaterNumber(0);
    rig.chrom.AddThermostat(thermostat);
    // A reading, then a message that claims 9 bytes where 2 are left.
    rig.Parse({0x07, 0x03, 0x00, 0x07, 0x10, 0x27, 0x00, 0x00, 0x09, 0x03});
    EXPECT_EQ(thermostat->GetReadingsCount(), 1u);
    MessageRecord record;
    ASSERT_EQ(GetMessageCount(rig.events), 1u);
    PopMessageRecord(rig.events, record);
    EXPECT_EQ(record.code, 1500u);
    EXPECT_EQ(record.source, 12u);
    EXPECT_EQ(record.number, 1u);
}

TEST(PowerElementsTest, SensorOptionClearsBitZeroOfTheSensorSetting) {
    WiredPowerRig rig;
    platform::sim::SimBoardRecord record;
    record.uniqueNumber = 0x2000;
    auto sim = std::make_unique<platform::sim::SimPowerBoard>(record, kElementsAddress);
    platform::sim::SimPowerBoard* board = sim.get();
    rig.bus.AddBoard(std::move(sim));
    // Bit 0 of byte 6 sets sensor option 1. The module then sends a sensor setting ending 0x02,
    // where the plain setting in the module tests ends 0x03.
    rig.Parse({0x06, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(rig.power.GetSensorOption(), 1);
    ASSERT_FALSE(board->Commands().empty());
    EXPECT_EQ(board->Commands().back(), (Bytes{13, 15, 0xFF, 0x3F, 0x00, 0x02}));
}
