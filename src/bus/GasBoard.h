// What the gas module and the functional-regulator board share: message layouts and the command pattern.
#pragma once

#include <cstdint>
#include <functional>

#include "bus/BusCadr.h"
#include "bus/ReplyParser.h"
#include "platform/BusDevice.h"

class AmbientStore;
class CAdapter;
class CChromatograph;
class ClockThread;
class CDevice;
class CElement;
class CGasChannel;
class CLog;
class CRegulator;

// What the gas module and the functional-regulator board share: their record layouts, the command pattern,
// the data read, the records both handle alike, the atmospheric pressure and the programme ramp of a gas
// channel in analysis.

constexpr uint8_t kGasMsgVersion = 1;
constexpr uint8_t kGasMsgName = 2;
constexpr uint8_t kGasMsgMeasurement = 3;
constexpr uint8_t kGasMsgConfig = 5;
constexpr uint8_t kGasMsgSetPoint = 7;
constexpr uint8_t kGasMsgCalibration = 9;
constexpr uint8_t kGasCmdRequest = 13;
constexpr uint8_t kGasRequestValue = 15;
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
// How a board closes a data read once the reply is parsed: the gas module polls its status once, the
// regulator board waits for its acknowledge.
enum class GasBoardReadEnd : uint8_t { StatusPoll, Ack };
// Who reads: the board's name in its console lines, its event source and number, its read attempts and how
// it closes the read.
struct GasBoardReader {
    const char* name;
    uint32_t source;
    uint32_t number;
    int tries;
    GasBoardReadEnd end;
};
// A data read: reads until one succeeds, `parse` with the reply, then the board's closing exchange; 0. After the
// last failed read the board says so on the console, posts ErrorDataRead and answers -1.
int16_t ReadGasBoard(platform::BusDevice& bus, uint8_t address, CAdapter& hub, const GasBoardReader& reader,
                     const std::function<void(const BusCadr&)>& parse);
// Cuts a reply into messages for `handle`; an overrun posts ErrorDataRead with the board's number.
void ParseGasBoardReply(const BusCadr& cadr, ReplyOrigin origin, uint32_t number, CAdapter& hub,
                        const MessageHandler& handle);

// Where the two boards part ways over their records: their console lines and what they do with a measurement,
// a CONFIG and a record of a type neither knows.
struct GasBoardRecords {
    const char* versionLine;
    const char* configLine;
    // A shorter CONFIG is passed over: it would describe slots with bytes that never came.
    uint8_t configLength;
    MessageHandler measurement;
    MessageHandler configure;
    MessageHandler unknown;
};
// One record of a gas board. VERSION keeps the board's version and NAME names its regulators; once a VERSION
// and a CONFIG came, the board is configured. Answers 0 for a record of another type, else 1.
uint8_t HandleGasBoardRecord(CDevice& board, uint8_t& flags, uint8_t boardNumber, CAdapter& hub,
                             const IntDataCadr& message, const GasBoardRecords& records);

// The hub's bus log; a closed one (nothing traced) when the hub has none.
CLog& GasBoardLog(CAdapter& hub);
// Every regulator of the model numbered `numberOnBoard` on the board numbered `boardNumber`, in model order:
// regulators of other boards share numbers on their boards with these.
void ForEachGasBoardRegulator(CChromatograph& chrom, int numberOnBoard, uint8_t boardNumber,
                              const std::function<void(CRegulator&)>& visit);
// A board's pressure calibration: within +-10.0, and 0.0 while it has measured no atmospheric pressure.
float ClampGasBoardCalibration(float value, float atmPressure);
// A board with the atmospheric-pressure sensor: `elsewhere` is set when another board reported one first.
void NoteGasBoardSensor(AmbientStore& ambient, uint8_t& elsewhere, bool hasSensor);
// A measured atmospheric pressure: the board's own, and the model's unless another board has the sensor.
void TakeGasBoardAtmPressure(CChromatograph& chrom, uint32_t value, uint8_t elsewhere, float& own);
// The column gas values of an injector with a column that the gas channel feeds.
void StoreInjectorColumnValues(CChromatograph& chrom, CElement* element, uint8_t regulatorSlot, CGasChannel& gas);

// The set point of a gas channel in analysis: while it ramps between two programme points, the value on the
// line between them at the clock's time (the ramp value, with its trace lines); otherwise the desired value.
float GasChannelRampSetPoint(CGasChannel& gas, const ClockThread* clock);
// Ends the ramp once the set point reached or passed the current programme point.
void EndGasChannelRamp(CGasChannel& gas, float setPoint);
