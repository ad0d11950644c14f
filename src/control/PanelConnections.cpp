// What the panel keeps per PC connection and per TCP client slot.
#include "base/CheckedIndex.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Door.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

void CPanel::SetClientAddress(uint8_t slot, const std::string& address) { WriteAt(clientAddresses, slot, address); }
std::string CPanel::GetClientAddress(uint8_t slot) const { return ReadAt(clientAddresses, slot); }
void CPanel::SetClientConnection(uint8_t slot, uint8_t value) { WriteAt(clientConnections, slot, value); }
uint8_t CPanel::GetClientConnection(uint8_t slot) const { return ReadAt(clientConnections, slot); }

void CPanel::ClearConnectionData(uint8_t connection) {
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
