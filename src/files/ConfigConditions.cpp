// The conditions an element meets for the configuration keys, by its kind and links.
#include "files/ConfigConditions.h"

#include "accessories/ExtDev.h"
#include "accessories/ManualExtDev.h"
#include "files/ConfigKeys.h"
#include "model/Chromatograph.h"
#include "model/ElementVisitor.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/RegulatorOwner.h"
#include "model/Tap.h"
#include "model/ThermOwner.h"

using namespace configkeys;

namespace {

// Turns a condition into its key bit or 0, so each check below can be OR-ed into one mask; for
// example If(true, kTherm) gives kTherm and If(false, kTherm) gives 0.
uint32_t If(bool holds, uint32_t bit) { return holds ? bit : 0; }

// Maps an external device's subtype to its kind bit; a subtype not listed gives 0, so that device
// meets no kind condition.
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

// The conditions of the kinds with links or forms of their own.
class KindConditions final : public CElementVisitor {
public:
    explicit KindConditions(CChromatograph& chromatograph) : chromatograph_(chromatograph) {}

    void Visit(CTap& tap) override {
        // A tap can meet both conditions at once: a multi-position valve whose virtual type is
        // nonzero gets kMultiPos and kVirtual.
        bits |= If(tap.IsMultiPosValve(), kMultiPos) | If(tap.GetVirtualType() != 0, kVirtual);
    }
    // Only asked, so without the getter's error line: the reader asks before the file has linked the in-port.
    void Visit(CInjector& injector) override {
        bits |= If(injector.GetInPort() != nullptr, kHasInPort) | If(injector.HasInPortRegulator(0), kInPortReg0) |
                If(injector.HasInPortRegulator(1), kInPortReg1) | If(injector.HasGasChannel(INJ_GAS_CARRIER), kGas0);
    }
    void Visit(CInPort& inPort) override {
        // The injector this in-port feeds, looked up in the model; when none is linked it is null,
        // and that only leaves kLargeVolume clear.
        const CInjector* fed = chromatograph_.GetInjectorByInPort(&inPort);
        // kLargeVolume holds only when a feeding injector exists and its subtype is 1.
        bits |= If(inPort.GetVaporizer() != nullptr, kVaporizer) | If(inPort.GetTap() != nullptr, kTapLinked) |
                If(inPort.GetValve() != nullptr, kValveLinked) |
                If(fed != nullptr && fed->GetSubType() == 1, kLargeVolume);
    }
    void Visit(CExtDev& device) override { bits |= KindBits(device) | If(device.IsManualExtDev(), kManual); }
    void Visit(CManualExtDev& manual) override {
        // Adds the kind and kManual bits first through the CExtDev overload, then the tap and
        // valve links of the manual form.
        Visit(static_cast<CExtDev&>(manual));
        bits |= If(manual.GetTap() != nullptr, kTapLinked) | If(manual.GetValve() != nullptr, kValveLinked);
    }

    // Filled during the visit; ConfigConditions reads it after Accept returns and ORs it into its
    // own mask.
    uint32_t bits = 0;

private:
    CChromatograph& chromatograph_;
};

}  // namespace

CThermostat* ConfigThermostatOf(CElement& element) {
    // Only elements deriving from CThermOwner can give a thermostat; any other element gives null
    // here.
    auto* owner = dynamic_cast<CThermOwner*>(&element);
    return owner != nullptr ? owner->GetThermostat() : nullptr;
}

uint32_t ConfigConditions(CChromatograph& chromatograph, CElement& element) {
    const uint16_t subType = element.GetSubType();
    // Subtype 1 gives kSub1, and subtype 3 or 5 gives kSub35; for example, subtype 5 sets only
    // kSub35.
    uint32_t bits = If(subType == 1, kSub1) | If(subType == 3 || subType == 5, kSub35);
    // Regulator and gas-channel bits apply only to regulator owners; other elements skip this
    // step.
    if (const auto* owner = dynamic_cast<const CRegulatorOwner*>(&element)) {
        bits |= If(owner->HasRegulator(0), kReg0) | If(owner->HasRegulator(1), kReg1) |
                If(owner->HasRegulator(2), kReg2) | If(owner->HasGasChannel(0), kGas0) |
                If(owner->HasGasChannel(1), kGas1);
    }
    bits |= If(ConfigThermostatOf(element) != nullptr, kTherm);
    // The bits that depend on the element's concrete type come from the visitor overload that
    // Accept picks for it.
    KindConditions kind(chromatograph);
    element.Accept(kind);
    bits |= kind.bits;
    return bits;
}
