#pragma once

#include <array>
#include <cstdint>
#include <span>

class CMenu2;

// The node of each element in the current-method menu, one table per element kind, by EqualNumber. The
// refreshes of the method menus look nodes up here. An entry is cleared when its node is deleted.
struct MenuElementNodes {
    std::array<CMenu2*, 10> vaporizers{};
    std::array<CMenu2*, 10> detectors{};
    std::array<CMenu2*, 16> singleTherms{};
    std::array<CMenu2*, 10> valves{};
    std::array<CMenu2*, 25> taps{};
    std::array<CMenu2*, 10> injectors{};
    std::array<CMenu2*, 25> extDevs{};
    std::array<CMenu2*, 16> gasIndicators{};

    // The table of an element type (TYPE_VAP, TYPE_DET, ...); empty for a type without one.
    std::span<CMenu2*> TableOf(uint16_t elementType);
    // The node at `equalNumber`; null beyond the table.
    CMenu2* Get(uint16_t elementType, uint32_t equalNumber);
    // Stores the node; an EqualNumber beyond the table stores nothing and says so (false).
    bool Set(uint16_t elementType, uint32_t equalNumber, CMenu2* node);
    void Forget(const CMenu2* node);
};

extern MenuElementNodes currMethodElementNodes;

// Clears every node table entry that points to `node` (called as a node is deleted).
void ForgetMenuNode(const CMenu2* node);
