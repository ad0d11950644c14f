// Frames of elements chosen by kind: the order of a full upload and the re-send of one changed element.
#include "protocol/ElementCadrsDispatch.h"

#include <array>

#include "accessories/ExtDev.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "protocol/ElementCadrs.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// Re-sent frames carry the working values.
constexpr uint16_t kWorkSlot = 0;

// One group per list the instrument keeps. FramesOf maps each group to that list's count, its
// getter and the kind's two builders.
enum class FrameKind : uint8_t {
    Channels,
    Thermostats,
    Regulators,
    Detectors,
    Vaporizers,
    Taps,
    Clapans,
    SingleTherms,
    ExtDevs,
    GasIndicators,
    Injectors,
    InPorts,
};

// Configuration frames go out with thermostats and regulators right after channels, while
// kMethodOrder holds them back to the end. Both arrays name each of the twelve kinds once.
constexpr std::array<FrameKind, 12> kConfigOrder = {
    FrameKind::Channels,   FrameKind::Thermostats,  FrameKind::Regulators, FrameKind::Detectors,
    FrameKind::Vaporizers, FrameKind::Taps,         FrameKind::Clapans,    FrameKind::SingleTherms,
    FrameKind::ExtDevs,    FrameKind::GasIndicators, FrameKind::Injectors, FrameKind::InPorts,
};
// Thermostats and regulators last: their entries go out under the elements they serve, which a PC must know.
constexpr std::array<FrameKind, 12> kMethodOrder = {
    FrameKind::Channels,      FrameKind::Detectors, FrameKind::Vaporizers, FrameKind::Taps,
    FrameKind::Clapans,       FrameKind::SingleTherms, FrameKind::GasIndicators, FrameKind::ExtDevs,
    FrameKind::Injectors,     FrameKind::InPorts,   FrameKind::Thermostats, FrameKind::Regulators,
};

// What one dispatch asks of every element: its configuration frame, or its method frame of `slot`.
struct FrameRequest {
    CPanel& panel;
    TextCadrTable& table;
    uint16_t connection;
    // True picks the method builder reading `slot`; false picks the configuration builder, which
    // never reads `slot`.
    bool method;
    uint16_t slot;
};

// The signatures every per-kind builder passed to FramesOfKind and BothFrames must match. The
// method form adds the slot as its last argument.
template <typename Kind>
using ConfigBuilder = uint16_t (*)(CPanel&, TextCadrTable&, Kind&, uint16_t);
template <typename Kind>
using MethodBuilder = uint16_t (*)(CPanel&, TextCadrTable&, Kind&, uint16_t, uint16_t);

template <typename Kind>
uint16_t Frame(const FrameRequest& r, Kind& element, ConfigBuilder<Kind> config, MethodBuilder<Kind> method) {
    // Chooses one element's frame by the request's flag, so the same walk serves both the
    // configuration upload and the method upload.
    return r.method ? method(r.panel, r.table, element, r.connection, r.slot)
                    : config(r.panel, r.table, element, r.connection);
}

// The frames of every element of one kind, by position in the instrument's list of that kind.
template <typename Kind, typename Get>
uint16_t FramesOfKind(const FrameRequest& r, uint16_t count, Get get, ConfigBuilder<Kind> config,
                      MethodBuilder<Kind> method) {
    // The sum is 16 bits and wraps, as the pass budget does: a running 65535 plus a frame counted
    // 2 gives 1.
    uint16_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // A null from the getter skips that position without ending the walk. The channel getter
        // takes the address of a reference, so channels are never skipped.
        if (Kind* element = get(i)) {
            sum = static_cast<uint16_t>(sum + Frame<Kind>(r, *element, config, method));
        }
    }
    return sum;
}

