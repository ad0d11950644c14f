// A heated switching valve with its thermostat, switching programmes and regulators.
#pragma once

#include <cstdint>

#include "model/Element.h"
#include "model/RegulatorOwner.h"
#include "model/Switcher.h"
#include "model/ThermOwner.h"
#include "model/TimeValue.h"

// Kinds of switching valve (the tap's VirtualType).
enum TapVirtualType : uint8_t {
    TAP_BOARD = 0,        // on a power-board output ("RV")
    TAP_VIRTUAL = 1,      // created by the panel or a PC ("MV")
    TAP_MPV_SERIAL = 100, // multi-position valve on a serial line ("VV")
    TAP_MPV_FRAMED = 101, // multi-position valve on a framed accessory port ("VVT")
};

// A heated switching valve, possibly fed by regulators.
class CTap : public CElement, public CSwitcher, public CThermOwner, public CRegulatorOwner {
public:
    CTap() = default;

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    uint16_t GetCompNumber() override;
    void CopyMethod(uint8_t destination, uint8_t source) override;
    CThermostat* GetHeatingThermostat() const override { return GetThermostat(); }
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    uint8_t GetPhysicalNumber() const { return PhysicalNumber; }
    void SetPhysicalNumber(uint8_t n) { PhysicalNumber = n; }
    uint8_t GetBoardConfig() const { return BoardConfig; }
    TimeValue& GetBoardTime1() { return BoardTime1; }
    TimeValue& GetBoardTime2() { return BoardTime2; }
    uint32_t GetBoardUniqueNumber() const { return BoardUniqueNumber; }
    void SetBoardUniqueNumber(uint32_t n) { BoardUniqueNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }
    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetVirtualType() const override { return VirtualType; }
    void SetVirtualType(uint8_t t) { VirtualType = t; }
    uint8_t GetVirtualNumber() const { return VirtualNumber; }
    void SetVirtualNumber(uint8_t n) { VirtualNumber = n; }

    bool IsMultiPosValve() const { return VirtualType == TAP_MPV_SERIAL || VirtualType == TAP_MPV_FRAMED; }
    bool IsMultiPosVVT() const { return VirtualType == TAP_MPV_FRAMED; }
    bool HasPrelaunch() const { return VirtualType == TAP_BOARD || VirtualType == TAP_MPV_FRAMED; }
    uint8_t GetTapType() const { return GetSubType() != 0 ? 1 : 0; }
    // The heater control drives a thermostat that heats valves with heating type 0.
    uint8_t GetHeatingType() const { return 0; }

    // Emptying slot 0 also empties slot 1.
    void ClearRegulator(uint8_t slot);
    bool IsGasChannelReady(uint8_t gasIndex) const;
    // The thermostat and the gas channels of indices 0 and 1; index 2 does not count.
    bool IsReady() const;
    // Cuts programme `slot` to its first step; slot 0 also rewinds the positions and the running programme.
    void ResetMethod(uint8_t slot);

private:
    uint8_t PhysicalNumber = 0;
    uint8_t BoardConfig = 0;
    TimeValue BoardTime1{3000};
    TimeValue BoardTime2{1000};
    uint32_t BoardUniqueNumber = 0;
    uint8_t BoardNumber = 0;
    uint8_t VirtualType = TAP_BOARD;
    uint8_t VirtualNumber = 0;
};
