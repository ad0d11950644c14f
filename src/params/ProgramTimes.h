// Programme times kept consistent with a channel's analysis time, for one method slot: programmes cut or
// stretched to the analysis time, the analysis time following the column, and an injector's split flow,
// split division, pressure-split flow and dead time recomputed from one another. Times in seconds or
// hundredths as named.
#pragma once

#include <cstdint>

class CChannel;
class CChromatograph;
class CGasChannel;
class CInjector;
class CInPort;
class CPanel;
class CThermostat;

void SetAnalysisTime(CPanel& panel, CChannel& channel, uint32_t hundredths, uint8_t slot);
void FitProgramsToAnalysisTime(CPanel& panel, CChromatograph& chromatograph, CChannel& channel, uint8_t slot);
void TrimThermProgramToTime(CPanel& panel, uint32_t seconds, uint32_t thermostatNumber, CThermostat& thermostat,
                            uint8_t slot);
void TrimGasProgramToTime(CPanel& panel, uint32_t seconds, uint8_t noticeClass, CGasChannel& gas, uint8_t kind,
                          uint8_t slot, uint16_t injectorSubType);
void StretchColumnProgramToTime(CPanel& panel, uint32_t hundredths, CThermostat& thermostat, uint8_t slot);
void SyncAnalysisTimeToColumn(CPanel& panel, CChannel& channel, uint8_t slot);
void FitInPortGasProgram(CPanel& panel, CInPort& inPort, CGasChannel& gas, uint8_t slot);
void RecalcInjectorPrograms(CPanel& panel, CChromatograph& chromatograph, uint8_t slot);
void CheckInjectorGasPrograms(CPanel& panel, CChromatograph& chromatograph, const CGasChannel& gas, uint8_t slot,
                              uint32_t sub);
// Direction 1: the split flow from the division; 0: the division from the split flow.
void RecalcInjectorGasProgram(CPanel& panel, CChromatograph& chromatograph, uint32_t injectorNumber,
                              uint8_t direction, uint8_t slot);
void UpdateInjectorDeadTime(CPanel& panel, CInjector& injector, uint8_t slot);
