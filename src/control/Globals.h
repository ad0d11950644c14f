// The unit's global objects on the instrument, in their order of construction.
#pragma once

// The unit's global objects, in their order of construction. They are built without arguments before the
// main routine runs and wired afterwards; tests build their own instances instead.
#include "bus/Adapter.h"
#include "bus/Device.h"
#include "services/Log.h"
#include "control/LogSaver.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "ui/LedDriver.h"

extern ClockThread globalClock;
extern CChromatograph globalChrom;
extern CPanel mainPanel;
extern CAdapter globalAdapter;
extern CLedDriver globalLedDriver;
extern CLog globalLog;
extern CLogSaver globalLogSaver;
extern CExtPanel globalExtPanel;
extern EventQueue globalEventQueue;
extern PanelQueue globalPanelQueue;
extern DeviceList globalDeviceList;
extern RemoveList globalRemoveList;
