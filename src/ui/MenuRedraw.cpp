#include "ui/MenuRedraw.h"

void MenuRedraw(CMenu2*, CMenu2*&, CMenu2*, CChromatograph&, CPanel&) {}
