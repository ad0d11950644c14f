// The power module board: its heater and fan map, tap groups, analog and back-panel values queued per PC,
// and the board frames it logs.
#include "bus/PowerModule.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "bus/BusSheduler.h"
#include "platform/Console.h"

namespace {

// Raw analog codes are 5 V at 2^19.
constexpr float kAnalogFullScale = 524288.0f;
constexpr float kAnalogVolts = 5.0f;

// Fields of a tap group kept as bytes; fields 3-6 keep the whole 16-bit value.
bool IsByteField(uint8_t field) { return field <= 2 || field == 7; }

}  // namespace

// Keeps references to the bus and mutex, so both must outlive the board. It registers kind and
// address through CDevice, then gives all 12 mapped heater channels type 11 and number 1 until
// SetThermType and SetThermNumber store others.
CPowerModule::CPowerModule(platform::BusDevice& busDevice, uint8_t busAddress, platform::Mutex& mutex,
                           CAdapter* adapter)
    : bus(busDevice), busMutex(mutex), hub(adapter) {
    SetType(kBoardPowerModule);
    SetAddress(busAddress);
    ThermType.fill(11);
    ThermNumber.fill(1);
}

// Both pending bits are set before any command goes out. HandleVersion clears kPendingVersion
// through ClearPending, and SetConfigured runs only once the byte reaches 0.
void CPowerModule::Run() {
    ConfigPending = kPendingVersion | kPendingConfig;
    // Holding the bus mutex for the whole sequence keeps a scheduler step from slipping its own
    // frames between these start-up commands.
    std::lock_guard<platform::Mutex> lock(busMutex);
    platform::Console& con = platform::Con();
    con.Print("CPowerModule: ConfigureHeather\n");
    ConfigureHeather(4100, 0);
    con.Print("CPowerModule: ConfigureDoor\n");
    // 1300 goes out as two big-endian bytes (5, 20), followed by 100, 50 and 1.
    ConfigureDoor(1300, 100, 50, 1);
    con.Print("CPowerModule: Request: Version\n");
    RequestVersion();
    SetBoardParameter(144, 0);
    // Mask 7 and values 7 set bits 0-2 in both bytes.
    SetFans(7, 7);
}

// Taking and at once releasing the bus mutex blocks until any exchange holding it ends; no state
// changes.
void CPowerModule::Stop() { std::lock_guard<platform::Mutex> lock(busMutex); }

void CPowerModule::SetThermType(uint8_t channel, uint8_t kind) { WriteAt(ThermType, channel, kind); }

uint8_t CPowerModule::GetThermType(uint8_t channel) const {
    // Any channel of 12 or more prints an error and reads 0, the same value a stored 0 reads.
    if (channel >= kThermChannels) {
        platform::Con().Print("ERROR: CPowerModule::GetThermType \n");
        return 0;
    }
    return ThermType[channel];
}

void CPowerModule::SetThermNumber(uint8_t channel, uint8_t number) { WriteAt(ThermNumber, channel, number); }

uint8_t CPowerModule::GetThermNumber(uint8_t channel) const {
    if (channel >= kThermChannels) {
        platform::Con().Print("ERROR: CPowerModule::GetThermNumber \n");
        return 0;
    }
    return ThermNumber[channel];
}

// Fan 0 is the oven's own fan: after any store it has type 0.
void CPowerModule::SetFanType(uint8_t fan, uint8_t type) {
    WriteAt(FanType, fan, type);
    // Writing fan 0 still leaves it 0: SetFanType(0, 3) stores 0. The default {3, 1, 2} keeps fan
    // 0 at 3 only until the first call.
    FanType[0] = 0;
}

uint8_t CPowerModule::GetFanType(uint8_t fan) const {
    if (fan >= kFans) {
        platform::Con().Print("ERROR: CPowerModule::GetFanType \n");
        return 0;
    }
    return FanType[fan];
}

// Entry n of the tap-group table is field n mod k of group n / k, k being the fields per group of the
// layout the board reported.
void CPowerModule::SetTapConfig(uint8_t entry, uint16_t value) {
    // k is 8 once HandleTapConfig has seen a long report, otherwise 6, so the table has 48 or 36
    // entries.
    const uint8_t k = HasLongTapConfig() ? kTapGroupFields : kShortTapGroupFields;
    if (entry >= kTapGroups * k) {
        return;
    }
    // With k = 6, entry 14 is group 2, field 2; with k = 8 it is group 1, field 6.
    const uint8_t field = entry % k;
    // With k = 6, SetTapConfig(1, 0x1234) stores only 0x34 in group 0, field 1. With k = 6, fields
    // 6 and 7 are never reached through an entry.
    TapGroups[entry / k][field] = IsByteField(field) ? static_cast<uint8_t>(value) : value;
}

uint16_t CPowerModule::GetTapConfig(uint8_t entry) const {
    const uint8_t k = HasLongTapConfig() ? kTapGroupFields : kShortTapGroupFields;
    if (entry >= kTapGroups * k) {
        return 0;
    }
    return TapGroups[entry / k][entry % k];
}

