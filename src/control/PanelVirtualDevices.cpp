// Devices that live on no board: virtual taps, manual external devices, gas indicators, injectors and
// in-ports, which the PCs and the front panel add and remove by hand.
#include <cstdio>

#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "base/TextUtils.h"
#include "model/LangStrings.h"
#include "files/MethodFiles.h"
#include "files/MethodFormat.h"
#include "files/MethodParams.h"
#include "control/ElementRetiring.h"
#include "control/Numbering.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "params/ElementRoutines.h"
#include "platform/Console.h"
#include "services/NameDictionary.h"

namespace {

// Kinds of "AD", in the order of the panel's list.
enum VirtualDevKind : uint8_t {
    // These are the kind numbers AddDevice takes; kind 4 goes down the gas-indicator path and
    // differs only in subtype and names.
    kKindTap = 1,
    kKindManualDevice = 2,
    kKindGasIndicator = 3,
    kKindPressureRegulator = 4,
    kKindInjector = 5,
    kKindInPort = 6,
};

// Caps per kind. Taps count only virtual ones, and gas indicators and pressure regulators share
// the one cap of eight; reaching a cap makes AddDevice return 0.
constexpr uint8_t kMaxVirtualTaps = 6;
constexpr uint8_t kMaxManualDevices = 3;
constexpr uint8_t kMaxGasIndicators = 8;
constexpr uint8_t kMaxInjectors = 8;
constexpr uint8_t kMaxInPorts = 8;

constexpr uint16_t kLangVirtualTapName = 415;
constexpr uint16_t kLangManualDeviceName = 476;
constexpr uint16_t kLangIndicatorName = 458;
constexpr uint16_t kLangIndicatorPanelName = 459;
constexpr uint16_t kLangRegulatorName = 460;
constexpr uint16_t kLangRegulatorPanelName = 461;

constexpr uint32_t kParamDescription = 163;
constexpr uint32_t kParamVirtualDevName = 35;
constexpr uint32_t kPanelSourceLostVirtual = 18;
constexpr uint32_t kMessageLost = 1401;

// The format gets the language string first and the number second: "%s-%d" with 3 gives the
// string, a dash and 3.
std::string LangNumbered(const char* format, uint16_t langString, uint32_t shownNumber) {
    return FormatWithNumber(format, GetLangString(langString, 0), static_cast<int>(shownNumber));
}

// Board taps and null entries are not counted, so only TAP_VIRTUAL taps use up the six.
uint8_t CountVirtualTaps(CChromatograph& chrom) {
    uint8_t count = 0;
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        const CTap* tap = chrom.GetTap(i);
        if (tap != nullptr && tap->GetVirtualType() == TAP_VIRTUAL) {
            ++count;
        }
    }
    return count;
}

// A virtual tap on the first free physical and virtual numbers, or none when six are there or no number is free.
CTap* AddVirtualTap(CPanel& panel, CChromatograph& chrom) {
    if (CountVirtualTaps(chrom) >= kMaxVirtualTaps) {
        return nullptr;
    }
    // A virtual tap takes a physical slot and a virtual number separately; either one running out
    // gives no tap, even under the cap.
    const uint8_t physical = panel.GetFirstFreeVirtualTapPhysNumber();
    const uint8_t number = panel.GetFirstFreeVirtualTapNumber(TAP_VIRTUAL);
    if (physical == CPanel::kNoNumber || number == CPanel::kNoNumber) {
        return nullptr;
    }
    auto* tap = new CTap();
    tap->SetType(TYPE_TAP);
    tap->SetSubType(0);
    tap->SetPhysicalNumber(physical);
    tap->SetVirtualType(TAP_VIRTUAL);
    tap->SetVirtualNumber(number);
    // Names are one-based: virtual number 0 shows as 1, and the panel name copies the name.
    tap->SetName(LangNumbered("%s-%d", kLangVirtualTapName, number + 1u));
    tap->SetPanelName(tap->GetName());
    // The pointer returned is the one the chromatograph holds at the index AddTap gives back.
    return chrom.GetTap(chrom.AddTap(tap));
}

// A manual external device on the first free number, or none when three are there or no number is free.
CExtDev* AddManualDevice(CPanel& panel, CChromatograph& chrom) {
    if (chrom.GetManualExtDevsCount() >= kMaxManualDevices) {
        return nullptr;
    }
    const uint8_t number = panel.GetFirstFreeManualEDVirtualNumber(EXT_DEV_ED);
    if (number == CPanel::kNoNumber) {
        return nullptr;
    }
    auto* device = new CManualExtDev();
    device->SetType(TYPE_ED);
    device->SetSubType(EXT_DEV_ED);
    device->SetName(LangNumbered("%s %d", kLangManualDeviceName, number + 1u));
    device->SetPanelName(device->GetName());
    device->SetVirtualType(EXT_DEV_ED);
    device->SetVirtualNumber(number);
    // No serial port: -1 - n, counted down from the top of the byte.
    device->SetPortNumber(static_cast<uint8_t>(UINT8_MAX - number));
    return chrom.GetExtDev(chrom.AddExtDev(device));
}

