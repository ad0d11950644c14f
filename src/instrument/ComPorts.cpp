// The serial ports' modes and accessory programming requests, by port number.
#include "instrument/ComPorts.h"

#include "base/CheckedIndex.h"
#include "platform/Console.h"

// The console lines name the instrument object's operations these serve.
void ComPorts::SetComPortMode(uint8_t port, uint8_t mode) {
    if (port >= kComPortCount) {
        platform::Con().Printf("CPanel::SetComPortMode ERROR %d %d\n", port, mode);
        return;
    }
    comPortModes[port] = mode;
}

uint8_t ComPorts::GetComPortMode(uint8_t port) const {
    if (port >= kComPortCount) {
        platform::Con().Printf("CPanel::GetComPortMode ERROR %d\n", port);
        return 0;
    }
    return comPortModes[port];
}

void ComPorts::SetExtDevProgramming(uint8_t port, uint8_t request) {
    WriteAt(extDevProgramming, port, request);
    extDevProgState = 0;
}

uint8_t ComPorts::GetExtDevProgramming(uint8_t port) const { return ReadAt(extDevProgramming, port); }
