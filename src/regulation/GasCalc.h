// Column-head gas calculations for a capillary column: viscosity and the conversions between pressure,
// average linear speed and flow.
#pragma once

#include <cstdint>

// The quantity a column-head gas value is given in: a gas channel's control mode plus 1.
enum GasQuantity : uint8_t {
    GAS_QUANTITY_NONE = 0,
    GAS_QUANTITY_PRESSURE = 1,  // pascals above the reference pressure
    GAS_QUANTITY_SPEED = 2,     // thousandths of a centimetre per second
    GAS_QUANTITY_FLOW = 3,      // microlitres per minute at 25 °C and 101.3 kPa
};

// Viscosity in poise of gas type `gasType` at `temperature` tenths of a degree Celsius; 0 for a gas without
// a model.
float GasViscosity(uint8_t gasType, int32_t temperature);

// One capillary column and its gas at one moment, with a column-head value, converted between inlet pressure,
// average linear speed and column flow (Hagen-Poiseuille for a compressible gas, James-Martin average).
// Pressures are absolute in tenths of a pascal unless a field says otherwise. The callers fill every field.
class gascalc {
public:
    int32_t value = 0;              // in `quantity`, scaled as the GasQuantity codes say
    uint8_t quantity = GAS_QUANTITY_NONE;
    uint8_t valid = 0;              // 0: nothing is converted
    uint8_t gasType = 0;
    int32_t temperature = 0;        // tenths of a degree Celsius
    uint32_t outletPressure = 0;    // 0 is a vacuum outlet
    uint32_t innerDiameter = 0;     // hundredths of a millimetre
    uint32_t length = 0;            // centimetres
    uint32_t referencePressure = 0;
    uint8_t referenceFlag = 0;      // inlet pressures are given above referencePressure
    uint8_t outletFlag = 0;         // inlet pressures are given above outletPressure (wins)

    // The formulas; `belowReference` is set to 1 when the inlet pressure would lie below the reference.
    float PressureFromSpeed(float speed, uint8_t& belowReference) const;
    float PressureFromFlow(float flow, uint8_t& belowReference) const;
    float FlowFromPressure(float pressure) const;
    float SpeedFromPressure(float pressure) const;
    float FlowFromSpeed(float speed, uint8_t& belowReference) const;
    float SpeedFromFlow(float flow, uint8_t& belowReference) const;

    // `input`, given in the record's quantity, in quantity `target`. A record that is not valid or whose
    // column is not described passes the value unconverted.
    uint32_t ConvertValue(uint8_t target, uint32_t input, uint8_t& belowReference) const;
    // The column flow of the record's value divided into `factor` (mode 0) or multiplied by it (other modes).
    // `failed` is set to 1 when there is nothing to keep.
    float GazPairCalculate(float factor, uint8_t mode, uint8_t& failed) const;

private:
    // The terms of the formulas from an inlet pressure (pascals above the reference).
    struct Terms {
        float inlet;  // absolute, hundreds of pascals
        float radius;
        float outlet;
        float viscosity;
    };
    Terms TermsAt(float pressure) const;
    bool IsColumnDescribed() const;
    // The pressure inlet pressures are given against, in hundreds of pascals.
    float ReferenceHecto() const;
    float AbsoluteTemperature() const;
    float Radius() const;
};
