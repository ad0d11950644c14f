// The simulated signals board: start and ready lines, outputs, time stamps, the EEPROM and the clock chip.
#include "platform/sim/SimSignalsBoard.h"

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>

#include "base/Bcd.h"
#include "base/ByteOrder.h"
#include "platform/Console.h"

namespace platform::sim {

namespace {

using namespace ::platform::signals_request;

// Input word bits, per port 1 and 2.
constexpr uint32_t kStartInputBit[2] = {0x01, 0x04};
// Ready inputs use their own bits, so start and ready lines of both ports fit in one word.
constexpr uint32_t kReadyInputBit[2] = {0x02, 0x08};
// Start sources whose time the board stamps.
constexpr uint8_t kStartInputSource[2] = {3, 4};
// startStamps_ is indexed by source number; the kStartTime request picks a source by its first
// byte.
constexpr uint8_t kTapSource = 8;

// Output codes: what each one drives. The ready outputs are levels; the start lines take the code itself,
// whose timing on the connector is the board firmware's.
enum class Line { Ready, Start };
struct OutputCode {
    uint8_t code;
    Line line;
    uint8_t port;  // 0 or 1
    bool level;    // ready outputs only
};
// A code that is not in this table is rejected with -1 and leaves no record. Code 15 sets port 1's
// ready output and 16 clears it; each start code is stored as its port's last code.
constexpr OutputCode kOutputCodes[] = {
    {15, Line::Ready, 0, true},
    {16, Line::Ready, 0, false},
    {5, Line::Ready, 1, true},
    {6, Line::Ready, 1, false},
    {2, Line::Start, 0, false},
    {4, Line::Start, 0, false},
    {1, Line::Start, 0, false},
    {8, Line::Start, 1, false},
    {14, Line::Start, 1, false},
    {7, Line::Start, 1, false},
};

// Clock chip registers.
constexpr uint8_t kRegSeconds = 0x00;
constexpr uint8_t kRegMinutes = 0x01;
constexpr uint8_t kRegHours = 0x02;
constexpr uint8_t kRegWeekDay = 0x03;
constexpr uint8_t kRegDay = 0x04;
constexpr uint8_t kRegMonth = 0x05;
constexpr uint8_t kRegYear = 0x06;
// Alarm 1 spans these four registers; when all four have the mask bit set, the alarm fires every
// second.
constexpr uint8_t kRegAlarm1First = 0x0B;
constexpr uint8_t kRegAlarm1Last = 0x0E;
constexpr uint8_t kRegControl = 0x0F;
// The high bit of an RTC request's register byte selects a write; the rest is the register number.
constexpr uint8_t kRtcWrite = 0x80;
constexpr uint8_t kControlOscillatorStop = 0x80;
constexpr uint8_t kControlWriteProtect = 0x40;
constexpr uint8_t kControlAlarm1Interrupt = 0x02;
constexpr uint8_t kAlarmMask = 0x80;

// The clock counts in microseconds, and the chip calendar counts whole seconds.
constexpr uint64_t kMicrosPerSecond = 1000000;

// Maps ports 1 and 2 to indexes 0 and 1; any other port gives -1, which callers ignore or answer
// with a default.
int PortIndex(int port) { return port == 1 ? 0 : port == 2 ? 1 : -1; }

// The chip's calendar in seconds since 1970, kept in 64 bits: a 32-bit time_t (the ARM build) ends in 2038,
// and the chip's years run to 2099. Days from and to a proleptic Gregorian date, months counted from March.
int64_t ChipDaysFromDate(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    // Floor division, so years before 0 fall in the era below.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Counting from March puts the leap day at the end of the year; March gives 0 and April gives
    // (153+2)/5 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Only the seconds to year fields are filled; weekday and day of year stay 0. For example, 86399
// gives 1970-01-01 23:59:59.
std::tm ChipDateOfSeconds(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // A negative time borrows a day, so −1 becomes 1969-12-31 23:59:59 rather than a negative
    // second.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Corrects for the leap days so far, giving 0 to 399 across the 146097 days of an era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    std::tm t{};
    t.tm_sec = static_cast<int>(rest % 60);
    t.tm_min = static_cast<int>(rest / 60 % 60);
    t.tm_hour = static_cast<int>(rest / 3600);
    t.tm_mday = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    t.tm_mon = static_cast<int>(month - 1);
    t.tm_year = static_cast<int>(year - 1900);
    return t;
}

// As timegm: fields beyond their range carry into the next larger one.
int64_t ChipSecondsOfDate(const std::tm& t) {
    int64_t year = 1900 + static_cast<int64_t>(t.tm_year);
    int64_t month = t.tm_mon;
    year += month >= 0 ? month / 12 : -((11 - month) / 12);
    month -= (month >= 0 ? month / 12 : -((11 - month) / 12)) * 12;
    const int64_t days = ChipDaysFromDate(year, month + 1, 1) + t.tm_mday - 1;
    return days * 86400 + static_cast<int64_t>(t.tm_hour) * 3600 + static_cast<int64_t>(t.tm_min) * 60 + t.tm_sec;
}

}  // namespace

// Board ticks count from the clock time at construction. calendar_ holds rtcStart as the chip's
// seconds at that same moment, and the EEPROM starts from the saved file when there is one.
SimSignalsBoard::SimSignalsBoard(Clock& clock, const FileSystem& files, int64_t rtcStart)
    : clock_(clock), files_(files), powerOn_(clock.Now()), calendar_(rtcStart), calendarMicros_(powerOn_) {
    LoadEeprom();
}

void SimSignalsBoard::SetStartInput(int port, bool active) {
    const int i = PortIndex(port);
    if (i < 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was = (inputs_ & kStartInputBit[i]) != 0;
    // The time is stamped only on a rising edge; holding the input active keeps the first stamp.
    if (active && !was) {
        startStamps_[kStartInputSource[i]] = TicksAt(clock_.Now());
    }
    inputs_ = active ? (inputs_ | kStartInputBit[i]) : (inputs_ & ~kStartInputBit[i]);
}

void SimSignalsBoard::SetReadyInput(int port, bool active) {
    const int i = PortIndex(port);
    if (i < 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_ = active ? (inputs_ | kReadyInputBit[i]) : (inputs_ & ~kReadyInputBit[i]);
}

void SimSignalsBoard::SetStartKey(bool held) {
    std::lock_guard<std::mutex> lock(mutex_);
    startKey_ = held;
}

// Each tap overwrites the previous stamp.
void SimSignalsBoard::TapSwitch() {
    std::lock_guard<std::mutex> lock(mutex_);
    startStamps_[kTapSource] = TicksAt(clock_.Now());
}

void SimSignalsBoard::SetPowerButton(bool pressed) {
    std::lock_guard<std::mutex> lock(mutex_);
    powerButton_ = pressed;
}

// Until the unit first reads the button, the press waits and starts from that read, so it cannot
// pass unseen; false means it waits. A later waiting press replaces the earlier one.
bool SimSignalsBoard::PressPowerButton(uint64_t micros) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buttonRead_) {
        pressPending_ = micros;
        return false;
    }
    pressUntil_ = clock_.Now() + micros;
    return true;
}

// Deferred until the first inputs read, as for the power button. A stamp is taken only when the
// line is not already high from a pulse or a held input; a new pulse replaces the end time.
bool SimSignalsBoard::PulseStartInput(int port, uint64_t micros) {
    const int i = PortIndex(port);
    if (i < 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!inputsRead_) {
        pulsePending_[static_cast<size_t>(i)] = micros;
        return false;
    }
    const uint64_t now = clock_.Now();
    if (pulseUntil_[static_cast<size_t>(i)] <= now && (inputs_ & kStartInputBit[i]) == 0) {
        startStamps_[kStartInputSource[i]] = TicksAt(now);
    }
    pulseUntil_[static_cast<size_t>(i)] = now + micros;
    return true;
}

void SimSignalsBoard::SetOpenFails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    openFails_ = fails;
    // Also drops the open state, so every request fails with -1 until DoOpen succeeds again.
    if (fails) {
        opened_ = false;
    }
}

void SimSignalsBoard::SetPowerOffHandler(std::function<void(bool)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    powerOffHandler_ = std::move(handler);
}

std::vector<SimSignalsBoard::OutputRecord> SimSignalsBoard::Outputs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputs_;
}

