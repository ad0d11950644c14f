// The multi-position valve's identity texts and its lookup from a tap.
#include "model/MultiPosValve.h"

#include "base/TextUtils.h"

// The dynamic_cast gives null when the tap's dynamic type is neither CMultiPosValve nor derived
// from it.
const CMultiPosValve* MultiPosValveOf(const CTap& tap) { return dynamic_cast<const CMultiPosValve*>(&tap); }

// Reuses the const lookup, then casts the constness back; this is valid because the tap itself is
// non-const here.
CMultiPosValve* MultiPosValveOf(CTap& tap) {
    return const_cast<CMultiPosValve*>(MultiPosValveOf(static_cast<const CTap&>(tap)));
}

// A framed valve (type 101) is numbered by its virtual number and any other by its valve index,
// both counted from 1: valve index 0 gives 1.
uint16_t CMultiPosValve::GetCompNumber() {
    return static_cast<uint16_t>((GetVirtualType() == TAP_MPV_FRAMED ? GetVirtualNumber() : ValveIndex) + 1);
}

void CMultiPosValve::SetVersion(const std::string& text) { AssignWithoutControlBytes(Version, text); }

void CMultiPosValve::SetDate(const std::string& text) { AssignWithoutControlBytes(Date, text); }

void CMultiPosValve::SetValveName(const std::string& name) { AssignWithoutControlBytes(ValveName, name); }

bool CMultiPosValve::HasWT() const {
    // Starting at 3 and looking one back makes index 2 the earliest W that can match: "ABWT"
    // returns true, while "AWT" (W at 1) returns false.
    for (size_t i = 3; i < ValveName.size(); ++i) {
        if (ValveName[i] == 'T' && ValveName[i - 1] == 'W') {
            return true;
        }
    }
    return false;
}
