// The column-head arithmetic shared by the chromatograph's column pressure and flow operations.
#pragma once

#include <cstdint>

#include "regulation/GasCalc.h"

// The column-head arithmetic shared by the chromatograph's column pressure and flow operations: the outlet and
// reference pressures of a column and the scaling of a caller's value through gascalc. Pressures here are
// absolute, in tenths of a pascal.
namespace columngas {

// The standard atmosphere, used where no pressure sensor reports one.
constexpr uint32_t kStandardAtmosphere = 1013000;

// Column outlet kinds (the injector's "ColumnOut=").
enum ColumnOutlet : uint8_t {
    COLUMN_OUT_ATMOSPHERE = 0,
    COLUMN_OUT_VACUUM = 1,
    COLUMN_OUT_GAUGE = 2,     // inlet pressures are given above the outlet pressure
    COLUMN_OUT_ABSOLUTE = 3,
    COLUMN_OUT_ABOVE_ATMOSPHERE = 4,
};

// The reference pressure: the sensor's corrected reading (kPa) when there is a sensor, else the standard one.
uint32_t AtmosphericPressure(bool hasSensor, float correctedKPa);

// The outlet pressure of a column of the given outlet kind with the injector's outlet setting (kPa).
uint32_t OutletPressure(uint8_t outletKind, float settingKPa, bool hasSensor, float correctedKPa);

// `value`, in the callers' units of the record's quantity, in quantity `target`: scaled by 1000 into the
// record's units, converted, scaled back. Zero stays zero; a negative value counts as zero.
float ConvertValue(const gascalc& record, float value, uint8_t target);

}  // namespace columngas
