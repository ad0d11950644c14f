#pragma once

// The LED and beeper state of the front panel; the LEDs and the beeper join here.
class CLedDriver {};

// The beeper, on and off; until it exists each says so on the console.
void BeepOn();
void BeepOff();
