// The panel's door to the change queues of the PC connections.
#include "control/Panel.h"

void CPanel::AddChange(const ParamAddress& address, uint8_t onlyOne, uint8_t source) {
    changeQueues.Add(address, onlyOne, source);
}
