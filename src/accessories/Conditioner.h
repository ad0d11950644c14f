// The cooling accessory of the column oven, whose settings are configuration values, not method slots.
#pragma once

#include <cstdint>

#include "accessories/ExtDev.h"
#include "model/TimeValue.h"

// The cooling accessory of the column oven. It keeps no method slots: its settings are configuration values.
class CConditioner : public CExtDev {
public:
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }
    static constexpr float kMaxLimitTemp = 50.0f;

    // Degrees; above 50.0 the limit is 50.0. Kept in tenths, the fraction of a tenth dropped.
    void SetLimitTemp(float degrees);
    float GetLimitTemp() const { return static_cast<float>(LimitTemp / 10.0); }
    uint32_t GetLimitTempRaw() const { return LimitTemp; }

    void SetStatus(uint8_t status) { Status = status; }
    uint8_t GetStatus() const { return Status; }
    TimeValue& GetReportedTime() { return ReportedTime; }

    // Status bit 4: the conditioner is ready.
    bool IsReady() const { return (Status & 0x10) != 0; }
    bool HoldsReadiness(bool) const override { return !IsReady(); }
    uint8_t GetCMT() const { return Status & 0x01; }
    // 0 with bit 1 clear, 1 with bit 1 alone, 2 with bits 1 and 2.
    uint8_t GetFNS() const;
    uint8_t GetDRS() const { return (Status >> 3) & 0x01; }

    TimeValue& GetComprWorkTime() { return ComprWorkTime; }
    TimeValue& GetComprMeltTime() { return ComprMeltTime; }

    int32_t GetLastColumnSetPoint() const { return LastColumnSetPoint; }
    void SetLastColumnSetPoint(int32_t tenths) { LastColumnSetPoint = tenths; }

private:
    uint32_t LimitTemp = 400;
    uint8_t Status = 0;
    TimeValue ReportedTime;
    TimeValue ComprWorkTime{540000};  // 90 min
    TimeValue ComprMeltTime{120000};  // 20 min
    int32_t LastColumnSetPoint = 0;
};
