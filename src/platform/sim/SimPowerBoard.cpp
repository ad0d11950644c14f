// The simulated power module: heaters and zones, valves, taps, relays, cooling and its reports.
#include "platform/sim/SimPowerBoard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Pt100.h"

namespace platform::sim {

namespace {

// Command codes as they arrive in OnCommand's code argument; each is kept in commands_ whether or
// not the switch below acts on it.
constexpr uint8_t kCmdRequestVersion = 2;
constexpr uint8_t kCmdRequestReport = 3;
constexpr uint8_t kCmdSetValves = 4;
constexpr uint8_t kCmdConfigureTaps = 6;
constexpr uint8_t kCmdIOTaps = 7;
constexpr uint8_t kCmdSetRelay = 10;
constexpr uint8_t kCmdSetCoolingOutput = 16;
constexpr uint8_t kCmdSetCryoLevel = 18;

// Selectors carried in the first argument of kCmdRequestReport.
constexpr uint8_t kReportStatus = 18;
constexpr uint8_t kReportTapGroups = 19;

constexpr uint8_t kPowerMsgVersion = 1;
constexpr uint8_t kPowerMsgMeasurement = 3;
constexpr uint8_t kMsgStatus = 4;
constexpr uint8_t kMsgError = 5;
constexpr uint8_t kMsgConfig = 6;
constexpr uint8_t kMsgTapConfig = 9;
constexpr uint8_t kMsgBackPanel = 10;

constexpr uint8_t kSeriesAmbient = 24;
constexpr uint8_t kRecordHeater = 7;
constexpr uint8_t kRecordDoor = 8;
constexpr double kOutputFull = 4095.0;
constexpr double kFlapFull = 1300.0;

constexpr size_t kPowerMaxReply = 255;
constexpr double kCodeToMilliohms = 0.953674216;

// Tap and valve states: 0 lost, 1 moving, 2 + position at rest.
constexpr uint8_t kStateLost = 0;
constexpr uint8_t kStateMoving = 1;
constexpr uint8_t kStateAtRest = 2;

// Whatever record the caller passes, the board reports kind 2, and a hardware version of 0 is
// replaced by kHardVersion.
SimBoardRecord PowerRecord(SimBoardRecord record) {
    record.kind = SimPowerBoard::kKind;
    if (record.hardVersion == 0) {
        record.hardVersion = SimPowerBoard::kHardVersion;
    }
    return record;
}

// The leading 7 is the count of bytes after it, the same size-minus-one length that the other
// messages carry in byte 0.
std::vector<uint8_t> Measurement(uint8_t series, uint8_t counter, const uint8_t value[4]) {
    return {7, kPowerMsgMeasurement, series, counter, value[0], value[1], value[2], value[3]};
}

// Two-bit states packed four to a byte, the lowest number in the lowest bits.
std::vector<uint8_t> StateReport(uint8_t subKind, const std::vector<uint8_t>& states) {
    // For example, three states {2, 3, 0} give 3 + 6 / 4 = 4 bytes, with message[3] = 2 | 3 << 2 =
    // 0x0E and message[0] = 3.
    std::vector<uint8_t> message(3 + (states.size() + 3) / 4, 0);
    message[1] = kMsgStatus;
    message[2] = subKind;
    for (size_t k = 0; k < states.size(); ++k) {
        message[3 + k / 4] = static_cast<uint8_t>(message[3 + k / 4] | (states[k] & 3) << (2 * (k % 4)));
    }
    message[0] = static_cast<uint8_t>(message.size() - 1);
    return message;
}

}  // namespace

std::array<ThermalZone::Params, 16> SimPowerOptions::DefaultZones() {
    // A small heated block: about 450 degrees at full power, two-minute time constant.
    ThermalZone::Params block;
    // The heater rate times the time constant is 425 for both the block and the column below, so
    // they differ in how fast they settle and whether they vent.
    block.heaterRate = 425.0 / 120.0;
    block.timeConstant = 120.0;
    block.ventTimeConstant = 0.0;
    std::array<ThermalZone::Params, 16> zones;
    zones.fill(block);
    ThermalZone::Params& column = zones[kColumnZone];
    column.heaterRate = 425.0 / 600.0;
    column.timeConstant = 600.0;
    column.ventTimeConstant = 60.0;
    return zones;
}

SimPowerBoard::SimPowerBoard(SimBoardRecord record, uint8_t address, SimPowerOptions options, Clock* clock)
    : SimBoard(PowerRecord(std::move(record)), address),
      options_(std::move(options)),
      clock_(clock),
      zonesTime_(clock != nullptr ? clock->Now() : 0),
      measuredTime_(zonesTime_),
      zones_([&] {
          // Each row's own ambient is overwritten with the board's ambient, so SetAmbient and the
          // options stay the single source for it.
          std::array<ThermalZone::Params, kHeaters> params = options_.zones;
          for (ThermalZone::Params& p : params) {
              p.ambient = options_.ambient;
          }
          // The array is built element by element from the sixteen params.
          return std::array<ThermalZone, kHeaters>{
              ThermalZone(params[0]),  ThermalZone(params[1]),  ThermalZone(params[2]),  ThermalZone(params[3]),
              ThermalZone(params[4]),  ThermalZone(params[5]),  ThermalZone(params[6]),  ThermalZone(params[7]),
              ThermalZone(params[8]),  ThermalZone(params[9]),  ThermalZone(params[10]), ThermalZone(params[11]),
              ThermalZone(params[12]), ThermalZone(params[13]), ThermalZone(params[14]), ThermalZone(params[15])};
      }()) {}

void SimPowerBoard::UpdateZones() {
    if (clock_ == nullptr) {
        return;
    }
    // zonesTime_ starts at the clock's time in the constructor, so the first step covers the time
    // since construction, converted from microseconds to seconds.
    const uint64_t now = clock_->Now();
    const double seconds = static_cast<double>(now - zonesTime_) / 1e6;
    zonesTime_ = now;
    // The flap vents the column in proportion to its opening; the cooling output's fan adds to a full one.
    const double vent = std::min(1.0, flap_ / kFlapFull * 0.8 + (coolingOutput_ != 0 ? 0.2 : 0.0));
    for (uint8_t h = 0; h < kHeaters; ++h) {
        // The relay gates every heater, and a set bit in disconnected gates only its own channel;
        // output 4095 is full power 1.0.
        const bool powered = relay_ && ((options_.disconnected >> h) & 1) == 0;
        const double power = powered ? output_[h] / kOutputFull : 0.0;
        const int valve = options_.cryoValve[h];
        // Coolant is all or nothing: any nonzero position of the zone's valve gives 1.0, and -1 or
        // an index past kValves gives none.
        const double cooling = valve >= 0 && valve < kValves && valvePosition_[valve] != 0 ? 1.0 : 0.0;
        // An open door vents the oven fully.
        const double zoneVent = h == SimPowerOptions::kColumnZone ? (door_ ? 1.0 : vent) : 0.0;
        zones_[h].Step(power, seconds, zoneVent, cooling);
    }
}

double SimPowerBoard::Temperature(uint8_t heater) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateZones();
    // The channel wraps, so heater 17 reads zone 1.
    return zones_[heater % kHeaters].Temperature();
}

