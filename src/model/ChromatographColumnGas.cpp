// The column-head values of a gas channel that feeds a capillary column: an inlet pressure, an average linear
// speed or a column flow, turned into one another from the description of the column in the model.

#include "base/NumberConversion.h"
#include "model/Chromatograph.h"
#include "model/ColumnGas.h"
#include "model/Injector.h"
#include "regulation/GasChannel.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

// Hands the injector's column-out setting and outlet pressure to columngas::OutletPressure,
// together with whether the ambient store has a pressure sensor and that sensor's reading; the
// chromatograph adds only the ambient store.
uint32_t CChromatograph::GetColumnOutletPressure(const CInjector& injector) {
    const AmbientStore& ambient = GetAmbientStore();
    return columngas::OutletPressure(injector.GetColumnOut(), injector.GetPressureInOut(),
                                     ambient.HasPressureSensor(), ambient.GetAtmosphericPressure());
}

uint32_t CChromatograph::GetAtmosphericPressure() {
    const AmbientStore& ambient = GetAmbientStore();
    return columngas::AtmosphericPressure(ambient.HasPressureSensor(), ambient.GetAtmosphericPressure());
}

// Fills one gascalc record from the element and the column oven, then lets columngas::ConvertValue
// turn `value` from quantity `source` into `target`. `gasSelector` is the regulator slot or gas
// index the caller found for `gas` on `element`. A null element answers 0.0 and no record is
// built.
float CChromatograph::CalcColumnGas(CElement* element, uint8_t gasSelector, const CGasChannel& gas, float value,
                                    uint8_t source, uint8_t target, uint8_t methodSlot, bool programmeStart) {
    if (element == nullptr) {
        return 0.0f;
    }
    // An element that is no injector describes no column: its value passes unconverted.
    gascalc record;
    // The element's own gas type comes first; an injector replaces it below with its column gas
    // type for `methodSlot`.
    record.gasType = element->GetGasTypeForReg(gasSelector);
    if (element->GetType() == TYPE_INJ) {
        auto& injector = static_cast<CInjector&>(*element);
        record.outletPressure = GetColumnOutletPressure(injector);
        record.innerDiameter = injector.GetColumnDiametrRaw();
        record.length = injector.GetColumnLengthRaw();
        // 1 only when the column outlet is set to COLUMN_OUT_GAUGE; every other outlet setting
        // gives 0.
        record.outletFlag = injector.GetColumnOut() == columngas::COLUMN_OUT_GAUGE ? 1 : 0;
        record.gasType = injector.GetColumnGasType(gasSelector, methodSlot);
    }
    record.referenceFlag = 1;
    record.referencePressure = GetAtmosphericPressure();
    record.quantity = source;
    // The record is valid only when the gas channel is a flow channel.
    record.valid = gas.IsFlowChannel();
    // Without a column single thermostat, or one with no thermostat, the record keeps its default
    // temperature. At a programme start the temperature is isotherm step 0 of `methodSlot`, in
    // tenths; otherwise it is the measured oven temperature times 10, truncated, so 123.47 degrees
    // becomes 1234.
    CSingleTherm* column = GetColumnSingleTherm();
    if (const CThermostat* oven = column != nullptr ? column->GetThermostat() : nullptr) {
        record.temperature = programmeStart ? oven->GetIsoTherm(methodSlot, 0).GetValueTenths()
                                            : model::TruncToInt32(oven->GetTemperature() * 10.0f);
    }
    return columngas::ConvertValue(record, value, target);
}

// The element comes from the gas channel's regulator, and the slot it reports becomes the gas
// selector. Trace 0 keeps the search silent.
float CChromatograph::CalcColumnGasForStep(const CGasChannel& gas, uint8_t methodSlot, float value, uint8_t source,
                                           uint8_t target) {
    uint8_t slot = 0;
    CElement* element = GetElementByRegulator(gas.GetRegulatorNumber(), &slot, 0);
    return CalcColumnGas(element, slot, gas, value, source, target, methodSlot, true);
}

// The element comes from the gas channel's unique number, and the gas index it reaches it by
// becomes the selector. The oven is read at its measured temperature, with method slot 0.
float CChromatograph::CalcColumnGasFrom(const CGasChannel& gas, float value, uint8_t source, uint8_t target) {
    uint8_t gasIndex = 0;
    CElement* element = GetElementByGasChannel(gas.GetUniqueNumber(), &gasIndex);
    return CalcColumnGas(element, gasIndex, gas, value, source, target, 0, false);
}

// The source code is the channel's current mode plus one, so mode 0 is read as quantity code 1.
float CChromatograph::CalcColumnGasCurrent(const CGasChannel& gas, uint8_t target) {
    return CalcColumnGasFrom(gas, gas.GetDesiredValue(), static_cast<uint8_t>(gas.GetCurrentMode() + 1), target);
}

float CChromatograph::CalcColumnGasValue(const CGasChannel& gas, float value, uint8_t target) {
    return CalcColumnGasFrom(gas, value, static_cast<uint8_t>(gas.GetCurrentMode() + 1), target);
}

float CChromatograph::CalcColumnGasCooling(const CGasChannel& gas, uint8_t source, uint8_t target) {
    return CalcColumnGasFrom(gas, gas.GetCoolingGas(), source, target);
}

float CChromatograph::CalcColumnGasEconomy(const CGasChannel& gas, uint8_t source, uint8_t target) {
    return CalcColumnGasFrom(gas, gas.GetEconomyGas(), source, target);
}

// The measured value is always read as a pressure, whatever mode the channel is in.
float CChromatograph::CalcColumnGasMeasured(CElement* element, const CGasChannel& gas, uint8_t target, uint8_t) {
    // The regulator slot would only reach the injector's gas-type choice, which does not depend on it.
    return CalcColumnGas(element, 0, gas, gas.GetMeasuredValue(), GAS_QUANTITY_PRESSURE, target, 0, false);
}
