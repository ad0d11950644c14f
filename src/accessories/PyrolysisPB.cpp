// The programme pyrolyser's method records and step counts.
#include "accessories/PyrolysisPB.h"

// The record is copied by value; an out-of-range source reads slot 0, and an out-of-range
// destination is ignored.
void CPyrolysisPB::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CPyrolysisPB::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

// A slot above 5 silently yields slot 0.
PyrolysisPBMethodRecord* CPyrolysisPB::GetMethod(uint8_t slot) { return &records.Get(slot); }

CExtDev::StepCounts CPyrolysisPB::GetStepCounts(uint8_t slot) {
    // The assertion ties the record's programme count to the size of StepCounts, so each programme
    // A, B and C fills one entry.
    static_assert(PyrolysisPBMethodRecord::kProgramCount == kMaxPrograms);
    const PyrolysisPBMethodRecord* record = GetMethod(slot);
    StepCounts counts{};
    for (uint8_t p = 0; p < kMaxPrograms; ++p) {
        counts[p] = record->GetStepCount(p);
    }
    return counts;
}
