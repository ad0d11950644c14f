// The two service screens rebuilt from the boards present on every cycle they are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CDevice;
class CMenu2;
class CPanel;
class MenuTree;

// The two screens rebuilt from the boards present now, on every keyboard cycle they are shown. Both append
// to a node their caller emptied and run with mainMutex held.

// The board programming view: the unit's own programming, then per titled board its programming from the
// unit and its USB programming node (kept in the tree's usbProgrammingNodes by the board's device-list
// position).
void MenuBoardProgrammingView(MenuTree& tree, CMenu2* node, CPanel& panel);
// The service view: one entry per board by its kind (amplifier detectors, the power module's heater, tap
// and fan tables, gas boards' numbers), then the instrument section. Answers `node`.
CMenu2* MenuServiceView(MenuTree& tree, CMenu2* node, CPanel& panel);

// The language string of a board's kind (by its type and, for amplifier boards, its subtype); none for a
// board the panel does not name.
std::optional<uint16_t> MenuBoardKindText(const CDevice& board);
// A board's entry title: its kind's text, `separator` and its serial number; empty for a board not named.
std::string MenuBoardTitle(const CDevice& board, const std::string& separator = " ");
