// The signals board's EEPROM words (serial number, password, flags, checksum) and the clock chip's text
// setters, on the simulated board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bus/ExtSignals.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSystemClock.h"
#include "platform/sim/SteppingClock.h"

namespace {

// Seconds value the simulated board's clock chip starts from.
constexpr int64_t kEepromClockStart = 1704067200;  // 2024-01-01 00:00:00

// Each test gets a fresh temporary directory for the board's files, so EEPROM words never carry
// from one test to another; the destructor deletes it.
class ExtSignalsEepromClockTest : public ::testing::Test {
protected:
    ExtSignalsEepromClockTest() {
        char tmpl[] = "/tmp/extsignals-eeprom-XXXXXX";
        root = ::mkdtemp(tmpl);
        files = std::make_unique<platform::DirectoryFileSystem>(root);
        board = std::make_unique<platform::sim::SimSignalsBoard>(clock, *files, kEepromClockStart);
        signals = std::make_unique<CExtSignals>(*board, systemClock);
        // Write pauses go to the stepping clock, which records each length instead of waiting, so
        // tests can count them.
        signals->SetPauseClock(pauses, stop);
    }
    ~ExtSignalsEepromClockTest() override { std::filesystem::remove_all(root); }

    // Day, month, year as the chip holds them.
    std::vector<int> Date() { return {signals->GetRtcDay(), signals->GetRtcMonth(), signals->GetRtcYear()}; }

    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock{5000000};
    platform::sim::SimSystemClock systemClock{clock};
    platform::sim::SteppingClock pauses;
    platform::StopToken stop;
    std::string root;
    std::unique_ptr<platform::DirectoryFileSystem> files;
    std::unique_ptr<platform::sim::SimSignalsBoard> board;
    std::unique_ptr<CExtSignals> signals;
};

// Two characters per word, first in the high byte: "AB12" gives 0x4142 ('A' 0x41, 'B' 0x42) and
// 0x3132, and the unused words are zeroed.
TEST_F(ExtSignalsEepromClockTest, SerialNumberTwoCharactersPerWordFirstHigh) {
    signals->SetSerialNumber("AB12");
    EXPECT_EQ(board->EepromWord(0), 0x4142);
    EXPECT_EQ(board->EepromWord(1), 0x3132);
    EXPECT_EQ(board->EepromWord(2), 0);
    EXPECT_EQ(board->EepromWord(3), 0);
    // All eight characters come back, zeros included, so the expected string needs an explicit
    // length; a plain literal would stop at the first NUL.
    EXPECT_EQ(signals->GetSerialNumber(), std::string("AB12\0\0\0\0", 8));
    // One pause of the chip's write time after each word.
    EXPECT_EQ(pauses.pauses, std::vector<uint64_t>(4, CExtSignals::kEepromWritePauseMicros));

    signals->SetSerialNumber("ABCDEFGHIJ");
    EXPECT_EQ(signals->GetSerialNumber(), "ABCDEFGH");
    EXPECT_EQ(board->EepromWord(4), 0);
}

// Ten characters in words 16 to 20, first in the low byte, a short password padded with '0'
// characters, two per word as 0x3030.
TEST_F(ExtSignalsEepromClockTest, PasswordFirstCharacterLowPaddedWithZeros) {
    signals->StorePassword("pq");
    EXPECT_EQ(board->EepromWord(16), ('q' << 8) | 'p');
    for (uint16_t word = 17; word <= 20; ++word) {
        EXPECT_EQ(board->EepromWord(word), 0x3030) << word;
    }
    EXPECT_EQ(pauses.pauses.size(), 6u);  // before the first word and after each

    struct Case {
        const char* typed;
        bool right;
    };
    // The cases fit a compare of ten characters after '0' padding: "pq0000000" pads to a match,
    // characters past the tenth are ignored, and "" pads to ten zeros, not "pq".
    const Case cases[] = {
        {"pq", true}, {"pq00000000", true}, {"pq000000001", true}, {"pq0000000", true},
        {"pr", false}, {"", false}, {"pq00000001", false}, {"qp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signals->CheckPassword(c.typed), c.right) << c.typed;
    }
    // The stored text is also cut to ten, so the 'x' is never compared.
    signals->StorePassword("0123456789x");
    EXPECT_TRUE(signals->CheckPassword("0123456789"));
    EXPECT_TRUE(signals->CheckPassword("0123456789y"));
}

TEST_F(ExtSignalsEepromClockTest, FlagsAndChecksumWords) {
    signals->SetPasswordSwitch(true);
    EXPECT_EQ(board->EepromWord(CExtSignals::kEepromPasswordSwitch), 0x10);
    EXPECT_TRUE(signals->IsPasswordSwitchOn());
    signals->SetPasswordSwitch(false);
    EXPECT_EQ(board->EepromWord(CExtSignals::kEepromPasswordSwitch), 0);

    signals->WriteEepromWord(CExtSignals::kEepromConnectionMode, 1);
    signals->ClearConnectionModeFlag();
    EXPECT_EQ(board->EepromWord(27), 0);

    signals->WriteEepromWord(3, 0x1234);
    signals->WriteEepromWord(63, 0x00FF);
    // Passes once the checksum word holds 0x1234 ^ 0x00FF, the XOR of the two data words written.
    EXPECT_FALSE(signals->CheckEepromChecksum());
    signals->WriteEepromWord(CExtSignals::kEepromChecksum, 0x1234 ^ 0x00FF);
    EXPECT_TRUE(signals->CheckEepromChecksum());
    // A refused read during a flash copy reads 0: the password check then fails.
    signals->StorePassword("");
    // The empty password was stored as ten '0' characters; a refused read gives 0, which differs
    // from that padding.
    signals->SetDataFlashWriting();
    EXPECT_FALSE(signals->CheckPassword(""));
    signals->ClearDataFlashWriting();
    EXPECT_TRUE(signals->CheckPassword(""));
}

// Unnamed fields keep their value. The day is cut to the month's length with leap years counted
// ("31/02/08" gives 29), the month to 12 and the year to 99. A zero day or month, or an unreadable
// day, becomes 1, and a fourth field changes nothing.
TEST_F(ExtSignalsEepromClockTest, DateTextsKeepWhatTheyDoNotName) {
    struct Case {
        const char* text;
        std::vector<int> date;  // after the text, from 15/06/24
    };
    const Case cases[] = {
        {"31/02/09", {28, 2, 9}}, {"31/02/08", {29, 2, 8}}, {"31/04", {30, 4, 24}}, {"3", {3, 6, 24}},
        {"1/2/3/4", {15, 6, 24}}, {"0/0/120", {1, 1, 99}}, {"12/13/25", {12, 12, 25}}, {"x", {1, 6, 24}},
    };
    for (const Case& c : cases) {
        signals->SetDate("15/06/24");
        ASSERT_EQ(Date(), (std::vector<int>{15, 6, 24}));
        signals->SetDate(c.text);
        EXPECT_EQ(Date(), c.date) << c.text;
    }
}

// Hours stop at 23 and minutes at 59, negatives included; a lone number is minutes with hours 0,
// and an empty part after the colon is 0.
TEST_F(ExtSignalsEepromClockTest, TimeAndAlarmTextsAreLimited) {
    struct Case {
        const char* text;
        int hours;
        int minutes;
    };
    const Case cases[] = {
        {"25:70", 23, 59}, {"45", 0, 45}, {"7:5", 7, 5}, {"-1:-1", 23, 59}, {"12:", 12, 0}, {"99", 0, 59},
    };
    for (const Case& c : cases) {
        signals->SetTime(c.text);
        EXPECT_EQ(signals->GetRtcHours(), c.hours) << c.text;
        EXPECT_EQ(signals->GetRtcMinutes(), c.minutes) << c.text;
        signals->SetAlarmTime(c.text);
        EXPECT_EQ(signals->GetAlarmHours(), c.hours) << c.text;
        EXPECT_EQ(signals->GetAlarmMinutes(), c.minutes) << c.text;
    }
    signals->SetAlarmTime("7:5");
    // BCD, with seconds 0 and the day register holding only the 0x80 mask bit.
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcAlarm1Seconds), 0x00);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcAlarm1Day), 0x80);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcAlarm1Hours), 0x07);
    EXPECT_EQ(board->RtcRegister(CExtSignals::kRtcAlarm1Minutes), 0x05);
    // After the every-second alarm the time reads without the chip's mask bits.
    signals->AlarmToWakeUp();
    EXPECT_EQ(signals->GetAlarmHours(), 0);
    EXPECT_EQ(signals->GetAlarmMinutes(), 0);
}

}  // namespace
