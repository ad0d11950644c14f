/*
 * Exercises the CExtSignals driver against the simulated signals board, with RecordingSignals in
 * between so each request's number and buffer bytes are kept before being passed on. The fixture
 * gives every test a temporary directory for the board's files, the board, the recorder and the
 * driver. LastBytes pulls the newest buffer sent under one request number, so tests can pin exact
 * command bytes. Some tests bypass the driver to put raw values into clock registers. Others build
 * their own board or wall clock to see how failed requests and an unusable system time are
 * handled.
 */
#include "bus/ExtSignals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"

namespace {

constexpr int64_t kRtcStart = 1704067200;  // 2024-01-01 00:00:00

// Passes every request on to the simulated board and keeps what was sent, as the driver would see it.
class RecordingSignals : public platform::SignalsDevice {
public:
    // Only a reference is held, so the wrapped board must outlive the recorder.
    explicit RecordingSignals(platform::SignalsDevice& board) : board_(board) {}
    struct Sent {
        uint8_t nn;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sent> sent;

protected:
    int DoOpen() override { return board_.Open(); }
    int DoRequestValue(uint8_t nn, uint32_t value) override {
        sent.push_back({nn, {}});
        return board_.Request(nn, value);
    }
    int DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t size) override {
        // The bytes are copied before the board is called, so the record keeps what the driver
        // sent even if the board answers into the same buffer.
        sent.push_back({nn, std::vector<uint8_t>(buffer, buffer + size)});
        return board_.Request(nn, buffer, size);
    }

private:
    platform::SignalsDevice& board_;
};

class ExtSignalsTest : public ::testing::Test {
protected:
    ExtSignalsTest() {
        char tmpl[] = "/tmp/extsignals-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        board = std::make_unique<platform::sim::SimSignalsBoard>(clock, *files, kRtcStart);
        // The driver talks to the recorder, not the board, so every request it makes is logged.
        recording = std::make_unique<RecordingSignals>(*board);
        signals = std::make_unique<CExtSignals>(*recording, systemClock);
    }
    ~ExtSignalsTest() override { std::filesystem::remove_all(root); }

    // Walks the log from newest to oldest; an empty result means no such request, or one sent as a
    // value.
    std::vector<uint8_t> LastBytes(uint8_t nn) const {
        for (auto it = recording->sent.rbegin(); it != recording->sent.rend(); ++it) {
            if (it->nn == nn) {
                return it->bytes;
            }
        }
        return {};
    }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock{5000000};
    platform::sim::SimSystemClock systemClock{clock};
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    std::unique_ptr<platform::sim::SimSignalsBoard> board;
    std::unique_ptr<RecordingSignals> recording;
    std::unique_ptr<CExtSignals> signals;
};

}  // namespace

// The first checks pin the exact enable, write and read bytes for word 65; the loop then covers
// words 0 and 255 and the data 0xFFFF.
TEST_F(ExtSignalsTest, EepromWordCommandsAndTheBoardKeepsTheWordOverARestart) {
    signals->WriteEepromWord(65, 0);
    EXPECT_EQ(LastBytes(platform::signals_request::kEepromWriteEnable), (std::vector<uint8_t>{0x98, 0x00}));
    EXPECT_EQ(LastBytes(platform::signals_request::kEepromWrite), (std::vector<uint8_t>{0xA2, 0x08, 0x00, 0x00}));
    EXPECT_EQ(signals->ReadEepromWord(65), 0);
    EXPECT_EQ(LastBytes(platform::signals_request::kEepromRead), (std::vector<uint8_t>{0x30, 0x82, 0x00, 0x00}));

    struct Case {
        uint8_t word;
        uint16_t data;
    };
    for (const Case& c : {Case{0, 0x4142}, Case{65, 1}, Case{200, 0xFFFF}, Case{255, 0x8001}}) {
        signals->WriteEepromWord(c.word, c.data);
        EXPECT_EQ(board->EepromWord(c.word), c.data) << int(c.word);
        EXPECT_EQ(signals->ReadEepromWord(c.word), c.data) << int(c.word);
    }
    // The simulated unit restarts: the chip's words come back from its file, replaced whole (no leftover).
    platform::sim::SimSignalsBoard restarted(clock, *files, kRtcStart);
    // A second board built over the same files stands for a restart: its words come from what the
    // first one saved.
    ASSERT_EQ(restarted.Open(), 0);
    CExtSignals again(restarted, systemClock);
    EXPECT_EQ(again.ReadEepromWord(65), 1);
    EXPECT_EQ(again.ReadEepromWord(255), 0x8001);
    EXPECT_FALSE(std::filesystem::exists(root + "/board/~eeprom.tmp"));
}

