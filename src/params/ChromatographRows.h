// The chromatograph element's parameter rows, and the lookup of those that reach around the model.
#pragma once

#include <cstdint>
#include <string>

#include "params/ElementParams.h"

// One row of the chromatograph element's parameters, selected by parameter number.
struct ChromatographRow {
    using Setter = void (*)(CChromatograph& chrom, const ElementParamRequest& request, const ParamValue& value);
    using Getter = void (*)(CChromatograph& chrom, const ElementParamRequest& request, std::string& out);

    uint32_t param;
    Setter set;  // null: read only
    Getter get;
};

// The rows that reach the unit around the model: the clock, the network and the access lock. Null for a
// number without a row.
const ChromatographRow* FindChromatographNetworkRow(uint32_t param);
