// The unit's program: the back end linked in (simulated on a PC, the real board on the instrument) provides
// the platform; everything else is the unit's own code.
#include "control/Globals.h"
#include "services/Locks.h"
#include "control/MainRoutine.h"
#include "protocol/ParamDictionary.h"
#include "services/NameDictionary.h"

int main(int argc, char** argv) {
    // Before any thread exists: threads inherit the blocked stop signals.
    platform::PrepareProcess();
    int exitStatus = 2;
    std::unique_ptr<platform::Platform> platform = platform::CreatePlatform(argc, argv, exitStatus);
    if (!platform) {
        return exitStatus;  // the usage asked for, or the reason printed
    }
    UnitLocks locks;
    NameDictionary devNames;
    ParamDictionary paramNames;
    UnitObjects unit{globalClock,      globalChrom,      mainPanel,      globalAdapter,    globalLedDriver,
                     globalLog,        globalLogSaver,   globalExtPanel, globalEventQueue, globalPanelQueue,
                     globalDeviceList, globalRemoveList, devNames,       paramNames};
    // Run returns after every thread is joined, so the platform and the locks may end after it.
    MainRoutine routine(*platform, unit, locks);
    routine.SetLayFactoryState(platform->IsNewCard());
    return routine.Run();
}
