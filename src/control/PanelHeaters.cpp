#include "control/Panel.h"

// The heater channels keep their elements until the heater map configuration joins here.
void CPanel::ConfigureHeaterChannel(uint8_t) {}