bool SimSignalsBoard::ReadyOutput(int port) const {
    const int i = PortIndex(port);
    std::lock_guard<std::mutex> lock(mutex_);
    return i >= 0 && readyOut_[static_cast<size_t>(i)];
}

uint8_t SimSignalsBoard::StartLineCode(int port) const {
    const int i = PortIndex(port);
    std::lock_guard<std::mutex> lock(mutex_);
    return i >= 0 ? startLine_[static_cast<size_t>(i)] : 0;
}

uint16_t SimSignalsBoard::PortStartTime(int port) const {
    const int i = PortIndex(port);
    std::lock_guard<std::mutex> lock(mutex_);
    return i >= 0 ? portStartTime_[static_cast<size_t>(i)] : 0;
}

uint32_t SimSignalsBoard::DacValue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dac_;
}

int SimSignalsBoard::KeepAliveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keepAlives_;
}

uint64_t SimSignalsBoard::LastKeepAlive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastKeepAlive_;
}

std::vector<SimSignalsBoard::PowerOffRecord> SimSignalsBoard::PowerOffs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return powerOffs_;
}

uint16_t SimSignalsBoard::EepromWord(uint16_t word) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return word < kEepromWords ? eeprom_[word] : 0;
}

uint8_t SimSignalsBoard::RtcRegister(uint8_t reg) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadRegisterLocked(reg, clock_.Now());
}

