#pragma once

// The unit's global objects. They are built without arguments before the main routine runs and wired by
// setters afterwards; tests build their own instances instead.
#include "control/Log.h"
#include "control/MessageQueue.h"
#include "model/ClockThread.h"

extern ClockThread globalClock;
extern CLog globalLog;
extern EventQueue globalEventQueue;
extern PanelQueue globalPanelQueue;