// While a flash copy runs, the write and read never reach the board: no request is added, the
// board keeps 1, the read gives 0, and the console holds two lines.
TEST_F(ExtSignalsTest, DataFlashWritingKeepsTheEepromQuiet) {
    signals->WriteEepromWord(27, 0x0001);
    signals->SetDataFlashWriting();
    const size_t before = recording->sent.size();
    signals->WriteEepromWord(27, 0);
    EXPECT_EQ(signals->ReadEepromWord(27), 0);
    EXPECT_EQ(recording->sent.size(), before);
    EXPECT_EQ(board->EepromWord(27), 1);
    EXPECT_EQ(console.Lines().size(), 2u);
    signals->ClearDataFlashWriting();
    EXPECT_EQ(signals->ReadEepromWord(27), 1);
}

// The value is cut to 18 bits and shifted left by two into three bytes, high first: 262145 is
// 0x40001, cut to 1, sent as 00 00 04; 0x12345 becomes 0x48D14, sent as 04 8D 14.
TEST_F(ExtSignalsTest, DacTakesTheLow18BitsShiftedLeftByTwo) {
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {262143, {0x0F, 0xFF, 0xFC}},
        {262145, {0x00, 0x00, 0x04}},
        {0, {0x00, 0x00, 0x00}},
        {0x12345, {0x04, 0x8D, 0x14}},
    };
    for (const Case& c : cases) {
        signals->SetDacValue(c.value);
        EXPECT_EQ(LastBytes(platform::signals_request::kDac), c.bytes) << c.value;
        EXPECT_EQ(board->DacValue(), c.value & 0x3FFFF) << c.value;
    }
}

TEST_F(ExtSignalsTest, ClockRegistersInBcd) {
    // The chip holds 0x59 in its seconds register.
    uint8_t raw[2] = {0x80 | CExtSignals::kRtcSeconds, 0x59};
    // A buffer whose first byte is the register ORed with 0x80, followed by a value, puts that raw
    // byte into the register, as the next read shows.
    ASSERT_EQ(recording->Request(platform::signals_request::kRtc, raw, 2), 0);
    // BCD 0x59 reads as decimal 59; the setters go the other way, 47 to 0x47.
    EXPECT_EQ(signals->GetRtcSeconds(), 59);
    signals->SetRtcMinutes(47);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcMinutes), 0x47);
    signals->SetRtcYear(9);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcYear), 0x09);
    EXPECT_EQ(signals->GetRtcYear(), 9);
}

// Mode sits in the low bits and the flags two bits up: mode 2 with flags 1 is 2 | (1 << 2) = 0x06,
// and each setter keeps the other's bits.
TEST_F(ExtSignalsTest, WakeUpModeAndFlagsShareRegisterSeven) {
    signals->SetWakeUpMode(2);
    signals->SetWakeUpFlags(1);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcWakeUp), 0x06);
    signals->SetWakeUpFlags(0);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcWakeUp), 0x02);
    EXPECT_EQ(signals->GetWakeUpMode(), 2);
    signals->SetWakeUpFlags(2);
    signals->SetWakeUpMode(0);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcWakeUp), 0x08);
}

