// Elements the panel takes out of the model: they wait on the remove list rather than being deleted at once,
// until a removal pass finds they have waited long enough.
#pragma once

#include <memory>

class CElement;
class ClockThread;
class CPanel;
class RemoveList;

// An element taken out of the model waits on the remove list when the unit has one; without one (or without
// a clock) it is kept for good, since something may still point at it.
void Retire(CPanel& panel, std::unique_ptr<CElement> element);
// The removal pass: the entries that have waited on the list for more than 60 seconds of the clock are deleted,
// oldest first. Nothing without a list.
void RemoveElements(RemoveList* removeList, const ClockThread* clock);
