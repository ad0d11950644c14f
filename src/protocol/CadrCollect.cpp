// The frame collector's core: vocabulary lookups and the adders of plain, typed, parameter and linked
// entries.
#include "protocol/CadrCollect.h"

#include <algorithm>
#include <array>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "params/ParamAccess.h"
#include "platform/Console.h"
#include "protocol/KeyStrings.h"
#include "services/NameDictionary.h"

namespace {

// Sub-indices a parameter access can address, and so the most values one entry reads.
constexpr uint32_t kMaxEntryValues = kTextCadrValueCapacity;

// The second key of an element's short name.
uint32_t NameSubKey(CElement& element) {
    // Detectors, single thermostats, gas indicators and accessories tell their kinds apart by
    // subtype. Taps tell theirs apart by VirtualType. Every other type shares one name per type,
    // so its second key is 0.
    switch (element.GetType()) {
        case TYPE_DET:
        case TYPE_ST:
        case TYPE_GI:
        case TYPE_ED:
            return element.GetSubType();
        case TYPE_TAP: {
            const auto* tap = dynamic_cast<const CTap*>(&element);
            // An element typed as a tap that is not a CTap falls back to key 0, the same as the
            // default case.
            return tap != nullptr ? tap->GetVirtualType() : 0;
        }
        default:
            return 0;
    }
}

// Method slots whose gas-channel and thermostat parameters go out under the elements they serve; the
// front panel's slots 4 and 5 and the other classes are sent as they are.
bool IsExpandedClass(uint32_t addrClass) { return addrClass <= METHOD_SLOT_COMP3; }

// One expanded entry: under the served element's name and number, the value read at the address given.
bool AddServedEntry(CPanel& panel, TextCadrTable& table, CElement& served, uint32_t addrClass, uint32_t addrNumber,
                    uint32_t paramId, uint16_t connection, uint32_t count, std::string_view prefix) {
    // The entry is named and numbered after the served element, but its value is read at the gas
    // channel's or thermostat's own class and number. So one stored setting appears once under
    // each element it serves.
    return AddParamEntry(panel, table, GetElementTextName(table.DevNames(), served), served.GetCompNumber(), addrClass,
                         addrNumber, paramId, connection, count, prefix);
}

// The entry the table takes next, named and numbered; null on a full table. Not inlined: g++ 12 at -O3
// warns falsely on copying a literal letter into the reused text.
[[gnu::noinline]] TextCadr* BeginEntry(TextCadrTable& table, std::string_view devName, int32_t devNumber, std::string_view typeLetter) {
    // Testing for room first means a full table hands out no slot and the caller gets null without
    // any field being touched.
    if (!TextCadrHasRoom(table)) {
        return nullptr;
    }
    TextCadr& cadr = NextTextCadr(table);
    cadr.DevName = devName;
    // ValuesCount goes back to 0 because the slot may hold an earlier entry, so that entry's
    // values must not carry over into this one.
    cadr.DevNumber = devNumber;
    cadr.TypeLetter = typeLetter;
    cadr.ValuesCount = 0;
    return &cadr;
}

}  // namespace

uint32_t GetParamId(const ParamDictionary& dictionary, std::string_view name) {
    // The id starts at 0, so a name the lookup does not fill in answers 0.
    uint32_t id = 0;
    dictionary.GetId(name, id);
    return id;
}

uint8_t GetParamClass(const ParamDictionary& dictionary, std::string_view name) {
    uint8_t paramClass = 0;
    // The class is found through the id, so an unknown name is looked up as id 0.
    dictionary.GetClass(GetParamId(dictionary, name), paramClass);
    return paramClass;
}

uint8_t GetParamType(const ParamDictionary& dictionary, std::string_view name) {
    uint8_t valueType = 0;
    dictionary.GetType(GetParamId(dictionary, name), valueType);
    return valueType;
}

