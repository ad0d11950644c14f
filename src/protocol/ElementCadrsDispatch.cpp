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
    bool method;
    uint16_t slot;
};

template <typename Kind>
using ConfigBuilder = uint16_t (*)(CPanel&, TextCadrTable&, Kind&, uint16_t);
template <typename Kind>
using MethodBuilder = uint16_t (*)(CPanel&, TextCadrTable&, Kind&, uint16_t, uint16_t);

template <typename Kind>
uint16_t Frame(const FrameRequest& r, Kind& element, ConfigBuilder<Kind> config, MethodBuilder<Kind> method) {
    return r.method ? method(r.panel, r.table, element, r.connection, r.slot)
                    : config(r.panel, r.table, element, r.connection);
}

// The frames of every element of one kind, by position in the instrument's list of that kind.
template <typename Kind, typename Get>
uint16_t FramesOfKind(const FrameRequest& r, uint16_t count, Get get, ConfigBuilder<Kind> config,
                      MethodBuilder<Kind> method) {
    uint16_t sum = 0;
    for (uint16_t i = 0; i < count; ++i) {
        if (Kind* element = get(i)) {
            sum = static_cast<uint16_t>(sum + Frame<Kind>(r, *element, config, method));
        }
    }
    return sum;
}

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
    return 0;
}

template <size_t N>
uint16_t AllFrames(const FrameRequest& r, const std::array<FrameKind, N>& order) {
    CChromatograph* chrom = r.panel.GetChrom();
    if (chrom == nullptr) {
        return 0;
    }
    uint16_t sum = 0;
    for (const FrameKind kind : order) {
        sum = static_cast<uint16_t>(sum + FramesOf(r, *chrom, kind));
    }
    return sum;
}

// Both frames of one element of a kind that has them.
template <typename Kind>
uint16_t BothFrames(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection,
                    ConfigBuilder<Kind> config, MethodBuilder<Kind> method) {
    auto* typed = dynamic_cast<Kind*>(&element);
    if (typed == nullptr) {
        return 0;
    }
    const uint16_t configured = config(panel, table, *typed, connection);
    return static_cast<uint16_t>(configured + method(panel, table, *typed, connection, kWorkSlot));
}

// Method frames of slot 0 of the thermostat heating an element, when it is heated.
uint16_t ThermostatMethod(CPanel& panel, TextCadrTable& table, const CThermOwner& owner, uint16_t connection) {
    CThermostat* thermostat = owner.GetThermostat();
    return thermostat != nullptr ? CollectThermostatMethodCadr(panel, table, *thermostat, connection, kWorkSlot)
                                 : 0;
}

// Method frames of slot 0 of the regulators in slots [0, slots) of an element.
uint16_t RegulatorMethods(CPanel& panel, TextCadrTable& table, const CRegulatorOwner& owner, uint8_t slots,
                          uint16_t connection) {
    uint16_t sum = 0;
    for (uint8_t slot = 0; slot < slots; ++slot) {
        if (CRegulator* regulator = owner.GetRegulator(slot)) {
            sum = static_cast<uint16_t>(sum + CollectRegulatorMethodCadr(panel, table, *regulator, connection,
                                                                         kWorkSlot));
        }
    }
    return sum;
}

}  // namespace

uint16_t CollectAllConfigCadrs(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    return AllFrames(FrameRequest{panel, table, connection, false, kWorkSlot}, kConfigOrder);
}

uint16_t CollectAllMethodCadrs(CPanel& panel, TextCadrTable& table, uint16_t connection, uint16_t methodSlot) {
    return AllFrames(FrameRequest{panel, table, connection, true, methodSlot}, kMethodOrder);
}