uint16_t SimPowerBoard::HeaterOutput(uint8_t heater) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_[heater % kHeaters];
}

uint16_t SimPowerBoard::FlapPosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flap_;
}

void SimPowerBoard::SetHeaterDisconnected(uint8_t heater, bool disconnected) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The zones are stepped first so the time already passed is counted with the old wiring;
    // SetAmbient and SetDoorOpen do the same before their change.
    UpdateZones();
    const uint16_t bit = static_cast<uint16_t>(1u << (heater % kHeaters));
    options_.disconnected = static_cast<uint16_t>(disconnected ? options_.disconnected | bit : options_.disconnected & ~bit);
}

void SimPowerBoard::SetAmbient(double degrees) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateZones();
    options_.ambient = degrees;
    for (ThermalZone& zone : zones_) {
        zone.SetAmbient(degrees);
    }
}

uint32_t SimPowerBoard::SensorCode(double degrees) {
    // The resistance by linear interpolation in the sensor table, the inverse of the unit's conversion.
    const double steps = (degrees - kPt100FirstDegrees) / kPt100StepDegrees;
    // The index is clamped to the last full segment, so temperatures outside the table extrapolate
    // along the first or last segment; steps 2.5 interpolates halfway between entries 2 and 3.
    const int low = std::clamp(static_cast<int>(std::floor(steps)), 0, kPt100Points - 2);
    const double r0 = kPt100Milliohms[low];
    const double r1 = kPt100Milliohms[low + 1];
    // A negative extrapolated resistance becomes 0 before rounding to the board's code.
    const double milliohms = std::max(0.0, r0 + (steps - low) * (r1 - r0));
    return static_cast<uint32_t>(std::lround(milliohms / kCodeToMilliohms));
}

