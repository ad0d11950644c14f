// The tables of the nodes rebuilt subtrees make, so refreshes find them again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class CMenu2;

// The tables of the nodes that rebuilt subtrees make, for the refreshes that find them again. Their entries
// point into the tree of a MenuTree, which clears an entry when its node leaves the tree.

// The channel nodes of a method menu, by the channel's EqualNumber.
constexpr size_t kMenuChannelNodes = 16;
using MenuChannelNodes = std::array<CMenu2*, kMenuChannelNodes>;
// Stores a channel node; an EqualNumber beyond the table stores nothing and says so.
void SetMenuChannelNode(MenuChannelNodes& table, uint32_t equalNumber, CMenu2* node);

// The node of each element in a method menu or in the configuration view, one table per element kind, by
// EqualNumber.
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
    // The element type and EqualNumber under which `node` is stored; false when no table holds it.
    bool Find(const CMenu2* node, uint16_t& elementType, uint32_t& equalNumber);
};

// One entry per bus address a board can take.
constexpr size_t kMenuBoardNodes = 64;
// A table of nodes by a board's position in the device list or by a detector's EqualNumber. A position
// beyond the table stores nothing and says so; a lookup beyond it answers null.
struct MenuBoardNodes {
    std::array<CMenu2*, kMenuBoardNodes> nodes{};

    CMenu2* Get(uint32_t index) const { return index < nodes.size() ? nodes[index] : nullptr; }
    bool Set(uint32_t index, CMenu2* node);
    // The index of `node`, or -1 when the table does not hold it.
    int IndexOf(const CMenu2* node) const;
    void Forget(const CMenu2* node);
};

// The nodes a section root makes when there are several channels: the all-elements node and one node per
// channel, by the channel's position.
struct MenuSectionNodes {
    CMenu2* all = nullptr;
    std::array<CMenu2*, 16> channels{};

    // The channel position of `node`, or -1 when it is not one of this section's channel nodes.
    int ChannelOf(const CMenu2* node) const;
    void Forget(const CMenu2* node);
};

// Detectors, thermostats, vaporizers, taps, peripherals, in that order.
constexpr size_t kMenuSections = 5;
