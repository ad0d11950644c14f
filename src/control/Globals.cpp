// The unit's global objects, defined in their order of construction.
#include "control/Globals.h"

// Built in this order and destroyed in the reverse one. The main routine stops every thread and closes the
// log before `main` returns, so their destruction touches nothing that has ended.
ClockThread globalClock;
CChromatograph globalChrom;
CPanel mainPanel;
CAdapter globalAdapter;
CLedDriver globalLedDriver;
CLog globalLog;
CLogSaver globalLogSaver;
CExtPanel globalExtPanel;
EventQueue globalEventQueue;
PanelQueue globalPanelQueue;
DeviceList globalDeviceList;
RemoveList globalRemoveList;
