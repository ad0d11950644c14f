// What every element keeps per PC connection.
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Door.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

// Drops what the chromatograph's detectors, thermostats, regulators, external devices and doors
// keep for one PC connection, walking each kind's list in turn and handing every element the same
// connection number.
void CPanel::ClearConnectionData(uint8_t connection) {
    // The count is read again on each pass, so elements are visited by index from 0 up to the
    // list's current size.
    for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
        chrom->GetDetector(i)->ClearSamples(connection);
    }
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        chrom->GetThermostat(i)->ClearConnection(connection);
    }
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        chrom->GetRegulator(i)->ClearConnectionData(connection);
    }
    for (uint16_t i = 0; i < chrom->GetExtDevsCount(); ++i) {
        chrom->GetExtDev(i)->ClearComputerData(connection);
    }
    for (uint16_t i = 0; i < chrom->GetDoorsCount(); ++i) {
        chrom->GetDoor(i)->ClearValues(connection);
    }
}
