// Routines the element tables share: releasing what an in-port or a manual device feeds from, the references
// to thermostats and regulators, the switching settings and position texts of taps and clapans, the
// temperature limit and controller gains of a thermostat, one field of a temperature step, the follow-up of
// an in-port's type and the numbering of detectors that change kind.
#pragma once

#include <cstdint>
#include <string>

#include "params/ParamValue.h"

class CChromatograph;
class CClapan;
class CDetector;
class CInPort;
class CManualExtDev;
class CPanel;
class CRegulator;
class CRegulatorOwner;
class CTap;
class CThermOwner;
class CThermostat;

void ReleaseInPortVaporizer(CPanel& panel, uint32_t addrClass, CInPort& inPort, uint8_t unlink);
void ReleaseInPortTap(CPanel& panel, uint32_t addrClass, CInPort& inPort, uint8_t unlink);
void ReleaseExtDevTap(CPanel& panel, uint32_t addrClass, CManualExtDev& device, uint8_t unlink);
void ReleaseExtDevValve(CPanel& panel, uint32_t addrClass, CManualExtDev& device);

// A reference to a thermostat or regulator is a heater or board number for a PC and a number within its kind
// for the panel and files.
void LinkThermostat(CPanel& panel, CThermOwner& owner, uint8_t typeSelector, uint8_t number, uint8_t physical,
                    ParamSource source);
std::string& GetThermostatRef(CPanel& panel, const CThermOwner& owner, uint8_t typeSelector, std::string& out,
                              ParamSource source);
// An index above the kind's count leaves `out` as it was; the count itself reads "0".
std::string& GetThermHeaterNumberByIndex(CPanel& panel, uint8_t typeSelector, uint8_t index, std::string& out);
void SetRegulatorRef(CPanel& panel, CRegulatorOwner& owner, uint8_t slot, uint8_t typeSelector,
                     const ParamValue& value, ParamSource source, uint8_t keep);
void LinkRegulator(CPanel& panel, CRegulatorOwner& owner, CRegulator* regulator, uint8_t slot, uint8_t keep);
std::string& GetRegulatorRef(CPanel& panel, const CRegulatorOwner& owner, uint8_t slot, uint8_t typeSelector,
                             std::string& out, ParamSource source);
std::string& GetRegPhysNumberByIndex(CPanel& panel, uint8_t typeSelector, uint8_t index, std::string& out);

void SetTapStartPosition(CPanel& panel, CTap& tap, const ParamValue& value);
void SetTapSwitching(CTap& tap, uint32_t sub, const ParamValue& value, ParamSource source, uint8_t slot);
void SetTapPrelaunch(CTap& tap, const ParamValue& value, uint8_t slot);
void SetTapNotRetToStartPos(CTap& tap, const ParamValue& value);
std::string& GetTapPositionText(std::string& out, const CTap& tap, ParamSource source);
std::string& GetClapanPositionText(std::string& out, const CClapan& clapan, ParamSource source);

// The highest maximum temperature for what the thermostat heats, in degrees.
float GetThermMaxTempLimit(CPanel& panel, CChromatograph& chromatograph, CThermostat& thermostat);
// The heater controller's gain row of the thermostat; -1 for none.
int8_t GetThermCoefIndex(const CThermostat& thermostat);
void SetHeaterKoefDefaults(CPanel& panel, const CThermostat& thermostat);
void SetIsoThermField(CPanel& panel, CThermostat& thermostat, uint32_t sub, const ParamValue& value,
                      ParamSource source, uint8_t slot, uint8_t column);
void ApplyInPortType(CPanel& panel, CInPort& inPort, uint32_t addrClass, uint32_t sub, ParamSource source);

// Before a detector changes kind: the detectors of its old kind numbered above it move down by one.
void CloseDetectorNumberGap(CChromatograph& chromatograph, const CDetector& detector);
uint8_t GetNextDetectorNumber(CChromatograph& chromatograph, uint8_t subType);
