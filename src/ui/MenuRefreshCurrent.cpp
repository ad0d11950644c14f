// The live refresh of the nodes filled from the model (board, service, configuration, information and
// method-file views). None of them is filled yet, so no node needs rebuilding before it is drawn.
#include "ui/MenuRedraw.h"

void MenuRefreshCurrent(CMenu2*, CMenu2*&, CMenu2*, CChromatograph&, CPanel&) {}
