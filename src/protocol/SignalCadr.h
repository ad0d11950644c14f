// The frame of every detector's samples since a PC's last call.
#pragma once

#include <cstdint>
#include <string>

class CPanel;
class TextCadrTable;

// Most samples one detector sends per call, raw and filtered together; the rest wait for the next call.
constexpr uint16_t kSignalSampleBudget = 100;

// The 32-bit pattern of a float as eight lower-case hexadecimal digits ("%8.8x"): the text of a value of
// type "F", which the link sends as 4 bytes.
std::string FormatFloatBits(float value);

// Appends, for every detector, what piled up in the sample queues of PC connection index 0-2 since the last
// call: the raw samples ("S+", "S", "M") and, under the number 3 higher, the filtered ones. Before that it
// marks the start of a running analysis in the detector's raw queue of that connection.
void CollectSignalCadr(CPanel& panel, TextCadrTable& table, uint8_t connection);
