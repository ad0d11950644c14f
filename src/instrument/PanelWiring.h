// What the start-up wires the instrument object to, kept apart from what it owns.
#pragma once

#include <cstdint>

#include "bus/Device.h"

namespace platform {
class BusDevice;
class Clock;
class FileSystem;
class FlashPartition;
class Mounts;
class Mutex;
class NetworkSettings;
}
class CChromatograph;
class ClockThread;
class CExtSignals;
class CLedDriver;
class CLog;
class MenuTree;
class NameDictionary;
class EventQueue;
class PanelQueue;
class RemoveList;

// What the start-up wires the instrument object to: the model, the clocks, the platform handles, the
// queues and the log. Nothing here is owned; a pointer left null means the unit runs without that piece.
struct PanelWiring {
    CChromatograph* chrom = nullptr;
    ClockThread* globalTime = nullptr;
    MenuTree* menu = nullptr;
    CExtSignals* extSignals = nullptr;
    DeviceList* deviceList = nullptr;
    CLedDriver* ledDriver = nullptr;
    int32_t busFd = -1;  // not open
    platform::Mutex* busMutex = nullptr;
    PanelQueue* panelQueue = nullptr;
    EventQueue* eventQueue = nullptr;
    CLog* logLink = nullptr;
    RemoveList* removeList = nullptr;
    platform::Mutex* mainMutex = nullptr;
    const platform::FileSystem* fileSystem = nullptr;
    platform::NetworkSettings* network = nullptr;
    platform::BusDevice* bus = nullptr;
    platform::FlashPartition* flash = nullptr;
    platform::Mounts* mounts = nullptr;
    platform::Clock* platformClock = nullptr;
    const NameDictionary* devNames = nullptr;
};
