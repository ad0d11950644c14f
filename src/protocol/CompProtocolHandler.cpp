// Received entries applied: fixed device names and the name dictionary turned into parameter addresses.
#include "protocol/CompProtocolHandler.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "params/ParamAccess.h"
#include "params/ParamValue.h"
#include "platform/Console.h"
#include "protocol/CadrCollect.h"
#include "protocol/KeyStrings.h"
#include "regulation/GasChannel.h"
#include "regulation/Thermostat.h"

namespace {

// How a fixed device name turns the entry's number into the address number.
enum class NumberRule : uint8_t {
    MinusOne,   // boards are sent by component number, EqualNumber + 1
    Unchanged,  // functional-regulator boards are found by component number itself
    Zero,       // the instrument as a whole
};

struct FixedDevice {
    std::string_view name;
    uint32_t addrClass;
    NumberRule rule;
};

// Tested in this order, before the device-name dictionary.
// clang-format off
constexpr FixedDevice kFixedDevices[] = {
    {KeyStrings::kPowerModule,   TYPE_PM,   NumberRule::MinusOne},
    {KeyStrings::kGasModule,     TYPE_GM,   NumberRule::MinusOne},
    {KeyStrings::kAmplifier,     TYPE_AMP,  NumberRule::MinusOne},
    {KeyStrings::kFuncRegulator, TYPE_FR,   NumberRule::Unchanged},
    {KeyStrings::kAux,           TYPE_AUX,  NumberRule::MinusOne},
    {KeyStrings::kInstrument,    TYPE_NULL, NumberRule::Zero},
};
// clang-format on

struct Target {
    uint32_t addrClass = METHOD_SLOT_WORK;
    uint32_t number = 0;
};

uint32_t AddressNumber(NumberRule rule, int32_t number) {
    switch (rule) {
        case NumberRule::MinusOne:
            // Through 64 bits: number 0 or the lowest int must not overflow; both name no board.
            return static_cast<uint32_t>(static_cast<int64_t>(number) - 1);
        case NumberRule::Unchanged:
            return static_cast<uint32_t>(number);
        case NumberRule::Zero:
            return 0;
    }
    return 0;
}

std::optional<Target> FixedTarget(std::string_view name, int32_t number) {
    for (const FixedDevice& device : kFixedDevices) {
        if (device.name == name) {
            return Target{device.addrClass, AddressNumber(device.rule, number)};
        }
    }
    return std::nullopt;
}

// A prefixed name redirects an element's entry to the gas channel or thermostat serving it; without such a
// gas channel or thermostat the entry stays the element's, name and all.
void ApplyPrefix(CChromatograph& chromatograph, CElement& element, uint32_t& number, std::string& paramName) {
    const std::string_view head = std::string_view(paramName).substr(0, KeyStrings::kThermPrefix.size());
    for (size_t index = 0; index < KeyStrings::kGasPrefixes.size(); ++index) {
        if (head == KeyStrings::kGasPrefixes[index]) {
            if (CGasChannel* gas = chromatograph.GetGasChannelOfElement(&element, static_cast<uint8_t>(index))) {
                number = gas->GetUniqueNumber();
                paramName.erase(0, head.size());
            }
            return;
        }
    }
    if (head == KeyStrings::kThermPrefix) {
        if (CThermostat* thermostat = chromatograph.GetThermostatOfElement(&element)) {
            number = thermostat->GetUniqueNumber();
            paramName.erase(0, head.size());
        }
    }
}

}  // namespace

bool CompProtocolHandler::IsFixedDeviceName(std::string_view name) { return FixedTarget(name, 0).has_value(); }

void CompProtocolHandler::operator()(const CompTextRecord& record, uint16_t connection) const {
    if (connection < 1 || connection > kComputerCount) {
        platform::Con().Printf("CompProtocolHandler: no connection %u\n", static_cast<unsigned>(connection));
        return;
    }
    std::string paramName = record.ParamName;
    std::optional<Target> target = FixedTarget(record.DevName, record.DevNumber);
    if (!target) {
        CChromatograph* chromatograph = panel.GetChrom();
        if (chromatograph == nullptr) {
            return;
        }
        CElement* element = CPanel::GetElementByDevName(names, *chromatograph, record.DevName,
                                                        static_cast<uint32_t>(record.DevNumber));
        if (element == nullptr) {
            return;
        }
        target = Target{METHOD_SLOT_WORK, element->GetUniqueNumber()};
        ApplyPrefix(*chromatograph, *element, target->number, paramName);
    }

    const uint32_t paramId = GetParamId(params, paramName);
    const uint8_t paramClass = GetParamClass(params, paramName);
    const uint8_t valueType = GetParamType(params, paramName);
    const uint32_t count = std::min<uint32_t>(
        {static_cast<uint32_t>(std::max(record.ValuesCount, 0)), static_cast<uint32_t>(record.Values.size()),
         kMaxAppliedValues});

    switch (paramClass) {
        case PARAM_CLASS_METHOD:
        case PARAM_CLASS_CONFIG: {
            // A method value goes into the sending connection's own method copy.
            const uint32_t addrClass = paramClass == PARAM_CLASS_METHOD ? connection : target->addrClass;
            for (uint32_t sub = 0; sub < count; ++sub) {
                const std::string& text = record.Values[sub];
                const ParamValue value = valueType == PARAM_TYPE_BYTE
                                             ? ParamValue::Byte(static_cast<uint8_t>(LeadingNumber(text)))
                                             : ParamValue::Text(text);
                SetParametr(panel, addrClass, target->number, paramId, sub, value, connection);
            }
            break;
        }
        case PARAM_CLASS_COMMAND:
            for (uint32_t i = 0; i < count; ++i) {
                panel.RunCommand(target->addrClass, target->number, paramId,
                                 static_cast<uint16_t>(LeadingNumber(record.Values[i])), connection);
            }
            break;
        case PARAM_CLASS_DATA:
            platform::Con().Print("CompProtocolHandler: PARAM_CLASS_DATA\n");
            // Only the uploading PC feeds its upload, and the acknowledgement is due to it alone.
            if (count > 0 && panel.Transfer().AllowsFrom(CPanel::GetCompOfSource(connection), "a part")) {
                const std::string& part = record.Values[0];
                panel.Transfer().ReceiveFile(reinterpret_cast<const uint8_t*>(part.data()),
                                             static_cast<uint32_t>(part.size()));
                panel.Transfer().SetAckToSend();
            }
            break;
        default:
            // Measured values, physical numbers, errors and events are the unit's to report, not to take.
            break;
    }
}
