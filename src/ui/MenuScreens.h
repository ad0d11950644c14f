#pragma once

#include <cstdint>

class CChromatograph;
class CMenu2;
class CPanel;

// Message and result screens of the front panel. Until the menu tree exists each one says on the console
// what it would show and keeps the menu on display.

// The screen of one panel message (source, number, code); answers the menu that is current afterwards.
CMenu2* ShowMessage(CMenu2* current, CMenu2* root, CPanel& panel, uint32_t source, uint32_t number, uint32_t code);
// The success or failure screen after a command, from the panel's command result.
void MenuCommandResult(CMenu2*& current, CChromatograph* chromatograph, uint32_t addrClass, uint32_t number,
                       uint32_t code, uint32_t sub, CPanel& panel);
// The progress screen of a firmware transfer, drawn on the display and said on the console: a title
// (language string), a row (language string) and the value text (empty while the transfer prepares).
void ShowProgressScreen(uint16_t titleString, uint16_t rowString, const char* value);