int64_t SimSignalsBoard::RtcSeconds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return CalendarLocked(clock_.Now());
}

uint32_t SimSignalsBoard::BoardTicks() const { return TicksAt(clock_.Now()); }

// Hundredths since construction: elapsed microseconds divided by Clock::kMicrosPerHundredth,
// truncated to 32 bits.
uint32_t SimSignalsBoard::TicksAt(uint64_t micros) const {
    return static_cast<uint32_t>((micros - powerOn_) / Clock::kMicrosPerHundredth);
}

// Returns an error number, not −1, and 0 once requests may run.
int SimSignalsBoard::DoOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (openFails_) {
        return ENOENT;
    }
    opened_ = true;
    return 0;
}

int SimSignalsBoard::DoRequestValue(uint8_t nn, uint32_t value) {
    // unique_lock because the power-off case must release the mutex before the handler runs.
    std::unique_lock<std::mutex> lock(mutex_);
    if (!opened_) {
        return -1;
    }
    const uint64_t now = clock_.Now();
    switch (nn) {
        case kPowerOff: {
            // The unit reboots only if alarm 1 fires every second and its interrupt is enabled;
            // otherwise it simply powers off.
            const bool reboot =
                AlarmEverySecondLocked() && (registers_[kRegControl] & kControlAlarm1Interrupt) != 0;
            powerOffs_.push_back({now, reboot});
            // The copy runs unlocked, so the handler may call back into the board without
            // deadlocking on mutex_.
            std::function<void(bool)> handler = powerOffHandler_;
            lock.unlock();
            if (handler) {
                handler(reboot);
            }
            return 0;
        }
        case kOutput:
            // Values above one byte cannot be output codes and are rejected.
            return value <= 0xFF ? OutputCommand(static_cast<uint8_t>(value)) : -1;
        case kInputs: {
            inputsRead_ = true;
            uint32_t inputs = inputs_;
            for (size_t i = 0; i < pulseUntil_.size(); ++i) {
                // A pulse that waited for this first read starts now, with the same edge rule as
                // PulsePowerButton's sibling PulseStartInput.
                if (pulsePending_[i] != 0) {
                    if (pulseUntil_[i] <= now && (inputs_ & kStartInputBit[i]) == 0) {
                        startStamps_[kStartInputSource[i]] = TicksAt(now);
                    }
                    pulseUntil_[i] = now + pulsePending_[i];
                    pulsePending_[i] = 0;
                }
                // A pulse reads as active until its end time, on top of the held input bits.
                inputs |= now < pulseUntil_[i] ? kStartInputBit[i] : 0;
            }
            return static_cast<int>(inputs);
        }
        case kStartButtons:
            return startKey_ ? 1 : 0;
        case kPowerButton:
            buttonRead_ = true;
            if (pressPending_ != 0) {
                pressUntil_ = now + pressPending_;
                pressPending_ = 0;
            }
            // Reads 1 while the button is held or a timed press has not yet ended.
            return powerButton_ || now < pressUntil_ ? 1 : 0;
        case kPortStartTime: {
            // Here the port is an index, 0 or 1, not 1 or 2: value 0x00640001 stores time 0x64 for
            // the second port.
            const uint32_t port = value & 0xFFFF;
            if (port > 1) {
                return -1;
            }
            portStartTime_[port] = static_cast<uint16_t>(value >> 16);
            return 0;
        }
        case kKeepAlive:
            ++keepAlives_;
            lastKeepAlive_ = now;
            return 0;
        default:
            return -1;
    }
}

