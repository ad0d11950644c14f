// The signals board: input lines, buttons, start times, the EEPROM's serial number and password, and the
// clock chip's date, time, alarm and wake-up.
#include "bus/ExtSignals.h"

#include <cstring>
#include <ctime>

#include "base/Bcd.h"
#include "base/ByteOrder.h"
#include "base/ClampDate.h"
#include "base/TextUtils.h"
#include "platform/Console.h"

namespace {
// The top bit of a clock register byte: set when writing, cleared when reading.
constexpr uint8_t kRtcWrite = 0x80;
// A bit kept out of register values: BcdValue strips it, and SetAlarm1 and AlarmToWakeUp write it
// alone into alarm registers.
constexpr uint8_t kAlarmMask = 0x80;
// The DAC takes the low 18 bits of the value.
constexpr uint32_t kDacMask = 0x3FFFF;
constexpr uint8_t kClockMaxHours = 23;
constexpr uint8_t kClockMaxMinutes = 59;
constexpr char kPasswordFill = '0';

// A number of a date or time text as a byte: the decimal number at the start of the text, modulo 256.
uint8_t TextByte(std::string_view text) { return static_cast<uint8_t>(LeadingNumber(text)); }

// A time part limited to `most`; a negative number counts as too large, so the chip never gets a
// register value that is no time.
uint8_t LimitedTimePart(std::string_view text, uint8_t most) {
    const int n = LeadingNumber(text);
    return n < 0 || n > most ? most : static_cast<uint8_t>(n);
}

// Hours and minutes of "hh:mm", or of "mm" alone with hours 0.
void ParseClockTime(std::string_view text, uint8_t& hours, uint8_t& minutes, bool& withHours) {
    const size_t colon = text.find(':');
    withHours = colon != std::string_view::npos;
    hours = withHours ? LimitedTimePart(text.substr(0, colon), kClockMaxHours) : 0;
    minutes = LimitedTimePart(withHours ? text.substr(colon + 1) : text, kClockMaxMinutes);
}
}  // namespace

// Opens the signals device; a failure is only printed, and later requests still go to the device.
CExtSignals::CExtSignals(platform::SignalsDevice& device, platform::SystemClock& systemClock)
    : device_(device), systemClock_(systemClock) {
    const int error = device_.Open();
    if (error != 0) {
        platform::Con().Printf("Error: CExtSignals: buttons_dev not opened: %s\n", std::strerror(error));
    }
}

// Prints a failing read once: the flag stays set, so later failures of the same read stay silent
// and still return the inactive value.
void CExtSignals::ReportFailedRead(uint8_t& reported, const char* what) {
    if (!reported) {
        reported = 1;
        platform::Con().Printf("Error: CExtSignals: %s failed, read as inactive\n", what);
    }
}

void CExtSignals::SendPowerOff() { device_.Request(platform::signals_request::kPowerOff); }

void CExtSignals::SendOutputCommand(uint8_t code) { device_.Request(platform::signals_request::kOutput, code); }

// Keeps the low 18 bits, shifts them up two and sends them as three bytes, most significant first:
// 1 becomes 00 00 04, 0x3FFFF becomes 0F FF FC.
void CExtSignals::SetDacValue(uint32_t value) {
    const uint32_t shifted = (value & kDacMask) << 2;
    uint8_t buffer[3] = {static_cast<uint8_t>(shifted >> 16), static_cast<uint8_t>(shifted >> 8),
                         static_cast<uint8_t>(shifted)};
    device_.Request(platform::signals_request::kDac, buffer, sizeof buffer);
}

// A negative answer from the device is a failed read; it returns 0, with all lines inactive.
uint32_t CExtSignals::GetInputLines() {
    const int r = device_.Request(platform::signals_request::kInputs);
    if (r < 0) {
        ReportFailedRead(inputsFailReported, "GetInputLines");
        return 0;
    }
    return static_cast<uint32_t>(r);
}

uint8_t CExtSignals::GetStartButtons() {
    const int r = device_.Request(platform::signals_request::kStartButtons);
    if (r < 0) {
        ReportFailedRead(buttonsFailReported, "GetStartButtons");
        return 0;
    }
    return static_cast<uint8_t>(r);
}

// Pressed when the low byte of the answer is nonzero.
bool CExtSignals::IsPowerButtonPressed() {
    const int r = device_.Request(platform::signals_request::kPowerButton);
    if (r < 0) {
        ReportFailedRead(powerButtonFailReported, "IsPowerButtonPressed");
        return false;
    }
    return (r & 0xFF) != 0;
}

