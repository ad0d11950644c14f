// The bus exchanges every board uses (command, poll, data read, hardware record), under the caller's lock.
#pragma once

#include <cstdint>
#include <string>

#include "bus/BusCadr.h"
#include "platform/BusDevice.h"

class CLog;
class CDevice;

// The bus primitives. They take no lock: every caller holds busMutex for a whole exchange (a command with
// its acknowledge poll and reply read).

// Pauses between exchanges.
constexpr uint64_t kBusPollPauseMicros = 100;
// A board needs about this long to act on an address command.
constexpr uint64_t kBusAddressPauseMicros = 1000;
constexpr uint64_t kBusLoaderPauseMicros = 10000;

// Writes the frame and traces it; answers the driver's result r.
int BusWrite(platform::BusDevice& bus, const BusCadr& cadr, CLog& log);
// Reads a reply into the frame (whose Address the caller set) and traces it; on r = 0 the frame holds the
// reply, with nothing kept past its Length.
int BusRead(platform::BusDevice& bus, BusCadr& cadr, CLog& log);

// The same exchanges without a trace line, for the polls and commands that are never traced.
int BusWriteUntraced(platform::BusDevice& bus, const BusCadr& cadr);
int BusReadUntraced(platform::BusDevice& bus, BusCadr& cadr);

// The trace line of one exchange: every byte from the address byte to the one after the body in hex, the
// result and the trace counter.
std::string BuildBusTraceLine(const BusCadr& cadr, int result, uint32_t counter);
// The trace counter counts the traced writes and reads together, from 0.
uint32_t GetBusTraceCounter();
void ResetBusTraceCounter();

// One untraced status poll, its reply dropped; answers the low byte of r.
uint8_t PollStatus(platform::BusDevice& bus, uint8_t address);
// One untraced status poll that keeps the reply; answers r.
int PollStatus(platform::BusDevice& bus, uint8_t address, BusCadr& reply);
// One untraced status poll; false unless a reply of at least 2 bytes came, else status holds its two bytes.
bool ReadStatus(platform::BusDevice& bus, uint8_t address, uint8_t status[2]);
// Polls (traced) until the board acknowledges its last command, 50 polls at most.
bool WaitAck(platform::BusDevice& bus, uint8_t address, CLog& log);
// The same, keeping the last poll's reply in `lastPoll`.
bool WaitAck(platform::BusDevice& bus, uint8_t address, CLog& log, BusCadr& lastPoll);
// The board command pattern: WaitAck, then the frame [0xC0|a][1 + count][code][args], then a status poll
// whose result is dropped. Answers BusWrite's result, or kBusCommandNotSent when the board never
// acknowledged (nothing was sent).
constexpr int kBusCommandNotSent = -1;
int SendBoardCommand(platform::BusDevice& bus, uint8_t address, CLog& log, uint8_t code, const uint8_t* args,
                     uint8_t count);
void ResetBoard(platform::BusDevice& bus, uint8_t address, CLog& log);
// Fills the device's hardware identity; true when the board runs its loader.
bool ReadHardInfo(platform::BusDevice& bus, uint8_t address, CDevice& device);
// Prints the board's loader record.
void ReadLoaderInfo(platform::BusDevice& bus, uint8_t address);
bool EnterProgrammingMode(platform::BusDevice& bus, uint8_t address);
