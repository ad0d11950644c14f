// The detector parameter row, the subtypes it serves and the follow-ups the detector tables share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "params/ElementParams.h"

class CDetector;

// One row of a detector's parameters, selected by parameter number. A row serves the detector subtypes of its
// masks (bit n for subtype n); a detector of another subtype gets nothing from it and reads "0".
struct DetectorParamRow {
    using Setter = void (*)(CDetector& detector, const ElementParamRequest& request, const ParamValue& value);
    using Getter = void (*)(CDetector& detector, const ElementParamRequest& request, std::string& out);

    uint32_t param;
    uint16_t setSubtypes;
    Setter set;  // null: read only
    uint16_t getSubtypes;
    Getter get;  // null: write only
};

namespace detector_rows {

constexpr uint16_t Subtypes(std::initializer_list<uint16_t> subtypes) {
    uint16_t mask = 0;
    for (uint16_t s : subtypes) {
        mask = static_cast<uint16_t>(mask | (1u << s));
    }
    return mask;
}
constexpr uint16_t kAllSubtypes = 0xFFFF;

bool Serves(uint16_t subtypes, uint16_t subtype);

// The follow-ups the rows share: the panel's new method copy is rebuilt; the running channels re-apply their
// method at the clock's whole seconds.
void Refresh(const ElementParamRequest& request);
void ReRun(const ElementParamRequest& request);

}  // namespace detector_rows

// The rows that only some detector subtypes have. Null for a number without a row.
const DetectorParamRow* FindDetectorSubtypeRow(uint32_t param);
