#include "ui/KeyBoard.h"

#include "control/Panel.h"

uint8_t CKeyBoard::PowerButton() { return panel->PowerButtonProcessing(currMenu, menuRoot); }