// Every case checks the buffer length before decoding it and answers a short buffer with -1.
int SimSignalsBoard::DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!opened_) {
        return -1;
    }
    switch (nn) {
        case kRtc:
            return size >= 2 ? RtcAccess(buffer) : -1;
        case kEepromWrite:
            return size >= 4 ? EepromWrite(buffer) : -1;
        case kEepromRead:
            return size >= 4 ? EepromRead(buffer) : -1;
        case kEepromWriteEnable:
            return size >= 2 ? EepromWriteEnable(buffer) : -1;
        case kDac:
            if (size < 3) {
                return -1;
            }
            // Three big-endian bytes form 24 bits and the low 2 are dropped: bytes 00 01 00 give
            // 0x100 >> 2 = 0x40.
            dac_ = (static_cast<uint32_t>(buffer[0]) << 16 | static_cast<uint32_t>(buffer[1]) << 8 | buffer[2]) >> 2;
            return 0;
        case kStartTime:
            if (size < 4) {
                return -1;
            }
            // Byte 0 picks the source, then the whole 4 bytes are overwritten with that source's
            // stamp, big-endian.
            PutBigEndian32(buffer, startStamps_[buffer[0]]);
            return 0;
        case kTapStartTime:
            if (size < 4) {
                return -1;
            }
            PutBigEndian32(buffer, startStamps_[kTapSource]);
            return 0;
        default:
            return -1;
    }
}

// Called with mutex_ held. Each accepted code is logged with its time before the line state
// changes.
int SimSignalsBoard::OutputCommand(uint8_t code) {
    for (const OutputCode& row : kOutputCodes) {
        if (row.code != code) {
            continue;
        }
        outputs_.push_back({code, clock_.Now()});
        if (row.line == Line::Ready) {
            readyOut_[row.port] = row.level;
        } else {
            startLine_[row.port] = code;
        }
        return 0;
    }
    return -1;
}

// ---- serial EEPROM: the command bit strings arrive most significant bit first ----

int SimSignalsBoard::EepromWriteEnable(const uint8_t* buffer) {
    // 1 (start), 00 (opcode), then 11 enables writes and 00 disables them.
    const uint16_t bits = static_cast<uint16_t>(buffer[0] << 8 | buffer[1]);
    // The top three bits must be 1, 0, 0. 0x9800 gives mode 11 and enables writes, 0x8000 gives 00
    // and disables them, and 01 or 10 is rejected.
    if ((bits & 0xE000) != 0x8000) {
        return -1;
    }
    const uint16_t mode = bits >> 11 & 0x03;
    if (mode == 0x03) {
        writeEnabled_ = true;
    } else if (mode == 0x00) {
        writeEnabled_ = false;
    } else {
        return -1;
    }
    return 0;
}

