// The heaters the power module's temperature controller drives, one step per thermostat.
#pragma once

#include <cstdint>

#include "regulation/TempControl.h"

class CChromatograph;
class CPowerModule;
class CThermostat;

// The heaters the power module's temperature controller drives: the column oven with its door flap and
// cooling states, the vaporizers with their fans, the detector heaters, and the cryogenic valves and
// supervision of the column and the vaporizers. Each step is for one thermostat that has a new temperature
// and whose heated element is in use (stage not 0).
struct ZoneResult {
    uint16_t output = 0;         // 0-4095
    uint16_t doorPosition = 0;   // the column's flap
    uint8_t stage = 0;           // the stage the step worked with (the column's after a finished programme)
    ReactionPlaces places;       // the controller's diagnostic values
};

ZoneResult ControlColumn(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t stage,
                         uint8_t programFlag);
// `equalNumber` picks the controller channel (the thermostat's), `fanNumber` the fan (the vaporizer's).
ZoneResult ControlVaporizer(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t equalNumber,
                            uint8_t fanNumber, uint8_t stage, uint8_t programFlag);
ZoneResult ControlDetectorHeater(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t equalNumber);
// After the column's output was written: the flap to the door, the heat flag, and the door record's value.
void FinishColumn(CPowerModule& board, CChromatograph& chrom, CThermostat& t, const ZoneResult& result,
                  uint16_t output);

// A heater that does not heat: the line, event 1532 for the thermostat and every channel to cooling.
void ReportHeatingFailure(CPowerModule& board, CChromatograph& chrom, const CThermostat& t, const char* line);
// Whether the column at `measured` is far enough above a lowered set point to open the flap and cool.
bool NeedColumnCooling(float measured, float setPoint);
// One sample into the board's column ring.
void PushColumnTemp(CPowerModule& board, float temperature);
// A cryo level from the controller's, at most `limit` and 255; a negative one (coolant out of range) is 0,
// which closes the valve.
uint8_t CryoLevel(int32_t controllerLevel, int32_t limit);
// Sends the gas valves that changed; the board's table takes them when the board took the command.
void SendValveChanges(CPowerModule& board);
