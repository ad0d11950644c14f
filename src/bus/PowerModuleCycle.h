// One control step of a power module board, run by the bus thread.
#pragma once

class CPowerModule;

// One control step of a power module board, run by the bus scheduler on its odd cycles while it holds
// mainMutex: outputs brought into line with the model, reports read, heater outputs computed and written.
void PowerModuleCycle(CPowerModule& board);
