// An electronic pressure and flow regulator and its three gas channels, switched together by stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/Element.h"
#include "regulation/GasChannel.h"

// Regulator types, kept in the regulator element's subtype.
enum RegulatorType : uint8_t {
    REG_TYPE_DET = 0,
    REG_TYPE_INJ = 1,
    REG_TYPE_GM = 2,
};

// The three gas channels of a regulator and the operations that switch the modes of all three together.
// A gas channel index above 2 reads gas channel 0 (with an error line) and writes nothing.
class CBasePress {
public:
    static constexpr uint8_t kGasChannelCount = 3;

    CGasChannel& GetGasChannel(uint8_t index);
    const CGasChannel& GetGasChannel(uint8_t index) const;
    // Gas channel `index` for writing; null when out of range.
    CGasChannel* FindGasChannel(uint8_t index) { return index < kGasChannelCount ? &gasChannels[index] : nullptr; }

    // Mode operations: each acts on all three gas channels, whatever the channel count.
    void ClearModes();
    void SetAnalysisMode();
    void SetCoolingMode();
    void SetBlowingMode();
    void StartBurningMode(uint8_t keep);
    void StopBurningMode();
    uint8_t IsBurningMode() const { return gasChannels[0].IsBurningMode(); }
    void ResetCurrBurningGas();
    void StartSlowChange();
    void StopSlowChange();
    void StartPulse();
    void StopPulse();
    void SetOffMode();
    void ClearOffMode();

    // Forwarders: programme ones take the method slot first, the others the gas channel first.
    const IsoBar& GetProgramPoint(uint8_t s, uint8_t c, uint16_t n) const {
        return GetGasChannel(c).GetProgramPoint(s, n);
    }
    uint16_t GetProgramPointCount(uint8_t s, uint8_t c) const { return GetGasChannel(c).GetProgramPointCount(s); }
    void SetProgramPointCount(uint8_t s, uint8_t c, uint16_t n) {
        WithChannel(c, [s, n](CGasChannel& g) { g.SetProgramPointCount(s, n); });
    }
    void SetCoolingGas(uint8_t c, float v) { WithChannel(c, [v](CGasChannel& g) { g.SetCoolingGas(v); }); }
    float GetCoolingGas(uint8_t c) const { return GetGasChannel(c).GetCoolingGas(); }
    void SetBurningGas(uint8_t c, float v) { WithChannel(c, [v](CGasChannel& g) { g.SetBurningGas(v); }); }
    float GetBurningGas(uint8_t c) const { return GetGasChannel(c).GetBurningGas(); }
    void SetEconomyGas(uint8_t c, float v) { WithChannel(c, [v](CGasChannel& g) { g.SetEconomyGas(v); }); }
    float GetEconomyGas(uint8_t c) const { return GetGasChannel(c).GetEconomyGas(); }
    float GetDesiredValue(uint8_t c) const { return GetGasChannel(c).GetDesiredValue(); }
    const IsoBar* GetPrevIso(uint8_t c) const { return GetGasChannel(c).GetPrevIso(); }
    const IsoBar& GetCurrentIso(uint8_t c) const { return GetGasChannel(c).GetCurrentIso(); }
    void SetIsoIndex(uint8_t c, uint16_t index) { WithChannel(c, [index](CGasChannel& g) { g.SetIsoIndex(index); }); }
    uint32_t GetStartTime(uint8_t c) const { return GetGasChannel(c).GetStartTime(); }
    void SetStartTime(uint8_t c, uint32_t t) { WithChannel(c, [t](CGasChannel& g) { g.SetStartTime(t); }); }
    uint8_t GetProgramming(uint8_t c) const { return GetGasChannel(c).GetProgramming(); }
    void SetProgramming(uint8_t c, uint8_t p) { WithChannel(c, [p](CGasChannel& g) { g.SetProgramming(p); }); }
    void SetRampDone(uint8_t c) { WithChannel(c, [](CGasChannel& g) { g.SetRampDone(); }); }
    float GetRampValue(uint8_t c) const { return GetGasChannel(c).GetRampValue(); }
    void SetRampValue(uint8_t c, float v) { WithChannel(c, [v](CGasChannel& g) { g.SetRampValue(v); }); }
    bool IsProgramEnd(uint8_t c) const { return GetGasChannel(c).IsProgramEnd(); }
    void ClearProgramEnd(uint8_t c) { WithChannel(c, [](CGasChannel& g) { g.ClearProgramEnd(); }); }

protected:
    // Gas channel c for a write; out of range it logs the lookup's error line and gives null.
    CGasChannel* ChannelForWrite(uint8_t c);
    template <typename Op>
    void WithChannel(uint8_t c, Op op) {
        if (CGasChannel* g = ChannelForWrite(c)) {
            op(*g);
        }
    }

