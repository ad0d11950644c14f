// The conditions an element meets for the configuration keys, by its kind and links.
#include "files/ConfigConditions.h"

#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "files/ConfigKeys.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/RegulatorOwner.h"
#include "model/Tap.h"
#include "model/ThermOwner.h"

using namespace configkeys;

namespace {

uint32_t If(bool holds, uint32_t bit) { return holds ? bit : 0; }

uint32_t KindBits(const CExtDev& device) {
    switch (device.GetSubType()) {
        case EXT_DEV_CND:
            return kKind3;
        case EXT_DEV_BON:
            return kKind7;
        case EXT_DEV_PRL:
            return kKind8;
        case EXT_DEV_HS:
            return kKind10;
        default:
            return 0;
    }
}

}  // namespace

CThermostat* ConfigThermostatOf(CElement& element) {
    auto* owner = dynamic_cast<CThermOwner*>(&element);
    return owner != nullptr ? owner->GetThermostat() : nullptr;
}

uint32_t ConfigConditions(CChromatograph& chromatograph, CElement& element) {
    const uint16_t subType = element.GetSubType();
    uint32_t bits = If(subType == 1, kSub1) | If(subType == 3 || subType == 5, kSub35);
    if (const auto* owner = dynamic_cast<const CRegulatorOwner*>(&element)) {
        bits |= If(owner->HasRegulator(0), kReg0) | If(owner->HasRegulator(1), kReg1) |
                If(owner->HasRegulator(2), kReg2) | If(owner->HasGasChannel(0), kGas0) |
                If(owner->HasGasChannel(1), kGas1);
    }
    bits |= If(ConfigThermostatOf(element) != nullptr, kTherm);
    if (const auto* tap = dynamic_cast<const CTap*>(&element)) {
        bits |= If(tap->IsMultiPosValve(), kMultiPos) | If(tap->GetVirtualType() != 0, kVirtual);
    }
    // Only asked, so without the getter's error line: the reader asks before the file has linked the in-port.
    if (const auto* injector = dynamic_cast<const CInjector*>(&element)) {
        bits |= If(injector->GetInPort() != nullptr, kHasInPort) |
                If(injector->HasInPortRegulator(0), kInPortReg0) | If(injector->HasInPortRegulator(1), kInPortReg1) |
                If(injector->HasGasChannel(INJ_GAS_CARRIER), kGas0);
    }
    if (const auto* inPort = dynamic_cast<const CInPort*>(&element)) {
        const CInjector* fed = chromatograph.GetInjectorByInPort(inPort);
        bits |= If(inPort->GetVaporizer() != nullptr, kVaporizer) | If(inPort->GetTap() != nullptr, kTapLinked) |
                If(inPort->GetValve() != nullptr, kValveLinked) |
                If(fed != nullptr && fed->GetSubType() == 1, kLargeVolume);
    }
    if (const auto* device = dynamic_cast<const CExtDev*>(&element)) {
        bits |= KindBits(*device) | If(device->IsManualExtDev(), kManual);
    }
    if (const auto* manual = dynamic_cast<const CManualExtDev*>(&element)) {
        bits |= If(manual->GetTap() != nullptr, kTapLinked) | If(manual->GetValve() != nullptr, kValveLinked);
    }
    return bits;
}
