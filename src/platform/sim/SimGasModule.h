// The gas module on the simulated bus, with its slots' regulators and the atmospheric-pressure sensor.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/sim/PneumaticLine.h"
#include "platform/sim/SimBus.h"

namespace platform::sim {

// One slot of a simulated gas module: the identification code its controller reports (0: empty), the
// channel kind that controller is, and the slot flag.
struct SimGasSlot {
    uint32_t code = 0;
    int kind = -1;
    uint8_t flag = 0;
};

// What a simulated gas module carries, and whether it has the atmospheric-pressure sensor.
struct SimGasModuleSetup {
    // A carrier pressure controller, a hydrogen and an air flow controller.
    std::array<SimGasSlot, 6> slots = {SimGasSlot{15000, 3, 0}, SimGasSlot{21000, 1, 0}, SimGasSlot{30000, 4, 0},
                                       SimGasSlot{}, SimGasSlot{}, SimGasSlot{}};
    bool atmSensor = true;
    double atmPressure = 101.3;  // kPa
    PneumaticFault fault;
};

// The gas module on the simulated bus. Its replies are length-first messages: VERSION, the slot names and
// CONFIG after the start-up request, then on every data read one pressure per occupied slot (slot byte
// 0x10 | s), one flow per flow controller (slot byte s) and the atmospheric pressure (0x0D). Each occupied
// slot is a pneumatic line that follows the value its last set-point code stands for.
class SimGasModule : public SimBoard {
public:
    static constexpr uint8_t kSlotCount = 6;
    static constexpr uint32_t kCodeOffset = 2595;
    // A flow controller's pressure reading: the flow through the restriction behind it.
    static constexpr double kKiloPascalPerFlow = 0.5;

    SimGasModule(SimBoardRecord record, uint8_t address, Clock& clock, SimGasModuleSetup setup = {});

    // The set point a code stands for, and the measurement codes of a value, for a slot of that kind.
    static double ValueOfSetPoint(uint32_t code, int kind, uint8_t slotFlag);
    static uint32_t PressureCode(double kPa, int kind, uint8_t slotFlag);
    static uint32_t FlowCode(double flow, int kind, uint8_t slotFlag);

    PneumaticLine& Line(uint8_t slot);
    uint32_t LastSetPointCode(uint8_t slot) const;
    std::vector<std::vector<uint8_t>> Commands() const;
    int DataWriteCount() const;

protected:
    void OnCommand(uint8_t code, const uint8_t* args, uint8_t length) override;
    void OnDataWrite(const uint8_t* body, uint8_t length) override;
    uint8_t OnDataRead(uint8_t* body) override;
    void OnReset() override;

private:
    void Advance();
    void QueueIdentity();
    void AppendMeasurement(std::vector<uint8_t>& out, uint8_t slotByte, uint32_t value);

    Clock& clock_;
    const SimGasModuleSetup setup_;
    mutable std::mutex mutex_;
    std::array<PneumaticLine, kSlotCount> lines_;
    std::array<uint32_t, kSlotCount> setPoints_{};
    std::array<uint8_t, 32> sequence_{};
    std::deque<std::vector<uint8_t>> identity_;
    std::vector<std::vector<uint8_t>> commands_;
    int dataWrites_ = 0;
    uint64_t lastStep_;
};

// Message types of the gas boards' replies and data writes, and the longest reply body.
constexpr uint8_t kSimGasMsgVersion = 1;
constexpr uint8_t kSimGasMsgName = 2;
constexpr uint8_t kSimGasMsgMeasurement = 3;
constexpr uint8_t kSimGasMsgConfig = 5;
constexpr uint8_t kSimGasMsgSetPoint = 7;
constexpr uint8_t kSimGasMsgCalibration = 9;
constexpr size_t kSimGasMaxReply = 255;

// Appends one length-first message [n][type][payload] to a reply.
void AppendMessage(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& payload);
// Appends [len][type][byte][seq][v0][v1][v2]: a measurement with its 24-bit value.
void AppendMeasurementMessage(std::vector<uint8_t>& out, uint8_t slotByte, uint8_t sequence, uint32_t value);
// The VERSION message with that text.
std::vector<uint8_t> VersionMessage(const char* text);
// Copies as many whole messages of `queue` as fit behind `used` bytes into the reply; answers the new length.
size_t TakeWholeMessages(std::deque<std::vector<uint8_t>>& queue, uint8_t* body, size_t used);
// Seconds between two clock readings in microseconds.
inline double SecondsBetween(uint64_t from, uint64_t to) { return static_cast<double>(to - from) / 1e6; }
// Atmospheric pressure in kPa as the gas boards' 24-bit value.
uint32_t AtmosphericCode(double kPa);

}  // namespace platform::sim
