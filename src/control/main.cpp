// The unit's program: the back end linked in (simulated on a PC, the real board on the instrument) provides
// the platform; everything else is the unit's own code.
#include "control/Globals.h"
#include "control/MainRoutine.h"

int main(int argc, char** argv) {
    std::unique_ptr<platform::Platform> platform = platform::CreatePlatform(argc, argv);
    if (!platform) {
        return 2;
    }
    MainRoutine routine(*platform, globalClock, globalLog);
    return routine.Run();
}