std::string CCadrCollect::GetParamTextName(const ParamDictionary& dictionary, uint32_t paramId) {
    std::string name;
    if (!dictionary.GetName(paramId, name)) {
        name = "NoNameParam(CCadrCollect::GetParamTextName)_";
        platform::Con().Printf("NoNameParam(CCadrCollect::GetParamTextName) %u%s", static_cast<unsigned>(paramId),
                               "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    }
    return name;
}

std::string_view GetParamTypeLetter(const ParamDictionary& dictionary, uint32_t paramId) {
    uint8_t valueType = 0;
    dictionary.GetType(paramId, valueType);
    // A value type beyond the letter table falls back to the byte letter. For example, type 200
    // with a shorter table gives "i".
    return valueType < KeyStrings::kParamTypeLetters.size() ? KeyStrings::kParamTypeLetters[valueType]
                                                             : KeyStrings::kParamTypeLetters[PARAM_TYPE_BYTE];
}

std::string GetElementTextName(const NameDictionary& names, CElement& element) {
    return GetDevTextName(names, element.GetType(), NameSubKey(element));
}

bool AddIntEntry(TextCadrTable& table, std::string_view devName, std::string_view paramName, int32_t devNumber,
                 std::string_view value) {
    // Plain entries always carry the byte letter "i", whatever their value text holds.
    return AddTypedEntry(table, devName, paramName, devNumber, KeyStrings::kParamTypeLetters[PARAM_TYPE_BYTE], value);
}

bool AddTypedEntry(TextCadrTable& table, std::string_view devName, std::string_view paramName, int32_t devNumber,
                   std::string_view typeLetter, std::string_view value) {
    TextCadr* cadr = BeginEntry(table, devName, devNumber, typeLetter);
    if (cadr == nullptr) {
        return false;
    }
    cadr->ParamName = paramName;
    AddTextCadrValue(*cadr, value);
    return IncTextCadrCount(table);
}

bool AddParamEntry(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                   uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection, uint32_t count,
                   std::string_view prefix) {
    const ParamDictionary& dictionary = table.Params();
    // The type letter comes from the dictionary by parameter number, so the caller never chooses
    // it.
    TextCadr* cadr = BeginEntry(table, devName, devNumber, GetParamTypeLetter(dictionary, paramId));
    if (cadr == nullptr) {
        return false;
    }
    cadr->ParamName = prefix;
    cadr->ParamName += CCadrCollect::GetParamTextName(dictionary, paramId);
    // The count is capped at the entry's capacity. For example, a request for 200 values reads
    // sub-indices 0-119 and stores 120.
    count = std::min(count, kMaxEntryValues);
    if (count == 0) {
        // The entry goes out with its names and no value; the stored text is never sent.
        cadr->Values.Set(0, "0");
    }
    std::string value;
    for (uint32_t sub = 0; sub < count; ++sub) {
        AddTextCadrValue(*cadr, GetParametr(panel, addrClass, addrNumber, paramId, sub, value, connection));
    }
    // The entry counts as added only once the table's count is raised, and the adder's answer is
    // what that step reports.
    return IncTextCadrCount(table);
}

bool AddElementParam(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                     uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection, uint32_t count) {
    // A full table is refused before any element lookup, so neither the plain path nor the
    // expanded path does any work.
    if (!TextCadrHasRoom(table)) {
        return false;
    }
    // Classes above METHOD_SLOT_COMP3 go out as a single entry at the given address, with no
    // element lookup.
    if (!IsExpandedClass(addrClass)) {
        return AddParamEntry(panel, table, devName, devNumber, addrClass, addrNumber, paramId, connection, count, "");
    }
    CChromatograph& chromatograph = *panel.GetChrom();
    CElement* element = chromatograph.GetElement(addrNumber);
    // A method-slot address that names no element adds nothing and answers false, as the header
    // promises.
    if (element == nullptr) {
        return false;
    }
    // Only gas channels and thermostats expand. Any other element in slots 0-3 sends one entry
    // under the caller's name and number.
    switch (element->GetType()) {
        case TYPE_GC:
            return AddLinkedRegulatorParams(panel, table, chromatograph.GetElementsByGasChannel(addrNumber),
                                            addrClass, addrNumber, paramId, connection, count);
        case TYPE_THERM:
            return AddLinkedThermParams(panel, table, chromatograph.GetElementsByThermostat(addrNumber), addrClass,
                                        addrNumber, paramId, connection, count);
        default:
            return AddParamEntry(panel, table, devName, devNumber, addrClass, addrNumber, paramId, connection, count,
                                 "");
    }
}

bool AddLinkedThermParams(CPanel& panel, TextCadrTable& table, const std::deque<CElement*>& elements,
                          uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection,
                          uint32_t count) {
    bool allStored = true;
    for (CElement* element : elements) {
        // Disabled elements are skipped, and skipping one does not make the result false.
        if (element->IsEnabled() != 0) {
            // The adder is called before `&& allStored`, so every remaining element still gets its
            // entry after an earlier one was refused. With the operands swapped, the first failure
            // would stop all later adds.
            allStored = AddServedEntry(panel, table, *element, addrClass, addrNumber, paramId, connection, count,
                                       KeyStrings::kThermPrefix) &&
                        allStored;
        }
    }
    return allStored;
}

bool AddLinkedRegulatorParams(CPanel& panel, TextCadrTable& table, const std::deque<ElementGasPair>& elements,
                              uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, uint16_t connection,
                              uint32_t count) {
    bool allStored = true;
    for (const ElementGasPair& pair : elements) {
        // Gas index 0 and any index out of range go out under the first prefix.
        const std::string_view prefix = pair.gasIndex < KeyStrings::kGasPrefixes.size()
                                            ? KeyStrings::kGasPrefixes[pair.gasIndex]
                                            : KeyStrings::kGasPrefixes[0];
        // As with thermostats, the call comes first so a refused entry does not stop the rest of
        // the list.
        allStored = AddServedEntry(panel, table, *pair.element, addrClass, addrNumber, paramId, connection, count,
                                   prefix) &&
                    allStored;
    }
    return allStored;
}

bool AddStarParamEntry(CPanel& panel, TextCadrTable& table, std::string_view devName, int32_t devNumber,
                       uint32_t addrClass, uint32_t addrNumber, uint32_t paramId, std::string_view paramName,
                       std::string_view typeLetter, uint16_t connection) {
    // The caller supplies both the name and the letter, so neither comes from the dictionary, and
    // exactly one value, sub-index 0, is read.
    TextCadr* cadr = BeginEntry(table, devName, devNumber, typeLetter);
    if (cadr == nullptr) {
        return false;
    }
    cadr->ParamName = paramName;
    cadr->ParamName += '*';
    std::string value;
    AddTextCadrValue(*cadr, GetParametr(panel, addrClass, addrNumber, paramId, 0, value, connection));
    return IncTextCadrCount(table);
}
