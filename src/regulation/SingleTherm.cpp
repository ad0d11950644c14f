// The single thermostat's method copy, readiness and time to reach a temperature.
#include "regulation/SingleTherm.h"

#include <cmath>

#include "base/NumberConversion.h"
#include "regulation/GasChannel.h"
#include "regulation/Thermostat.h"

uint8_t CSingleTherm::GetGasTypeForReg(uint8_t) { return GetGasType(); }

uint16_t CSingleTherm::GetCompNumber() {
    return GetSubType() == kSubTypeColumn ? static_cast<uint16_t>(ThermNumber + 1) : ThermNumber;
}

// Each owner copies its own part of the method slot: the thermostat's values first, then the
// regulators'.
void CSingleTherm::CopyMethod(uint8_t destination, uint8_t source) {
    CThermOwner::CopyMethod(destination, source);
    CRegulatorOwner::CopyMethod(destination, source);
}

bool CSingleTherm::IsGasChannelReady() const {
    const CGasChannel* channel = GetGasChannel(0);
    // A zone with no gas channel 0 counts as ready on the gas side.
    return channel == nullptr || channel->IsReady();
}

// Ready only when the thermostat and the gas channel are ready and the back-panel fan flag is set.
bool CSingleTherm::IsReady() const { return CThermOwner::IsReady() && IsGasChannelReady() && PowerFlag != 0; }

namespace {

// Seconds of a ramp over `difference` degrees at the rate of the step it leaves. A falling ramp takes as long
// as a rising one: its time is added, never subtracted.
uint32_t RampSeconds(float difference, const IsoTherm& from) {
    // For example, 30 degrees at a rate of 10 gives |30/10| x 60 = 180 seconds.
    float seconds = std::fabs(difference / from.GetRate()) * 60.0f;
    return model::TruncToUint32(seconds);
}

}  // namespace

// For example, at 80 degrees with steps [50 held 120 s, rate 10; then 100]: step 0 adds 120, then
// step 1 is above 80 and adds 180 for the partial ramp, giving 300.
uint32_t CSingleTherm::GetTimeToTemperature(uint32_t fallback, float temperature) const {
    const CThermostat* thermostat = GetThermostat();
    if (thermostat == nullptr) {
        return fallback;
    }
    const uint16_t count = thermostat->GetIsoThermsCount(METHOD_SLOT_WORK);
    uint32_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const IsoTherm& step = thermostat->GetIsoTherm(METHOD_SLOT_WORK, i);
        const float value = step.GetValue();
        if (value > temperature) {
            if (i == 0) {
                return sum;
            }
            const IsoTherm& previous = thermostat->GetIsoTherm(METHOD_SLOT_WORK, i - 1);
            // A previous step with no rate ends the sum without any ramp time.
            if (previous.GetRateTenths() == 0) {
                return sum;
            }
            return sum + RampSeconds(temperature - previous.GetValue(), previous);
        }
        const uint32_t hold = step.GetTime().GetValueInSecondsOnly();
        // Only the last step's zero hold is endless; an earlier zero hold adds nothing.
        if (hold == 0 && i == count - 1) {
            return fallback;
        }
        sum += hold;
        if (i > 0) {
            const IsoTherm& previous = thermostat->GetIsoTherm(METHOD_SLOT_WORK, i - 1);
            if (previous.GetRateTenths() == 0) {
                return sum;
            }
            sum += RampSeconds(value - previous.GetValue(), previous);
        }
    }
    return sum;
}