TEST_F(ExtSignalsTest, ReadyOutputStatesOfTwoOutputs) {
    signals->SetReadyOutputState(1, 1);
    signals->SetReadyOutputState(2, 1);
    EXPECT_EQ(signals->GetReadyOutputState(0), 0);
    EXPECT_EQ(signals->GetReadyOutputState(1), 1);
    EXPECT_EQ(signals->GetReadyOutputState(2), 0);
}

// After codes 15 and 5 both ready outputs are on, and 16 turns off output 1 alone. The high half
// of the port start time, 0x1234, goes to port 2 along with code 8. Each code is logged with its
// time: the third, 16, at 5,000,000 µs plus 250 ms, so 5,250,000.
TEST_F(ExtSignalsTest, OutputCodesDriveTheBoardsLines) {
    signals->SendOutputCommand(15);
    signals->SendOutputCommand(5);
    EXPECT_TRUE(board->ReadyOutput(1));
    EXPECT_TRUE(board->ReadyOutput(2));
    clock.AdvanceMillis(250);
    signals->SendOutputCommand(16);
    EXPECT_FALSE(board->ReadyOutput(1));
    EXPECT_TRUE(board->ReadyOutput(2));
    signals->SendPortStartTime(0x12340001);
    signals->SendOutputCommand(8);
    EXPECT_EQ(board->PortStartTime(2), 0x1234);
    EXPECT_EQ(board->StartLineCode(2), 8);
    EXPECT_EQ(board->StartLineCode(1), 0);
    const auto outputs = board->Outputs();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[2].code, 16);
    EXPECT_EQ(outputs[2].micros, 5250000u);
}

// The stamp is hundredths since power-on: 1000 ms gives 100. While the input stays on, later reads
// keep that stamp; released and set again after 1000 + 3 × 250 + 1000 = 2750 ms, it stamps 275.
TEST_F(ExtSignalsTest, AStartInputHeldOverSeveralReadsStampsOneStart) {
    clock.AdvanceMillis(1000);
    board->SetStartInput(1, true);
    const uint32_t stamp = signals->GetStartTime(3);
    EXPECT_EQ(stamp, 100u);  // hundredths since the board's power-on
    for (int pass = 0; pass < 3; ++pass) {
        clock.AdvanceMillis(250);
        EXPECT_EQ(signals->GetInputLines() & CExtSignals::kStartInput1, CExtSignals::kStartInput1);
        board->SetStartInput(1, true);
        EXPECT_EQ(signals->GetStartTime(3), stamp);
    }
    EXPECT_EQ(signals->GetStartTime(4), 0u);
    board->SetStartInput(1, false);
    clock.AdvanceMillis(1000);
    board->SetStartInput(1, true);
    EXPECT_EQ(signals->GetStartTime(3), 275u);
    board->TapSwitch();
    EXPECT_EQ(signals->GetTapStartTime(), 275u);
}

// A request that fails is never taken for an active input or a pressed button.
TEST(ExtSignalsFailureTest, AFailedDriverReadsAsNothingActive) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimSystemClock systemClock{clock};
    platform::DirectoryFileSystem files("/nonexistent-unit-root");
    platform::sim::SimSignalsBoard board(clock, files, kRtcStart);
    board.SetOpenFails(true);
    board.SetStartInput(1, true);
    board.SetPowerButton(true);
    board.SetStartKey(true);
    // The driver is built after the open failure is armed, so its own open fails and logs the
    // error.
    CExtSignals signals(board, systemClock);
    EXPECT_TRUE(console.Contains("Error: CExtSignals: buttons_dev not opened"));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(signals.GetInputLines(), 0u);
        EXPECT_FALSE(signals.IsPowerButtonPressed());
        EXPECT_EQ(signals.GetStartButtons(), 0);
        EXPECT_EQ(signals.GetStartTime(3), 0u);
    }
    // Said once per kind, not on every pass.
    EXPECT_EQ(console.Lines().size(), 4u);
    // The documented reads of a failed request stay: an EEPROM word of all ones, a BCD register of 165.
    EXPECT_EQ(signals.ReadEepromWord(65), 0xFFFF);
    // The failed minutes read gives 0xFF, whose BCD digits 15 and 15 make 15 × 10 + 15 = 165.
    EXPECT_EQ(signals.GetRtcMinutes(), 165);
}

