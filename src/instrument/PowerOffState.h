// Where the unit's switching off stands: begun, waiting for the zones to cool, done.
#pragma once

#include <cstdint>

// Where the unit's switching off stands: whether it has begun (by the button or a PC), whether it waits
// for the heated zones to cool, and whether the button was already down in the previous main-loop pass.
class PowerOffState {
public:
    // Marks the power-off begun; true only for the first call, which is the one that stops and saves.
    bool Start() {
        const bool first = started == 0;
        started = 1;
        return first;
    }
    uint8_t IsStarted() const { return started; }
    void SetWhenCool() { whenCool = 1; }
    uint8_t IsWhenCool() const { return whenCool; }

    // The button as read in this pass. A press is new when the button was up in the previous pass, so a
    // held button acts once.
    void ButtonUp() { buttonWasDown = 0; }
    void ButtonDown() { buttonWasDown = 1; }
    bool IsNewPress() const { return buttonWasDown == 0; }

private:
    uint8_t started = 0;
    uint8_t whenCool = 0;
    uint8_t buttonWasDown = 0;
};
