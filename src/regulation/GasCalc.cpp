// The gas viscosities and the column-head conversions between inlet pressure, linear speed and flow.
#include "regulation/GasCalc.h"

#include <cmath>

#include "base/NumberConversion.h"
#include "platform/Console.h"

namespace {

// Viscosity of a gas as a linear function of the absolute temperature: eta = a * T + b, in poise.
struct ViscosityModel {
    double a;
    double b;
};

// Indexed by gas type. Types 0 and 4 share one model, and any type from 5 up has none, so its
// viscosity is 0.
constexpr ViscosityModel kViscosityModels[] = {
    {3.49834e-07, 7.95646e-05},  // 0
    {3.49893e-07, 7.95215e-05},  // 1
    {4.28497e-07, 6.91943e-05},  // 2
    {1.81566e-07, 4.44398e-05},  // 3
    {3.49834e-07, 7.95646e-05},  // 4
};

// 16 * 1013000 / (60 * pi * 298.15): the Poiseuille factor 16 / pi, the minute and the reduction of the flow
// to 101.3 kPa and 298.15 K.
constexpr double kPoiseuille = 288.39882806567607;

// The cube roots of the Cardano solution are taken with this exponent: 1/3 in single precision, widened.
constexpr double kCubeRootExponent = static_cast<double>(1.0f / 3.0f);

}  // namespace

float GasViscosity(uint8_t gasType, int32_t temperature) {
    // The bound comes from the table size, so a new row extends the accepted gas types by itself.
    if (gasType >= sizeof kViscosityModels / sizeof kViscosityModels[0]) {
        return 0.0f;
    }
    const ViscosityModel& m = kViscosityModels[gasType];
    float celsius = static_cast<float>(temperature) / 10.0f;
    // Example: gas 0 at 250 (25.0 °C) gives T = 298.15 and eta = 3.49834e-7 * 298.15 + 7.95646e-5,
    // about 1.8387e-4 poise.
    return static_cast<float>(m.a * (static_cast<double>(celsius) + 273.15) + m.b);
}

bool gascalc::IsColumnDescribed() const {
    // Without a length, a bore or a gas model every formula divides by zero.
    return length != 0 && innerDiameter != 0 && GasViscosity(gasType, temperature) > 0.0f;
}

float gascalc::ReferenceHecto() const {
    // The outlet reference takes precedence over referencePressure, and with neither flag the
    // reference is 1013 hundreds of pascals. Dividing tenths of a pascal by 1000 gives hundreds of
    // pascals.
    if (outletFlag != 0) {
        return static_cast<float>(outletPressure) / 1000.0f;
    }
    if (referenceFlag != 0) {
        return static_cast<float>(referencePressure) / 1000.0f;
    }
    return 1013.0f;
}

float gascalc::AbsoluteTemperature() const { return static_cast<float>(temperature) / 10.0f + 273.15f; }

// Hundredths of a millimetre divided by 2000 give the radius in centimetres. Example: 25 (0.25 mm)
// gives 0.0125.
float gascalc::Radius() const { return static_cast<float>(innerDiameter) / 2000.0f; }

float gascalc::PressureFromSpeed(float speed, uint8_t& belowReference) const {
    // Thousandths of a centimetre per second become centimetres per second.
    float u = speed / 1000.0f;
    double r = Radius();
    double eta = GasViscosity(gasType, temperature);
    double k = static_cast<double>(u) * 32.0 * eta * static_cast<double>(length) / (3.0 * r * r);
    // k is the inlet pressure for a vacuum outlet, and it is used as it stands when outletPressure
    // is 0.
    double inlet = k;
    if (outletPressure != 0) {
        // James-Martin solved for the inlet pressure: P^3 + a P^2 + b P + c = 0, by Cardano's formula.
        double po = outletPressure;
        double a = po - k;
        double b = -(po * po + k * po);
        double c = b * po;
        // p and q are the coefficients of the depressed cubic and d its discriminant. The sum of
        // the two cube roots, shifted back by -a / 3, is the real root taken as the inlet
        // pressure.
        double p = b - a * a / 3.0;
        double q = 2.0 * a * a * a / 27.0 - a * b / 3.0 + c;
        double d = q * q / 4.0 + p * p * p / 27.0;
        inlet = -a / 3.0 + std::pow(-q / 2.0 - std::sqrt(d), kCubeRootExponent) +
                std::pow(-q / 2.0 + std::sqrt(d), kCubeRootExponent);
    }
    // The inlet divided by 1000 is in hundreds of pascals. The difference from the reference,
    // times 100, is pascals above the reference. A negative difference is returned as 0 with the
    // flag set.
    double above = inlet / 1000.0 - static_cast<double>(ReferenceHecto());
    belowReference = 0;
    if (above < 0.0) {
        above = 0.0;
        belowReference = 1;
    }
    return static_cast<float>(above * 100.0);
}

