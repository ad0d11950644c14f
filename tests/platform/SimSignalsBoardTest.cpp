/*
 * Tests of the simulated signals board, which answers numbered requests for its calendar clock,
 * EEPROM, power button, start inputs and power-off. No request is answered until Open. The fixture
 * builds the board over a DirectoryFileSystem in a fresh temporary directory, a manual clock
 * starting at 1 s and the start time kStart; the directory is removed in the destructor. The
 * operator's press and pulses wait for the unit's first read of them. Further tests check that
 * SimPlatform turns a power-off into a stop signal, and that SimSystemClock keeps wall time as an
 * offset over the platform clock.
 */
#include "platform/sim/SimSignalsBoard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimPlatform.h"

namespace {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00

int RtcWrite(platform::SignalsDevice& board, uint8_t reg, uint8_t value) {
    // A calendar register write: the register number ORed with 0x80, then the value, sent as
    // request 0x08, which returns 0 when taken.
    uint8_t buffer[2] = {static_cast<uint8_t>(reg | 0x80), value};
    return board.Request(0x08, buffer, 2);
}

class SimSignalsBoardTest : public ::testing::Test {
protected:
    SimSignalsBoardTest() {
        char tmpl[] = "/tmp/simsignals-XXXXXX";
        // mkdtemp fills in the X's with a new directory's name; the destructor removes that
        // directory.
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        // The clock, a member declared before board, is already built here; the board also needs
        // the file system made just above.
        board = std::make_unique<platform::sim::SimSignalsBoard>(clock, *files, kStart);
    }
    ~SimSignalsBoardTest() override { std::filesystem::remove_all(root); }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock{1000000};
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    std::unique_ptr<platform::sim::SimSignalsBoard> board;
};

}  // namespace

TEST_F(SimSignalsBoardTest, NoRequestIsAnsweredBeforeTheDriverIsOpen) {
    board->SetStartInput(1, true);
    // Before Open, request 0x0F gives −1 even though start input 1 is set. After Open it gives 1,
    // while the unknown request 0x42 stays −1.
    EXPECT_EQ(board->Request(0x0F), -1);
    ASSERT_EQ(board->Open(), 0);
    EXPECT_EQ(board->Request(0x0F), 1);
    EXPECT_EQ(board->Request(0x42), -1);
}

