// The inlet through which sample and carrier reach an injector's column: what feeds it, its split and its
// method values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/CheckedIndex.h"
#include "model/Element.h"
#include "model/RegulatorOwner.h"

class CClapan;
class CTap;
class CThermostat;
class CVaporizer;

// The inlet through which sample and carrier reach an injector's column: fed by a vaporizer or a sampling
// tap, perhaps with an on/off valve; it holds the inlet's regulators and its method settings per slot.
class CInPort : public CElement, public CRegulatorOwner {
public:
    CInPort();

    void SetVaporizer(CVaporizer* v) { Vaporizer = v; }
    CVaporizer* GetVaporizer() const { return Vaporizer; }
    void ClearVaporizer() { Vaporizer = nullptr; }
    void SetTap(CTap* t) { Tap = t; }
    CTap* GetTap() const { return Tap; }
    void ClearTap() { Tap = nullptr; }
    void SetValve(CClapan* v) { Valve = v; }
    CClapan* GetValve() const { return Valve; }
    void ClearValve() { Valve = nullptr; }
    // The heater of the feeding zone: the vaporizer's when one is linked (even if it has none), else the tap's.
    CThermostat* GetThermostat() const;
    CThermostat* GetHeatingThermostat() const override { return GetThermostat(); }
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    bool IsVaporizerType() const { return GetSubType() <= 2; }
    bool IsTapType() const { return GetSubType() == 4; }
    uint8_t GetInPortType() const { return static_cast<uint8_t>(GetSubType()); }
    void SetInPortType(uint8_t t) { SetSubType(t); }
    uint8_t GetOnColumn() const { return OnColumn; }
    void SetOnColumn(uint8_t v) { OnColumn = v; }

    // Per-slot values: a slot above 5 is refused by the setters and reads 0.
    void SetDivision(uint8_t slot, float ratio);
    float GetDivision(uint8_t slot) const;
    void SetGasSaver(uint8_t slot, uint8_t v) { WriteAt(GasSaver, slot, v); }
    uint8_t GetGasSaver(uint8_t slot) const { return ReadAt(GasSaver, slot); }
    // Split modes with rules of their own (0 is the plain split); in mode 2 the split valve follows the split line.
    static constexpr uint8_t kSplitModeSplitless = 1;
    static constexpr uint8_t kSplitModeValve = 2;
    void SetSplitMode(uint8_t slot, uint8_t v) { WriteAt(SplitMode, slot, v); }
    uint8_t GetSplitMode(uint8_t slot) const { return ReadAt(SplitMode, slot); }
    void SetSeptumPurge(uint8_t slot, float v) { WriteAt(SeptumPurge, slot, v); }
    float GetSeptumPurge(uint8_t slot) const { return ReadAt(SeptumPurge, slot); }
    void SetSampleVolume(uint8_t slot, float v) { WriteAt(SampleVolume, slot, v); }
    float GetSampleVolume(uint8_t slot) const { return ReadAt(SampleVolume, slot); }
    void SetSolventType(uint8_t slot, uint8_t v) { WriteAt(SolventType, slot, v); }
    uint8_t GetSolventType(uint8_t slot) const { return ReadAt(SolventType, slot); }

    void SetLeaklessControl(uint32_t v) { LeaklessControl = v; }
    uint32_t GetLeaklessControl() const { return LeaklessControl; }
    // Tenths; a negative threshold is stored as 0.
    void SetLeaklessValue(float v);
    float GetLeaklessValue() const { return static_cast<float>(LeakThreshold) / 10.0f; }
    void SetVirtualType(uint8_t t) { VirtualType = t; }
    uint8_t GetVirtualType() const override { return VirtualType; }
    void SetVirtualNumber(uint8_t n) { VirtualNumber = n; }
    uint8_t GetVirtualNumber() const { return VirtualNumber; }
    // Stored without control bytes.
    void SetLabel(const std::string& label);
    std::string GetLabel() const { return Label; }
    void SetPressureSplit(uint8_t v) { PressureSplit = v; }
    uint8_t GetPressureSplit() const { return PressureSplit; }
    void SetLargeVolume(uint8_t v) { LargeVolume = v; }
    uint8_t GetLargeVolume() const { return LargeVolume; }

    // Division, gas saver and split mode of the slot go back to 0; the sample settings stay.
    void ResetMethod(uint8_t slot);

private:
    CVaporizer* Vaporizer = nullptr;
    CTap* Tap = nullptr;
    CClapan* Valve = nullptr;
    uint8_t OnColumn = 0;
    std::array<uint32_t, kMethodSlotCount> Division{};  // thousandths
    std::array<uint8_t, kMethodSlotCount> GasSaver{};
    std::array<uint8_t, kMethodSlotCount> SplitMode{};
    uint32_t LeaklessControl = 0;
    uint32_t LeakThreshold = 0;  // tenths
    uint8_t VirtualType = 0;
    uint8_t VirtualNumber = 0;
    std::string Label;
    uint8_t PressureSplit = 0;
    std::array<float, kMethodSlotCount> SeptumPurge{};
    uint8_t LargeVolume = 0;
    std::array<float, kMethodSlotCount> SampleVolume{};
    std::array<uint8_t, kMethodSlotCount> SolventType{};
};
