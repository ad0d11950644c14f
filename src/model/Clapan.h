// An on/off gas valve on a power board output, with its switching programmes and regulators.
#pragma once

#include <cstdint>

#include "model/Element.h"
#include "model/RegulatorOwner.h"
#include "model/Switcher.h"

// An on/off gas valve on an output of a power board.
class CClapan : public CElement, public CSwitcher, public CRegulatorOwner {
public:
    CClapan() = default;

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    uint16_t GetCompNumber() override;
    void CopyMethod(uint8_t destination, uint8_t source) override;
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    uint8_t GetPhysicalNumber() const { return PhysicalNumber; }
    void SetPhysicalNumber(uint8_t n) { PhysicalNumber = n; }
    uint32_t GetBoardUniqueNumber() const { return BoardUniqueNumber; }
    void SetBoardUniqueNumber(uint32_t n) { BoardUniqueNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }
    void SetBoardNumber(uint8_t n) { BoardNumber = n; }

    bool HasPrelaunch() const { return true; }
    bool IsGasChannelReady() const;
    bool IsReady() const { return IsGasChannelReady(); }
    // Cuts programme `slot` to its first step and sets its prelaunch byte to `prelaunch` != 0; slot 0 also
    // rewinds the running programme and the positions.
    void ResetMethod(uint8_t slot, uint8_t prelaunch);

private:
    uint8_t PhysicalNumber = 0;
    uint32_t BoardUniqueNumber = 0;
    uint8_t BoardNumber = 0;
};
