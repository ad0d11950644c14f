// The devices that live on no board, counted and named as the PCs' and the front panel's lists show them:
// virtual taps, manual external devices, gas indicators, injectors and in-ports. They answer from the model
// and the device names alone.
#include "instrument/VirtualDevices.h"

#include <string>

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "platform/Console.h"
#include "services/NameDictionary.h"

namespace {

bool IsPanelVirtualTap(const CTap& tap) { return tap.GetVirtualType() != TAP_BOARD && !tap.IsMultiPosValve(); }

// The second key of a virtual device's short name: a tap's kind of virtual tap, nothing for the inlet parts,
// the subtype for the rest.
uint32_t VirtualDevNameKey(const CElement& device) {
    switch (device.GetType()) {
        case TYPE_TAP:
            return device.GetVirtualType();
        case TYPE_INJ:
        case TYPE_INPORT:
            return 0;
        default:
            return device.GetSubType();
    }
}

}  // namespace

uint8_t CPanel::GetVirtualDevCount() {
    uint8_t count = 0;
    for (uint16_t i = 0; i < chrom->GetTapsCount(); ++i) {
        const CTap* tap = chrom->GetTap(i);
        if (tap != nullptr && IsPanelVirtualTap(*tap)) {
            ++count;
        }
    }
    count = static_cast<uint8_t>(count + chrom->GetManualExtDevsCount() + chrom->GetGasIndicatorsCount() +
                                 chrom->GetInjectorsCount() + chrom->GetInPortsCount());
    return count;
}

CElement* GetVirtualDev(CChromatograph& chrom, uint8_t n) {
    uint32_t left = n;
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        if (tap == nullptr) {
            platform::Con().Print("ERROR: CPanel::GetVirtualDev\n");
            continue;
        }
        if (IsPanelVirtualTap(*tap) && left-- == 0) {
            return tap;
        }
    }
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        CExtDev* device = chrom.GetExtDev(i);
        if (device != nullptr && device->IsManualExtDev() && left-- == 0) {
            return device;
        }
    }
    if (left < chrom.GetGasIndicatorsCount()) {
        return chrom.GetGasIndicator(static_cast<uint16_t>(left));
    }
    left -= chrom.GetGasIndicatorsCount();
    if (left < chrom.GetInjectorsCount()) {
        return chrom.GetInjector(static_cast<uint16_t>(left));
    }
    left -= chrom.GetInjectorsCount();
    if (left < chrom.GetInPortsCount()) {
        return chrom.GetInPort(static_cast<uint16_t>(left));
    }
    return nullptr;
}

std::string CPanel::GetVirtualDevName(uint8_t position) {
    if (chrom == nullptr || position >= GetVirtualDevCount()) {
        return {};
    }
    CElement* device = GetVirtualDev(*chrom, position);
    if (device == nullptr) {
        return {};
    }
    const std::string shortName = GetDevTextName(GetDevNames(), device->GetType(), VirtualDevNameKey(*device));
    return shortName + std::to_string(static_cast<uint16_t>(device->GetCompNumber()));
}