void SimPowerBoard::SetDoorOpen(bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateZones();
    // A status report is queued only when the door actually changes, and an earlier pending change
    // is not cleared.
    statusChanged_ = statusChanged_ || door_ != open;
    door_ = open;
}

void SimPowerBoard::SetFanStopped(bool stopped) {
    std::lock_guard<std::mutex> lock(mutex_);
    fanStopped_ = stopped;
}

void SimPowerBoard::SetTapLost(uint8_t tap, bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tap < kTaps) {
        tapLost_[tap] = lost;
        // Every call flags the status, even when the lost flag does not change.
        statusChanged_ = true;
    }
}

void SimPowerBoard::SetValveLost(uint8_t valve, bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (valve < kValves) {
        valveLost_[valve] = lost;
        statusChanged_ = true;
    }
}

void SimPowerBoard::SetLockOut(bool lockOut) {
    std::lock_guard<std::mutex> lock(mutex_);
    statusChanged_ = statusChanged_ || lockOut_ != lockOut;
    lockOut_ = lockOut;
}

void SimPowerBoard::SetReportsLost(bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    reportsLost_ = lost;
}

void SimPowerBoard::RaiseError(uint8_t source, uint8_t kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued ahead of any later reports; it leaves on the next data read that has room, unless
    // reports are being lost.
    pending_.push_back({3, kMsgError, source, kind});
}

void SimPowerBoard::SetRefusing(bool refusing) {
    std::lock_guard<std::mutex> lock(mutex_);
    refusing_ = refusing;
}

std::vector<std::vector<uint8_t>> SimPowerBoard::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::vector<std::vector<uint8_t>> SimPowerBoard::DataWrites() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataWrites_;
}

int SimPowerBoard::CountCommands(uint8_t code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(commands_.begin(), commands_.end(), [code](const auto& c) { return c[0] == code; }));
}

int SimPowerBoard::CountReports(uint8_t selector) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(commands_.begin(), commands_.end(), [selector](const auto& c) {
        // Only request-report commands that carry a selector are counted.
        return c[0] == kCmdRequestReport && c.size() > 1 && c[1] == selector;
    }));
}

bool SimPowerBoard::RelayOn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return relay_;
}

uint8_t SimPowerBoard::TapPosition(uint8_t tap) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tap < kTaps ? tapPosition_[tap] : 0;
}

uint8_t SimPowerBoard::ValvePosition(uint8_t valve) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return valve < kValves ? valvePosition_[valve] : 0;
}

void SimPowerBoard::OnReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Queued reports are dropped and the relay turns off; tap, valve, door and status flags are
    // left as they were.
    pending_.clear();
    relay_ = false;
    tookCommand_ = false;
}

