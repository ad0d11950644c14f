#pragma once

#include <array>
#include <cstddef>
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
    // The element type and EqualNumber under which `node` is stored; false when no table holds it.
    bool Find(const CMenu2* node, uint16_t& elementType, uint32_t& equalNumber);
};

extern MenuElementNodes currMethodElementNodes;
// The new-method node of each element, made by its channel's new-method node.
extern MenuElementNodes newMethodElementNodes;
// The settings node of each element, made by the configuration view.
extern MenuElementNodes settingsElementNodes;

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

// The USB programming node of each board, by its device-list position (made by the board programming view).
extern MenuBoardNodes usbProgrammingNodes;
// The view node of each detector on an amplifier board, by the detector's EqualNumber (made by the service view).
extern MenuBoardNodes detectorViewNodes;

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
extern std::array<MenuSectionNodes, kMenuSections> sectionNodes;

// The link rows into current-method element nodes. A PC's channel change may rebuild those nodes between two
// keyboard cycles; a row whose target goes loses its link instead of keeping the freed address.
void RememberMenuLinkRow(CMenu2* row);

// Clears every node table entry that points to `node` (called as a node is deleted).
void ForgetMenuNode(const CMenu2* node);
