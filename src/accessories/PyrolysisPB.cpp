#include "accessories/PyrolysisPB.h"

void CPyrolysisPB::CopyMethod(uint8_t destination, uint8_t source) { SetMethod(destination, GetMethod(source)); }

void CPyrolysisPB::SetMethod(uint8_t slot, const ExtMethodRecord* record) { records.Set(slot, record); }

PyrolysisPBMethodRecord* CPyrolysisPB::GetMethod(uint8_t slot) { return &records.Get(slot); }
