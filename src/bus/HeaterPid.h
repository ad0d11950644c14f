// The PID controllers of the heaters outside the temperature controller (taps, accessory zones, ...).
#pragma once

#include <cstdint>

class CPowerModule;

// The power module's own heater controllers for the zones its temperature controller does not drive (taps,
// single zones, accessory zones). Temperatures in m°; outputs 0-4095, 0 while the oven door is open. Each
// keeps its state per heater channel (0-13; a higher number uses 13) in the board's control state.

// The controller's terms of one computation.
struct PidTerms {
    int32_t differential = 0;
    int32_t integral = 0;
    int32_t proportional = 0;
};

// Routine A: a PID law with gains by heater kind (0, 2, 5 or 6). `heatingFailure` is set when 120
// computations in a row at full output raised the temperature by less than 10 degrees.
uint16_t CalcPowerPid(CPowerModule& board, uint8_t channel, uint8_t kind, int32_t measured, int32_t setPoint,
                      PidTerms& terms, uint8_t& heatingFailure);

// Routine B: a PID law whose set point, each time the output leaves saturation, starts 10 degrees low and
// reaches the real one after 50 s. `clockTime` in hundredths of a second.
uint16_t CalcPowerPidSoftStart(CPowerModule& board, uint8_t channel, uint8_t kind, int32_t measured,
                               int32_t setPoint, PidTerms& terms, int32_t& effectiveSetPoint, int32_t clockTime,
                               uint8_t& heatingFailure);
