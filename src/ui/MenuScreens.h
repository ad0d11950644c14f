#pragma once

#include <cstdint>

#include "bus/Device.h"

class CChromatograph;
class CMenu2;
class CPanel;

// Temporary list screens (kind 61) of the front panel: messages, events, command results and the start-up
// board list. A list screen's parent is the node that was current before it; it is not in that node's
// children and is deleted when it closes. Callers hold mainMutex.

// Redraw cycles left before the list screen on display closes.
extern uint8_t listCountdown;
// 1 while the current-method menu is being edited, so entering it again does not copy the working method.
extern uint8_t fl_modifyMethodCommon;

// The screen of one PanelQueue record; answers the node that is current afterwards.
CMenu2* ShowMessage(CMenu2* current, CMenu2* root, CPanel& panel, uint32_t source, uint32_t number, uint32_t code);
// The screen of one EventQueue record; answers the node that is current afterwards.
CMenu2* ShowEventMessage(CMenu2* current, CMenu2* root, CChromatograph& chromatograph, uint32_t source,
                         uint32_t number, uint32_t code);
// Lists stored board numbers without a board ("--%u") and boards without a stored number ("++%u") under one
// header; `made` becomes 1 when the screen was made (otherwise it is left as it was).
CMenu2* ShowBoardListChanges(CMenu2* current, const DeviceList& boards, uint8_t boardCount, const uint32_t* stored,
                             uint8_t storedCount, uint8_t& made);
// The success or failure screen after a command, from the panel's command result.
void MenuCommandResult(CMenu2*& current, CChromatograph* chromatograph, uint32_t addrClass, uint32_t number,
                       uint32_t code, uint32_t sub, CPanel& panel);
// Closes the list screen on display: its parent becomes current and the screen is deleted.
void MenuCloseList(CMenu2*& current);
// Deletes every list screen that is neither `current` nor under it: one left with BACK or a section key is
// never shown again. Null deletes them all.
void DropListScreensNotShown(const CMenu2* current);
// On entering `node`: the front panel's copy of the current method, unless it is being edited.
void RefreashCurrMethod(CMenu2* node, CChromatograph& chromatograph, CPanel& panel);
// On entering any node: the front panel's copy of the new method when the model changed.
void RefreashNewMethod(CMenu2* node, CChromatograph& chromatograph, CPanel& panel);
// The progress screen of a firmware transfer, drawn on the display and said on the console: a title
// (language string), a row (language string) and the value text (empty while the transfer prepares).
void ShowProgressScreen(uint16_t titleString, uint16_t rowString, const char* value);
