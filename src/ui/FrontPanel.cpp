// The front-panel services the start-up calls, until the display, the beeper and the menu tree exist:
// each says on the console what it would do.
#include "platform/Console.h"
#include "ui/LedDriver.h"
#include "ui/MenuBuilder.h"

void BeepOn() { platform::Con().Print("BeepOn\n"); }

void BeepOff() { platform::Con().Print("BeepOff\n"); }

void OpenDisplayDevice() {}

void MenuBuilder(CPanel&) { platform::Con().Print("MenuBuilder\n"); }