// The request carries the source in the first byte and returns the time in the same four bytes,
// read as big-endian; a failure returns 0 without a console line.
uint32_t CExtSignals::GetStartTime(uint8_t source) {
    uint8_t buffer[4] = {source, 0, 0, 0};
    if (device_.Request(platform::signals_request::kStartTime, buffer, sizeof buffer) < 0) {
        return 0;
    }
    return GetBigEndian32(buffer);
}

uint32_t CExtSignals::GetTapStartTime() {
    uint8_t buffer[4] = {0, 0, 0, 0};
    if (device_.Request(platform::signals_request::kTapStartTime, buffer, sizeof buffer) < 0) {
        return 0;
    }
    return GetBigEndian32(buffer);
}

void CExtSignals::SendPortStartTime(uint32_t value) { device_.Request(platform::signals_request::kPortStartTime, value); }

void CExtSignals::KeepAlive() { device_.Request(platform::signals_request::kKeepAlive, 0u); }

// ---- serial EEPROM: each request carries the chip's own command bits, most significant first ----

uint16_t CExtSignals::ReadEepromWord(uint8_t word) {
    // While DataFlash is being written, every EEPROM read is refused and gives 0, and the checksum
    // and password checks then see these zeros.
    if (IsDataFlashWriting()) {
        platform::Con().Printf("Error: CExtSignals: ReadEepromWord(%u) refused while DataFlash is written\n", word);
        return 0;
    }
    // The word number is split over the first two bytes: word 5 sends 30 0A 00 00, word 200 sends
    // 31 90 00 00; the answer's low 16 bits are the word.
    uint8_t command[4] = {static_cast<uint8_t>(0x30 + (word >> 7)), static_cast<uint8_t>((word << 1) & 0xFF), 0, 0};
    return static_cast<uint16_t>(device_.Request(platform::signals_request::kEepromRead, command, sizeof command) & 0xFFFF);
}

void CExtSignals::WriteEepromWord(uint8_t word, uint16_t data) {
    if (IsDataFlashWriting()) {
        platform::Con().Printf("Error: CExtSignals: WriteEepromWord(%u) refused while DataFlash is written\n", word);
        return;
    }
    uint8_t enable[2] = {0x98, 0x00};
    // A write-enable request goes out before every write.
    device_.Request(platform::signals_request::kEepromWriteEnable, enable, sizeof enable);
    uint8_t command[4];
    // Base, word and data packed into one 32-bit command: word 2 with data 0x1234 gives A0 10 91
    // A0.
    PutBigEndian32(command, 0xA0000000u + (static_cast<uint32_t>(word) << 19) + (static_cast<uint32_t>(data) << 3));
    device_.Request(platform::signals_request::kEepromWrite, command, sizeof command);
}

// Sleeps kEepromWritePauseMicros on pauseClock_ and pauseStop_, or, when they are null, on a local
// steady clock with a stop token that is never set.
void CExtSignals::PauseAfterEepromWrite() {
    static platform::SteadyClock steady;
    static const platform::StopToken never;
    platform::Clock& clock = pauseClock_ != nullptr ? *pauseClock_ : steady;
    const platform::StopToken& stop = pauseStop_ != nullptr ? *pauseStop_ : never;
    clock.SleepUntil(clock.Now() + kEepromWritePauseMicros, stop);
}

std::string CExtSignals::GetSerialNumber() {
    std::string text;
    // Each word gives two characters, high byte first; zero bytes stay in the text.
    for (uint8_t i = 0; i < kSerialNumberLength / 2; ++i) {
        const uint16_t word = ReadEepromWord(static_cast<uint8_t>(kEepromSerialNumber + i));
        text.push_back(static_cast<char>(word >> 8));
        text.push_back(static_cast<char>(word & 0xFF));
    }
    return text;
}

void CExtSignals::SetSerialNumber(std::string_view text) {
    // Positions past the text's end are written as zero bytes, and characters past
    // kSerialNumberLength are dropped; every word write is followed by the pause.
    auto at = [&](size_t i) { return i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0}; };
    for (uint8_t i = 0; i < kSerialNumberLength / 2; ++i) {
        const uint16_t word = static_cast<uint16_t>((at(2u * i) << 8) | at(2u * i + 1));
        WriteEepromWord(static_cast<uint8_t>(kEepromSerialNumber + i), word);
        PauseAfterEepromWrite();
    }
}

bool CExtSignals::CheckEepromChecksum() {
    uint16_t sum = 0;
    // XOR of every word below the checksum word: words 0x0001 and 0x0003 give 0x0002, which must
    // equal the stored checksum word.
    for (uint8_t word = 0; word < kEepromChecksum; ++word) {
        sum = static_cast<uint16_t>(sum ^ ReadEepromWord(word));
    }
    return sum == ReadEepromWord(kEepromChecksum);
}

