// The ionisation detectors (flame, nitrogen-phosphorus, photo-ionisation): flame, ignition and lamp.
#pragma once

#include <array>
#include <cstdint>

#include "model/Switcher.h"
#include "regulation/Detector.h"

// The ionisation detectors: flame ionisation (FID, subtype 0), nitrogen-phosphorus (NPD, 1) and photo-
// ionisation (PID, 2). The flame kinds keep the settings and state of their flame ignition; the PID switches
// its lamp by the programmes of its switcher part (positions 0 off, 1 on), whose counter sums the lamp's
// operating seconds.
class CPID : public CDetector, public CSwitcher {
public:
    // Ignition steps of the flame-photometric detector.
    enum FlameSteps : uint8_t {
        FLAME_NONE = 0,
        FLAME_BURNING = 1,
        FLAME_STARTED = 3,
        FLAME_SECOND_CHECK = 4,
        FLAME_FAILED = 5,
        FLAME_NOT_LIT = 6,
    };

    // The PID's lamp programme goes with the method slot; the flame kinds have none to copy.
    void CopyMethod(uint8_t destination, uint8_t source) override;

    void SetCandle(uint8_t v) { Candle = v; }
    uint8_t GetCandle() const { return Candle; }
    bool HasCandle() const { return Candle != 0; }
    void SetBurningLevel(float v);
    float GetBurningLevel() const { return static_cast<float>(BurningLevel) / 10.0f; }
    void SetHydrogenInc(float v);
    float GetHydrogenInc() const { return static_cast<float>(HydrogenInc) / 10.0f; }
    void SetZeroBackground(float v);
    float GetZeroBackground() const { return static_cast<float>(ZeroBackground) / 10.0f; }
    // Stored only while the board reports a source that fits; switches the photomultiplier supply.
    void SetSupplyFEY(uint8_t v);
    uint8_t GetSupplyFEY() const { return SupplyFEY; }

    bool IsFlameOn() const;
    bool IsFlameOut() const override;
    bool StartsLampOn() const override { return GetStartPosition() == 1; }
    void SetFlameStep(uint8_t s) { FlameStep = s; }
    uint8_t GetFlameStep() const { return FlameStep; }
    void SetFlameStepTime(uint32_t t) { FlameStepTime = t; }
    uint32_t GetFlameStepTime() const { return FlameStepTime; }
    void SetStartIgnition(uint8_t v) { StartIgnition = v; }
    uint8_t GetStartIgnition() const { return StartIgnition; }
    void SetLampSwitchTime(uint32_t t) { LampSwitchTime = t; }
    uint32_t GetLampSwitchTime() const { return LampSwitchTime; }

    void SetSentFlameOut(uint8_t c, uint8_t v) { WriteAt(SentFlameOut, c, v); }
    uint8_t GetSentFlameOut(uint8_t c) const { return ReadAt(SentFlameOut, c); }
    void SetSentSupply(uint8_t c, uint8_t v) { WriteAt(SentSupply, c, v); }
    uint8_t GetSentSupply(uint8_t c) const { return ReadAt(SentSupply, c); }
    // Only the flame kinds report a flame; the photo-ionisation detector keeps its flags.
    void ForgetSentTo(uint8_t connection) override;
    bool IsSupplyReadingVoid() const override { return GetSubType() == DET_FPD && SupplyFEY == 0; }
    // Only the photo-ionisation detector has a lamp on its source.
    bool NoteSourceSwitch(bool on, uint32_t now) override;
    // A flame kind's flame and a supervised lamp's programme; see CDetector.
    void StageRestart(uint32_t t) override;
    void StagePrelaunch(uint32_t t) override;
    void StageCooling() override;
    void StageBlowing() override;

    // Raises the burning gas after a failed attempt: the air of an FPD, the hydrogen of the others.
    void IncreaseBurningGas();
    // Ends the ignition with `result` as burn error; the flags keep the ignition step and the attempts.
    void EndBurning(uint8_t result, uint8_t keepStep, uint8_t keepAttempts);

private:
    // A photo-ionisation detector whose lamp the supervision watches (flame control 1).
    bool IsSupervisedLamp() const { return GetSubType() == DET_PID && GetFlameControl() == 1; }
    void RestartFlame(const CThermostat& thermostat, uint32_t t);
    void RestartLamp(uint32_t t);

    uint8_t Candle = 0;
    uint32_t BurningLevel = 20;  // tenths
    uint32_t HydrogenInc = 20;   // tenths
    std::array<uint8_t, kComputerCount> SentFlameOut{};
    std::array<uint8_t, kComputerCount> SentSupply{};
    uint32_t LampSwitchTime = 0;
    uint8_t SupplyFEY = 0;
    int32_t ZeroBackground = 0;  // tenths
    uint8_t FlameStep = FLAME_NONE;
    uint8_t StartIgnition = 0;
    uint32_t FlameStepTime = 0;
};

// The flame-photometric detector (FPD, subtype 3): a CPID whose ignition runs in steps and that drives a
// photomultiplier supply.
class CPFD : public CPID {};