TEST_F(ExtSignalsTest, PowerButtonAndStartKeyFollowTheBoard) {
    EXPECT_FALSE(signals->IsPowerButtonPressed());
    board->SetPowerButton(true);
    EXPECT_TRUE(signals->IsPowerButtonPressed());
    board->SetStartKey(true);
    EXPECT_EQ(signals->GetStartButtons() & 1, 1);
    signals->KeepAlive();
    EXPECT_EQ(board->KeepAliveCount(), 1);
}

TEST_F(ExtSignalsTest, AlarmEverySecondTurnsAPowerOffIntoARestart) {
    signals->AlarmToWakeUp();
    // The loop takes the alarm-1 register numbers from seconds to day as consecutive.
    EXPECT_TRUE(console.Contains("AlarmToWakeUp - GetContolReg() = 6\n"));
    for (uint8_t reg = CExtSignals::kRtcAlarm1Seconds; reg <= CExtSignals::kRtcAlarm1Day; ++reg) {
        EXPECT_EQ(board->RtcRegister(reg), 0x80);
    }
    // With the alarm interrupt on, the power-off is logged as a reboot; disabling it removes the
    // 0x02 bit (6 to 4), and the second power-off is a plain off.
    signals->SendPowerOff();
    signals->DisableAlarmInterrupt();
    EXPECT_EQ(signals->GetContolReg(), 0x04);
    signals->SendPowerOff();
    const auto offs = board->PowerOffs();
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_TRUE(offs[0].reboot);
    EXPECT_FALSE(offs[1].reboot);
}

TEST_F(ExtSignalsTest, SystemTimeFromTheClockChipAndBack) {
    signals->SetSystemTimeFromRtc();
    EXPECT_EQ(systemClock.Seconds(), kRtcStart);
    EXPECT_EQ(systemClock.SetCount(), 1);
    // A minute and a half later the wall clock goes back into the chip, day of week written as 0.
    clock.AdvanceMillis(90000);
    // The minutes register is knocked off by a raw write, so the final check shows the whole time
    // was rewritten from the wall clock, not kept by the chip.
    uint8_t raw[2] = {0x80 | CExtSignals::kRtcMinutes, 0x30};
    ASSERT_EQ(recording->Request(platform::signals_request::kRtc, raw, 2), 0);
    signals->SetRtcFromSystemTime();
    EXPECT_EQ(board->RtcSeconds(), kRtcStart + 90);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcWeekDay), 0);
}

namespace {
// A wall clock that cannot represent the chip's time.
class RefusingSystemClock : public platform::SystemClock {
public:
    int sets = 0;

protected:
    // Reading the local time fails with EIO and building one fails with EOVERFLOW, while DoSetTime
    // succeeds and only counts, so a test sees whether a set was tried.
    int DoReadLocalTime(std::tm&) override { return EIO; }
    int DoMakeLocalTime(const std::tm&, int64_t&) override { return EOVERFLOW; }
    int DoSetTime(int64_t) override {
        ++sets;
        return 0;
    }
};
}  // namespace

TEST_F(ExtSignalsTest, AnUnbuildableTimeLeavesTheSystemClockAlone) {
    RefusingSystemClock refusing;
    // A second driver over the same board uses the refusing clock; the console is cleared so only
    // its lines are counted.
    CExtSignals withRefusing(*board, refusing);
    console.Clear();
    withRefusing.SetSystemTimeFromRtc();
    EXPECT_EQ(refusing.sets, 0);
    const auto lines = console.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "CExtSignals: MKTIME error");
    EXPECT_EQ(lines[1], "errno = " + std::to_string(EOVERFLOW));
    // An unread wall clock is not written into the chip.
    const int64_t before = board->RtcSeconds();
    withRefusing.SetRtcFromSystemTime();
    EXPECT_EQ(board->RtcSeconds(), before);
}