void SimPowerBoard::OnCommand(uint8_t code, const uint8_t* args, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateZones();
    std::vector<uint8_t> command{code};
    command.insert(command.end(), args, args + length);
    KeepRecord(commands_, std::move(command));
    // Cleared on every command, so only the last command before the poll decides whether the
    // status word is skipped.
    tookCommand_ = false;
    const bool takenTest = code == kCmdSetValves || code == kCmdIOTaps || code == kCmdSetCryoLevel;
    if (takenTest && refusing_) {
        // A refused command is still recorded but changes nothing, and the following poll answers
        // with its status word.
        return;
    }
    tookCommand_ = takenTest;
    switch (code) {
        case kCmdRequestVersion: {
            Message version{0, kPowerMsgVersion};
            const std::string text = FirmwareVersion(options_.version);
            version.insert(version.end(), text.begin(), text.end());
            version[0] = static_cast<uint8_t>(version.size() - 1);
            pending_.push_back(version);
            // The configuration follows the version: valve mask, heater mask low then high byte,
            // tap mask and sensor option.
            pending_.push_back({6, kMsgConfig, options_.valveMask, static_cast<uint8_t>(options_.heaterMask),
                                static_cast<uint8_t>(options_.heaterMask >> 8), options_.tapMask,
                                options_.sensorOption});
            break;
        }
        case kCmdRequestReport:
            if (length >= 1 && args[0] == kReportStatus) {
                // Status is not sent here; the flag makes the next data read queue the status
                // reports.
                statusChanged_ = true;
            } else if (length >= 1 && args[0] == kReportTapGroups) {
                QueueTapGroups();
            }
            break;
        case kCmdSetValves:
            if (length >= 2) {
                // args[0] selects which valves change and args[1] gives their new positions;
                // unselected valves keep theirs.
                for (uint8_t i = 0; i < 8; ++i) {
                    if ((args[0] >> i) & 1) {
                        valvePosition_[i] = (args[1] >> i) & 1;
                    }
                }
                statusChanged_ = true;
            }
            break;
        case kCmdIOTaps:
            if (length >= 2) {
                for (uint8_t i = 0; i < 8; ++i) {
                    if ((args[0] >> i) & 1) {
                        // A 1 bit commands position 0.
                        tapPosition_[i] = ((args[1] >> i) & 1) != 0 ? 0 : 1;
                        // The next status report shows the tap moving, and a later one shows where
                        // it came to rest.
                        tapMoving_[i] = true;
                    }
                }
                statusChanged_ = true;
            }
            break;
        case kCmdConfigureTaps:
            if (length >= 11 && args[0] < kTapGroups) {
                // The ten bytes after the group index are stored; a group index of kTapGroups or
                // more is ignored.
                std::copy(args + 1, args + 11, tapGroups_[args[0]].begin());
            }
            break;
        case kCmdSetCoolingOutput:
            if (length >= 1) {
                coolingOutput_ = args[0];
            }
            break;
        case kCmdSetRelay:
            if (length >= 2) {
                // Flagged only on a real change of the relay, which is taken from the second
                // argument.
                statusChanged_ = statusChanged_ || relay_ != (args[1] != 0);
                relay_ = args[1] != 0;
            }
            break;
        default:
            break;
    }
}

void SimPowerBoard::OnDataWrite(const uint8_t* body, uint8_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateZones();
    KeepRecord(dataWrites_, std::vector<uint8_t>(body, body + length));
    // Records [n][type][values...]: heater outputs [4][7][channel][high][low] and the flap [3][8][high][low].
    for (size_t at = 0; at < length && body[at] != 0 && at + body[at] < length;) {
        const uint8_t* r = body + at;
        if (r[0] == 4 && r[1] == kRecordHeater && r[2] < kHeaters) {
            // For example, [4][7][2][0x0F][0xFF] sets channel 2 to 4095; 0x1000 would be capped to
            // 4095.
            output_[r[2]] = static_cast<uint16_t>(std::min(r[3] << 8 | r[4], 4095));
        } else if (r[0] == 3 && r[1] == kRecordDoor) {
            flap_ = static_cast<uint16_t>(std::min(r[2] << 8 | r[3], 1300));
        }
        // The next record starts after its length byte and its n bytes.
        at += r[0] + 1u;
    }
}

bool SimPowerBoard::AnswersStatusWord() {
    std::lock_guard<std::mutex> lock(mutex_);
    // One-shot: only the first poll after a taken command goes without the status word.
    if (tookCommand_) {
        tookCommand_ = false;
        return false;
    }
    return true;
}

uint8_t SimPowerBoard::StateOf(bool lost, bool moving, uint8_t position) const {
    if (lost) {
        return kStateLost;
    }
    // A valve is never moving, so a valve at position 1 reports 3 and a lost one 0.
    return moving ? kStateMoving : static_cast<uint8_t>(kStateAtRest + position);
}

