// The accessories' parameters: the dispatch by kind to one table per kind, the change marks, and the rows every
// kind shares (version, events, error number).
#include "accessories/ExtDev.h"
#include "model/LangStringNumbers.h"
#include "model/LangStrings.h"
#include "params/ElementParams.h"
#include "params/ExtDevRows.h"

namespace {

constexpr uint32_t kExtParamVersion = 365;
constexpr uint32_t kExtParamErrorNumber = 1800;

// The event and error notices a kind answers; each reads "1".
constexpr uint32_t kAlsEvents[] = {1400, 1401, 1700, 1701, 1702, 1703, 1704, 1705, 1706};
constexpr uint32_t kAvsEvents[] = {1400, 1401, 1700, 1711, 1712, 1713, 1714, 1723, 1725, 1727};
constexpr uint32_t kAgsEvents[] = {1400, 1401, 1700, 1711, 1712, 1713, 1714};
constexpr uint32_t kConditionerEvents[] = {1400, 1401, 1700, 1731, 1732};
constexpr uint32_t kTDesorberEvents[] = {1400, 1401, 1700, 1713, 1741, 1742, 1743, 1745, 1746, 1747, 1748, 1749};
constexpr uint32_t kPlainExtEvents[] = {1400, 1401};

struct ExtDevKindEntry {
    uint16_t kind;
    // Null until the kind's rows are written: such a kind answers the shared rows alone.
    const ExtDevTable* table;
    bool markAfterStore;  // the conditioner marks once the value is stored
    bool hasVersion;      // 365 "Version"
    bool hasErrorNumber;  // 1800 "ErrorNumber"
    std::span<const uint32_t> events;
};

// One entry per kind, AS and ASD sharing one table. A kind's table is declared in ExtDevRows.h and defined in a
// source of its own beside this one.
// clang-format off
constexpr ExtDevKindEntry kExtDevKinds[] = {
    {EXT_DEV_AS,  &kAlsParamTable,          false, true,  false, kAlsEvents},
    {EXT_DEV_HSS, &kAvsParamTable,          false, true,  false, kAvsEvents},
    {EXT_DEV_GAS, &kAgsParamTable,          false, true,  false, kAgsEvents},
    {EXT_DEV_CND, &kConditionerParamTable,  true,  true,  false, kConditionerEvents},
    {EXT_DEV_TDS, &kTDesorberParamTable,    false, true,  false, kTDesorberEvents},
    {EXT_DEV_PYR, &kPyrolysisParamTable,    false, false, false, kPlainExtEvents},
    {EXT_DEV_ASD, &kAlsParamTable,          false, true,  false, kAlsEvents},
    {EXT_DEV_BON, &kBonParamTable,          false, false, false, kPlainExtEvents},
    {EXT_DEV_PRL, &kPyrolysisPbParamTable,  false, false, false, kPlainExtEvents},
    {EXT_DEV_DES, &kDesorberPbParamTable,   false, true,  true,  kPlainExtEvents},
    {EXT_DEV_HS,  &kHydroSensorParamTable,  false, true,  true,  kPlainExtEvents},
    {EXT_DEV_CHB, &kCryoHubParamTable,      false, true,  true,  kPlainExtEvents},
    {EXT_DEV_ED,  &kManualExtDevParamTable, false, false, false, {}},
};
// clang-format on

const ExtDevKindEntry* FindExtDevKind(uint16_t kind) {
    for (const ExtDevKindEntry& entry : kExtDevKinds) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

// The kind's row of the parameter, for a device of the kind's class; null otherwise.
const ExtDevRow* FindExtDevRow(const ExtDevKindEntry& entry, const CExtDev& device, uint32_t param) {
    if (entry.table == nullptr || !entry.table->isOfKind(device)) {
        return nullptr;
    }
    for (const ExtDevRow& row : entry.table->rows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

void MakeExtDevMark(CExtDev& device, ExtDevMark mark, const ElementParamRequest& request) {
    if (mark == EXT_MARK_METHOD && request.addrClass == 0 && request.slot == METHOD_SLOT_WORK) {
        device.SetMethodChanged();
    } else if (mark == EXT_MARK_CONFIG) {
        device.SetConfigChanged();
    }
}

bool AnswersEvent(const ExtDevKindEntry& entry, uint32_t param) {
    for (const uint32_t event : entry.events) {
        if (event == param) {
            return true;
        }
    }
    return false;
}

}  // namespace

void SetExtDevParam(const ElementParamRequest& request, const ParamValue& value) {
    auto* device = TableElement<CExtDev>(request);
    const ExtDevKindEntry* entry = device != nullptr ? FindExtDevKind(device->GetSubType()) : nullptr;
    const ExtDevRow* row = entry != nullptr ? FindExtDevRow(*entry, *device, request.param) : nullptr;
    if (row == nullptr || row->set == nullptr) {
        return;
    }
    // A mark is made whether or not the value parses: the device is sent what it holds either way.
    if (!entry->markAfterStore) {
        MakeExtDevMark(*device, row->mark, request);
    }
    row->set(*device, request, value);
    if (entry->markAfterStore) {
        MakeExtDevMark(*device, row->mark, request);
    }
}

void GetExtDevParam(const ElementParamRequest& request, std::string& out) {
    auto* device = TableElement<CExtDev>(request);
    const ExtDevKindEntry* entry = device != nullptr ? FindExtDevKind(device->GetSubType()) : nullptr;
    if (entry == nullptr) {
        return;
    }
    if (const ExtDevRow* row = FindExtDevRow(*entry, *device, request.param)) {
        if (row->get != nullptr) {
            row->get(*device, request, out);
        }
        return;
    }
    if (request.param == kExtParamVersion && entry->hasVersion) {
        const std::string version = device->GetVersion();
        out = version.empty() ? GetLangString(kLangNoVersion, 0) : version;
    } else if (request.param == kExtParamErrorNumber && entry->hasErrorNumber) {
        FormatParam(out, "%d", static_cast<int>(request.sub));
    } else if (AnswersEvent(*entry, request.param)) {
        out.assign(1, '1');
    }
}
