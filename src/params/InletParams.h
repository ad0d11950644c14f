// What the injector and in-port tables share: the carrier follow-up and the regulators they name.
#pragma once
// What the injector and in-port tables share: the carrier follow-up after a change of the column or its carrier,
// and the passes of a row to one of the inlet's gas channels or regulators.
#include <cstdint>
#include <string>

#include "params/ElementParams.h"

class CChromatograph;
class CElement;
class CInjector;
class CPanel;
class CRegulator;

// A capillary injector's carrier programme follows a change of its column or carrier gas in every method slot,
// and each PC hears of its own copy. With `deadTime` each pass also derives the dead time for `callSlot`.
// A packed-column injector changes nothing.
void RunInjectorCarrierFollowUp(CPanel& panel, CChromatograph& chromatograph, CInjector& injector, uint8_t callSlot,
                                bool deadTime);

// The regulator an int value names by board number (high byte) and channel on the board (low byte); null for
// none, and for a number beyond 16 bits.
CRegulator* FindInletRegulator(CChromatograph& chromatograph, const ParamValue& value);

// The same request addressed to another element of the inlet (a gas channel, a regulator).
inline ElementParamRequest PassedRequest(const ElementParamRequest& request, CElement& target) {
    return {request.panel,  request.chromatograph, target,        request.addrClass,
            request.param,  request.sub,           request.source, request.slot};
}
