// The thermostat part's readiness and method copy.
#include "model/ThermOwner.h"

#include "regulation/Thermostat.h"

bool CThermOwner::IsReady() const {
    if (Thermostat == nullptr) {
        return true;
    }
    // The cryo shortcut needs all three flags to be exactly 1; otherwise the thermostat's own
    // IsReady decides.
    if (Thermostat->GetCryo() == 1 && Thermostat->GetCryoPrelaunch() == 1 && Thermostat->GetReady() == 1) {
        return true;
    }
    return Thermostat->IsReady();
}

void CThermOwner::CopyMethod(uint8_t destination, uint8_t source) {
    // Without a thermostat there is nothing to copy, and the call does nothing.
    if (Thermostat != nullptr) {
        Thermostat->CopyMethod(destination, source);
    }
}
