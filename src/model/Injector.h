// The head of a capillary column: its in-port, the column description and the carrier's programmes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/CheckedIndex.h"
#include "model/Element.h"

class CGasChannel;
class CInPort;
class CRegulator;

// Gas channel kinds of an injector, found through its in-port's regulator slots.
enum InjectorGasKind : uint8_t {
    INJ_GAS_CARRIER = 0,
    INJ_GAS_SECOND = 1,
    INJ_GAS_THIRD = 2,
};

// The head of a capillary column: its in-port, the column description the pressure and flow calculations
// need, the leak supervision state, the compensated detector and the report bytes of the status frame.
class CInjector : public CElement {
public:
    CInjector();

    uint8_t GetGasTypeForReg(uint8_t selector) override;
    void CopyMethod(uint8_t destination, uint8_t source) override;
    CGasChannel* GetServedGasChannel(uint8_t gasIndex) const override { return GetGasChannel(gasIndex); }
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    void SetInPort(CInPort* p) { InPort = p; }
    CInPort* GetInPort() const { return InPort; }
    void SetVirtualType(uint8_t t) { VirtualType = t; }
    uint8_t GetVirtualType() const override { return VirtualType; }
    void SetVirtualNumber(uint8_t n) { VirtualNumber = n; }
    uint8_t GetVirtualNumber() const { return VirtualNumber; }

    // Column length (m) and inner diameter (mm), both stored in hundredths; negative entries store 0.
    void SetColumnLength(float metres);
    float GetColumnLength() const { return static_cast<float>(ColumnLength) / 100.0f; }
    uint32_t GetColumnLengthRaw() const { return ColumnLength; }
    void SetColumnDiametr(float millimetres);
    float GetColumnDiametr() const { return static_cast<float>(ColumnDiametr) / 100.0f; }
    uint32_t GetColumnDiametrRaw() const { return ColumnDiametr; }
    void SetInputPressure(uint8_t v) { InputPressure = v; }
    uint8_t GetInputPressure() const { return InputPressure; }
    void SetColumnOut(uint8_t v) { ColumnOut = v; }
    uint8_t GetColumnOut() const { return ColumnOut; }
    // Outlet pressure in kPa, stored in pascals.
    void SetPressureInOut(float kilopascals);
    float GetPressureInOut() const { return static_cast<float>(PressureInOut) / 1000.0f; }
    // Stored without control bytes.
    void SetInjectorName(const std::string& name);
    std::string GetInjectorName() const { return InjectorName; }
    void SetHeliumEconomy(uint8_t v) { HeliumEconomy = v; }
    uint8_t GetHeliumEconomy() const { return HeliumEconomy; }
    // Minutes, stored in hundredths.
    void SetDeadTime(float minutes);
    float GetDeadTime() const { return static_cast<float>(DeadTime) / 100.0f; }

    // Per PC connection 0-2; another connection is refused and reads 0.
    void SetReportedLeakState(uint8_t connection, uint8_t v) { WriteAt(ReportedLeakState, connection, v); }
    uint8_t GetReportedLeakState(uint8_t connection) const { return ReadAt(ReportedLeakState, connection); }
    void SetReportedGasState(uint8_t connection, uint8_t v) { WriteAt(ReportedGasState, connection, v); }
    uint8_t GetReportedGasState(uint8_t connection) const { return ReadAt(ReportedGasState, connection); }

    void SetLeakAlarm(uint8_t v) { LeakAlarm = v; }
    uint8_t GetLeakAlarm() const { return LeakAlarm; }
    void SetCompensation(uint32_t v) { Compensation = v; }
    uint32_t GetCompensation() const { return Compensation; }
    void SetCompensationTotal(float v) { CompensationTotal = v; }
    float GetCompensationTotal() const { return CompensationTotal; }
    void SetLeakCheckTime(uint32_t seconds) { LeakCheckTime = seconds; }
    uint32_t GetLeakCheckTime() const { return LeakCheckTime; }

    // Through the in-port; without one the setters do nothing and the getters answer 0, null or false.
    void SetInPortRegulator(uint8_t slot, CRegulator* regulator);
    CRegulator* GetInPortRegulator(uint8_t slot) const;
    bool HasInPortRegulator(uint8_t slot) const;
    void ClearInPortRegulator(uint8_t slot);
    void SetDivision(uint8_t slot, float ratio);
    float GetDivision(uint8_t slot) const;
    void SetLeaklessControl(uint32_t v);
    uint32_t GetLeaklessControl() const;
    void SetLeaklessValue(float v);
    float GetLeaklessValue() const;
    void SetUseOldGasBoard(uint8_t v);
    uint8_t GetUseOldGasBoard() const;

    // The channel of a gas kind; prints an error line and answers null when there is none.
    CGasChannel* GetGasChannel(uint8_t kind) const;
    bool HasGasChannel(uint8_t kind) const { return FindGasChannel(kind) != nullptr; }
    // The carrier's gas type.
    void SetGasType(uint8_t gasType);
    uint8_t GetGasType() const;
    // 0 packed, 1 capillary (the subtype); a capillary carrier keeps only the pressure, speed and flow modes.
    static constexpr uint16_t kSubTypeCapillary = 1;
    void SetColumnType(uint8_t type);
    uint8_t GetColumnType() const { return GetSubType() != 0 ? 1 : 0; }
    // The gas the column calculations take: with helium economy, a carrier run by speed or flow counts as 2.
    uint8_t GetColumnGasType(uint8_t selector, uint8_t slot) const;
    bool HasProgram() const;
    bool IsGasChannelReady(uint8_t kind) const;
    bool IsReady() const;
    // The carrier's first reading exceeds what should flow: the second channel's set point in force, the
    // column flow and the in-port's threshold.
    bool IsLeakDetected() const;
    bool IsCarrierGasPresent() const;

private:
    static constexpr uint8_t kGasKindCount = 4;

    CGasChannel* FindGasChannel(uint8_t kind) const;

    CInPort* InPort = nullptr;
    uint32_t ColumnLength = 0;   // hundredths of a metre
    uint32_t ColumnDiametr = 0;  // hundredths of a millimetre
    uint8_t InputPressure = 0;
    uint8_t ColumnOut = 0;
    uint32_t PressureInOut = 101325;  // pascals
    std::string InjectorName;
    uint8_t HeliumEconomy = 0;
    uint32_t DeadTime = 0;  // hundredths of a minute
    std::array<uint8_t, kComputerCount> ReportedLeakState{};
    uint8_t LeakAlarm = 0;
    uint32_t Compensation = 0;
    float CompensationTotal = 0.0f;
    uint32_t LeakCheckTime = 0;
    std::array<uint8_t, kComputerCount> ReportedGasState{};
    uint8_t VirtualType = 0;
    uint8_t VirtualNumber = 0;
};
