#include "control/Globals.h"

// Built in this order: the clock first, the log after it, the queues last. The main routine stops the
// clock's thread and closes the log before `main` returns, so their destruction touches nothing.
ClockThread globalClock;
CLog globalLog;
EventQueue globalEventQueue;
PanelQueue globalPanelQueue;
