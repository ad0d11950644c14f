#include "control/Panel.h"

void CPanel::RunAutoLoadMethod() {}
