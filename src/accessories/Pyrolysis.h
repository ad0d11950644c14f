// The pyrolyser: one temperature programme per method slot.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/IsoThermProgram.h"

// One method slot of the pyrolyser: one temperature programme of at least 3 steps.
class PyrolysisMethodRecord : public ExtMethodRecord, public IsoThermProgram<3> {};

// The pyrolyser: its whole method is one temperature programme per slot. It reports nothing.
class CPyrolysis : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    void CopyMethod(uint8_t destination, uint8_t source) override;
    void ResetMethod(uint8_t slot) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    PyrolysisMethodRecord* GetMethod(uint8_t slot) override;
    StepCounts GetStepCounts(uint8_t slot) override { return {GetMethod(slot)->GetStepCount(), 0, 0}; }

private:
    ExtMethodSlots<PyrolysisMethodRecord> records;
};
