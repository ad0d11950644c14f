// The frame of what the instrument measured outside the detectors since a PC's last call.
#pragma once

#include <cstdint>

class CPanel;
class TextCadrTable;

// Appends what the instrument measured outside the detectors since the last call for PC connection index
// `connection` (0-2; `number` is its connection number 1-3): per thermostat its temperatures and heater
// output trace, under the elements it heats where it heats any; per door its values and regulation
// coefficients; the ambient temperature; per power module its measured channels, fan reports, lock-out and
// cooling-output changes and the log of its bus frames. `resend` (set for the first pass after a full
// upload) sends the cooling output even when it did not change.
void CollectCurrentValuesCadr(CPanel& panel, TextCadrTable& table, uint8_t connection, uint16_t number,
                              uint8_t resend);