int SimSignalsBoard::EepromWrite(const uint8_t* buffer) {
    // 1 (start), 01 (opcode), 10-bit address, 16 data bits, 3 zero bits.
    const uint32_t bits = GetBigEndian32(buffer);
    // Address 5 with data 0x1234 arrives as 0xA0000000 | 5<<19 | 0x1234<<3 = 0xA02891A0.
    if ((bits & 0xE0000000) != 0xA0000000 || (bits & 0x07) != 0) {
        return -1;
    }
    // Still reports success, so the caller cannot tell an ignored write from a stored one.
    if (!writeEnabled_) {
        // The chip ignores a write until writes are enabled.
        return 0;
    }
    const uint32_t word = bits >> 19 & 0x3FF;
    eeprom_[word] = static_cast<uint16_t>(bits >> 3);
    // The file is rewritten after every stored word.
    SaveEeprom();
    return 0;
}

int SimSignalsBoard::EepromRead(const uint8_t* buffer) {
    // 00, 1 (start), 10 (opcode), 10-bit address, one zero bit, then the clock for the 16 data bits.
    const uint32_t bits = GetBigEndian32(buffer);
    // The top five bits must be 00110 and the low 17 bits zero; address 5 is 0x300A0000. The word
    // itself is the result, 0 to 65535, so it never looks like the −1 failure.
    if ((bits & 0xF8000000) != 0x30000000 || (bits & 0x0001FFFF) != 0) {
        return -1;
    }
    return eeprom_[bits >> 17 & 0x3FF];
}

// The file is used only if its path resolves and it holds exactly two big-endian bytes per word;
// otherwise eeprom_ keeps the contents it started with.
void SimSignalsBoard::LoadEeprom() {
    std::optional<std::string> path = files_.Resolve(kEepromPath);
    if (!path) {
        return;
    }
    std::ifstream in(*path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != 2 * kEepromWords) {
        // A fresh chip as the board leaves the factory: blank words with a matching checksum.
        return;
    }
    for (size_t i = 0; i < kEepromWords; ++i) {
        eeprom_[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) << 8 | static_cast<uint8_t>(bytes[2 * i + 1]));
    }
}

void SimSignalsBoard::SaveEeprom() {
    // Every word written saves the whole chip: filled through a pointer, which a sanitized build does fast.
    std::string bytes(2 * kEepromWords, '\0');
    char* out = bytes.data();
    for (uint16_t word : eeprom_) {
        *out++ = static_cast<char>(word >> 8);
        *out++ = static_cast<char>(word & 0xFF);
    }
    const std::string path(kEepromPath);
    // The directory is made before the file is replaced, and a failure is reported only once per
    // board.
    const bool saved = files_.MakeDirectories(path.substr(0, path.rfind('/'))) && files_.ReplaceFile(path, bytes);
    if (!saved && !saveFailReported_) {
        saveFailReported_ = true;
        Con().Printf("SimSignalsBoard: cannot keep the EEPROM in %s\n", kEepromPath);
    }
}

// ---- real-time clock chip ----

int SimSignalsBoard::RtcAccess(uint8_t* buffer) {
    const uint64_t now = clock_.Now();
    // buffer[0] holds the register and the write flag, buffer[1] the value to write; a read
    // returns the register's value as the result.
    const uint8_t reg = buffer[0] & static_cast<uint8_t>(~kRtcWrite);
    if (reg >= kRtcRegisters) {
        return -1;
    }
    if ((buffer[0] & kRtcWrite) == 0) {
        return ReadRegisterLocked(reg, now);
    }
    const uint8_t value = buffer[1];
    // While write-protected, only the control register changes; other writes are dropped but still
    // report success.
    if ((registers_[kRegControl] & kControlWriteProtect) != 0 && reg != kRegControl) {
        return 0;
    }
    // Stopping freezes the calendar at its current second, and starting resets the base to now, so
    // the stopped time is never counted.
    if (reg == kRegControl) {
        const bool wasStopped = (registers_[kRegControl] & kControlOscillatorStop) != 0;
        const bool stops = (value & kControlOscillatorStop) != 0;
        if (stops && !wasStopped) {
            calendar_ = CalendarLocked(now);
        }
        if (stops != wasStopped) {
            calendarMicros_ = now;
        }
        registers_[kRegControl] = value;
    } else if (reg <= kRegYear && reg != kRegWeekDay) {
        WriteCalendarLocked(reg, value, now);
    } else {
        registers_[reg] = value;
    }
    return 0;
}