float gascalc::PressureFromFlow(float flow, uint8_t& belowReference) const {
    float r = Radius();
    float po = static_cast<float>(outletPressure);
    float eta = GasViscosity(gasType, temperature);
    // Poiseuille gives the squared inlet as the squared outlet plus `under`. Dividing the flow by
    // 1000 turns microlitres into millilitres per minute.
    float under = flow / 1000.0f * static_cast<float>(length) * AbsoluteTemperature() * eta *
                  static_cast<float>(kPoiseuille) / (r * r * r * r);
    float inlet = static_cast<float>(std::sqrt(static_cast<double>(po * po + under)));
    float above = inlet / 1000.0f - ReferenceHecto();
    belowReference = 0;
    if (above < 0.0f) {
        above = 0.0f;
        belowReference = 1;
    }
    return above * 100.0f;
}

gascalc::Terms gascalc::TermsAt(float pressure) const {
    // The pressure divided by 100, plus the reference, gives the absolute inlet in hundreds of
    // pascals, the unit Terms keeps.
    return Terms{pressure / 100.0f + ReferenceHecto(), Radius(), static_cast<float>(outletPressure),
                 GasViscosity(gasType, temperature)};
}

float gascalc::FlowFromPressure(float pressure) const {
    const auto [inlet, r, po, eta] = TermsAt(pressure);
    // Multiplying the squared inlet by 1.0e6 (1000 squared) brings it to the outlet's
    // tenths-of-a-pascal scale. The final factor of 1000 returns microlitres per minute.
    float flow = r * r * r * r * (inlet * inlet * 1.0e6f - po * po) /
                 (static_cast<float>(length) * eta * AbsoluteTemperature() * static_cast<float>(kPoiseuille));
    return flow * 1000.0f;
}

float gascalc::SpeedFromPressure(float pressure) const {
    const auto [inlet, r, po, eta] = TermsAt(pressure);
    float squares = inlet * inlet * 1.0e6f - po * po;
    // The cubes are scaled by 1000 cubed for the same reason.
    float cubes = inlet * inlet * inlet * 1.0e9f - po * po * po;
    float speed = 3.0f * r * r * squares * squares / (32.0f * eta * static_cast<float>(length) * cubes);
    return speed * 1000.0f;
}

float gascalc::FlowFromSpeed(float speed, uint8_t& belowReference) const {
    float pressure = PressureFromSpeed(speed, belowReference);
    // A speed below the reference gives flow 0 instead of converting the clamped pressure.
    return belowReference == 1 ? 0.0f : FlowFromPressure(pressure);
}

float gascalc::SpeedFromFlow(float flow, uint8_t& belowReference) const {
    float pressure = PressureFromFlow(flow, belowReference);
    return belowReference == 1 ? 0.0f : SpeedFromPressure(pressure);
}

uint32_t gascalc::ConvertValue(uint8_t target, uint32_t input, uint8_t& belowReference) const {
    // The flag is cleared first, so every pass-through and pressure-source path reports 0.
    belowReference = 0;
    if (valid == 0 || !IsColumnDescribed()) {
        return input;
    }
    float v = static_cast<float>(input);
    float result;
    if (quantity == GAS_QUANTITY_PRESSURE && target == GAS_QUANTITY_SPEED) {
        result = SpeedFromPressure(v);
    } else if (quantity == GAS_QUANTITY_PRESSURE && target == GAS_QUANTITY_FLOW) {
        result = FlowFromPressure(v);
    } else if (quantity == GAS_QUANTITY_SPEED && target == GAS_QUANTITY_PRESSURE) {
        result = PressureFromSpeed(v, belowReference);
    } else if (quantity == GAS_QUANTITY_SPEED && target == GAS_QUANTITY_FLOW) {
        result = FlowFromSpeed(v, belowReference);
    } else if (quantity == GAS_QUANTITY_FLOW && target == GAS_QUANTITY_PRESSURE) {
        result = PressureFromFlow(v, belowReference);
    } else if (quantity == GAS_QUANTITY_FLOW && target == GAS_QUANTITY_SPEED) {
        result = SpeedFromFlow(v, belowReference);
    } else {
        return input;
    }
    // An inlet below the outlet gives a negative flow or speed: the unsigned transport value is then 0.
    return model::TruncToUint32(result);
}

float gascalc::GazPairCalculate(float factor, uint8_t mode, uint8_t& failed) const {
    failed = 0;
    // Nothing to derive a flow from: the caller keeps nothing.
    bool needsColumn = quantity == GAS_QUANTITY_PRESSURE || quantity == GAS_QUANTITY_SPEED;
    if (valid == 0 || quantity == GAS_QUANTITY_NONE || quantity > GAS_QUANTITY_FLOW ||
        (needsColumn && !IsColumnDescribed())) {
        failed = 1;
        return 0.0f;
    }
    float v = static_cast<float>(value);
    float flow = v;
    if (quantity == GAS_QUANTITY_PRESSURE) {
        flow = FlowFromPressure(v);
    } else if (quantity == GAS_QUANTITY_SPEED) {
        // Here a speed below the reference leaves flow 0 with `failed` set, so mode 0 then takes
        // the division-by-zero branch.
        flow = FlowFromSpeed(v, failed);
    }
    if (mode != 0) {
        return flow * factor;
    }
    // Mode 0 divides `factor` by the flow, so a zero flow fails instead of producing infinity.
    if (flow == 0.0f) {
        platform::Con().Print("ERROR gascalc::GazPairCalculate - Division by zero\n");
        failed = 1;
        return 0.0f;
    }
    return factor / flow;
}
