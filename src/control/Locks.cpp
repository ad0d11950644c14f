/*
 * Defines the two global mutexes declared in its header, each with static storage.
 */
#include "control/Locks.h"

std::mutex mainMutex;
std::mutex busMutex;
