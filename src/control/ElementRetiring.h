// Elements the panel takes out of the model: they wait on the remove list rather than being deleted at once.
#pragma once

#include <memory>

class CElement;
class CPanel;

// An element taken out of the model waits on the remove list when the unit has one; without one (or without
// a clock) it is kept for good, since something may still point at it.
void Retire(CPanel& panel, std::unique_ptr<CElement> element);
