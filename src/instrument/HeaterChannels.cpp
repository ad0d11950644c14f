// The thermostats and the power module's heater channels, matched both ways by the board's heater map. They
// answer from the boards and the model alone.
#include "instrument/HeaterChannels.h"

#include "bus/PowerModule.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "regulation/Thermostat.h"

uint8_t GetHeaterThermType(const DeviceList* devices, CThermostat* thermostat) {
    CPowerModule* power = FindPowerModule(devices);
    if (thermostat == nullptr || power == nullptr) {
        return 0;
    }
    return power->GetThermType(thermostat->GetHeaterNumber());
}

CThermostat* CPanel::GetThermostatByHeaterKind(uint8_t kind, uint8_t number) {
    if (chrom == nullptr) {
        return nullptr;
    }
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom->GetThermostat(i);
        if (GetHeaterThermNumber(thermostat) == number && GetHeaterThermType(deviceList, thermostat) == kind) {
            return thermostat;
        }
    }
    return nullptr;
}
