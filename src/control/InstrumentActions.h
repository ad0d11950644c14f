// Instrument-wide actions: the current and new methods' files, the current method applied, and the bus taken
// for a command sent from outside the bus thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/Mutex.h"

class CPanel;

// Rewrites the method file of the current method name as an empty method.
void CleanCurrMethodFile(CPanel& panel);
// The current method (slot 5) into the method file of the current method name; 1 when written (queued on the
// card's worker: `done` hears the result when the file has landed).
uint8_t SaveCurrMethod(CPanel& panel, std::function<void(bool)> done = nullptr);
// The new method (slot 4) into the method file of the new method name, whose file name is kept.
uint8_t SaveNewMethod(CPanel& panel, std::function<void(bool)> done = nullptr);
// The new method's file into the working values, run at once; it becomes the current method.
void LoadNewMethod(CPanel& panel);
// Every channel's current method (slot 5) becomes its working method and runs.
void ApplyCurrMethod(CPanel& panel);
// The bus for a power-module command sent from outside the bus thread: busMutex taken into `lock` (when the
// unit has one). False, with nothing taken, while the bus is handed to a board's firmware transfer: the
// caller then skips the command rather than wait for the whole transfer.
bool LockBusForCommand(const CPanel& panel, std::unique_lock<platform::Mutex>& lock);