std::string CExtSignals::PasswordCharacters(std::string_view text) {
    // Cut to kPasswordLength characters or padded with '0' up to it, so "ab" and "ab" followed by
    // '0's store and check alike.
    std::string characters(text.substr(0, kPasswordLength));
    characters.resize(kPasswordLength, kPasswordFill);
    return characters;
}

void CExtSignals::StorePassword(std::string_view text) {
    const std::string characters = PasswordCharacters(text);
    // Pauses before the first write as well as after each one.
    PauseAfterEepromWrite();
    for (uint8_t i = 0; i < kPasswordLength / 2; ++i) {
        // Packed with the even character low and the odd one high, the reverse of the serial
        // number's order; CheckPassword unpacks the same way.
        const auto low = static_cast<uint8_t>(characters[2u * i]);
        const auto high = static_cast<uint8_t>(characters[2u * i + 1]);
        WriteEepromWord(static_cast<uint8_t>(kEepromPassword + i), static_cast<uint16_t>(low | (high << 8)));
        PauseAfterEepromWrite();
    }
}

bool CExtSignals::CheckPassword(std::string_view typed) {
    const std::string characters = PasswordCharacters(typed);
    bool same = true;
    for (uint8_t i = 0; i < kPasswordLength / 2; ++i) {
        const uint16_t word = ReadEepromWord(static_cast<uint8_t>(kEepromPassword + i));
        // A mismatch does not end the loop: every password word is read and compared before the
        // answer.
        same = (static_cast<uint8_t>(characters[2u * i]) == (word & 0xFF)) && same;
        same = (static_cast<uint8_t>(characters[2u * i + 1]) == (word >> 8)) && same;
    }
    return same;
}

// ---- real-time clock ----

uint8_t CExtSignals::BcdValue(uint8_t reg) { return BcdToByte(static_cast<uint8_t>(reg & ~kAlarmMask)); }

// Writes seconds 0, a day register that holds only the mask bit, then hours and minutes as BCD.
void CExtSignals::SetAlarm1(uint8_t hours, uint8_t minutes) {
    WriteRtcRegister(kRtcAlarm1Seconds, 0x00);
    WriteRtcRegister(kRtcAlarm1Day, kAlarmMask);
    WriteBcdRegister(kRtcAlarm1Hours, hours);
    WriteBcdRegister(kRtcAlarm1Minutes, minutes);
}

void CExtSignals::SetDate(std::string_view text) {
    // Holds the first two slash positions; the count goes on past two so that a text with more
    // slashes is refused whole.
    size_t slashes[2] = {0, 0};
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/') {
            if (count < 2) {
                slashes[count] = i;
            }
            ++count;
        }
    }
    if (count > 2) {
        return;
    }
    // "d", "d/m" and "d/m/y" are taken; a part not given comes from the chip's current value for
    // ClampDate and is not written back. Numbers wrap at 256, so 300 becomes 44.
    uint8_t day = TextByte(text);
    uint8_t month = count >= 1 ? TextByte(text.substr(slashes[0] + 1)) : GetRtcMonth();
    uint8_t year = count == 2 ? TextByte(text.substr(slashes[1] + 1)) : GetRtcYear();
    ClampDate(day, month, year);
    SetRtcDay(day);
    if (count >= 1) {
        SetRtcMonth(month);
    }
    if (count == 2) {
        SetRtcYear(year);
    }
}

void CExtSignals::SetTime(std::string_view text) {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    bool withHours = false;
    ParseClockTime(text, hours, minutes, withHours);
    // "mm" alone writes the minutes, then hours 0, then the minutes again; "25:70" sets 23:59
    // because each part is cut to its limit.
    if (!withHours) {
        SetRtcMinutes(minutes);
        SetRtcHours(0);
        SetRtcMinutes(minutes);
        return;
    }
    SetRtcHours(hours);
    SetRtcMinutes(minutes);
}

void CExtSignals::SetAlarmTime(std::string_view text) {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    bool withHours = false;
    // Takes the same text forms as SetTime; "mm" alone sets the alarm at hour 0.
    ParseClockTime(text, hours, minutes, withHours);
    SetAlarm1(hours, minutes);
}

// A read clears the write bit and takes the low byte of the answer; a write sets the bit and sends
// the value in the second byte.
uint8_t CExtSignals::ReadRtcRegister(uint8_t reg) {
    uint8_t buffer[2] = {static_cast<uint8_t>(reg & ~kRtcWrite), 0};
    return static_cast<uint8_t>(device_.Request(platform::signals_request::kRtc, buffer, sizeof buffer) & 0xFF);
}

void CExtSignals::WriteRtcRegister(uint8_t reg, uint8_t value) {
    uint8_t buffer[2] = {static_cast<uint8_t>(reg | kRtcWrite), value};
    device_.Request(platform::signals_request::kRtc, buffer, sizeof buffer);
}