uint16_t CollectElementCadrs(CPanel& panel, TextCadrTable& table, uint32_t addrClass, uint32_t number,
                             uint16_t connection) {
    CChromatograph* chrom = panel.GetChrom();
    if (addrClass != METHOD_SLOT_WORK || chrom == nullptr) {
        return 0;
    }
    CElement* element = chrom->GetElement(number);
    if (element == nullptr) {
        return 0;  // removed since the record was queued
    }
    switch (element->GetType()) {
        case TYPE_CLAPAN:
            return BothFrames<CClapan>(panel, table, *element, connection, CollectClapanConfigCadr,
                                       CollectClapanMethodCadr);
        case TYPE_THERM:
            // Its method entries go out under the elements it heats, with their own frames.
            if (auto* thermostat = dynamic_cast<CThermostat*>(element)) {
                return CollectThermostatConfigCadr(panel, table, *thermostat, connection);
            }
            return 0;
        case TYPE_DET:
            return BothFrames<CDetector>(panel, table, *element, connection, CollectDetectorConfigCadr,
                                         CollectDetectorMethodCadr);
        case TYPE_VAP:
            return BothFrames<CVaporizer>(panel, table, *element, connection, CollectVaporizerConfigCadr,
                                          CollectVaporizerMethodCadr);
        case TYPE_ST:
            return BothFrames<CSingleTherm>(panel, table, *element, connection, CollectSingleThermConfigCadr,
                                            CollectSingleThermMethodCadr);
        case TYPE_TAP: {
            auto* tap = dynamic_cast<CTap*>(element);
            if (tap == nullptr) {
                return 0;
            }
            // A re-wired tap brings the programmes of its heater and of its two gas lines with it.
            uint16_t sum = BothFrames<CTap>(panel, table, *tap, connection, CollectTapConfigCadr, CollectTapMethodCadr);
            sum = static_cast<uint16_t>(sum + ThermostatMethod(panel, table, *tap, connection));
            return static_cast<uint16_t>(sum + RegulatorMethods(panel, table, *tap, 2, connection));
        }
        case TYPE_GI:
            return BothFrames<CGasIndicator>(panel, table, *element, connection, CollectGasIndicatorConfigCadr,
                                             CollectGasIndicatorMethodCadr);
        case TYPE_ED:
            return BothFrames<CExtDev>(panel, table, *element, connection, CollectExtDevConfigCadr,
                                       CollectExtDevMethodCadr);
        case TYPE_INJ:
            return BothFrames<CInjector>(panel, table, *element, connection, CollectInjectorConfigCadr,
                                         CollectInjectorMethodCadr);
        case TYPE_INPORT:
            return BothFrames<CInPort>(panel, table, *element, connection, CollectInPortConfigCadr,
                                       CollectInPortMethodCadr);
        default:
            return 0;
    }
}

uint16_t CollectElementMethodFamily(CPanel& panel, TextCadrTable& table, CElement& element, uint16_t connection) {
    uint16_t sum = 0;
    auto add = [&sum](uint16_t count) { sum = static_cast<uint16_t>(sum + count); };
    switch (element.GetType()) {
        case TYPE_CLAPAN:
            if (auto* clapan = dynamic_cast<CClapan*>(&element)) {
                add(CollectClapanMethodCadr(panel, table, *clapan, connection, kWorkSlot));
                add(RegulatorMethods(panel, table, *clapan, 1, connection));
            }
            break;
        case TYPE_DET:
            if (auto* detector = dynamic_cast<CDetector*>(&element)) {
                add(CollectDetectorMethodCadr(panel, table, *detector, connection, kWorkSlot));
                add(ThermostatMethod(panel, table, *detector, connection));
                add(RegulatorMethods(panel, table, *detector, 3, connection));
            }
            break;
        case TYPE_VAP:
            if (auto* vaporizer = dynamic_cast<CVaporizer*>(&element)) {
                add(CollectVaporizerMethodCadr(panel, table, *vaporizer, connection, kWorkSlot));
                add(ThermostatMethod(panel, table, *vaporizer, connection));
            }
            break;
        case TYPE_ST:
            if (auto* single = dynamic_cast<CSingleTherm*>(&element)) {
                add(CollectSingleThermMethodCadr(panel, table, *single, connection, kWorkSlot));
                add(ThermostatMethod(panel, table, *single, connection));
                add(RegulatorMethods(panel, table, *single, 1, connection));
            }
            break;
        case TYPE_TAP:
            if (auto* tap = dynamic_cast<CTap*>(&element)) {
                add(CollectTapMethodCadr(panel, table, *tap, connection, kWorkSlot));
                add(ThermostatMethod(panel, table, *tap, connection));
                add(RegulatorMethods(panel, table, *tap, 2, connection));
            }
            break;
        case TYPE_CHROM:
            add(CollectAllMethodCadrs(panel, table, connection, kWorkSlot));
            break;
        case TYPE_GI:
            // Its own frame nests its regulator's already; the PCs expect that regulator once more.
            if (auto* indicator = dynamic_cast<CGasIndicator*>(&element)) {
                add(CollectGasIndicatorMethodCadr(panel, table, *indicator, connection, kWorkSlot));
                add(RegulatorMethods(panel, table, *indicator, 1, connection));
            }
            break;
        case TYPE_ED:
            if (auto* device = dynamic_cast<CExtDev*>(&element)) {
                add(CollectExtDevMethodCadr(panel, table, *device, connection, kWorkSlot));
            }
            break;
        case TYPE_INJ:
            if (auto* injector = dynamic_cast<CInjector*>(&element)) {
                add(CollectInjectorMethodCadr(panel, table, *injector, connection, kWorkSlot));
                for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
                    if (injector->HasInPortRegulator(slot)) {
                        add(CollectRegulatorMethodCadr(panel, table, *injector->GetInPortRegulator(slot),
                                                       connection, kWorkSlot));
                    }
                }
            }
            break;
        case TYPE_INPORT:
            if (auto* inPort = dynamic_cast<CInPort*>(&element)) {
                add(CollectInPortMethodCadr(panel, table, *inPort, connection, kWorkSlot));
                add(RegulatorMethods(panel, table, *inPort, CRegulatorOwner::kSlotCount, connection));
            }
            break;
        default:
            break;
    }
    return sum;
}