uint16_t CPowerModule::GetTapGroupField(uint8_t group, uint8_t field) const {
    // Unlike the entry-based calls, these index all 8 fields directly, whatever layout the board
    // reported.
    return group < kTapGroups && field < kTapGroupFields ? TapGroups[group][field] : 0;
}

uint16_t CPowerModule::GetSentTapGroupField(uint8_t group, uint8_t field) const {
    return group < kTapGroups && field < kTapGroupFields ? SentTapGroups[group][field] : 0;
}

void CPowerModule::SetSentTapGroupField(uint8_t group, uint8_t field, uint16_t value) {
    if (group < kTapGroups && field < kTapGroupFields) {
        SentTapGroups[group][field] = value;
    }
}

void CPowerModule::SetSensorRange(uint8_t v) {
    SensorRange = v;
    // The board parameter follows every change at once, so the range and the board stay in step
    // unless the command is dropped for a busy board.
    SendSensorSetting();
}

void CPowerModule::PushAnalogValue(uint8_t series, uint32_t raw) {
    if (series >= kAnalogSeries) {
        return;
    }
    // raw 262144 gives 262144 / 524288 × 5 = 2.5 V.
    const float volts = static_cast<float>(raw) / kAnalogFullScale * kAnalogVolts;
    // Each PC connection has its own queue per series, so popping on one connection leaves the
    // other connections' copies in place.
    for (auto& connection : AnalogQueues) {
        connection[series].Push(volts);
    }
}

float CPowerModule::PopAnalogValue(uint8_t connection, uint8_t series) {
    // An out-of-range connection or series reads 0.0f, the same as a 0 V reading; check
    // GetAnalogValueCount first.
    return connection < kComputerCount && series < kAnalogSeries ? AnalogQueues[connection][series].Pop() : 0.0f;
}

uint32_t CPowerModule::GetAnalogValueCount(uint8_t connection, uint8_t series) const {
    return connection < kComputerCount && series < kAnalogSeries
               ? static_cast<uint32_t>(AnalogQueues[connection][series].Size())
               : 0;
}

void CPowerModule::PushBackPanelValue(uint16_t value) {
    for (auto& queue : BackPanelQueues) {
        queue.Push(value);
    }
    // The latest value is also kept apart from the queues for GetBackPanelFan.
    BackPanelValue = value;
}

uint32_t CPowerModule::PopBackPanelValue(uint8_t connection) {
    return connection < kComputerCount ? BackPanelQueues[connection].Pop() : 0;
}

uint32_t CPowerModule::GetBackPanelValueCount(uint8_t connection) const {
    return connection < kComputerCount ? static_cast<uint32_t>(BackPanelQueues[connection].Size()) : 0;
}

// A full log drops new frames until the PC software takes records.
void CPowerModule::LogBoardFrame(const BusCadr& frame) {
    // Once 100 records wait, the newest frames are lost, not the oldest.
    if (FrameLog.size() >= kFrameLogCapacity) {
        return;
    }
    BoardFrameRecord record;
    // With the shown ClockTime every record's time is 0.
    record.time = ClockTime();
    // Address, length byte, body and checksum: a body of 5 gives 8. The largest Length byte, 255,
    // gives 258, the size of bytes.
    record.length = static_cast<uint16_t>(frame.Length + 3);
    record.bytes[0] = frame.Address;
    record.bytes[1] = frame.Length;
    std::memcpy(record.bytes + 2, frame.Body, frame.Length);
    record.bytes[2 + frame.Length] = frame.CS;
    FrameLog.push_back(record);
}

// The caller's record is filled and a copy returned; an empty log yields a zeroed record with
// length 0.
BoardFrameRecord CPowerModule::PopBoardFrame(BoardFrameRecord& record) {
    if (FrameLog.empty()) {
        record = BoardFrameRecord{};
        return record;
    }
    record = FrameLog.front();
    FrameLog.pop_front();
    return record;
}

BoardTurn CPowerModule::ServeCycle(CBusSheduler& sheduler, size_t /*position*/) {
    sheduler.PowerModuleStep(*this);
    // position is unused, and the step always hands back CheckReadErrors.
    return BoardTurn::CheckReadErrors;
}

LostBoardEntry CPowerModule::GetLostEntry(CAdapter& /*adapter*/) const {
    // The entry number is the equal number plus one, so board 0 is listed as 1.
    return {"RemoveDevice i_PM", TYPE_PM, 0, static_cast<uint16_t>(GetEqualNumber() + 1)};
}

CPowerModule* FindPowerModule(const DeviceList* devices) {
    if (devices == nullptr) {
        return nullptr;
    }
    for (const auto& device : *devices) {
        if (device->GetType() == kBoardPowerModule) {
            return dynamic_cast<CPowerModule*>(device.get());
        }
    }
    return nullptr;
}