    std::array<CGasChannel, kGasChannelCount> gasChannels;
};

// An electronic pressure and flow regulator: one channel group of a functional-regulator board or one slot
// of the gas module, with its gas channels and the numbers that tie it to its board.
class CRegulator : public CElement, public CBasePress {
public:
    CRegulator();

    // Board number x 6 + number on board + 1: the number the chromatograph names the regulator by.
    uint16_t GetCompNumber() override;
    void CopyMethod(uint8_t destination, uint8_t source) override;

    uint8_t GetChannelCount() const { return ChannelCount; }
    void SetChannelCount(uint8_t n) {
        if (n <= kGasChannelCount) {
            ChannelCount = n;
        }
    }
    // The element's UniqueNumber, handed to every gas channel in use as its regulator number.
    void AssignUniqueNumber(uint32_t n);
    // The board's unique number (the element's own is CElement::GetUniqueNumber).
    uint32_t GetUniqueNumber() const { return BoardUniqueNumber; }
    void SetUniqueNumber(uint32_t n) { BoardUniqueNumber = n; }
    uint8_t GetBoardNumber() const { return BoardNumber; }
    void SetBoardNumber(uint8_t n) { BoardNumber = n; }
    uint8_t GetNumberOnBoard() const { return NumberOnBoard; }
    void SetNumberOnBoard(uint8_t n) { NumberOnBoard = n; }
    uint8_t GetGMBoardNumber() const { return GMBoardNumber; }
    void SetGMBoardNumber(uint8_t n) { GMBoardNumber = n; }
    uint8_t GetTypeNumber() const { return TypeNumber; }
    void SetTypeNumber(uint8_t n) { TypeNumber = n; }
    uint16_t GetPhysicalNumberWithBoard() const { return static_cast<uint16_t>(BoardNumber * 256 + NumberOnBoard); }
    uint8_t IsFuncRegulator() const { return FuncRegulator; }
    void SetFuncRegulator() { FuncRegulator = 1; }
    void SetText(uint8_t index, const std::string& text) { (index == 0 ? Text0 : Text1) = text; }
    std::string GetText0() const { return Text0; }
    std::string GetText1() const { return Text1; }

    uint8_t GetMode(uint8_t s, uint8_t c) const { return GetGasChannel(c).GetMode(s); }
    void SetMode(uint8_t s, uint8_t c, uint8_t mode) {
        WithChannel(c, [s, mode](CGasChannel& g) { g.SetMode(s, mode); });
    }
    uint8_t IsFlowChannel(uint8_t c) const { return GetGasChannel(c).IsFlowChannel(); }
    void SetChannelKind(uint8_t c, uint8_t kind) { WithChannel(c, [kind](CGasChannel& g) { g.SetKind(kind); }); }
    uint8_t GetGasType(uint8_t c) const { return GetGasChannel(c).GetGasType(); }
    void SetSlotFlag(uint8_t c, uint8_t v) { WithChannel(c, [v](CGasChannel& g) { g.SetSlotFlag(v); }); }
    float GetMeasuredValue(uint8_t c) const { return GetGasChannel(c).GetMeasuredValue(); }
    void SetFirstReadingCode(uint8_t c, uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide);
    void SetSecondReadingCode(uint8_t c, uint32_t code, uint8_t gasType, float elementFactor, uint8_t wide);
    uint32_t GetFirstReadingCount(uint8_t c) const { return GetGasChannel(c).GetFirstReadingCount(); }
    uint32_t GetSecondReadingCount(uint8_t c) const { return GetGasChannel(c).GetSecondReadingCount(); }
    uint32_t GetSetPointDataCount(uint8_t connection, uint8_t c) const {
        return GetGasChannel(c).GetFirstReadingDataCount(connection);
    }
    uint32_t GetColumnDataCount(uint8_t connection, uint8_t c, uint8_t queue) const {
        return GetGasChannel(c).GetColumnDataCount(connection, queue);
    }
    void ClearConnectionData(uint8_t connection);
    void ResetProgram(uint8_t s);

private:
    std::string Text1;
    std::string Text0;
    uint8_t ChannelCount = 1;
    uint8_t FuncRegulator = 0;
    uint8_t GMBoardNumber = 0;
    uint8_t BoardNumber = 0;
    uint8_t NumberOnBoard = 0;
    uint8_t TypeNumber = 0;
    uint32_t BoardUniqueNumber = 0;
};
