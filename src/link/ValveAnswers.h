// The text answers of multi-position valves on a valve port, parsed by mode.
#pragma once

#include <cstdint>

#include "link/PeripheralFrame.h"

class CExtPanel;

// The answers of multi-position valves on a valve port: CR-ended text lines from SplitTextLines. Mode 1 has
// one valve alone on the port; in mode 2 each line starts with the ID digit of the valve that sends it.

// Every byte of the line is printable ASCII, CR or LF.
bool IsPrintableLine(const PeripheralCadr& line);
// The ID digit the line starts with; kNoValveId when it starts otherwise or is shorter than two bytes.
constexpr uint8_t kNoValveId = 100;
uint8_t LineValveId(const PeripheralCadr& line);
// 1 when the position letter of a "CP" answer is 'B', else 0.
uint8_t LineHasBPosition(const PeripheralCadr& line);

// The answer of the mode-1 valve on `port` to its last query. Returns 1.
uint8_t ValveAnswerProcessing(CExtPanel& link, uint8_t port, PeripheralCadr line);
// One line on a mode-2 port: a valve heard for the first time is created and asked for its version; a known
// valve's answer to its last query is stored. Returns 1.
uint8_t ValveBusLineProcessing(CExtPanel& link, uint8_t port, PeripheralCadr line);
