// The column-head arithmetic: atmospheric and outlet pressures, and conversions between gas quantities.
#include "model/ColumnGas.h"

#include "base/NumberConversion.h"

namespace columngas {

namespace {

uint32_t TenthsOfPascal(double kiloPascals) { return model::TruncToUint32(kiloPascals * 10000.0); }

}  // namespace

uint32_t AtmosphericPressure(bool hasSensor, float correctedKPa) {
    return hasSensor ? TenthsOfPascal(correctedKPa) : kStandardAtmosphere;
}

uint32_t OutletPressure(uint8_t outletKind, float settingKPa, bool hasSensor, float correctedKPa) {
    switch (outletKind) {
        case COLUMN_OUT_ATMOSPHERE:
            return AtmosphericPressure(hasSensor, correctedKPa);
        case COLUMN_OUT_VACUUM:
            return 0;
        case COLUMN_OUT_GAUGE:
        case COLUMN_OUT_ABSOLUTE:
            return TenthsOfPascal(settingKPa);
        case COLUMN_OUT_ABOVE_ATMOSPHERE:
            // A negative sum (a setting below minus one atmosphere) clamps to a vacuum.
            if (hasSensor) {
                return TenthsOfPascal(static_cast<double>(correctedKPa) + static_cast<double>(settingKPa));
            }
            return model::TruncToUint32(static_cast<double>(settingKPa) * 10000.0 + kStandardAtmosphere);
        default:
            return kStandardAtmosphere;
    }
}

float ConvertValue(const gascalc& record, float value, uint8_t target) {
    uint32_t scaled = model::TruncToUint32(value * 1000.0f);
    if (scaled == 0) {
        return 0.0f;
    }
    // A pressure below the reference comes back as 0; the callers do not ask why.
    uint8_t belowReference = 0;
    uint32_t converted = record.ConvertValue(target, scaled, belowReference);
    return static_cast<float>(converted) / 1000.0f;
}

}  // namespace columngas