// Returns the summed counts of every element of one kind, appended in list order.
uint16_t FramesOf(const FrameRequest& r, CChromatograph& chrom, FrameKind kind) {
    switch (kind) {
        case FrameKind::Channels:
            return FramesOfKind<CChannel>(
                r, chrom.GetChannelsCount(), [&](uint16_t i) { return &chrom.GetChannel(i); },
                CollectChannelConfigCadr, CollectChannelMethodCadr);
        case FrameKind::Thermostats:
            return FramesOfKind<CThermostat>(
                r, chrom.GetThermostatsCount(), [&](uint16_t i) { return chrom.GetThermostat(i); },
                CollectThermostatConfigCadr, CollectThermostatMethodCadr);
        case FrameKind::Regulators:
            return FramesOfKind<CRegulator>(
                r, chrom.GetRegulatorsCount(), [&](uint16_t i) { return chrom.GetRegulator(i); },
                CollectRegulatorConfigCadr, CollectRegulatorMethodCadr);
        case FrameKind::Detectors:
            return FramesOfKind<CDetector>(
                r, chrom.GetDetectorsCount(), [&](uint16_t i) { return chrom.GetDetector(i); },
                CollectDetectorConfigCadr, CollectDetectorMethodCadr);
        case FrameKind::Vaporizers:
            return FramesOfKind<CVaporizer>(
                r, chrom.GetVaporizersCount(), [&](uint16_t i) { return chrom.GetVaporizer(i); },
                CollectVaporizerConfigCadr, CollectVaporizerMethodCadr);
        case FrameKind::Taps:
            return FramesOfKind<CTap>(
                r, chrom.GetTapsCount(), [&](uint16_t i) { return chrom.GetTap(i); }, CollectTapConfigCadr,
                CollectTapMethodCadr);
        case FrameKind::Clapans:
            return FramesOfKind<CClapan>(
                r, chrom.GetClapansCount(), [&](uint16_t i) { return chrom.GetClapan(i); },
                CollectClapanConfigCadr, CollectClapanMethodCadr);
        case FrameKind::SingleTherms:
            return FramesOfKind<CSingleTherm>(
                r, chrom.GetSingleThermsCount(), [&](uint16_t i) { return chrom.GetSingleTherm(i); },
                CollectSingleThermConfigCadr, CollectSingleThermMethodCadr);
        case FrameKind::ExtDevs:
            return FramesOfKind<CExtDev>(
                r, chrom.GetExtDevsCount(), [&](uint16_t i) { return chrom.GetExtDev(i); },
                CollectExtDevConfigCadr, CollectExtDevMethodCadr);
        case FrameKind::GasIndicators:
            return FramesOfKind<CGasIndicator>(
                r, chrom.GetGasIndicatorsCount(), [&](uint16_t i) { return chrom.GetGasIndicator(i); },
                CollectGasIndicatorConfigCadr, CollectGasIndicatorMethodCadr);
        case FrameKind::Injectors:
            return FramesOfKind<CInjector>(
                r, chrom.GetInjectorsCount(), [&](uint16_t i) { return chrom.GetInjector(i); },
                CollectInjectorConfigCadr, CollectInjectorMethodCadr);
        case FrameKind::InPorts:
            return FramesOfKind<CInPort>(
                r, chrom.GetInPortsCount(), [&](uint16_t i) { return chrom.GetInPort(i); },
                CollectInPortConfigCadr, CollectInPortMethodCadr);
    }
    // Reached only for a value outside the enumeration. Nothing is appended and the count is 0.
    return 0;
}

template <size_t N>
uint16_t AllFrames(const FrameRequest& r, const std::array<FrameKind, N>& order) {
    CChromatograph* chrom = r.panel.GetChrom();
    // With no chromatograph, either upload appends nothing and counts 0.
    if (chrom == nullptr) {
        return 0;
    }
    uint16_t sum = 0;
    for (const FrameKind kind : order) {
        // Kinds go into the table strictly in the given order, so each kind's frames follow those
        // of every earlier kind.
        sum = static_cast<uint16_t>(sum + FramesOf(r, *chrom, kind));
    }
    return sum;
}

// Both frames of one element.
template <typename Kind>
uint16_t BothFrames(CPanel& panel, TextCadrTable& table, Kind& element, uint16_t connection,
                    ConfigBuilder<Kind> config, MethodBuilder<Kind> method) {
    // The configuration frame is appended before the slot-0 method frame of the same element, and
    // their counts add with 16-bit wrap.
    const uint16_t configured = config(panel, table, element, connection);
    return static_cast<uint16_t>(configured + method(panel, table, element, connection, kWorkSlot));
}

// Method frames of slot 0 of the thermostat heating an element, when it is heated.
uint16_t ThermostatMethod(CPanel& panel, TextCadrTable& table, const CThermOwner& owner, uint16_t connection) {
    // An element with no thermostat adds no frame and counts 0.
    CThermostat* thermostat = owner.GetThermostat();
    return thermostat != nullptr ? CollectThermostatMethodCadr(panel, table, *thermostat, connection, kWorkSlot)
                                 : 0;
}

