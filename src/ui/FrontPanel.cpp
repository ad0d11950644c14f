// The front-panel services the start-up calls, until the menu tree exists: it says on the console what it
// would do.
#include "platform/Console.h"
#include "ui/MenuBuilder.h"

void MenuBuilder(CPanel&) { platform::Con().Print("MenuBuilder\n"); }
