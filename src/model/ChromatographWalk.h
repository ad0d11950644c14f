#pragma once

// The walk over every element of the chromatograph, shared by its source files. Include it after the headers
// of every element kind.

#include <memory>

#include "model/Chromatograph.h"
#include "regulation/Regulator.h"

namespace chromatograph_walk {

template <typename T>
T& ElementOf(std::unique_ptr<T>& entry) {
    return *entry;
}

template <typename T>
T& ElementOf(T& entry) {
    return entry;
}

template <typename Q, typename Visit>
bool Walk(Q& queue, Visit& visit) {
    for (auto& entry : queue) {
        if (visit(static_cast<CElement&>(ElementOf(entry)))) {
            return true;
        }
    }
    return false;
}

}  // namespace chromatograph_walk

template <typename Visit>
bool CChromatograph::ForEachElement(Visit visit) {
    using chromatograph_walk::Walk;
    if (visit(static_cast<CElement&>(*this)) || Walk(Thermostats, visit) || Walk(Taps, visit) ||
        Walk(Clapans, visit) || Walk(Vaporizers, visit) || Walk(CommonElements, visit) || Walk(Channels, visit) ||
        Walk(Detectors, visit) || Walk(SingleTherms, visit)) {
        return true;
    }
    for (auto& regulator : Regulators) {
        if (visit(static_cast<CElement&>(*regulator))) {
            return true;
        }
        for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
            if (visit(static_cast<CElement&>(regulator->GetGasChannel(c)))) {
                return true;
            }
        }
    }
    return Walk(Doors, visit) || Walk(GasIndicators, visit) || Walk(Injectors, visit) || Walk(InPorts, visit) ||
           Walk(ExtDevs, visit);
}