TEST_F(SimSignalsBoardTest, TheEepromAnswersOnlyItsOwnCommandBits) {
    ASSERT_EQ(board->Open(), 0);
    uint8_t write[4] = {0xA0, 0x08, 0x00, 0x08};  // word 1 := 1
    // Before the write-enable command the chip ignores a write.
    EXPECT_EQ(board->Request(0x09, write, 4), 0);
    EXPECT_EQ(board->EepromWord(1), 0);
    uint8_t enable[2] = {0x98, 0x00};
    // Request 0x0B with this buffer enables writes, so the same write is then taken.
    ASSERT_EQ(board->Request(0x0B, enable, 2), 0);
    EXPECT_EQ(board->Request(0x09, write, 4), 0);
    EXPECT_EQ(board->EepromWord(1), 1);
    struct Case {
        uint8_t nn;
        uint8_t bytes[4];
        size_t size;
    };
    const Case malformed[] = {
        {0x09, {0xE0, 0x08, 0x00, 0x08}, 4},  // erase opcode on the write request
        {0x09, {0xA0, 0x08, 0x00, 0x09}, 4},  // trailing bits not zero
        {0x0A, {0x70, 0x02, 0x00, 0x00}, 4},  // no leading zeros
        {0x0A, {0x30, 0x02, 0x00, 0x00}, 3},  // short buffer
        {0x0B, {0x90, 0x00, 0x00, 0x00}, 2},  // erase-all on the write-enable request
    };
    for (const Case& c : malformed) {
        // Each case is sent as a copy, because Request takes a writable buffer and the case table
        // stays const.
        uint8_t copy[4] = {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
        EXPECT_EQ(board->Request(c.nn, copy, c.size), -1) << int(c.nn);
    }
    uint8_t read[4] = {0x30, 0x02, 0x00, 0x00};
    // A well-formed read of word 1 is answered with 1, where the malformed buffers got −1.
    EXPECT_EQ(board->Request(0x0A, read, 4), 1);
}

TEST_F(SimSignalsBoardTest, TheCalendarRunsFromThePlatformClockAndStopsWithTheOscillator) {
    ASSERT_EQ(board->Open(), 0);
    // Register 0x06 is set from kStart when the board is built.
    EXPECT_EQ(board->RtcRegister(0x06), 0x24);
    clock.AdvanceMillis(61500);
    // 61.5 s later the calendar shows 1 minute and 1 second; the registers are read back as BCD
    // bytes.
    EXPECT_EQ(board->RtcRegister(0x01), 0x01);
    EXPECT_EQ(board->RtcRegister(0x00), 0x01);
    // Writing the seconds restarts the second.
    ASSERT_EQ(RtcWrite(*board, 0x00, 0x30), 0);
    clock.AdvanceMillis(999);
    // 999 ms after the write the seconds still read 0x30 and tick at 1000 ms, so the write
    // restarted the count of the second.
    EXPECT_EQ(board->RtcRegister(0x00), 0x30);
    clock.AdvanceMillis(1);
    EXPECT_EQ(board->RtcRegister(0x00), 0x31);
    // Oscillator stopped: time stands; write-protected: the calendar refuses writes.
    ASSERT_EQ(RtcWrite(*board, 0x0F, 0xC0), 0);
    clock.AdvanceMillis(10000);
    EXPECT_EQ(board->RtcRegister(0x00), 0x31);
    ASSERT_EQ(RtcWrite(*board, 0x02, 0x12), 0);
    // Under write protection the hours write is taken (returns 0) but the register keeps 0x00.
    EXPECT_EQ(board->RtcRegister(0x02), 0x00);
    ASSERT_EQ(RtcWrite(*board, 0x0F, 0x00), 0);
    clock.AdvanceMillis(2000);
    // Clearing register 0x0F lets time run again: 2 s on from 0x31 gives 0x33.
    EXPECT_EQ(board->RtcRegister(0x00), 0x33);
    // A date written field by field: 29 February 2028.
    ASSERT_EQ(RtcWrite(*board, 0x06, 0x28), 0);
    ASSERT_EQ(RtcWrite(*board, 0x05, 0x02), 0);
    ASSERT_EQ(RtcWrite(*board, 0x04, 0x29), 0);
    EXPECT_EQ(board->RtcRegister(0x04), 0x29);
    EXPECT_EQ(board->RtcRegister(0x05), 0x02);
}

// The operator's press of the power button and pulse of a start input begin at the unit's first read of
// them (it reads them only once started), so none typed during the start-up is lost; once read they begin
// at once. The pulse stamps its input's start time when it begins.
TEST_F(SimSignalsBoardTest, TheOperatorsPressAndPulseWaitForTheUnitsFirstRead) {
    using platform::signals_request::kInputs;
    using platform::signals_request::kPowerButton;
    using platform::signals_request::kStartTime;
    // The source goes in the first byte, and the request writes back a 32-bit start time, high
    // byte first, over the same four bytes.
    const auto startTime = [this](uint8_t source) {
        uint8_t buffer[4] = {source, 0, 0, 0};
        EXPECT_EQ(board->Request(kStartTime, buffer, 4), 0);
        return static_cast<uint32_t>(buffer[0]) << 24 | static_cast<uint32_t>(buffer[1]) << 16 |
               static_cast<uint32_t>(buffer[2]) << 8 | buffer[3];
    };
    ASSERT_EQ(board->Open(), 0);
    // Before the unit's first read, press and pulse return false but are kept, so they begin at
    // that read.
    EXPECT_FALSE(board->PressPowerButton(1000000));
    EXPECT_FALSE(board->PulseStartInput(1, 500000));
    EXPECT_FALSE(board->PulseStartInput(3, 500000));  // no such input
    clock.AdvanceMillis(20000);  // the start-up

    EXPECT_EQ(board->Request(kPowerButton), 1);
    EXPECT_EQ(board->Request(kInputs), 0x01);
    // The pulse's start time equals the board's ticks at the read where it began.
    EXPECT_EQ(startTime(3), board->BoardTicks());
    clock.AdvanceMillis(400);
    // The pulse lasts 500 ms: still set at +400 ms, clear at +600 ms. The 1 s press is still set
    // at +600 ms and clear at +1000 ms.
    EXPECT_EQ(board->Request(kInputs), 0x01);
    clock.AdvanceMillis(200);
    EXPECT_EQ(board->Request(kInputs), 0);
    EXPECT_EQ(board->Request(kPowerButton), 1);
    clock.AdvanceMillis(400);
    EXPECT_EQ(board->Request(kPowerButton), 0);

    // Once read, a new press and pulse return true and begin at once; input 2 reads as 0x04.
    EXPECT_TRUE(board->PressPowerButton(1000000));
    EXPECT_TRUE(board->PulseStartInput(2, 500000));
    EXPECT_EQ(startTime(4), board->BoardTicks());
    EXPECT_EQ(board->Request(kPowerButton), 1);
    EXPECT_EQ(board->Request(kInputs), 0x04);
    clock.AdvanceMillis(1000);
    EXPECT_EQ(board->Request(kPowerButton), 0);
    EXPECT_EQ(board->Request(kInputs), 0);
}

// The unit switching its power off ends the host program in order, through the same watch as SIGINT.
TEST(SimPlatformSignalsTest, APowerOffEndsTheHostProgramInOrder) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    char tmpl[] = "/tmp/simsignals-XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    // --rtc-start 1000 sets both the option and the board's starting RTC seconds.
    const char* args[] = {"chromunit", "--data-dir", root.c_str(), "--rtc-start", "1000"};
    std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(5, args);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->signalsBoard.rtcStart, 1000);
    {
        platform::sim::SimPlatform unit(*options, clock, console);
        EXPECT_EQ(&unit.GetSignals(), &unit.SimulatedSignals());
        EXPECT_EQ(unit.SimulatedSignals().RtcSeconds(), 1000);
        std::atomic<int> stops{0};
        unit.GetStopSignals().Watch([&] { stops.fetch_add(1); });
        ASSERT_EQ(unit.GetSignals().Open(), 0);
        // Request 0x06 is the power-off: it runs the stop watch once and prints the message below.
        EXPECT_EQ(unit.GetSignals().Request(0x06), 0);
        EXPECT_EQ(stops.load(), 1);
        EXPECT_TRUE(console.Contains("SimSignalsBoard: power-off requested, the simulated unit ends\n"));
        unit.GetStopSignals().Unwatch();
        // After Unwatch the power-off is still recorded, so PowerOffs counts 2, but the watch does
        // not run again.
        EXPECT_EQ(unit.GetSignals().Request(0x06), 0);
        EXPECT_EQ(stops.load(), 1);
        EXPECT_EQ(unit.SimulatedSignals().PowerOffs().size(), 2u);
    }
    const char* missing[] = {"chromunit", "--data-dir", root.c_str(), "--no-signals-board"};
    options = platform::sim::ParseSimOptions(4, missing);
    ASSERT_TRUE(options.has_value());
    {
        platform::sim::SimPlatform unit(*options, clock, console);
        // With --no-signals-board, opening the signals device fails.
        EXPECT_NE(unit.GetSignals().Open(), 0);
    }
    const char* bad[] = {"chromunit", "--data-dir", root.c_str(), "--rtc-start", "-5"};
    // A negative --rtc-start is rejected.
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, bad).has_value());
    std::filesystem::remove_all(root);
}

TEST(SimSystemClockTest, TheUnitsWallTimeIsAnOffsetOverThePlatformClock) {
    platform::sim::ManualClock clock{3000000};
    platform::sim::SimSystemClock wall(clock);
    // The wall clock starts at the platform clock's seconds: 3,000,000 µs reads as 3.
    EXPECT_EQ(wall.Seconds(), 3);
    std::tm t{};
    // In struct tm the month counts from 0, so tm_mon 1 with tm_mday 29 at 23:59:59 is the last
    // second of that day.
    t.tm_year = 124;
    t.tm_mon = 1;
    t.tm_mday = 29;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    int64_t seconds = 0;
    ASSERT_EQ(wall.MakeLocalTime(t, seconds), 0);
    ASSERT_EQ(wall.SetTime(seconds), 0);
    // SetTime fixes the offset, and one platform second later ReadLocalTime rolls over to tm_mon
    // 2, day 1, hour 0.
    clock.AdvanceMillis(1000);
    std::tm now{};
    ASSERT_EQ(wall.ReadLocalTime(now), 0);
    EXPECT_EQ(now.tm_mon, 2);
    EXPECT_EQ(now.tm_mday, 1);
    EXPECT_EQ(now.tm_hour, 0);
}
