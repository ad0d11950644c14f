// The part of an element that holds its regulators and maps its gas indices onto their gas channels.
#pragma once

#include <array>
#include <cstdint>

// Regulators and their gas channels live in subsystem 2, which builds on the model.
class CRegulator;
class CGasChannel;

// Gives an element up to four regulators (slots 0-3) and maps its gas indices 0-2 onto their gas channels.
// The regulators are owned by the chromatograph, not by the element.
class CRegulatorOwner {
public:
    static constexpr uint8_t kSlotCount = 4;
    static constexpr uint8_t kNoIndependentSlot = 255;

    // Slots above 3 are refused by the writers and read as empty.
    void SetRegulator(uint8_t slot, CRegulator* regulator);
    CRegulator* GetRegulator(uint8_t slot) const { return slot < kSlotCount ? regulators[slot] : nullptr; }
    bool HasRegulator(uint8_t slot) const { return GetRegulator(slot) != nullptr; }
    void ClearRegulator(uint8_t slot) { SetRegulator(slot, nullptr); }
    // Used when a tap is handed to an in-port.
    void ClearFirstTwoRegulators();

    // The gas channel that serves gas index 0, 1 or 2; null for none. A regulator with several channels in
    // slot 0 serves the indices it can before the regulators of slots 1 and 2; slot 3 is never reached here.
    CGasChannel* GetGasChannel(uint8_t gasIndex) const;
    bool HasGasChannel(uint8_t gasIndex) const { return GetGasChannel(gasIndex) != nullptr; }

    // Gas types of the channels of gas indices 0 and 1; 0, and nothing set, without a channel.
    uint8_t GetGasType() const { return GasTypeOf(0); }
    void SetGasType(uint8_t gasType) { SetGasTypeOf(0, gasType); }
    uint8_t GetGasTypeSecond() const { return GasTypeOf(1); }
    void SetGasTypeSecond(uint8_t gasType) { SetGasTypeOf(1, gasType); }

    uint8_t GetUseOldGasBoard() const { return UseOldGasBoard; }
    void SetUseOldGasBoard(uint8_t v) { UseOldGasBoard = v; }

    void SetIndependentSlot(uint8_t slot) { IndependentSlot = slot; }
    // The stored byte is compared as a signed number, so the default 255 (none) matches no slot, 255 included.
    bool IsIndependentSlot(uint8_t slot) const { return static_cast<int8_t>(IndependentSlot) == slot; }

    // Copying a method slot of the element also copies the slot of every gas channel it reaches.
    void CopyMethod(uint8_t destination, uint8_t source);

private:
    uint8_t GasTypeOf(uint8_t gasIndex) const;
    void SetGasTypeOf(uint8_t gasIndex, uint8_t gasType);

    std::array<CRegulator*, kSlotCount> regulators{};
    uint8_t IndependentSlot = kNoIndependentSlot;
    uint8_t UseOldGasBoard = 0;
};
