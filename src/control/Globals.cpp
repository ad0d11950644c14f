#include "control/Globals.h"

// Built in this order: the clock first, the log after it, the queues last.
ClockThread globalClock;
CLog globalLog;
EventQueue globalEventQueue;
PanelQueue globalPanelQueue;
