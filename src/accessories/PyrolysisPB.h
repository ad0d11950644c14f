// The programme pyrolyser: programmes A, B and C per method slot and its baking settings.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "accessories/ExtMethodSlots.h"
#include "accessories/IsoThermProgram.h"
#include "accessories/ReadingQueues.h"
#include "model/TimeValue.h"

// One method slot of the programme pyrolyser: programmes A, B and C (0, 1, 2), each of at least 3 steps.
class PyrolysisPBMethodRecord : public ExtMethodRecord {
public:
    static constexpr uint8_t kProgramCount = 3;
    using Program = IsoThermProgram<3>;

    // 0 for a programme index above 2.
    uint16_t GetStepCount(uint8_t program) const {
        return program < kProgramCount ? programs_[program].GetStepCount() : 0;
    }
    // A programme index above 2 reads programme A; n must lie below that programme's count.
    IsoTherm& GetStep(uint8_t program, uint16_t n) { return GetProgram(program).GetStep(n); }
    // Ignored for a programme index above 2.
    void SetStepCount(uint8_t program, uint16_t n) {
        if (program < kProgramCount) {
            programs_[program].SetStepCount(n);
        }
    }
    // A programme index above 2 gives programme A.
    Program& GetProgram(uint8_t program) { return programs_[program < kProgramCount ? program : 0]; }

private:
    Program programs_[kProgramCount];
};

// The programme pyrolyser: three programmes per slot, a baking time and temperature of the device itself
// (the same for every slot), the values it reports and its readings queued for every PC.
class CPyrolysisPB : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr uint8_t kStatusBaking = 0x01;   // BKS
    static constexpr uint8_t kStatusProgram = 0x02;  // TPS
    static constexpr uint8_t kStatusHeating = 0x04;  // HTS

    void CopyMethod(uint8_t destination, uint8_t source) override;
    void SetMethod(uint8_t slot, const ExtMethodRecord* record) override;
    PyrolysisPBMethodRecord* GetMethod(uint8_t slot) override;
    StepCounts GetStepCounts(uint8_t slot) override;

    TimeValue& GetBakingTime() { return BakingTime; }
    // Tenths of a degree.
    uint16_t GetBakingTemp() const { return BakingTemp; }
    void SetBakingTemp(uint16_t tenths) { BakingTemp = tenths; }

    uint8_t GetCMN() const { return CMN; }
    void SetCMN(uint8_t value) { CMN = value; }
    uint8_t GetCIN() const { return CIN; }
    void SetCIN(uint8_t value) { CIN = value; }
    TimeValue& GetCIT() { return CIT; }
    uint16_t GetCPWR() const { return CPWR; }
    void SetCPWR(uint16_t value) { CPWR = value; }
    uint8_t GetStatusFlags() const { return StatusFlags; }
    void SetStatusFlags(uint8_t flags) { StatusFlags = flags; }

    // A reading in tenths, queued for every PC; a full queue of one connection misses it.
    void AddReading(uint32_t tenths) { readings.Push(tenths); }
    size_t GetReadingCount(uint8_t connection) const { return readings.Count(connection); }
    // The oldest reading of the connection in degrees, removed; 0.0 when none or out of range.
    float PopReading(uint8_t connection) { return static_cast<float>(readings.Pop(connection) / 10.0); }

private:
    ExtMethodSlots<PyrolysisPBMethodRecord> records;
    TimeValue BakingTime;
    uint16_t BakingTemp = 0;
    uint8_t CMN = 0;
    uint8_t CIN = 0;
    TimeValue CIT;
    uint16_t CPWR = 0;
    uint8_t StatusFlags = 0;
    ReadingQueues<uint32_t> readings;
};
