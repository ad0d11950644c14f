#include "bus/PowerModuleCycle.h"

#include "bus/PowerModule.h"

void PowerModuleCycle(CPowerModule& board) {
    (void)board;
}
