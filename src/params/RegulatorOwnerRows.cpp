// The regulator, gas type and gas channel rows shared by the elements that hold regulators.
#include "params/RegulatorOwnerRows.h"

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/RegulatorOwner.h"
#include "model/Switcher.h"
#include "params/ElementRoutines.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"

// Only the low 16 bits of the value reach the lookup, so 0x10203 is looked up as 0x0203 (board 2,
// channel 3). A null result is returned as it is and nothing is unlinked.
CRegulator* TakeRegulatorByPhysNumber(const ElementParamRequest& request, const ParamValue& value) {
    const auto number = static_cast<uint16_t>(value.GetInt());
    CRegulator* regulator = request.chromatograph.GetRegByPhysNumberWithBoard(number);
    if (regulator != nullptr) {
        request.chromatograph.UnlinkRegulator(regulator, 0, 0);
    }
    return regulator;
}

// An empty slot leaves `out` exactly as the caller passed it. The same reference is returned, so
// the call can be chained.
std::string& GetRegulatorPhysNumber(const CRegulatorOwner& owner, uint8_t slot, std::string& out) {
    if (const CRegulator* regulator = owner.GetRegulator(slot)) {
        FormatParam(out, "%d", regulator->GetPhysicalNumberWithBoard());
    }
    return out;
}

// The bound check guards the narrowing to uint8_t. Without it, sub 256 would become 0 and read the
// first gas-board regulator.
std::string& GetGasBoardRegulatorByIndex(const ElementParamRequest& request, std::string& out) {
    if (request.sub <= UINT8_MAX) {
        GetRegPhysNumberByIndex(request.panel, REG_SELECT_GM, static_cast<uint8_t>(request.sub), out);
    }
    return out;
}

// The value is clamped before it is stored: with highest 5, a value of 9 stores 5 and a value of 3
// stores 3. Any gasIndex other than 0 sets the second gas type.
void SetOwnerGasType(CRegulatorOwner& owner, uint8_t gasIndex, const ParamValue& value, uint8_t highest) {
    const uint8_t gasType = value.GetByte() > highest ? highest : value.GetByte();
    if (gasIndex == 0) {
        owner.SetGasType(gasType);
    } else {
        owner.SetGasTypeSecond(gasType);
    }
}

// The number shown is one-based: a channel whose EqualNumber is 0 prints "1".
std::string& GetOwnerGasChannelNumber(const CRegulatorOwner& owner, uint8_t gasIndex, std::string& out) {
    if (const CGasChannel* channel = owner.GetGasChannel(gasIndex)) {
        FormatParam(out, "%u", channel->GetEqualNumber() + 1);
    }
    return out;
}

namespace {

// Every field of the request is copied except the element, source and slot. The target's handler
// therefore sees the same panel, chromatograph, address class, parameter and sub-index.
ElementParamRequest PassedOn(const ElementParamRequest& request, CElement& target, ParamSource source,
                             uint8_t slot) {
    return {request.panel, request.chromatograph, target, request.addrClass, request.param, request.sub, source,
            slot};
}

// Keeps only the low 8 bits of the source. The read paths below pass this on, while the write
// paths pass the source unchanged.
ParamSource LowByteOf(ParamSource source) { return static_cast<uint8_t>(source); }

}  // namespace

void SetOwnerGasChannelParam(const ElementParamRequest& request, const CRegulatorOwner& owner, uint8_t gasIndex,
                             const ParamValue& value) {
    if (CGasChannel* channel = owner.GetGasChannel(gasIndex)) {
        SetGasChannelParam(PassedOn(request, *channel, request.source, request.slot), value);
    }
}

void GetOwnerGasChannelParam(const ElementParamRequest& request, const CRegulatorOwner& owner, uint8_t gasIndex,
                             std::string& out) {
    if (CGasChannel* channel = owner.GetGasChannel(gasIndex)) {
        GetGasChannelParam(PassedOn(request, *channel, LowByteOf(request.source), request.slot), out);
    }
}

// Regulator slot 0 is always the one used. The `slot` argument is the method slot handed to the
// regulator's handler, not a regulator slot.
void SetOwnerRegulatorParam(const ElementParamRequest& request, const CRegulatorOwner& owner, ParamSource source,
                            uint8_t slot, const ParamValue& value) {
    if (CRegulator* regulator = owner.GetRegulator(0)) {
        SetRegulatorParam(PassedOn(request, *regulator, source, slot), value);
    }
}

void GetOwnerRegulatorParam(const ElementParamRequest& request, const CRegulatorOwner& owner, std::string& out) {
    if (CRegulator* regulator = owner.GetRegulator(0)) {
        GetRegulatorParam(PassedOn(request, *regulator, LowByteOf(request.source), request.slot), out);
    }
}

// The sub-index counts fields across steps. With three fields, sub 7 is step 2, field 1
// (position); with two fields, sub 7 is step 3, field 1 (time).
std::string& GetSwitchingField(const CSwitcher& switcher, uint8_t slot, uint32_t sub, bool threeFields,
                               std::string& out) {
    const uint32_t fields = threeFields ? 3 : 2;
    // No programme reaches step 65535: a larger index reads the default step as that one does.
    const uint32_t index = sub / fields;
    const Switching& step = switcher.GetSwitching(slot, static_cast<uint16_t>(index > UINT16_MAX ? UINT16_MAX : index));
    const uint32_t field = sub % fields;
    if (field == 0) {
        return FormatParam(out, "%d", step.IsEnabled());
    }
    // With two fields this branch catches field 1, so the position branch is reached only when
    // there are three fields.
    if (field == fields - 1) {
        return FormatTimeInMinutes(out, step.GetTime());
    }
    return FormatParam(out, "%d", step.GetPosition());
}