// BCD both ways: 59 is written as 0x59.
uint8_t CExtSignals::ReadBcdRegister(uint8_t reg) { return BcdToByte(ReadRtcRegister(reg)); }

void CExtSignals::WriteBcdRegister(uint8_t reg, uint8_t n) { WriteRtcRegister(reg, ByteToBcd(n)); }

void CExtSignals::DisableAlarmInterrupt() {
    // Read-modify-write of the control register, so its other bits stay.
    SetContolReg(static_cast<uint8_t>(GetContolReg() & ~kControlAlarm1Interrupt));
}

void CExtSignals::AlarmToWakeUp() {
    // Every alarm-1 register gets only the mask bit before the alarm-1 interrupt and
    // interrupt-control bits are set; the control register is then read back for the console.
    for (uint8_t reg : {kRtcAlarm1Day, kRtcAlarm1Hours, kRtcAlarm1Minutes, kRtcAlarm1Seconds}) {
        WriteRtcRegister(reg, kAlarmMask);
    }
    SetContolReg(static_cast<uint8_t>(GetContolReg() | kControlAlarm1Interrupt | kControlInterruptControl));
    platform::Con().Printf("AlarmToWakeUp - GetContolReg() = %d\n", GetContolReg());
}

void CExtSignals::ClearAlarmFlag(uint8_t alarm) {
    // Only a read is issued and its value is dropped: alarm 0 reads the wake-up register, alarm 1
    // the alarm-1 seconds register, and any other number does nothing.
    if (alarm == 0) {
        ReadRtcRegister(kRtcWakeUp);
    } else if (alarm == 1) {
        ReadRtcRegister(kRtcAlarm1Seconds);
    }
}

void CExtSignals::UpdateWakeUpByte(uint8_t mask, uint8_t bits) {
    const uint8_t old = ReadRtcRegister(kRtcWakeUp);
    // Bits outside the mask keep their value: old 0xF5, mask 0x03 and bits 0x02 give 0xF6.
    WriteRtcRegister(kRtcWakeUp, static_cast<uint8_t>((old & ~mask) | (bits & mask)));
}

void CExtSignals::SetWakeUpMode(uint8_t mode) { UpdateWakeUpByte(0x03, mode & 0x03); }

// The low two flag bits go to bits 2 and 3: flags 3 give 0x0C, flags 5 give 0x04.
void CExtSignals::SetWakeUpFlags(uint8_t flags) { UpdateWakeUpByte(0x0C, static_cast<uint8_t>((flags & 0x03) << 2)); }

void CExtSignals::SetSystemTimeFromRtc() {
    // tm counts months from 0 and years from 1900, so the chip's month 1 becomes 0 and its year 24
    // becomes 124.
    std::tm t{};
    t.tm_sec = GetRtcSeconds();
    t.tm_min = GetRtcMinutes();
    t.tm_hour = GetRtcHours();
    ReadRtcRegister(kRtcWeekDay);  // read in the chip's order; its value means nothing here
    t.tm_mday = GetRtcDay();
    t.tm_mon = GetRtcMonth() - 1;
    t.tm_year = GetRtcYear() + 100;
    int64_t seconds = 0;
    const int error = systemClock_.MakeLocalTime(t, seconds);
    if (error != 0) {
        platform::Con().Printf("CExtSignals: MKTIME error\n");
        platform::Con().Printf("errno = %d\n", error);
        platform::Con().Printf("error = %s\n", std::strerror(error));
        // A time that could not be built must not become the clock.
        return;
    }
    const int setError = systemClock_.SetTime(seconds);
    if (setError != 0) {
        platform::Con().Printf("CExtSignals: SETTIME error = %s\n", std::strerror(setError));
    }
}

void CExtSignals::SetRtcFromSystemTime() {
    std::tm t{};
    const int error = systemClock_.ReadLocalTime(t);
    if (error != 0) {
        // Writing an unread time would spoil the chip's calendar.
        platform::Con().Printf("CExtSignals: LOCALTIME error = %s\n", std::strerror(error));
        return;
    }
    // The reverse of SetSystemTimeFromRtc: month plus one, year less 100, and a weekday of 0.
    SetRtcSeconds(static_cast<uint8_t>(t.tm_sec));
    SetRtcMinutes(static_cast<uint8_t>(t.tm_min));
    SetRtcHours(static_cast<uint8_t>(t.tm_hour));
    SetRtcWeekDay(0);
    SetRtcDay(static_cast<uint8_t>(t.tm_mday));
    SetRtcMonth(static_cast<uint8_t>(t.tm_mon + 1));
    SetRtcYear(static_cast<uint8_t>(t.tm_year - 100));
}