// A gas indicator or a pressure regulator (the kind picks its subtype and names) on the first free number of
// its kind, or none when eight are there or no number is free.
CGasIndicator* AddVirtualIndicator(CPanel& panel, CChromatograph& chrom, uint8_t kind) {
    if (chrom.GetGasIndicatorsCount() >= kMaxGasIndicators) {
        return nullptr;
    }
    // The free number is looked up per kind, so an indicator and a regulator can both hold number
    // 0 while sharing one count.
    const uint8_t number = panel.GetFirstFreeVirtualGINumber(kind);
    if (number == CPanel::kNoNumber) {
        return nullptr;
    }
    const bool regulator = kind == kKindPressureRegulator;
    auto* indicator = new CGasIndicator();
    indicator->SetType(TYPE_GI);
    indicator->SetSubType(regulator ? CGasIndicator::kSubTypePressureRegulator : CGasIndicator::kSubTypeIndicator);
    indicator->SetVirtualType(kind);
    indicator->SetVirtualNumber(number);
    indicator->SetName(LangNumbered("%s-%d", regulator ? kLangRegulatorName : kLangIndicatorName, number + 1u));
    indicator->SetPanelName(
        LangNumbered("%s-%d", regulator ? kLangRegulatorPanelName : kLangIndicatorPanelName, number + 1u));
    return chrom.GetGasIndicator(chrom.AddGasIndicator(indicator));
}

}  // namespace

// Returns the new element's unique number, or 0 when nothing was made: no chromatograph, an
// unknown kind, a reached cap or no free number. The method refresh and the name notice are sent
// whenever a chromatograph exists, and the description notice only for a new element.
uint32_t CPanel::AddDevice(uint8_t kind) {
    if (chrom == nullptr) {
        return 0;
    }
    CElement* created = nullptr;
    switch (kind) {
        case kKindTap:
            created = AddVirtualTap(*this, *chrom);
            break;
        case kKindManualDevice:
            created = AddManualDevice(*this, *chrom);
            // The new device takes its part of the method in use.
            if (created != nullptr && fileSystem != nullptr) {
                // The method's file is looked up by name in the index; an empty result falls back
                // to the method name itself. This happens only when a file system exists.
                std::string file = methodIndex->FileOfName(Methods().GetCurrMethodName());
                ReadPeriferyMethodOffLock(*this, file.empty() ? Methods().GetCurrMethodName() : std::move(file),
                                          kAllPorts);
            }
            break;
        case kKindGasIndicator:
        case kKindPressureRegulator:
            created = AddVirtualIndicator(*this, *chrom, kind);
            break;
        case kKindInjector:
            if (chrom->GetInjectorsCount() < kMaxInjectors) {
                created = CreateVirtualInjector();
            }
            break;
        case kKindInPort:
            if (chrom->GetInPortsCount() < kMaxInPorts) {
                created = CreateVirtualInPort();
            }
            break;
        default:
            break;
    }
    Methods().SetRefreshNewMethod();
    const uint32_t unique = created != nullptr ? created->GetUniqueNumber() : 0;
    if (created != nullptr) {
        NotifyChanged(0, unique, kParamDescription, 0, 0, 0);
    }
    NotifyChanged(TYPE_NULL, 0, kParamVirtualDevName, 0, 0, 0);
    return unique;
}

void CPanel::RemoveVirtualDevice(int64_t p) {
    platform::Con().Print("Parametr TYPE_NULL_REMOVE_DEVICE");
    if (p != 0 && chrom != nullptr) {
        // p counts from 1, so 0 removes nothing and p = 3 removes the virtual device at position
        // 2. Negative or too large positions give a null device.
        const int64_t position = p - 1;
        platform::Con().Printf("devNum = %d\n", static_cast<int>(position));
        CElement* device = position >= 0 && position < GetVirtualDevCount()
                               ? GetVirtualDev(*chrom, static_cast<uint8_t>(position))
                               : nullptr;
        if (device == nullptr) {
            platform::Con().Print("CPANEL: ERROR REMOVE DEVICE - DEVICE NULL");
        } else {
            // Built while the device still exists: the comp number goes in the high 16 bits and
            // the virtual type in the low ones. For example, comp 2 and type 1 give 0x20001.
            const uint32_t message = (static_cast<uint32_t>(device->GetCompNumber()) << 16) + device->GetVirtualType();
            std::unique_ptr<CElement> removed;
            switch (device->GetType()) {
                case TYPE_TAP:
                    removed = chrom->RemoveTap(static_cast<CTap*>(device));
                    break;
                case TYPE_GI:
                    removed = chrom->RemoveGasIndicator(static_cast<CGasIndicator*>(device));
                    break;
                case TYPE_ED:
                    removed = chrom->RemoveExtDev(static_cast<CExtDev*>(device));
                    break;
                case TYPE_INJ: {
                    auto* injector = static_cast<CInjector*>(device);
                    // The in-port stays, but what it heats no longer serves the injector's channel.
                    if (CInPort* inPort = injector->GetInPort(); inPort != nullptr) {
                        ReleaseInPortVaporizer(*this, 0, *inPort, 0);
                    }
                    removed = chrom->RemoveInjector(injector);
                    break;
                }
                case TYPE_INPORT: {
                    auto* inPort = static_cast<CInPort*>(device);
                    // An in-port still tied to an injector is not removed; removed stays null, so
                    // nothing is retired or posted and only the name notice goes out.
                    if (chrom->GetInjectorByInPort(inPort) == nullptr) {
                        ReleaseInPortVaporizer(*this, 0, *inPort, 1);
                        removed = chrom->RemoveInPort(inPort);
                    }
                    break;
                }
                default:
                    break;
            }
            // Only a real removal retires the element, refreshes the method and posts the loss
            // message. The name notice below is sent in every case, even for p = 0.
            if (removed != nullptr) {
                Retire(*this, std::move(removed));
                Methods().SetRefreshNewMethod();
                PostPanelMessage(kPanelSourceLostVirtual, message, kMessageLost);
            }
        }
    }
    NotifyChanged(TYPE_NULL, 0, kParamVirtualDevName, 0, 0, 0);
}