// Method frames of slot 0 of the regulators in slots [0, slots) of an element.
uint16_t RegulatorMethods(CPanel& panel, TextCadrTable& table, const CRegulatorOwner& owner, uint8_t slots,
                          uint16_t connection) {
    uint16_t sum = 0;
    // Only slots below `slots` are looked at, and empty ones are skipped. A tap passes 2, so slots
    // 0 and 1.
    for (uint8_t slot = 0; slot < slots; ++slot) {
        if (CRegulator* regulator = owner.GetRegulator(slot)) {
            sum = static_cast<uint16_t>(sum + CollectRegulatorMethodCadr(panel, table, *regulator, connection,
                                                                         kWorkSlot));
        }
    }
    return sum;
}

// A visitor that collects one element's frames for one PC connection and counts them.
class FrameCountingVisitor : public CElementVisitor {
public:
    // The visitor holds references, so the panel and table must outlive it; its sum starts at 0.
    FrameCountingVisitor(CPanel& panel, TextCadrTable& table, uint16_t connection)
        : panel(panel), table(table), connection(connection) {}

    uint16_t Sum() const { return sum; }

protected:
    // Only the Visit overrides of the two visitors below call this. A kind they do not override
    // leaves Sum at 0 and appends nothing.
    void Add(uint16_t count) { sum = static_cast<uint16_t>(sum + count); }

    CPanel& panel;
    TextCadrTable& table;
    uint16_t connection;

private:
    uint16_t sum = 0;
};

// The frames a re-wired element brings: its configuration and working method; a thermostat's method entries go
// out under the elements it heats, with their own frames.
class ElementFrames final : public FrameCountingVisitor {
public:
    using FrameCountingVisitor::FrameCountingVisitor;

    // A clapan brings its configuration frame and its slot-0 method frame, in that order.
    void Visit(CClapan& e) override {
        Add(BothFrames<CClapan>(panel, table, e, connection, CollectClapanConfigCadr, CollectClapanMethodCadr));
    }
    // A thermostat brings only its configuration frame here, with no method frame of its own.
    void Visit(CThermostat& e) override { Add(CollectThermostatConfigCadr(panel, table, e, connection)); }
    void Visit(CDetector& e) override {
        // A detector brings only its own two frames here. The thermostat and regulators that serve
        // it are added by MethodFamily, not by this visitor.
        Add(BothFrames<CDetector>(panel, table, e, connection, CollectDetectorConfigCadr, CollectDetectorMethodCadr));
    }
    void Visit(CVaporizer& e) override {
        Add(BothFrames<CVaporizer>(panel, table, e, connection, CollectVaporizerConfigCadr,
                                   CollectVaporizerMethodCadr));
    }
    void Visit(CSingleTherm& e) override {
        Add(BothFrames<CSingleTherm>(panel, table, e, connection, CollectSingleThermConfigCadr,
                                     CollectSingleThermMethodCadr));
    }
    // A re-wired tap brings the programmes of its heater and of its two gas lines with it.
    void Visit(CTap& e) override {
        // The tap's own two frames come first, then its heater's method frame, then the method
        // frames of its regulators in slots 0 and 1.
        Add(BothFrames<CTap>(panel, table, e, connection, CollectTapConfigCadr, CollectTapMethodCadr));
        Add(ThermostatMethod(panel, table, e, connection));
        Add(RegulatorMethods(panel, table, e, 2, connection));
    }
    void Visit(CGasIndicator& e) override {
        Add(BothFrames<CGasIndicator>(panel, table, e, connection, CollectGasIndicatorConfigCadr,
                                      CollectGasIndicatorMethodCadr));
    }
    void Visit(CExtDev& e) override {
        Add(BothFrames<CExtDev>(panel, table, e, connection, CollectExtDevConfigCadr, CollectExtDevMethodCadr));
    }
    // The injector's frames come from its own builders, which per their declaration each append
    // the in-port regulator frames of slots 0 and 1.
    void Visit(CInjector& e) override {
        Add(BothFrames<CInjector>(panel, table, e, connection, CollectInjectorConfigCadr, CollectInjectorMethodCadr));
    }
    void Visit(CInPort& e) override {
        Add(BothFrames<CInPort>(panel, table, e, connection, CollectInPortConfigCadr, CollectInPortMethodCadr));
    }
};

// The working method frames of an element and of the thermostat and regulators that run its programmes.
class MethodFamily final : public FrameCountingVisitor {
public:
    using FrameCountingVisitor::FrameCountingVisitor;

