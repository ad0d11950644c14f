// A power module on the simulated bus, heating its thermal zones and driving valves and taps.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/ThermalZone.h"

namespace platform::sim {

// What a simulated power board is fitted with.
struct SimPowerOptions {
    uint8_t valveMask = 0x0F;         // gas valve outputs 0-7
    uint16_t heaterMask = 0x203F;     // heater channels 0-15: 0-5 and the column on 13
    uint8_t tapMask = 0x03;           // tap outputs 0-7
    uint8_t sensorOption = 0;         // bit 0 of the configuration report
    bool longTapConfig = false;       // tap groups reported with fields 6 and 7
    std::string version = "SimPowerBoard 1.05.123";
    double ambient = 25.0;
    // The zone each heater channel heats; the ambient above replaces each row's own. The column oven on 13
    // reaches about 450 degrees at full power and settles over minutes; the other blocks are smaller.
    std::array<ThermalZone::Params, 16> zones = DefaultZones();
    // The gas valve whose coolant cools each zone (-1: none): the column's on valve 0, heater 3's on valve 1.
    std::array<int8_t, 16> cryoValve = {-1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, -1};
    // Heater channels whose heater is not connected (bit n: channel n).
    uint16_t disconnected = 0;
    // With a clock, a new measurement only this often (the board's own pace, 500000 for 120 a minute);
    // 0: every data read brings one.
    uint64_t measureMicros = 0;

    static constexpr uint8_t kColumnZone = 13;
    static std::array<ThermalZone::Params, 16> DefaultZones();
};

// A power module on the simulated bus (kind 2, hardware version 5). It answers the ready poll, takes the
// board's commands and keeps every one with its arguments; the poll right after a valve, tap or cryo-level
// command comes without a status word when the board took the command. Each data read brings one reading
// per heater (the zone's Pt100 resistance as the board's code, with a rising counter per series), the
// ambient temperature as series 24, the back-panel fan value, and whatever reports are waiting: the version
// and configuration after a version request, the status reports after report request 18 or a change of
// state, the tap groups after report request 19, an error raised by a test.
class SimPowerBoard : public SimBoard {
public:
    static constexpr uint8_t kKind = 2;
    static constexpr uint16_t kHardVersion = 5;
    static constexpr uint8_t kHeaters = 16;
    static constexpr uint8_t kTaps = 25;
    // A board of this version measures every heater twice a second.
    static constexpr uint64_t kMeasureMicros = 500000;
    static constexpr uint8_t kValves = 10;
    static constexpr uint8_t kTapGroups = 6;

    // With a clock the zones follow the heater outputs written to the board while the relay is on; without
    // one they stay where a test puts them.
    SimPowerBoard(SimBoardRecord record, uint8_t address, SimPowerOptions options = {}, Clock* clock = nullptr);

    // The zone heated by each heater channel. Read it through Temperature while a clock drives the zones.
    ThermalZone& Zone(uint8_t heater) { return zones_[heater % kHeaters]; }
    // The zone's temperature brought up to the clock's time.
    double Temperature(uint8_t heater);
    // Last output written for a heater channel (0-4095), the door flap (0-1300) and the cooling output.
    uint16_t HeaterOutput(uint8_t heater) const;
    uint16_t FlapPosition() const;

    // Fault knobs.
    void SetDoorOpen(bool open);
    void SetFanStopped(bool stopped);
    void SetTapLost(uint8_t tap, bool lost);
    void SetValveLost(uint8_t valve, bool lost);
    void SetLockOut(bool lockOut);
    // The board answers its reads with its readings, but its reports (version, configuration, status) are
    // lost: the unit never sees it configured.
    void SetReportsLost(bool lost);
    // The next data read carries one error message (type 5).
    void RaiseError(uint8_t source, uint8_t kind);
    // The board refuses valve, tap and cryo-level commands: it answers the poll after them with its status word.
    void SetRefusing(bool refusing);
    // A heater whose wiring is cut: its zone gets no power whatever the board is told.
    void SetHeaterDisconnected(uint8_t heater, bool disconnected);
    void SetAmbient(double degrees);

    // What the board was sent: each command as {code, arguments...}, each data write as its body.
    std::vector<std::vector<uint8_t>> Commands() const;
    std::vector<std::vector<uint8_t>> DataWrites() const;
    int CountCommands(uint8_t code) const;
    int CountReports(uint8_t selector) const;
    bool RelayOn() const;
    uint8_t TapPosition(uint8_t tap) const;
    uint8_t ValvePosition(uint8_t valve) const;

    // The board's code for a sensor at `degrees`: its Pt100 resistance in milliohms, / 0.953674216.
    static uint32_t SensorCode(double degrees);

protected:
    void OnCommand(uint8_t code, const uint8_t* args, uint8_t length) override;
    void OnDataWrite(const uint8_t* body, uint8_t length) override;
    uint8_t OnDataRead(uint8_t* body) override;
    bool AnswersStatusWord() override;
    void OnReset() override;

private:
    using Message = std::vector<uint8_t>;

    void QueueStatusReports();
    // Brings every zone to the clock's time with the inputs held since the last update.
    void UpdateZones();
    void QueueTapGroups();
    uint8_t StateOf(bool lost, bool moving, uint8_t position) const;

    SimPowerOptions options_;
    Clock* clock_ = nullptr;
    uint64_t zonesTime_ = 0;
    uint64_t measuredTime_ = 0;
    std::array<uint16_t, kHeaters> output_{};
    uint16_t flap_ = 0;
    uint8_t coolingOutput_ = 0;
    mutable std::mutex mutex_;
    std::array<ThermalZone, kHeaters> zones_;
    std::array<uint8_t, 32> counters_{};
    std::deque<Message> pending_;
    bool statusChanged_ = false;
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<std::vector<uint8_t>> dataWrites_;
    std::array<uint8_t, kTaps> tapPosition_{};
    std::array<bool, kTaps> tapMoving_{};
    std::array<bool, kTaps> tapLost_{};
    std::array<uint8_t, kValves> valvePosition_{};
    std::array<bool, kValves> valveLost_{};
    // Each tap group as the board last took it: mode, fields 3-6, field 7.
    std::array<std::array<uint8_t, 11>, kTapGroups> tapGroups_{};
    bool relay_ = false;
    bool door_ = false;
    bool fanStopped_ = false;
    bool lockOut_ = false;
    bool reportsLost_ = false;
    bool refusing_ = false;
    bool tookCommand_ = false;
};

}  // namespace platform::sim