// Whole seconds since the base: calendar_ 1000 read 2.5 s after calendarMicros_ gives 1002.
int64_t SimSignalsBoard::CalendarLocked(uint64_t now) const {
    if ((registers_[kRegControl] & kControlOscillatorStop) != 0) {
        return calendar_;
    }
    return calendar_ + static_cast<int64_t>((now - calendarMicros_) / kMicrosPerSecond);
}

uint8_t SimSignalsBoard::ReadRegisterLocked(uint8_t reg, uint64_t now) const {
    // Only the date and time registers are computed from the calendar; the rest return stored
    // bytes.
    if (reg > kRegYear || reg == kRegWeekDay) {
        return registers_[reg];
    }
    const std::tm t = ChipDateOfSeconds(CalendarLocked(now));
    switch (reg) {
        case kRegSeconds:
            return ByteToBcd(static_cast<uint8_t>(t.tm_sec));
        case kRegMinutes:
            return ByteToBcd(static_cast<uint8_t>(t.tm_min));
        case kRegHours:
            return ByteToBcd(static_cast<uint8_t>(t.tm_hour));
        case kRegDay:
            return ByteToBcd(static_cast<uint8_t>(t.tm_mday));
        case kRegMonth:
            return ByteToBcd(static_cast<uint8_t>(t.tm_mon + 1));
        default:
            // Years since 2000, kept in 0 to 99 even below 2000: 2024 (tm_year 124) gives 24, then
            // BCD 0x24.
            return ByteToBcd(static_cast<uint8_t>(((t.tm_year - 100) % 100 + 100) % 100));
    }
}

// Replaces one field in the current date and converts it back to seconds. The sub-second part is
// kept, so if 1.3 s had passed, the base becomes now − 0.3 s and the next second still ticks 0.7 s
// later.
void SimSignalsBoard::WriteCalendarLocked(uint8_t reg, uint8_t value, uint64_t now) {
    const bool running = (registers_[kRegControl] & kControlOscillatorStop) == 0;
    uint64_t fraction = running ? (now - calendarMicros_) % kMicrosPerSecond : 0;
    std::tm t = ChipDateOfSeconds(CalendarLocked(now));
    const int n = BcdToByte(value);
    switch (reg) {
        case kRegSeconds:
            t.tm_sec = n;
            fraction = 0;  // writing the seconds restarts the chip's divider
            break;
        case kRegMinutes:
            t.tm_min = n;
            break;
        case kRegHours:
            t.tm_hour = n;
            break;
        case kRegDay:
            t.tm_mday = n;
            break;
        case kRegMonth:
            t.tm_mon = n - 1;
            break;
        default:
            // The chip's two-digit year always means 2000 plus n.
            t.tm_year = 100 + n;
            break;
    }
    // Out-of-range fields carry over, so day 31 written in a 30-day month becomes the 1st of the
    // next month.
    calendar_ = ChipSecondsOfDate(t);
    calendarMicros_ = now - fraction;
}

// Returns true only when every alarm 1 register has its mask bit set.
bool SimSignalsBoard::AlarmEverySecondLocked() const {
    for (uint8_t reg = kRegAlarm1First; reg <= kRegAlarm1Last; ++reg) {
        if ((registers_[reg] & kAlarmMask) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace platform::sim
