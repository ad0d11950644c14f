// Reaching the thermostats, regulators, lamps, flames and bridges of a channel's elements.
#include "model/ChannelParts.h"

#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace channel_parts {

// Owners without a thermostat are left untouched; otherwise the thermostat goes to analysis mode
// and its iso index returns to 0, so its programme starts again from the first step.
void RestartThermostat(const CThermOwner& owner) {
    if (CThermostat* thermostat = owner.GetThermostat()) {
        thermostat->SetAnalysisMode();
        thermostat->SetIsoIndex(0);
    }
}

// The loop runs over the fixed CBasePress::kGasChannelCount rather than a count read from the
// regulator. Each channel gets iso index 0 and set-point time t, so all of them are timed from the
// same moment.
void RestartRegulator(CRegulator& regulator, uint32_t t) {
    regulator.SetAnalysisMode();
    for (uint8_t c = 0; c < CBasePress::kGasChannelCount; ++c) {
        regulator.SetIsoIndex(c, 0);
        regulator.GetGasChannel(c).SetSetPointTime(t);
    }
}

// The range is inclusive: first 0 and last 2 visit slots 0, 1 and 2. A slot where GetRegulator
// returns null is skipped, and fn is not called for it.
void ForEachRegulator(const CRegulatorOwner& owner, uint8_t first, uint8_t last, const RegulatorFn& fn) {
    for (uint8_t slot = first; slot <= last; ++slot) {
        if (CRegulator* regulator = owner.GetRegulator(slot)) {
            fn(*regulator);
        }
    }
}

// Walks slots 0 to kSlotCount - 1. A slot's regulator is dereferenced only after
// HasInPortRegulator confirms that the slot is filled.
void ForEachInPortRegulator(const CInjector& injector, const RegulatorFn& fn) {
    for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
        if (injector.HasInPortRegulator(slot)) {
            fn(*injector.GetInPortRegulator(slot));
        }
    }
}

// Both tests must pass before the cast: the subtype must be DET_PID and the flame control must be
// nonzero. Even then, the dynamic_cast gives null if the object is not a CPID.
CPID* ControlledLamp(CDetector& detector) {
    if (detector.GetSubType() != DET_PID || detector.GetFlameControl() == 0) {
        return nullptr;
    }
    return dynamic_cast<CPID*>(&detector);
}

// Narrows ControlledLamp to flame control 1. Any other nonzero value gives null here, although
// ControlledLamp would return the lamp for it.
CPID* SupervisedLamp(CDetector& detector) { return detector.GetFlameControl() == 1 ? ControlledLamp(detector) : nullptr; }

// Any detector that IsFlameDetector accepts is cast; the dynamic_cast gives null when the object
// is not a CPID.
CPID* Flame(CDetector& detector) { return detector.IsFlameDetector() ? dynamic_cast<CPID*>(&detector) : nullptr; }

// Only the DET_TCD and DET_CCD subtypes are cast to CDTP; every other subtype gives null.
CDTP* Bridge(CDetector& detector) {
    uint16_t subType = detector.GetSubType();
    return subType == DET_TCD || subType == DET_CCD ? dynamic_cast<CDTP*>(&detector) : nullptr;
}

// Visits owners in a fixed order: detectors, vaporizers, taps, then single thermostats. Owners
// whose GetThermostat is null are skipped. Each getter is dereferenced for every index below its
// count.
void ForEachStageThermostat(CChannel& channel, const ThermostatFn& fn) {
    auto visit = [&fn](const CThermOwner& owner) {
        if (CThermostat* thermostat = owner.GetThermostat()) {
            fn(*thermostat);
        }
    };
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        visit(*channel.GetDetector(i));
    }
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        visit(*channel.GetVaporizer(i));
    }
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        visit(*channel.GetTap(i));
    }
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        visit(*channel.GetSingleTherm(i));
    }
}

// The slot ranges differ by kind. Detectors use 0-2, and only when withDetectors is set. Taps use
// 0-1. Single thermostats, clapans, external devices and gas indicators use slot 0 alone.
// Injectors are reached through their in-port slots. A gas indicator of any subtype other than
// kSubTypePressureRegulator is skipped.
void ForEachStageRegulator(CChannel& channel, bool withDetectors, const RegulatorFn& fn) {
    if (withDetectors) {
        for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
            ForEachRegulator(*channel.GetDetector(i), 0, 2, fn);
        }
    }
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        ForEachRegulator(*channel.GetTap(i), 0, 1, fn);
    }
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        ForEachRegulator(*channel.GetSingleTherm(i), 0, 0, fn);
    }
    for (uint16_t i = 0; i < channel.GetClapansCount(); ++i) {
        ForEachRegulator(*channel.GetClapan(i), 0, 0, fn);
    }
    for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
        ForEachRegulator(*channel.GetExtDev(i), 0, 0, fn);
    }
    for (uint16_t i = 0; i < channel.GetGasIndicatorsCount(); ++i) {
        CGasIndicator* indicator = channel.GetGasIndicator(i);
        if (indicator->GetSubType() == CGasIndicator::kSubTypePressureRegulator) {
            ForEachRegulator(*indicator, 0, 0, fn);
        }
    }
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        ForEachInPortRegulator(*channel.GetInjector(i), fn);
    }
}

// The loop does not stop at a match, so when two detectors share the number, the later one in
// detector order is returned. The result is null when nothing matches or the channel has no
// detectors.
CDetector* FindCompensatedDetector(CChannel& channel, uint32_t number) {
    CDetector* found = nullptr;
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        CDetector* detector = channel.GetDetector(i);
        if (detector->GetUniqueNumber() == number) {
            found = detector;
        }
    }
    return found;
}

}  // namespace channel_parts
