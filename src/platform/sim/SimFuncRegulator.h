// A functional-regulator board on the simulated bus, its gas lines following their set points.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/sim/PneumaticLine.h"
#include "platform/sim/SimBus.h"

namespace platform::sim {

// What a simulated functional-regulator board carries besides its record (subtype 0 an injector regulator
// with two channels, 1 a detector regulator with three).
struct SimFuncRegulatorSetup {
    uint8_t position = 0;  // 0-5, reported in CONFIG
    double atmPressure = 101.3;
    PneumaticFault fault;
};

// A functional-regulator board on the simulated bus: VERSION and CONFIG after a reset, then on every data
// read a flow (nibble 0) for the channel that controls flow, a pressure (nibble 1) per channel and the
// atmospheric pressure (nibble 2), each with a sequence byte per measurement index. A set-point code is the
// value x 1000 for channel 0 of an injector board while it controls flow, else x 100; command 7 switches
// what channel 0 controls (0 flow, 1 pressure).
class SimFuncRegulator : public SimBoard {
public:
    static constexpr uint8_t kMaxChannels = 3;
    static constexpr double kKiloPascalPerFlow = 0.5;

    SimFuncRegulator(SimBoardRecord record, uint8_t address, Clock& clock, SimFuncRegulatorSetup setup = {});

    uint8_t ChannelCount() const { return Record().subType == 0 ? 2 : 3; }
    PneumaticLine& Line(uint8_t channel);
    uint8_t PressureMode() const;
    uint8_t GasType() const;
    // The calibration code last written, and the corrected atmospheric pressure x 100 last written.
    int16_t CalibrationCode() const;
    uint32_t ReportedAtmCode() const;
    std::vector<std::vector<uint8_t>> Commands() const;
    // Sequence bytes start here for every index (tests reach the wrap at 255).
    void SetSequenceStart(uint8_t start);

protected:
    void OnCommand(uint8_t code, const uint8_t* args, uint8_t length) override;
    void OnDataWrite(const uint8_t* body, uint8_t length) override;
    uint8_t OnDataRead(uint8_t* body) override;
    void OnReset() override;

private:
    bool Channel0InFlow() const { return Record().subType == 0 && pressureMode_ == 0; }
    void Measure(std::vector<uint8_t>& out, uint8_t nibble, uint8_t channel, uint32_t value);

    Clock& clock_;
    const SimFuncRegulatorSetup setup_;
    mutable std::mutex mutex_;
    std::array<PneumaticLine, kMaxChannels> lines_;
    std::array<uint8_t, 16> sequence_{};
    std::deque<std::vector<uint8_t>> identity_;
    std::vector<std::vector<uint8_t>> commands_;
    uint8_t pressureMode_ = 0;
    uint8_t gasType_ = 0;
    int16_t calibration_ = 0;
    uint32_t atmCode_ = 0;
    uint64_t lastStep_;
};

}  // namespace platform::sim
