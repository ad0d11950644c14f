// The thermostats and regulators of a channel's elements, reached in one place by its stage moves, readiness
// tests and analysis run.
#pragma once

// The parts of a channel's elements that its stage operations, readiness tests and analysis run reach: the
// thermostats and regulators of every kind, in the slots each kind uses. Shared by the channel's source files.

#include <cstdint>
#include <functional>

class CBaseTemp;
class CChannel;
class CDetector;
class CDTP;
class CInjector;
class CPID;
class CRegulator;
class CRegulatorOwner;
class CThermOwner;
class CThermostat;

namespace channel_parts {

// Gas kinds an injector reaches through its in-port.
constexpr uint8_t kInjectorGasKinds = 4;

using RegulatorFn = std::function<void(CRegulator&)>;
using ThermostatFn = std::function<void(CThermostat&)>;

// A thermostat restarts its programme: analysis mode, back at step 0. Nothing without a thermostat.
void RestartThermostat(const CThermOwner& owner);
// A regulator restarts its programmes at time t (seconds): analysis mode, every gas channel at point 0 with
// its set-point time renewed.
void RestartRegulator(CRegulator& regulator, uint32_t t);
// Regulators in slots first..last of an owner, each only when the slot holds one.
void ForEachRegulator(const CRegulatorOwner& owner, uint8_t first, uint8_t last, const RegulatorFn& fn);
// The in-port regulators (slots 0-3) of an injector.
void ForEachInPortRegulator(const CInjector& injector, const RegulatorFn& fn);

// The lamp programme of a photo-ionisation detector whose flame control is not 0 (the lamp is switched by
// its programme); null for every other detector.
CPID* ControlledLamp(CDetector& detector);
// The same for flame control 1 alone (lamp supervision on).
CPID* SupervisedLamp(CDetector& detector);
// The flame part of a flame detector; null for other detectors.
CPID* Flame(CDetector& detector);
// The bridge part of a thermal-conductivity detector (subtypes 5 and 9); null for other detectors.
CDTP* Bridge(CDetector& detector);

// Every thermostat of the channel's detectors, vaporizers, taps and single thermostats.
void ForEachStageThermostat(CChannel& channel, const ThermostatFn& fn);
// Every regulator of the channel in the slots its kinds use: taps 0-1, single thermostats, clapans, manual
// external devices and pressure-regulating gas indicators 0, injectors' in-ports 0-3; detectors 0-2 first
// when asked.
void ForEachStageRegulator(CChannel& channel, bool withDetectors, const RegulatorFn& fn);

// The channel's detector whose board unique number is `number` (the last such in detector order), or null.
CDetector* FindCompensatedDetector(CChannel& channel, uint32_t number);

}  // namespace channel_parts
