// Method values the panel makes follow others: column temperatures limited by the detectors and vaporizers,
// prelaunch switches that follow a channel's programmes, and the functional regulator's mode that follows an
// injector's column type.
#include <algorithm>

#include "bus/FuncRegulator.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Injector.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// Starting value of both limits: with no detector or vaporizer thermostat in any channel the limit
// stays 1000, so only steps above 1000 are lowered.
constexpr float kNoTempLimit = 1000.0f;
constexpr uint32_t kParamSingleThermPrelaunch = 302;  // "Prelnch="
constexpr uint32_t kParamGasPrelaunch = 191;          // "Prelaunch~"
constexpr uint32_t kParamPressureMode = 30;           // the instrument's regulation-mode notice
// The mode and the channel kind use opposite numbers for the same feed: flow is mode 0 but kind 1,
// and pressure is mode 1 but kind 0.
constexpr uint8_t kPressureModeFlow = 0;
constexpr uint8_t kPressureModePressure = 1;
constexpr uint8_t kGasKindPressure = 0;
constexpr uint8_t kGasKindFlow = 1;

// Lowers `limit` to step 0 of the element's programme in the slot, when it has a thermostat.
void LowerToFirstStep(const CThermOwner& owner, uint8_t slot, float& limit) {
    // Elements without a thermostat leave the limit as it is, and only step 0 of the slot is read,
    // so later, hotter steps never lower it.
    if (const CThermostat* therm = owner.GetThermostat()) {
        limit = std::min(limit, therm->GetIsoTherm(slot, 0).GetValue());
    }
}

}  // namespace

// Both limits are the minimum over every channel's detectors (or vaporizers) of step 0 in the
// slot; each single thermostat flagged to stay below them then has every step in the slot clamped.
// Example: detectors at 250 and 300 and a vaporizer at 280 give limits 250 and 280; a step at 320
// becomes 250 with both flags and 280 with only the vaporizer flag.
void CPanel::LimitSingleThermTemps(uint8_t slot) {
    // An absent chromatograph or an out-of-range slot changes nothing.
    if (chrom == nullptr || slot >= kMethodSlotCount) {
        return;
    }
    float detectorLimit = kNoTempLimit;
    float vaporizerLimit = kNoTempLimit;
    for (uint16_t c = 0; c < chrom->GetChannelsCount(); ++c) {
        CChannel& channel = chrom->GetChannel(c);
        for (uint16_t n = 0; n < channel.GetDetectorsCount(); ++n) {
            LowerToFirstStep(*channel.GetDetector(n), slot, detectorLimit);
        }
        for (uint16_t n = 0; n < channel.GetVaporizersCount(); ++n) {
            LowerToFirstStep(*channel.GetVaporizer(n), slot, vaporizerLimit);
        }
    }
    for (uint16_t i = 0; i < chrom->GetSingleThermsCount(); ++i) {
        CSingleTherm* single = chrom->GetSingleTherm(i);
        const bool belowDetectors = single->GetTempLessDet() != 0;
        const bool belowVaporizers = single->GetTempLessVap() != 0;
        CThermostat* therm = single->GetThermostat();
        // Neither flag set, or no thermostat to clamp: skip the element.
        if ((!belowDetectors && !belowVaporizers) || therm == nullptr) {
            continue;
        }
        for (uint16_t j = 0; j < therm->GetIsoThermsCount(slot); ++j) {
            IsoTherm* step = therm->FindIsoTherm(slot, j);
            // The detector check runs first and the vaporizer check then tests the already lowered
            // value, so a step ends at the smaller of the limits that apply.
            if (belowDetectors && step->GetValue() > detectorLimit) {
                step->SetValue(detectorLimit);
            }
            if (belowVaporizers && step->GetValue() > vaporizerLimit) {
                step->SetValue(vaporizerLimit);
            }
        }
    }
}

// A column single thermostat takes its thermostat's prelaunch for the working slot, and the second
// and third gas channels of capillary injectors get prelaunch switched on. A notice goes out only
// when a value actually changes, so repeated calls send nothing new.
void CPanel::SyncChannelPrelaunch(CChannel& channel) {
    for (uint16_t n = 0; n < channel.GetSingleThermsCount(); ++n) {
        CSingleTherm* single = channel.GetSingleTherm(n);
        const CThermostat* therm = single->GetThermostat();
        // Only column thermostats that have a thermostat follow the programme.
        if (single->GetSubType() != CSingleTherm::kSubTypeColumn || therm == nullptr) {
            continue;
        }
        const uint8_t prelaunch = therm->GetPrelaunch(METHOD_SLOT_WORK);
        if (single->GetPrelaunch() != prelaunch) {
            single->SetPrelaunch(prelaunch);
            NotifyChanged(METHOD_SLOT_WORK, single->GetUniqueNumber(), kParamSingleThermPrelaunch, 0, 0, 0);
        }
    }
    for (uint16_t n = 0; n < channel.GetInjectorsCount(); ++n) {
        CInjector* injector = channel.GetInjector(n);
        if (injector->GetSubType() != CInjector::kSubTypeCapillary) {
            continue;
        }
        // Switching prelaunch on only: one the method left on stays as it is.
        for (uint8_t kind : {INJ_GAS_SECOND, INJ_GAS_THIRD}) {
            if (!injector->HasGasChannel(kind)) {
                continue;
            }
            CGasChannel* gas = injector->GetGasChannel(kind);
            if (gas->GetPrelaunch(METHOD_SLOT_WORK) == 0) {
                gas->SetPrelaunch(METHOD_SLOT_WORK, 1);
                NotifyChanged(METHOD_SLOT_WORK, gas->GetUniqueNumber(), kParamGasPrelaunch, 0, 0, 0);
            }
        }
    }
}

void CPanel::ApplyInjectorColumnType(CInjector& injector) {
    // With no regulator on in-port 0, or no device list to find its board in, nothing changes.
    if (!injector.HasInPortRegulator(0) || deviceList == nullptr) {
        return;
    }
    CRegulator* regulator = injector.GetInPortRegulator(0);
    // A capillary column is fed by flow, a packed one by pressure; the board's mode and the channel's kind
    // always change together.
    const bool capillary = injector.GetColumnType() != 0;
    // Only functional-regulator boards linked to this regulator's unique number are changed. When
    // no board matches, the channel kind is not set either and no notice is sent.
    for (const auto& device : *deviceList) {
        if (device->GetType() != kBoardFuncRegulator ||
            device->GetBoardUniqueNumber() != regulator->GetUniqueNumber()) {
            continue;
        }
        auto* board = dynamic_cast<CFuncRegulator*>(device.get());
        if (board == nullptr) {
            continue;
        }
        board->SetPressureMode(capillary ? kPressureModeFlow : kPressureModePressure);
        regulator->SetChannelKind(0, capillary ? kGasKindFlow : kGasKindPressure);
        // One notice per matching board.
        NotifyChanged(TYPE_NULL, 0, kParamPressureMode, 0, 0, 0);
    }
}
