// The root of every instrument element: kinds, method slots, identity, names and flags.
#pragma once

#include <cstdint>
#include <string>

#include "model/ElementVisitor.h"

class CGasChannel;
class CThermostat;

// Element kinds: the ASCII codes of the letters G to U. The device classes 10-15 address the instrument as a
// whole and the board kinds in the PC protocol; no element stores them.
enum ElementType : uint16_t {
    TYPE_NULL = 10,
    TYPE_AMP = 11,
    TYPE_PM = 12,
    TYPE_GM = 13,
    TYPE_FR = 14,
    TYPE_AUX = 15,

    TYPE_CLAPAN = 71,   // G, on/off gas valve
    TYPE_THERM = 72,    // H
    TYPE_CHAN = 73,     // I
    TYPE_DET = 74,      // J
    TYPE_VAP = 75,      // K
    TYPE_ST = 76,       // L, single thermostat
    TYPE_TAP = 77,      // M
    TYPE_REG = 78,      // N
    TYPE_CHROM = 79,    // O
    TYPE_DOOR = 80,     // P
    TYPE_GI = 81,       // Q, gas indicator
    TYPE_ED = 82,       // R, accessory
    TYPE_GC = 83,       // S, gas channel
    TYPE_INJ = 84,      // T
    TYPE_INPORT = 85,   // U
};

// The six method copies every element with method parameters keeps.
enum MethodSlot : uint8_t {
    METHOD_SLOT_WORK = 0,   // the working values that run the instrument
    METHOD_SLOT_COMP1 = 1,  // written by PC connection 0 (source 1), and so on
    METHOD_SLOT_COMP2 = 2,
    METHOD_SLOT_COMP3 = 3,
    METHOD_SLOT_NEW = 4,    // the front panel's new method
    METHOD_SLOT_CURR = 5,   // the front panel's copy of the current method
};

constexpr uint8_t kMethodSlotCount = 6;
constexpr uint8_t kComputerCount = 3;

// Root of every instrument element and board: identity, names and flags.
class CElement {
public:
    CElement() = default;
    CElement(const CElement&) = default;
    CElement& operator=(const CElement&) = default;
    virtual ~CElement() = default;

    // Gas code of the element's regulator for the selector; the root carries no gas.
    virtual uint8_t GetGasTypeForReg(uint8_t selector);
    // Number under which the PCs, the files and the lookups address the element; for a plain element
    // EqualNumber + 1, like most kinds.
    virtual uint16_t GetCompNumber();
    // Copies the method values of slot `source` over those of slot `destination`.
    virtual void CopyMethod(uint8_t destination, uint8_t source);
    // The thermostat whose zone heats the element: its own heater's for the heated kinds, the feeding zone's
    // for an in-port, the tap's for a manual accessory; null for a kind that is not heated.
    virtual CThermostat* GetHeatingThermostat() const { return nullptr; }
    // The gas channel that serves gas index 0-2 of the element's regulators; null for a kind without them.
    virtual CGasChannel* GetServedGasChannel(uint8_t) const { return nullptr; }
    // Whether the element's regulators hold no set point though its channel runs: a manual accessory with a
    // timed cycle while no cycle runs; every other kind's regulators follow their channel.
    virtual bool RegulatorsAtRest() const { return false; }
    // The element's virtual kind (the kinds that can stand without a board of their own: taps, accessories,
    // gas indicators, injectors, in-ports); 0 for every other kind.
    virtual uint8_t GetVirtualType() const { return 0; }
    // Hands the element to the visitor's Visit of its kind; a kind without one (a channel, a door, a board, a
    // regulator, a gas channel) is not visited.
    virtual void Accept(CElementVisitor&) {}

    void SetUniqueNumber(uint32_t n) { UniqueNumber = n; }
    uint32_t GetUniqueNumber() const { return UniqueNumber; }
    void SetEqualNumber(uint32_t n) { EqualNumber = n; }
    uint32_t GetEqualNumber() const { return EqualNumber; }
    void SetName(const std::string& name) { Name = name; }
    std::string GetName() const { return Name; }
    void SetPanelName(const std::string& name) { PanelName = name; }
    std::string GetPanelName() const { return PanelName; }
    void SetType(uint16_t type) { Type = type; }
    uint16_t GetType() const { return Type; }
    void SetSubType(uint16_t subType) { SubType = subType; }
    uint16_t GetSubType() const { return SubType; }

    uint8_t IsArchRead() const { return readMarks & kArchRead; }
    void SetArchRead() { readMarks |= kArchRead; }
    uint8_t IsConfigRead() const { return readMarks & kConfigRead; }
    void SetConfigRead() { readMarks |= kConfigRead; }
    void SetStartMark() { readMarks |= kStartMark; }

    bool IsNew() const { return existFlag != 1; }
    void SetExist() { existFlag = 1; }
    uint8_t IsEnabled() const { return enabledFlag; }
    void SetEnabled(uint8_t enabled) { enabledFlag = enabled; }

    uint8_t GetComputerFlag(uint8_t connection) const { return connection < kComputerCount ? computerFlags[connection] : 0; }
    void SetComputerFlag(uint8_t connection, uint8_t value) {
        if (connection < kComputerCount) {
            computerFlags[connection] = value;
        }
    }

private:
    static constexpr uint8_t kArchRead = 1;
    static constexpr uint8_t kConfigRead = 2;
    static constexpr uint8_t kStartMark = 4;

    uint32_t UniqueNumber = 0;
    uint32_t EqualNumber = 0;
    std::string Name;
    std::string PanelName;
    uint16_t Type = 0;
    uint16_t SubType = 0;
    uint8_t readMarks = 0;
    uint8_t existFlag = 0;
    uint8_t enabledFlag = 1;
    uint8_t computerFlags[kComputerCount] = {0, 0, 0};
};
