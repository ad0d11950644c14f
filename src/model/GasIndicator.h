// A gas line shown or regulated on its own, with its regulator and gas factor.
#pragma once

#include <cstdint>

#include "model/Element.h"
#include "model/RegulatorOwner.h"

// A gas line shown (subtype 0, indicator) or regulated (subtype 1, pressure regulator) on its own. Its gas
// channel is the one of gas index 0.
class CGasIndicator : public CElement, public CRegulatorOwner {
public:
    static constexpr uint16_t kSubTypeIndicator = 0;
    static constexpr uint16_t kSubTypePressureRegulator = 1;

    CGasIndicator() = default;

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    uint16_t GetCompNumber() override;
    // Only a pressure regulator has method values of its own.
    void CopyMethod(uint8_t destination, uint8_t source) override;
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    float GetFactor() const { return Factor; }
    void SetFactor(float f) { Factor = f; }
    uint8_t GetVirtualType() const override { return VirtualType; }
    void SetVirtualType(uint8_t t) { VirtualType = t; }
    uint8_t GetVirtualNumber() const { return VirtualNumber; }
    void SetVirtualNumber(uint8_t n) { VirtualNumber = n; }
    uint8_t GetIgnoreOutOfRange() const { return IgnoreOutOfRange; }
    void SetIgnoreOutOfRange(uint8_t v) { IgnoreOutOfRange = v; }

    // Only a pressure regulator that watches its range and has a channel can be not ready.
    bool IsReady() const;
    bool IsGasChannelReady() const { return IsReady(); }
    // The working programme of its channel runs: prelaunch set and more than one point.
    bool HasPressureProgram() const;

private:
    float Factor = 1.0f;
    uint8_t VirtualType = 0;
    uint8_t VirtualNumber = 0;
    uint8_t IgnoreOutOfRange = 0;
};