    void Visit(CClapan& e) override {
        // The clapan's method frame is followed by that of the regulator in its slot 0, when one
        // is fitted.
        Add(CollectClapanMethodCadr(panel, table, e, connection, kWorkSlot));
        Add(RegulatorMethods(panel, table, e, 1, connection));
    }
    void Visit(CDetector& e) override {
        // The detector's frame comes first, then its thermostat's, then its regulators in slots 0
        // to 2.
        Add(CollectDetectorMethodCadr(panel, table, e, connection, kWorkSlot));
        Add(ThermostatMethod(panel, table, e, connection));
        Add(RegulatorMethods(panel, table, e, 3, connection));
    }
    void Visit(CVaporizer& e) override {
        // A vaporizer brings its heater's frame and no regulator frames.
        Add(CollectVaporizerMethodCadr(panel, table, e, connection, kWorkSlot));
        Add(ThermostatMethod(panel, table, e, connection));
    }
    void Visit(CSingleTherm& e) override {
        // The single thermostat's frame is followed by its heater's frame and its slot-0
        // regulator's frame, in that order.
        Add(CollectSingleThermMethodCadr(panel, table, e, connection, kWorkSlot));
        Add(ThermostatMethod(panel, table, e, connection));
        Add(RegulatorMethods(panel, table, e, 1, connection));
    }
    void Visit(CTap& e) override {
        // Same order as ElementFrames uses for a tap, but without the configuration frame.
        Add(CollectTapMethodCadr(panel, table, e, connection, kWorkSlot));
        Add(ThermostatMethod(panel, table, e, connection));
        Add(RegulatorMethods(panel, table, e, 2, connection));
    }
    // The chromatograph stands for the whole instrument: every element's slot-0 method frame, kind
    // by kind in kMethodOrder.
    void Visit(CChromatograph&) override { Add(CollectAllMethodCadrs(panel, table, connection, kWorkSlot)); }
    // Its own frame nests its regulator's already; the PCs expect that regulator once more.
    void Visit(CGasIndicator& e) override {
        Add(CollectGasIndicatorMethodCadr(panel, table, e, connection, kWorkSlot));
        Add(RegulatorMethods(panel, table, e, 1, connection));
    }
    // An accessory brings only its own method frame; no thermostat or regulator frames follow it.
    void Visit(CExtDev& e) override { Add(CollectExtDevMethodCadr(panel, table, e, connection, kWorkSlot)); }
    void Visit(CInjector& e) override {
        Add(CollectInjectorMethodCadr(panel, table, e, connection, kWorkSlot));
        // Walks every regulator slot of the in-port behind the injector. A frame is appended for
        // each slot HasInPortRegulator reports, and that check guards the dereference on the next
        // line.
        for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
            if (e.HasInPortRegulator(slot)) {
                Add(CollectRegulatorMethodCadr(panel, table, *e.GetInPortRegulator(slot), connection, kWorkSlot));
            }
        }
    }
    void Visit(CInPort& e) override {
        Add(CollectInPortMethodCadr(panel, table, e, connection, kWorkSlot));
        // After the in-port's own frame, a method frame is appended for every filled regulator
        // slot below kSlotCount.
        Add(RegulatorMethods(panel, table, e, CRegulatorOwner::kSlotCount, connection));
    }
};

}  // namespace

uint16_t CollectAllConfigCadrs(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    // In a configuration upload the request's slot is never read; kWorkSlot only fills the field.
    return AllFrames(FrameRequest{panel, table, connection, false, kWorkSlot}, kConfigOrder);
}

uint16_t CollectAllMethodCadrs(CPanel& panel, TextCadrTable& table, uint16_t connection, uint16_t methodSlot) {
    // In a method upload, each kind reads slot `methodSlot`, with kinds in kMethodOrder.
    return AllFrames(FrameRequest{panel, table, connection, true, methodSlot}, kMethodOrder);
}

uint16_t CollectElementCadrs(CPanel& panel, TextCadrTable& table, uint32_t addrClass, uint32_t number,
                             uint16_t connection) {
    CChromatograph* chrom = panel.GetChrom();
    // A change record of any other address class, or a panel with no instrument, appends nothing
    // and counts 0.
    if (addrClass != METHOD_SLOT_WORK || chrom == nullptr) {
        return 0;
    }
    // The element is looked up by unique number when the record is sent, not when it was queued.
    CElement* element = chrom->GetElement(number);
    if (element == nullptr) {
        return 0;  // removed since the record was queued
    }
    ElementFrames frames(panel, table, connection);
    // Dispatches on the element's kind. A kind ElementFrames does not override, such as a channel
    // or regulator, adds nothing.
    element->Accept(frames);
    return frames.Sum();
}

uint16_t CollectElementMethodFamily(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection) {
    // Unlike CollectElementCadrs, this takes the element itself, with no number lookup and no
    // address-class check.
    MethodFamily family(panel, table, connection);
    element.Accept(family);
    return family.Sum();
}