void SimPowerBoard::QueueStatusReports() {
    std::vector<uint8_t> taps(kTaps);
    bool anyMoving = false;
    for (uint8_t k = 0; k < kTaps; ++k) {
        taps[k] = StateOf(tapLost_[k], tapMoving_[k], tapPosition_[k]);
        anyMoving = anyMoving || tapMoving_[k];
        // Clearing moving here lets the next report show the tap at rest.
        tapMoving_[k] = false;
    }
    std::vector<uint8_t> valves(kValves);
    for (uint8_t k = 0; k < kValves; ++k) {
        valves[k] = StateOf(valveLost_[k], false, valvePosition_[k]);
    }
    pending_.push_back(StateReport(0, taps));
    pending_.push_back(StateReport(1, valves));
    // p[1]: relay feedback in bits 0 and 1, bits 5 and 6 set while the mains and converter checks pass;
    // p[2]: door in bit 0, bit 3 set while the oven is not locked out.
    const uint8_t relay = relay_ ? 0x03 : 0x00;
    // With the relay on, p1 is 0x63; an open door without a lockout gives p2 0x09.
    const uint8_t p1 = static_cast<uint8_t>(0x60 | relay);
    const uint8_t p2 = static_cast<uint8_t>((door_ ? 0x01 : 0x00) | (lockOut_ ? 0x00 : 0x08));
    pending_.push_back({4, kMsgStatus, 2, p1, p2});
    // A tap that was moving reports where it came to rest next time.
    statusChanged_ = anyMoving;
}

void SimPowerBoard::QueueTapGroups() {
    for (uint8_t g = 0; g < kTapGroups; ++g) {
        const auto& t = tapGroups_[g];
        // Short form: group, mode, fields 3-5; the long form adds field 6 and field 7.
        const size_t fields = options_.longTapConfig ? t.size() : 7;
        Message message{static_cast<uint8_t>(fields + 2), kMsgTapConfig, g};
        for (size_t i = 0; i < fields; ++i) {
            message.push_back(t[i]);
        }
        pending_.push_back(message);
    }
}

uint8_t SimPowerBoard::OnDataRead(uint8_t* body) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateZones();
    size_t length = 0;
    auto put = [&](const std::vector<uint8_t>& message) {
        std::memcpy(body + length, message.data(), message.size());
        length += message.size();
    };
    // At the board's own pace when one is set, whatever the read rate; else every read brings a reading.
    uint8_t readings = 1;
    if (clock_ != nullptr && options_.measureMicros > 0) {
        // The remainder below one period stays in measuredTime_ for the next read; for example,
        // 1.2 s at 500000 gives two periods and keeps 0.2 s.
        const uint64_t periods = (clock_->Now() - measuredTime_) / options_.measureMicros;
        measuredTime_ += periods * options_.measureMicros;
        // Zero periods gives no heater readings on this read, while the ambient and back panel
        // still go out.
        readings = static_cast<uint8_t>(std::min<uint64_t>(periods, 255));
    }
    for (uint8_t heater = 0; heater < kHeaters && readings > 0; ++heater) {
        if (((options_.heaterMask >> heater) & 1) == 0) {
            continue;
        }
        const uint32_t code = SensorCode(zones_[heater].Temperature());
        const uint8_t value[4] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                                  static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)};
        // The counter skips the readings missed between reads: with counter 5 and two readings,
        // this read reports 6 and leaves 7.
        counters_[heater] = static_cast<uint8_t>(counters_[heater] + readings - 1);
        put(Measurement(heater, counters_[heater]++, value));
    }
    const float ambient = static_cast<float>(options_.ambient);
    uint8_t value[4];
    // The ambient travels as the float's raw bytes in host byte order.
    std::memcpy(value, &ambient, sizeof value);
    put(Measurement(kSeriesAmbient, counters_[kSeriesAmbient]++, value));
    const uint8_t fan = fanStopped_ ? 0 : 1;
    put({3, kMsgBackPanel, fan, 0});
    if (statusChanged_) {
        // Queued after the readings so the status follows them in the same reply when it fits.
        QueueStatusReports();
    }
    if (reportsLost_) {
        // Cleared after the status is queued, so a lost-reports board drops the status as well as
        // versions and errors.
        pending_.clear();
    }
    // Reports that do not fit wait for the next read.
    while (!pending_.empty() && length + pending_.front().size() <= kPowerMaxReply) {
        put(pending_.front());
        pending_.pop_front();
    }
    return static_cast<uint8_t>(length);
}

}  // namespace platform::sim
