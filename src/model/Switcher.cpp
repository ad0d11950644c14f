// The switching programmes: adding, removing and running switchings, and their restart.
#include "model/Switcher.h"

#include "platform/Console.h"

CSwitcher::CSwitcher() {
    // A new programme holds one disabled step, so it fires nothing until a step is enabled.
    Switching first;
    first.SetEnabled(0);
    // Each of the kMethodSlotCount programmes starts with this step, so none is empty after
    // construction.
    for (SwitchingProgram& program : programs) {
        program.push_back(first);
    }
}

// An out-of-range n reads as 0 steps instead of indexing past the array.
uint16_t CSwitcher::GetSwitchingsCount(uint8_t n) const {
    return n < kMethodSlotCount ? static_cast<uint16_t>(programs[n].size()) : 0;
}

// Only programme 0 is counted, since it is the one that runs; enabled means exactly 1, so any
// other value counts as disabled.
uint16_t CSwitcher::GetEnabledSwitchingsCount() const {
    uint16_t count = 0;
    for (const Switching& step : programs[0]) {
        if (step.IsEnabled() == 1) {
            ++count;
        }
    }
    return count;
}

bool CSwitcher::AddSwitching(uint8_t n, const Switching& step) {
    if (n >= kMethodSlotCount) {
        return false;
    }
    // The check comes before the push, so a programme can reach exactly kMaxSwitchings (65535)
    // steps and the 16-bit counts never wrap.
    if (programs[n].size() >= kMaxSwitchings) {
        platform::Con().Printf("ERROR: CSwitcher::AddSwitching: programme %u already holds %zu steps\n",
                               static_cast<unsigned>(n), kMaxSwitchings);
        return false;
    }
    programs[n].push_back(step);
    return true;
}

// An out-of-range n or i is ignored. CurrentIndex is not moved; CurrentStep clamps it if the
// programme becomes shorter than the cursor.
void CSwitcher::RemoveSwitching(uint8_t n, uint16_t i) {
    if (n < kMethodSlotCount && i < programs[n].size()) {
        programs[n].erase(programs[n].begin() + i);
    }
}

const Switching& CSwitcher::GetSwitching(uint8_t n, uint16_t i) const {
    // A function-local static, so the returned reference stays valid after the call: an enabled
    // step at position 0 with time 0.
    static const Switching kDefault;
    if (n >= kMethodSlotCount || i >= programs[n].size()) {
        return kDefault;
    }
    return programs[n][i];
}

Switching* CSwitcher::FindSwitching(uint8_t n, uint16_t i) {
    if (n >= kMethodSlotCount || i >= programs[n].size()) {
        return nullptr;
    }
    return &programs[n][i];
}

// A count of 0 becomes 1, so no programme is emptied here; growing appends default steps, which
// are enabled, at position 0 and time 0.
void CSwitcher::SetSwitchingsCount(uint8_t n, uint16_t count) {
    if (n >= kMethodSlotCount) {
        return;
    }
    if (count == 0) {
        count = 1;
    }
    programs[n].resize(count);
}

void CSwitcher::SetProgram(uint8_t n, const SwitchingProgram& program) {
    if (n >= kMethodSlotCount) {
        return;
    }
    // A refused programme leaves the old one in place.
    if (program.size() > kMaxSwitchings) {
        platform::Con().Printf("ERROR: CSwitcher::SetProgram: programme of %zu steps refused\n", program.size());
        return;
    }
    programs[n] = program;
}

// Rewinds to the first enabled step of programme 0. With no enabled step the cursor stays at 0 and
// Finished stays 0, so HasNextSwitching is still true.
void CSwitcher::RestartSwitchings() {
    Finished = 0;
    CurrentIndex = 0;
    const SwitchingProgram& program = programs[0];
    for (size_t i = 0; i < program.size(); ++i) {
        if (program[i].IsEnabled() == 1) {
            CurrentIndex = static_cast<uint16_t>(i);
            return;
        }
    }
}

// The search starts after the cursor. With enabled flags 1,0,1 and the cursor at 0, the cursor
// moves to 2; the next call finds nothing, sets Finished and leaves the cursor on 2.
void CSwitcher::NextSwitching() {
    const SwitchingProgram& program = programs[0];
    for (size_t i = static_cast<size_t>(CurrentIndex) + 1; i < program.size(); ++i) {
        if (program[i].IsEnabled() == 1) {
            CurrentIndex = static_cast<uint16_t>(i);
            return;
        }
    }
    Finished = 1;
}

const Switching& CSwitcher::CurrentStep() const {
    const SwitchingProgram& program = programs[0];
    if (program.empty()) {
        static const char* const kText = "CSwitcher::GetCurrentSwitching() - Switchings = 0";
        platform::Con().Printf("%s\n", kText);
        // The thrown value is the message's const char*, so only a handler for const char* (or
        // catch-all) receives it.
        throw kText;
    }
    // A programme shortened under a running cursor: the last step stands for the ones that are gone.
    size_t index = CurrentIndex < program.size() ? CurrentIndex : program.size() - 1;
    return program[index];
}

const TimeValue& CSwitcher::GetCurrentSwitching() const { return CurrentStep().GetTime(); }

uint8_t CSwitcher::GetCurrentSwitchingPosition() const { return CurrentStep().GetPosition(); }

// Only the destination is checked: an out-of-range source copies programme 0 through GetProgram
// and a prelaunch of 0 through GetPrelaunch.
void CSwitcher::CopyMethod(uint8_t destination, uint8_t source) {
    if (destination >= kMethodSlotCount) {
        return;
    }
    programs[destination] = GetProgram(source);
    Prelaunch[destination] = GetPrelaunch(source);
}
