// Start-up configuration when the card holds none, the starting temperatures, and the factory network
// settings.
#include <iterator>

#include "bus/GasModule.h"
#include "model/ElementNames.h"
#include "control/StartConfig.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ParamAccess.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"
#include "model/LangStringNumbers.h"

namespace {

// Thermostats of this subtype heat the valve ovens of the taps.
constexpr uint8_t kValveOvenSubType = 3;

// The first thermostat in chromatograph order starts at 40 degrees and each next one at 2 more, so
// the third starts at 44 and the fifth at 48.
constexpr float kFirstStartTemp = 40.0f;
constexpr float kStartTempStep = 2.0f;

// The unit's factory network settings.
constexpr const char* kFactoryEth0 = "eth0";
constexpr const char* kUsb0 = "usb0";
constexpr const char* kEth0Address = "192.168.55.99";
constexpr const char* kEth0Netmask = "255.255.255.0";
constexpr const char* kUsb0Address = "192.168.10.5";
constexpr const char* kUsb0Netmask = "255.255.255.0";

}  // namespace

// The chromatograph is used without a null check, while a missing device list only skips the gas
// modules. Detectors whose number already equals their rank keep their names untouched.
void InitalConfig(CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    DeviceList* deviceList = panel.GetDeviceList();
    // Same-kind detectors ranked by the serial texts of their boards; one board's detectors share a rank.
    for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
        CDetector* detector = chrom->GetDetector(i);
        // The rank is how many detectors of the same type and subtype have a board name that
        // compares lower. For example, boards named A, B and B with one same-kind detector each
        // give ranks 0, 1 and 1.
        uint32_t rank = 0;
        for (uint16_t j = 0; j < chrom->GetDetectorsCount(); ++j) {
            const CDetector* other = chrom->GetDetector(j);
            if (other->GetType() == detector->GetType() && other->GetSubType() == detector->GetSubType() &&
                other->GetBoardName() < detector->GetBoardName()) {
                ++rank;
            }
        }
        // A detector already on its rank keeps its current name, so a name given by hand survives
        // as long as the rank holds.
        if (detector->GetDetectorNumber() == rank) {
            continue;
        }
        detector->SetDetectorNumber(static_cast<uint8_t>(rank));
        // Shown numbers are one-based: rank 0 gets the subtype's name numbered 1, and the same
        // text becomes both the name and the panel name.
        const std::string name = NumberedName(DetectorLangString(detector->GetSubType()), rank + 1);
        detector->SetName(name);
        detector->SetPanelName(name);
    }
    // A tap's physical number picks the valve-oven thermostat of the same index. With two valve
    // ovens, taps 0 and 1 get one each and tap 2 has its thermostat cleared.
    const uint8_t valveOvens = chrom->GetThermostatsCountByType(kValveOvenSubType);
    for (uint16_t i = 0; i < chrom->GetTapsCount(); ++i) {
        CTap* tap = chrom->GetTap(i);
        if (tap->GetPhysicalNumber() < valveOvens) {
            tap->SetThermostat(chrom->GetThermostatByTypes(kValveOvenSubType, tap->GetPhysicalNumber()));
        } else {
            tap->ClearThermostat();
        }
    }
    // Every vaporizer into the first channel (start number 0), out of the others.
    for (uint16_t i = 0; i < chrom->GetVaporizersCount(); ++i) {
        SetChannelMembership(panel, *chrom, *chrom->GetVaporizer(i), 1);
    }
    // Gas modules numbered by the rank of their serial texts.
    if (deviceList != nullptr) {
        for (const auto& device : *deviceList) {
            // Only a board typed as a gas module that also casts to CGasModule is renumbered, but
            // its rank counts every board of that type whose serial compares lower.
            auto* gasModule = device->GetType() == kBoardGasModule ? dynamic_cast<CGasModule*>(device.get()) : nullptr;
            if (gasModule == nullptr) {
                continue;
            }
            uint32_t rank = 0;
            for (const auto& other : *deviceList) {
                if (other->GetType() == kBoardGasModule && other->GetSerialNumber() < gasModule->GetSerialNumber()) {
                    ++rank;
                }
            }
            // Only a module whose number differs from its rank is renumbered and passed to
            // MoveGMBoardNumbers, so a second pass over an unchanged list moves nothing.
            if (gasModule->GetBoardNumber() != rank) {
                gasModule->SetBoardNumber(static_cast<uint8_t>(rank));
                panel.MoveGMBoardNumbers(*gasModule);
            }
        }
    }
}

// Only the first isotherm (index 0) of each slot is set, and only where it exists. The temperature
// steps for every thermostat anyway, so the fourth thermostat gets 46 whatever the earlier ones
// hold.
void InitalMethod(CChromatograph& chromatograph) {
    float temperature = kFirstStartTemp;
    for (uint16_t i = 0; i < chromatograph.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chromatograph.GetThermostat(i);
        for (uint8_t slot = 0; slot < kMethodSlotCount; ++slot) {
            if (IsoTherm* first = thermostat->FindIsoTherm(slot, 0)) {
                first->SetValue(temperature);
            }
        }
        temperature += kStartTempStep;
    }
}

// The reconnect is flagged before both interfaces get their factory address and netmask. The
// command result becomes 1 or 0 only through the save's callback, depending on whether the
// settings were written.
void CPanel::ResetParametres() {
    Addresses().SetEtherReConnect();
    SetInterfaceAddress(kFactoryEth0, kEth0Address, 0);
    SetInterfaceNetmask(kFactoryEth0, kEth0Netmask, 1);
    SetInterfaceAddress(kUsb0, kUsb0Address, 2);
    SetInterfaceNetmask(kUsb0, kUsb0Netmask, 3);
    SaveSettingsAndDhcp([this](bool written) { status.SetCommandResult(written ? 1 : 0); });
    SetDefaultGateway(addresses.GetGateway(), 1);
}
