// The injector's column description, in-port regulators, gas channels and method values.
#include "model/Injector.h"

#include "base/NumberConversion.h"
#include "base/TextUtils.h"
#include "model/InPort.h"
#include "platform/Console.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

// A new injector starts as subtype 0, which GetColumnType reports as a packed column.
CInjector::CInjector() { SetSubType(0); }

// The selector is ignored: every regulator of the injector reports the carrier's gas type, or 0
// when there is no carrier.
uint8_t CInjector::GetGasTypeForReg(uint8_t) { return GetGasType(); }

void CInjector::CopyMethod(uint8_t destination, uint8_t source) {
    // An out-of-range slot on either side makes the whole copy a no-op, so nothing is half copied.
    if (destination >= kMethodSlotCount || source >= kMethodSlotCount) {
        return;
    }
    // Each gas kind is resolved through the in-port's regulators, and a kind with no channel is
    // skipped quietly; FindGasChannel is used here because GetGasChannel would print an error line
    // for each missing kind.
    for (uint8_t kind = 0; kind < kGasKindCount; ++kind) {
        if (CGasChannel* channel = FindGasChannel(kind)) {
            channel->SetProgram(destination, channel->GetProgram(source));
            channel->SetMode(destination, channel->GetMode(source));
            channel->SetPrelaunch(destination, channel->GetPrelaunch(source));
        }
    }
    // The split ratio and the in-port settings live on the in-port, not on the channels; without
    // an in-port only the channel values above are copied.
    SetDivision(destination, GetDivision(source));
    if (InPort != nullptr) {
        InPort->SetGasSaver(destination, InPort->GetGasSaver(source));
        InPort->SetSplitMode(destination, InPort->GetSplitMode(source));
        InPort->SetSeptumPurge(destination, InPort->GetSeptumPurge(source));
        InPort->SetSampleVolume(destination, InPort->GetSampleVolume(source));
        InPort->SetSolventType(destination, InPort->GetSolventType(source));
    }
}

void CInjector::SetColumnLength(float metres) {
    // Stored as hundredths after truncation; the small offset lifts a value whose float form falls
    // just short of a hundredth step over it, so 30.0 m gives 3000.05 and stores 3000.
    float product = (metres + 0.0005f) * 100.0f;
    ColumnLength = model::TruncToUint32(product);
}

void CInjector::SetColumnDiametr(float millimetres) {
    // Same scheme as the length: 0.25 mm gives 25.05, stores 25 and reads back as 0.25.
    float product = (millimetres + 0.0005f) * 100.0f;
    ColumnDiametr = model::TruncToUint32(product);
}

void CInjector::SetPressureInOut(float kilopascals) {
    // Pascals with no rounding offset: 98.5 kPa stores 98500.
    float product = kilopascals * 1000.0f;
    PressureInOut = model::TruncToUint32(product);
}

void CInjector::SetInjectorName(const std::string& name) { AssignWithoutControlBytes(InjectorName, name); }

void CInjector::SetDeadTime(float minutes) {
    // Hundredths of a minute: 1.5 minutes stores 150, which GetDeadTime reads back as 1.5.
    float product = minutes * 100.0f;
    DeadTime = model::TruncToUint32(product);
}

void CInjector::SetInPortRegulator(uint8_t slot, CRegulator* regulator) {
    if (InPort != nullptr) {
        InPort->SetRegulator(slot, regulator);
    }
}

CRegulator* CInjector::GetInPortRegulator(uint8_t slot) const {
    return InPort != nullptr ? InPort->GetRegulator(slot) : nullptr;
}

bool CInjector::HasInPortRegulator(uint8_t slot) const { return InPort != nullptr && InPort->HasRegulator(slot); }

void CInjector::ClearInPortRegulator(uint8_t slot) {
    if (InPort != nullptr) {
        InPort->ClearRegulator(slot);
    }
}

void CInjector::SetDivision(uint8_t slot, float ratio) {
    if (InPort != nullptr) {
        InPort->SetDivision(slot, ratio);
    }
}

float CInjector::GetDivision(uint8_t slot) const { return InPort != nullptr ? InPort->GetDivision(slot) : 0.0f; }

void CInjector::SetLeaklessControl(uint32_t v) {
    if (InPort != nullptr) {
        InPort->SetLeaklessControl(v);
    }
}

uint32_t CInjector::GetLeaklessControl() const { return InPort != nullptr ? InPort->GetLeaklessControl() : 0; }

void CInjector::SetLeaklessValue(float v) {
    if (InPort != nullptr) {
        InPort->SetLeaklessValue(v);
    }
}

float CInjector::GetLeaklessValue() const { return InPort != nullptr ? InPort->GetLeaklessValue() : 0.0f; }

void CInjector::SetUseOldGasBoard(uint8_t v) {
    if (InPort != nullptr) {
        InPort->SetUseOldGasBoard(v);
    }
}

uint8_t CInjector::GetUseOldGasBoard() const { return InPort != nullptr ? InPort->GetUseOldGasBoard() : 0; }

