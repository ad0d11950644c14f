#pragma once

#include <cstdint>

#include "bus/BusCadr.h"
#include "bus/ReplyParser.h"
#include "platform/BusDevice.h"

class AmbientStore;
class CAdapter;
class CChromatograph;
class CDevice;
class CElement;
class CGasChannel;
class CLog;

// What the gas module and the functional-regulator board share: their record layouts, the command pattern,
// the read with retries, the atmospheric pressure and the programme ramp of a gas channel in analysis.

constexpr uint8_t kGasMsgVersion = 1;
constexpr uint8_t kGasMsgName = 2;
constexpr uint8_t kGasMsgMeasurement = 3;
constexpr uint8_t kGasMsgConfig = 5;
constexpr uint8_t kGasMsgSetPoint = 7;
constexpr uint8_t kGasMsgCalibration = 9;
constexpr uint8_t kGasCmdRequest = 13;
constexpr uint8_t kGasRequestValue = 15;
// Message flags: a VERSION and a CONFIG message arrived.
constexpr uint8_t kGasFlagVersion = 0x01;
constexpr uint8_t kGasFlagConfig = 0x10;
constexpr uint8_t kGasFlagsConfigured = kGasFlagVersion | kGasFlagConfig;
// A measurement message: type, slot byte, sequence byte and the 24-bit value.
constexpr uint8_t kGasMeasurementLength = 6;
// The largest 24-bit set-point code.
constexpr uint32_t kGasCodeMax = 262143;

inline uint32_t Little24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// The atmospheric pressure (kPa) a gas board's 24-bit value stands for.
float GasBoardAtmPressure(uint32_t value);

// Appends [5][7][slot][c0][c1][c2] to a data write.
void AppendSetPointMessage(BusCadr& cadr, uint8_t slot, uint32_t code);
// A data write of its own, without waiting for the board: BusWrite, then the status poll.
void WriteGasBoardData(platform::BusDevice& bus, uint8_t address, CLog& log, const BusCadr& cadr);
// The command pattern: nothing is sent unless the board acknowledges; then the status poll.
bool SendGasBoardCommand(platform::BusDevice& bus, uint8_t address, CLog& log, uint8_t code, uint8_t value);
// Who reads: the board's name in its console lines, its event source and number, and its read attempts.
struct GasBoardReader {
    const char* name;
    uint32_t source;
    uint32_t number;
    int tries;
};
// Data reads until one succeeds; true when `reply` holds one. After the last failure the board says so on the
// console and posts ErrorDataRead.
bool ReadGasBoardReply(platform::BusDevice& bus, uint8_t address, CAdapter& hub, const GasBoardReader& reader,
                       BusCadr& reply);
// Cuts a reply into messages for `handle`; an overrun posts ErrorDataRead with the board's number.
void ParseGasBoardReply(const BusCadr& cadr, ReplyOrigin origin, uint32_t number, CAdapter& hub,
                        const MessageHandler& handle);

// The hub's bus log; a closed one (nothing traced) when the hub has none.
CLog& GasBoardLog(CAdapter& hub);
// Notes a VERSION or CONFIG message in the flags; once both came, the board is configured.
void NoteGasBoardMessage(CDevice& board, uint8_t& flags, uint8_t flag);
// A name message [2][s][-][text]: names the regulators of that board numbered s + 1 on it.
void NameGasBoardRegulators(CChromatograph& chrom, const IntDataCadr& message, uint8_t boardNumber);
// A board's pressure calibration: within +-10.0, and 0.0 while it has measured no atmospheric pressure.
float ClampGasBoardCalibration(float value, float atmPressure);
// A board with the atmospheric-pressure sensor: `elsewhere` is set when another board reported one first.
void NoteGasBoardSensor(AmbientStore& ambient, uint8_t& elsewhere, bool hasSensor);
// A measured atmospheric pressure: the board's own, and the model's unless another board has the sensor.
void TakeGasBoardAtmPressure(CChromatograph& chrom, uint32_t value, uint8_t elsewhere, float& own);
// The column gas values of an injector with a column that the gas channel feeds.
void StoreInjectorColumnValues(CChromatograph& chrom, CElement* element, uint8_t regulatorSlot, CGasChannel& gas);

// The set point of a gas channel in analysis: while it ramps between two programme points, the value on the
// line between them at `clockHundredths` (the ramp value, with its trace lines); otherwise the desired value.
float GasChannelRampSetPoint(CGasChannel& gas, uint32_t clockHundredths);
// Ends the ramp once the set point reached or passed the current programme point.
void EndGasChannelRamp(CGasChannel& gas, float setPoint);
