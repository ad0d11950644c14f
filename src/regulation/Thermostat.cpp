// The thermostat's defaults by heater, its heater settings and the copy of programmes.
#include "regulation/Thermostat.h"

#include "base/NumberConversion.h"
#include "base/Pt100.h"

namespace {

// Default MaxTemp of a heater channel, by heater number.
struct MaxTempRow {
    uint8_t firstHeater;
    uint8_t lastHeater;
    float maxTemp;
};

// SetHeaterNumber scans these rows in order and the first match wins. The ranges 0-2, 3-5, 6-9,
// 10, 11, 12, 13 and 14-255 leave no gap, so every uint8_t heater number finds a MaxTemp: heater 7
// gets 150 and heater 10 gets 400.
constexpr MaxTempRow kDefaultMaxTemp[] = {
    {0, 2, 250.0f},
    {3, 5, 350.0f},
    {6, 9, 150.0f},
    {10, 10, 400.0f},
    {11, 11, 350.0f},
    {12, 12, 150.0f},
    {13, 13, 350.0f},
    {14, 255, 150.0f},
};

}  // namespace

CThermostat::CThermostat() { SetType(TYPE_THERM); }

void CThermostat::CopyMethod(uint8_t destination, uint8_t source) {
    // A destination at or past kMethodSlotCount is ignored, and then neither the programme nor the
    // prelaunch byte is copied.
    if (destination >= kMethodSlotCount) {
        return;
    }
    SetProgram(destination, GetProgram(source));
    SetPrelaunch(destination, GetPrelaunch(source));
}

void CThermostat::SetHeaterNumber(uint8_t n) {
    HeaterNumber = n;
    // The number is stored before the lookup. Heater 4 falls in the row 3-5 and gets MaxTemp 350.
    for (const MaxTempRow& row : kDefaultMaxTemp) {
        if (n >= row.firstHeater && n <= row.lastHeater) {
            SetMaxTemp(row.maxTemp);
            return;
        }
    }
}

// The limit is clamped to the current HeaterPower. With the default 70, a limit of 100 stores 70
// and a limit of 40 stores 40.
void CThermostat::SetPowerLimit(uint16_t limit) { PowerLimit = limit > HeaterPower ? HeaterPower : limit; }

void CThermostat::CopyProgramsFrom(const CThermostat& source) {
    // Whole step records: the stored hundredths pass unchanged, where a round trip through floats could lose one.
    for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
        SetProgram(slot, source.GetProgram(slot));
    }
}

void CThermostat::AddReading(uint32_t code) {
    // The code passes through float before scaling, so codes above 16777216 are rounded to float
    // precision first. Code 1000000 gives 953674.216, truncated to 953674 milliohms, which is then
    // turned into a temperature.
    const float asFloat = static_cast<float>(code);
    const uint32_t milliohms = model::TruncToUint32(static_cast<double>(asFloat) * kCodeToMilliohms);
    const float t = SensorCodeToTemperature(milliohms);
    // Every connection gets its own copy of the reading, so each PC drains its queue on its own.
    // Temperature and ReadingsCount change once per call.
    for (Queue& queue : history) {
        queue.Push(t);
    }
    Temperature = t;
    ++ReadingsCount;
}

int32_t CThermostat::GetTemperatureMilli() const { return model::TruncToInt32(Temperature * 1000.0f); }

uint32_t CThermostat::GetHistoryCount(uint8_t connection) const {
    return connection < kComputerCount ? static_cast<uint32_t>(history[connection].Size()) : 0;
}

float CThermostat::PopHistory(uint8_t connection) {
    return connection < kComputerCount ? history[connection].Pop() : 0.0f;
}

void CThermostat::AddTrace(const std::array<float, kTraceValues>& values) {
    // Value k goes into queue k of every connection. TraceTotal counts calls, one per set of seven
    // values.
    for (auto& connectionTraces : traces) {
        for (uint8_t k = 0; k < kTraceValues; ++k) {
            connectionTraces[k].Push(values[k]);
        }
    }
    ++TraceTotal;
}

uint32_t CThermostat::GetTraceCount(uint8_t connection, uint8_t k) const {
    if (connection >= kComputerCount || k >= kTraceValues) {
        return 0;
    }
    return static_cast<uint32_t>(traces[connection][k].Size());
}

float CThermostat::PopTrace(uint8_t connection, uint8_t k) {
    if (connection >= kComputerCount || k >= kTraceValues) {
        return 0.0f;
    }
    return traces[connection][k].Pop();
}

void CThermostat::ClearConnection(uint8_t connection) {
    if (connection >= kComputerCount) {
        return;
    }
    history[connection].Clear();
    for (Queue& queue : traces[connection]) {
        queue.Clear();
    }
}

bool CThermostat::IsReady() const {
    const float t = Temperature;
    float setPoint = GetDesiredTemp(0);
    float tolerance = 1.0f;
    if (GetSubType() == kSubTypeColumn) {
        tolerance = t < -5.0f ? 1.0f : 0.5f;
    } else if (GetSubType() == kSubTypeWideTolerance) {
        tolerance = 10.0f;
    }
    // Along a ramp the heater follows the regulation set point, not the step it is heading for.
    if (!IsHolding()) {
        setPoint = GetRegulationSetPoint();
    }
    // A nonzero override makes the heater ready before any other test. A nonzero IgnorePermit
    // skips only the band test below.
    if (ReadyOverride != 0) {
        return true;
    }
    if (IgnorePermit == 0) {
        const float low = setPoint - tolerance;
        const float high = setPoint + tolerance;
        if (t < low || t > high) {
            return false;
        }
    }
    if (!IsProgramWithinMaxTemp()) {
        return false;
    }
    if (GetSubType() == kSubTypeColumn && CoolState != 0) {
        return false;
    }
    // Only cryo error value 1 blocks readiness; any other value passes.
    return GetCryoError() != 1;
}

bool CThermostat::IsProgramWithinMaxTemp() const {
    const float maxTemp = GetMaxTemp();
    // Only the work slot's programme is checked, and an empty programme passes.
    for (const IsoTherm& step : GetProgram(METHOD_SLOT_WORK)) {
        if (step.GetValue() > maxTemp) {
            return false;
        }
    }
    return true;
}