// The three kinds map onto the in-port's regulator slots 0-2; any other kind, or no in-port, gives
// null.
CGasChannel* CInjector::FindGasChannel(uint8_t kind) const {
    if (InPort == nullptr) {
        return nullptr;
    }
    CRegulator* first = InPort->GetRegulator(0);
    switch (kind) {
        case INJ_GAS_CARRIER:
            // The carrier is the first channel of the regulator in slot 0.
            return first != nullptr ? &first->GetGasChannel(0) : nullptr;
        case INJ_GAS_SECOND:
            // A multi-channel regulator in slot 0 serves the second gas from its channel 1; only
            // when it has a single channel is the regulator in slot 1 consulted.
            if (first != nullptr && first->GetChannelCount() > 1) {
                return &first->GetGasChannel(1);
            }
            if (CRegulator* second = InPort->GetRegulator(1)) {
                return &second->GetGasChannel(0);
            }
            return nullptr;
        case INJ_GAS_THIRD:
            // Unlike an element's gas index 2, a three-channel regulator in slot 0 does not serve it.
            if (CRegulator* third = InPort->GetRegulator(2)) {
                return &third->GetGasChannel(0);
            }
            return nullptr;
        default:
            return nullptr;
    }
}

CGasChannel* CInjector::GetGasChannel(uint8_t kind) const {
    CGasChannel* channel = FindGasChannel(kind);
    if (channel == nullptr) {
        // The error is printed on every failed lookup and null is still returned, so callers must
        // check the result.
        platform::Con().Printf("ERROR: CInjector::GetGasChannel %d\n", kind);
    }
    return channel;
}

void CInjector::SetGasType(uint8_t gasType) {
    if (CGasChannel* carrier = FindGasChannel(INJ_GAS_CARRIER)) {
        carrier->SetGasType(gasType);
    }
}

uint8_t CInjector::GetGasType() const {
    const CGasChannel* carrier = FindGasChannel(INJ_GAS_CARRIER);
    return carrier != nullptr ? carrier->GetGasType() : 0;
}

void CInjector::SetColumnType(uint8_t type) {
    // Any nonzero type becomes capillary, subtype 1.
    SetSubType(type == 0 ? 0 : 1);
    CGasChannel* carrier = FindGasChannel(INJ_GAS_CARRIER);
    if (GetSubType() != 1 || carrier == nullptr) {
        return;
    }
    // Switching to capillary drops carrier modes above 2 in method slots 0-2 back to mode 0, e.g.
    // mode 3 in slot 1 becomes 0; switching to packed leaves the modes untouched.
    for (uint8_t slot = 0; slot < 3; ++slot) {
        if (carrier->GetMode(slot) > 2) {
            carrier->SetMode(slot, 0);
        }
    }
}

uint8_t CInjector::GetColumnGasType(uint8_t, uint8_t slot) const {
    const CGasChannel* carrier = FindGasChannel(INJ_GAS_CARRIER);
    if (carrier == nullptr) {
        return 0;
    }
    // Helium economy applies only for a valid slot; with it on, a carrier in mode 1 or 2 reports
    // gas type 2 whatever its own type, otherwise the carrier's own type is returned.
    if (HeliumEconomy != 0 && slot < kMethodSlotCount) {
        uint8_t mode = carrier->GetMode(slot);
        if (mode == 1 || mode == 2) {
            return 2;
        }
    }
    return carrier->GetGasType();
}

bool CInjector::HasProgram() const {
    // Only the working slot counts: a gas channel, or the in-port's thermostat, has a programme
    // when its prelaunch is set and it has more than one point or isotherm.
    for (uint8_t kind = 0; kind < kGasKindCount; ++kind) {
        const CGasChannel* channel = FindGasChannel(kind);
        if (channel != nullptr && channel->GetPrelaunch(METHOD_SLOT_WORK) != 0 &&
            channel->GetProgramPointCount(METHOD_SLOT_WORK) > 1) {
            return true;
        }
    }
    const CThermostat* thermostat = InPort != nullptr ? InPort->GetThermostat() : nullptr;
    return thermostat != nullptr && thermostat->GetPrelaunch(METHOD_SLOT_WORK) != 0 &&
           thermostat->GetIsoThermsCount(METHOD_SLOT_WORK) > 1;
}

bool CInjector::IsGasChannelReady(uint8_t kind) const {
    const CGasChannel* channel = FindGasChannel(kind);
    // A kind the injector has no channel for counts as ready, so IsReady needs only the channels
    // that exist to be ready.
    return channel == nullptr || channel->IsReady();
}

bool CInjector::IsReady() const {
    for (uint8_t kind = 0; kind < kGasKindCount; ++kind) {
        if (!IsGasChannelReady(kind)) {
            return false;
        }
    }
    return true;
}

bool CInjector::IsLeakDetected() const {
    const CGasChannel* carrier = FindGasChannel(INJ_GAS_CARRIER);
    const CGasChannel* second = FindGasChannel(INJ_GAS_SECOND);
    // Both channels must exist; a found carrier also implies an in-port, which is why InPort is
    // read below without a check.
    if (carrier == nullptr || second == nullptr) {
        return false;
    }
    // Example: a second-channel set point of 3, a column flow of 1.5 and a threshold of 0.5 give
    // 5, so a first reading of 5.2 counts as a leak and 5.0 does not.
    float expected = second->GetDesired() + carrier->GetColumnFlow() + InPort->GetLeaklessValue();
    return carrier->GetFirstReading() > expected;
}

bool CInjector::IsCarrierGasPresent() const {
    const CGasChannel* carrier = FindGasChannel(INJ_GAS_CARRIER);
    // No carrier counts as present; otherwise a measured value below 1.0 means absent, e.g. 0.4
    // gives false and 1.0 gives true.
    return carrier == nullptr || !(carrier->GetMeasuredValue() < 1.0f);
}
