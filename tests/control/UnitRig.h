/*
 * Keeps one instance of every unit object as a plain member, so a test owns the whole unit for its
 * lifetime. Objects() gathers fourteen of them into a UnitObjects for the main routine, leaving
 * locks out.
 */
#pragma once

// A whole unit's objects, as the globals hold them on the instrument, for the tests of the main routine.
#include "bus/Adapter.h"
#include "bus/Device.h"
#include "services/Locks.h"
#include "services/Log.h"
#include "control/LogSaver.h"
#include "control/MainRoutine.h"
#include "model/MessageQueue.h"
#include "instrument/Panel.h"
#include "services/RemoveList.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "protocol/ParamDictionary.h"
#include "services/NameDictionary.h"
#include "ui/LedDriver.h"

struct UnitRig {
    // The braced list is matched to UnitObjects by position, so its order must follow that type's
    // members.
    UnitObjects Objects() {
        return {clock, chrom, panel, hub, leds, log, saver, link, events, panelQueue, devices, removeList,
                devNames, paramNames};
    }

    ClockThread clock;
    CChromatograph chrom;
    CPanel panel;
    CAdapter hub;
    CLedDriver leds;
    CLog log;
    CLogSaver saver;
    CExtPanel link;
    EventQueue events;
    PanelQueue panelQueue;
    DeviceList devices;
    RemoveList removeList;
    NameDictionary devNames;
    ParamDictionary paramNames;
    UnitLocks locks;
};
