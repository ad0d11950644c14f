// A thermal-conductivity detector: its measuring bridge and filament.
#pragma once

#include <array>
#include <cstdint>

#include "regulation/Detector.h"

// A thermal-conductivity detector (subtypes 5 and 9): the settings of its measuring bridge and the state of
// its filament ("spiral"), which reach the board as one source-state word whenever they change.
class CDTP : public CDetector {
public:
    // Spiral modes: why the filament is on.
    enum SpiralModes : uint8_t { SPIRAL_OFF = 0, SPIRAL_PREPARING = 1, SPIRAL_ANALYSIS = 2 };

    void SetPower(uint8_t v);
    uint8_t GetPower() const { return static_cast<uint8_t>(Power); }
    void SetOffset(uint16_t v);
    uint32_t GetOffset() const { return Offset; }
    void SetInversion(uint8_t v);
    uint8_t GetInversion() const { return Inversion; }
    // Setting 0 also switches the filament off.
    void SetSpiral(uint8_t v);
    uint8_t GetSpiral() const { return Spiral; }
    bool IsFilamentEnabled() const override { return Spiral != 0; }
    void SetSpiralOn(uint8_t v);
    uint8_t IsSpiralOn() const { return SpiralOnFlag; }
    // Switches the filament on for a reason (a SpiralModes value), if it may be on at all.
    void SpiralOn(uint8_t mode);
    void SpiralOff() { SetSpiralOn(0); }
    void SetSpiralMode(uint8_t m) { SpiralMode = m; }
    uint8_t GetSpiralMode() const { return SpiralMode; }
    void SetForcedSpiral() { ForcedSpiral = 1; }
    void ClearForcedSpiral() { ForcedSpiral = 0; }
    uint8_t IsForcedSpiral() const { return ForcedSpiral; }
    // The filament's part of the channel's stages; see CDetector.
    void StageRestart(uint32_t t) override;
    void StagePreparation() override;
    void StageOff() override;
    void StageCooling() override;
    void StageBlowing() override;
    bool TakeForcedSpiral() override;
    bool NoteOverheat(uint32_t now) override;
    void SetOverheat(uint8_t v) { Overheat = v; }
    uint8_t GetOverheat() const { return Overheat; }
    void SetOverheatTime(uint32_t t) { OverheatTime = t; }
    uint32_t GetOverheatTime() const { return OverheatTime; }
    void IncOverheatCount() { ++OverheatCount; }
    void ClearOverheatCount() { OverheatCount = 0; }
    uint8_t GetOverheatCount() const { return OverheatCount; }
    void SetSentOverheatTime(uint8_t c, uint16_t v) { WriteAt(SentOverheatTimes, c, v); }
    uint16_t GetSentOverheatTime(uint8_t c) const { return ReadAt(SentOverheatTimes, c); }
    void SetBalanceControl(uint8_t v) { BalanceControl = v; }
    uint8_t GetBalanceControl() const { return BalanceControl; }
    void SetBalanceCountdown(uint8_t v) { BalanceCountdown = v; }
    void DecBalanceCountdown() { --BalanceCountdown; }
    uint8_t GetBalanceCountdown() const { return BalanceCountdown; }
    // Passes in which the filament stays off after its power or offset was written.
    void SetSpiralHoldOff(uint8_t v) { SpiralHoldOff = v; }
    uint8_t GetSpiralHoldOff() const { return SpiralHoldOff; }
    void DecSpiralHoldOff() { --SpiralHoldOff; }

    // Packs filament flags and offset code into the source state.
    void SendSourceState();
    // The bridge offset as the board's 16-bit code.
    static uint16_t OffsetCode(uint32_t offset);

private:
    // The bridge kinds whose filament the channel drives (subtypes 5 and 9).
    bool IsBridge() const;

    uint32_t Power = 0;
    uint32_t Offset = 0;
    uint8_t Spiral = 0;
    uint8_t Inversion = 0;
    uint8_t SpiralOnFlag = 0;
    uint8_t SpiralMode = SPIRAL_OFF;
    uint8_t ForcedSpiral = 0;
    uint8_t Overheat = 0;
    uint32_t OverheatTime = 0;
    uint8_t OverheatCount = 0;
    std::array<uint16_t, kComputerCount> SentOverheatTimes{};
    uint8_t BalanceControl = 1;
    uint8_t BalanceCountdown = 0;
    uint8_t SpiralHoldOff = 0;
};
