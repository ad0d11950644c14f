// Everything the unit reaches of its hardware and operating system, gathered in one object that each back
// end (instrument or simulation) builds in its composition root.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/BusDevice.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/FlashPartition.h"
#include "platform/I2CBus.h"
#include "platform/Mounts.h"
#include "platform/NetworkSettings.h"
#include "platform/SerialPorts.h"
#include "platform/SignalsDevice.h"
#include "platform/Sockets.h"
#include "platform/SystemClock.h"
#include "platform/Threads.h"

namespace platform {

// Ends the process in order on the stop signals (SIGINT, SIGTERM) where the back end allows it.
class StopSignals {
public:
    virtual ~StopSignals() = default;
    // `onStop` runs once, on a thread of the back end's choosing, at the first stop signal.
    virtual void Watch(std::function<void()> onStop) = 0;
    // Ends the watch and waits for it: once this returns, `onStop` never runs again.
    virtual void Unwatch() = 0;
    // The instrument's own start-up steps; a back end that leaves the host alone does nothing. Core dumps
    // limited to 8 KiB:
    virtual void LimitCoreSize() {}
    // One handler for the 29 reported signals, whose line carries the activity code `activity` answers:
    virtual void InstallFaultHandler(uint8_t (*activity)()) { (void)activity; }
};

// No stop signals: the instrument runs until its power is cut; a test stops the unit itself.
class AbsentStopSignals : public StopSignals {
public:
    void Watch(std::function<void()>) override {}
    void Unwatch() override {}
};

// Everything the unit reaches of its hardware and operating system. Each back end builds one of these in
// its composition root; the unit's code and the tests see only the interfaces.
//
// Adding a device kind:
//  - its interface in src/platform/<Name>.h: plain public methods over protected virtuals, as Clock, and
//    an Absent<Name> whose operations fail the way a missing device does;
//  - one getter here that answers a shared Absent<Name> by default, so no fake has to change;
//  - the Linux device in linux/ and the simulated one (with its fault knobs and a row in SimOptions) in
//    sim/, each built in its back end's composition root and returned by an override of the getter;
//  - the unit opens it at its own start-up step and reports a failure to open.
class Platform {
public:
    virtual ~Platform() = default;
    virtual Clock& GetClock() = 0;
    virtual Threads& GetThreads() = 0;
    virtual Console& GetConsole() = 0;
    virtual FileSystem& GetFiles() = 0;
    // The card was made empty by this start (a simulated instrument's new data directory): the host program
    // then lays down the factory state. A real card never is.
    virtual bool IsNewCard() const { return false; }

    virtual StopSignals& GetStopSignals() {
        static AbsentStopSignals absent;
        return absent;
    }
    // The internal bus driver; built here, opened by the unit's start-up.
    virtual BusDevice& GetBus() {
        static AbsentBusDevice absent;
        return absent;
    }
    // The external-signals board driver; built here, opened by the unit's signals-board object.
    virtual SignalsDevice& GetSignals() {
        static AbsentSignalsDevice absent;
        return absent;
    }
    // The front panel's I2C bus; built here, opened by the unit's start-up.
    virtual I2CBus& GetI2C() {
        static AbsentI2CBus absent;
        return absent;
    }
    // The wall clock the unit sets from its real-time clock chip.
    virtual SystemClock& GetSystemClock() {
        static AbsentSystemClock absent;
        return absent;
    }
    // The interface and route settings of the unit's network interfaces.
    virtual NetworkSettings& GetNetwork() {
        static AbsentNetworkSettings absent;
        return absent;
    }
    // The link's serial devices and network; built here, opened by the link object's start-up.
    virtual SerialPorts& GetSerialPorts() {
        static AbsentSerialPorts absent;
        return absent;
    }
    virtual Sockets& GetSockets() {
        static AbsentSockets absent;
        return absent;
    }
    // The firmware partition; built here, opened only while the unit replaces its own image.
    virtual FlashPartition& GetFlash() {
        static AbsentFlashPartition absent;
        return absent;
    }
    // Removable media; built here, mounted by the unit at its own steps.
    virtual Mounts& GetMounts() {
        static AbsentMounts absent;
        return absent;
    }
};

// Defined by the back end the program links; `main` calls them in this order.
// Prepares the process before any thread or socket exists (signal mask and actions).
void PrepareProcess();
// The simulation reads its own options from the command line; the instrument's back end reads none. Null
// when the program ends at once with `exitStatus`: 0 when only the usage was asked, 2 when the options are
// wrong or the platform cannot be built (the reason is printed).
std::unique_ptr<Platform> CreatePlatform(int argc, char** argv, int& exitStatus);

}  // namespace platform
