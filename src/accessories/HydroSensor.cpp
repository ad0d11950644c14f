// The hydrogen sensor's reported values cleared per PC.
#include "accessories/HydroSensor.h"

void CHydroSensor::ClearComputerData(uint8_t) {
    for (auto& queues : measured) {
        queues.ClearAll();
    }
}
