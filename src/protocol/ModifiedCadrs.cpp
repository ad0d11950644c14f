// Change notices turned into entries: element, board, instrument and lost-device changes, each by its class.
#include "protocol/ModifiedCadrs.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "params/ParamAccess.h"
#include "platform/Console.h"
#include "protocol/CadrCollect.h"
#include "protocol/ElementCadrsDispatch.h"
#include "protocol/InstrumentCadrs.h"
#include "protocol/KeyStrings.h"
#include "protocol/TextCadr.h"
#include "services/NameDictionary.h"

namespace {

constexpr uint32_t kParamCalibrKoefExt = 686;
constexpr uint32_t kCalibrKoefExtCount = 40;
constexpr uint32_t kParamThermsTypeNum = 776;
constexpr uint32_t kThermsTypeNumCount = 24;
constexpr uint32_t kParamTapsConfig = 779;
constexpr uint32_t kTapsConfigCount = 48;
constexpr uint32_t kParamFansConfig = 778;
constexpr uint32_t kFansConfigCount = 3;
constexpr uint32_t kParamLost = 1401;
constexpr uint32_t kCadrParamMethodList = 32;      // "LM#"
constexpr uint32_t kParamDeletedMethods = 33;  // "DM#"
constexpr uint32_t kParamVirtualDevs = 35;     // "RD#"
constexpr uint32_t kParamAutoLoadMethodName = 90;
constexpr uint32_t kCadrParamIsoTherm = 505;
constexpr uint32_t kCadrParamSwitch = 134;
constexpr uint32_t kParamStart = 208;
constexpr uint32_t kParamStop = 209;
// Records that re-send element frames: one element's methods, every configuration, every method (class 10),
// and the method of a connection's own slot as a whole (98, on the instrument's element address).
constexpr uint32_t kParamResendMethod = 5;
constexpr uint32_t kParamConfigModified = 30;
constexpr uint32_t kParamMethodsModified = 31;
constexpr uint32_t kParamChromMethodModified = 98;

// How many values the notice of a multi-valued parameter carries: factor times the value of the count
// parameter, less one for the step lists whose last step has no rate; a fixed number without a count
// parameter.
struct ValueCountRow {
    uint32_t Param;
    uint32_t CountParam;  // 0: Fixed values
    uint8_t Factor;
    uint8_t LessOne;
    uint8_t Fixed;
};

constexpr std::array<ValueCountRow, 13> kValueCountRows = {{
    { 505,  504, 3, 1, 0},  // "IsoTherm~" by "CountIsoTherm~"
    { 134,  165, 2, 0, 0},  // "Switch~" by "SwitchingsCount~"
    { 469,  466, 3, 1, 0},  // "IsoBar~" by "CountIsoBar~"
    { 490,  466, 3, 1, 0},  // "IsoPress~"
    { 491,  466, 3, 1, 0},  // "IsoSpeed~"
    { 492,  466, 3, 1, 0},  // "IsoFlow~"
    { 470,  467, 3, 1, 0},  // "IsoBarSecond~" by "CountIsoBarSecond~"
    { 471,  468, 3, 1, 0},  // "IsoBarThird~" by "CountIsoBarThird~"
    {1108, 1109, 3, 1, 0},  // "IsoThermB~" by "CountIsoThermB~"
    {1110, 1111, 3, 1, 0},  // "IsoThermC~" by "CountIsoThermC~"
    {  75,    0, 0, 0, 4},  // "IPAddr=": address and mask of eth0 and usb0
    {  95,    0, 0, 0, 3},  // "AuxDev=": modes of the three serial ports
    {  90,    0, 0, 0, 1},  // "AutoLoadMethodName#": "none" and then every method file
}};

// Device names of the virtual device kinds 1-6 that a "Lost" notice of class 18 names.
struct VirtualKindName {
    uint16_t Type;
    uint16_t SubType;
};
constexpr std::array<VirtualKindName, 6> kVirtualKindNames = {{
    {TYPE_TAP,    1},  // 1 virtual tap "MV"
    {TYPE_ED,    12},  // 2 manual external device "ED"
    {TYPE_GI,     0},  // 3 gas indicator "GI"
    {TYPE_GI,     1},  // 4 "PR"
    {TYPE_INJ,    0},  // 5 injector "J"
    {TYPE_INPORT, 0},  // 6 in-port "P"
}};
constexpr const char* kUnknownVirtualDevice = "UnknownVirtDevice";

const ValueCountRow* FindValueCountRow(uint32_t param) {
    for (const ValueCountRow& row : kValueCountRows) {
        if (row.Param == param) {
            return &row;
        }
    }
    return nullptr;
}

std::string ReadValue(CPanel& panel, const ParamAddress& record, uint32_t param, uint32_t sub, uint16_t connection) {
    std::string value;
    GetParametr(panel, record.Class, record.Number, param, sub, value, connection);
    return value;
}

// Step 1: an element parameter, in working values or in this connection's own method copy.
uint16_t CollectElementChange(CPanel& panel, TextCadrTable& table, const ParamAddress& record, uint16_t connection) {
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return 0;
    }
    uint16_t count = 0;
    CElement* element = chrom->GetElement(record.Number);
    if (element == nullptr) {
        return 0;
    }
    if (element->GetType() == TYPE_GC) {
        for (const ElementGasPair& pair : chrom->GetElementsByGasChannel(record.Number)) {
            const std::string prefix(KeyStrings::kGasPrefixes[pair.gasIndex < KeyStrings::kGasPrefixes.size()
                                                                  ? pair.gasIndex
                                                                  : 0]);
            count += AddModifiedParam(panel, table, record, *pair.element, connection, prefix);
        }
    } else if (element->GetType() == TYPE_THERM) {
        for (CElement* heated : chrom->GetElementsByThermostat(record.Number)) {
            if (heated->IsEnabled() == 1) {
                count += AddModifiedParam(panel, table, record, *heated, connection,
                                          std::string(KeyStrings::kThermPrefix));
            }
        }
    } else {
        count += AddModifiedParam(panel, table, record, *element, connection, "");
    }
    // A regulator's calibration goes out once more as the whole table of 40 values.
    if (record.Param == kParamCalibrKoefExt && element->GetType() == TYPE_REG) {
        const std::string devName = GetDevTextName(table.DevNames(), TYPE_REG, 0);
        AddElementParam(panel, table, devName, element->GetCompNumber(), record.Class, record.Number,
                        kParamCalibrKoefExt, connection, kCalibrKoefExtCount);
        ++count;
    }
    return count;
}

// Step 2: a board parameter of classes 11-14.
uint16_t CollectBoardChange(CPanel& panel, TextCadrTable& table, const ParamAddress& record, uint16_t connection) {
    const std::string devName = GetDevTextName(table.DevNames(), record.Class, 0);
    const auto devNumber = static_cast<int32_t>(record.Number + 1);
    switch (record.Param) {
        case kParamThermsTypeNum: {
            if (!TextCadrHasRoom(table)) {
                return 0;
            }
            TextCadr& cadr = NextTextCadr(table);
            // The PCs read these values as a step list, not under the letter of the registration.
            NameTextCadr(cadr, devName, devNumber, KeyStrings::kThermsTypeNum,
                         KeyStrings::kParamTypeLetters[PARAM_TYPE_STEPS]);
            std::string value;
            for (uint32_t k = 0; k < kThermsTypeNumCount; ++k) {
                AddTextCadrValue(cadr, GetParametr(panel, TYPE_PM, record.Number, kParamThermsTypeNum, k, value,
                                                         connection));
            }
            IncTextCadrCount(table);
            return 1;
        }
        case kParamTapsConfig:
            AddElementParam(panel, table, devName, devNumber, TYPE_PM, record.Number, kParamTapsConfig, connection,
                            kTapsConfigCount);
            return 1;
        case kParamFansConfig:
            AddElementParam(panel, table, devName, devNumber, TYPE_PM, record.Number, kParamFansConfig, connection,
                            kFansConfigCount);
            return 1;
        default: {
            int32_t number = devNumber;
            if (record.Class == TYPE_FR) {
                // The PCs know a functional-regulator board by its component number.
                if (CDevice* board = panel.GetIntDeviceByEqualNumber(kBoardFuncRegulator, record.Number)) {
                    number = board->GetCompNumber();
                }
            }
            const std::string value = ReadValue(panel, record, record.Param, record.Sub, connection);
            AddTypedEntry(table, devName, CCadrCollect::GetParamTextName(table.Params(), record.Param), number,
                          GetParamTypeLetter(table.Params(), record.Param), value);
            return 1;
        }
    }
}

// Step 3: an accessory was lost; the number holds its kind (low half) and its port (high half).
uint16_t CollectLostExtDev(CPanel& panel, TextCadrTable& table, const ParamAddress& record, uint16_t connection) {
    const ParamDictionary& params = table.Params();
    const std::string value = ReadValue(panel, record, record.Param, record.Sub, connection);
    AddTypedEntry(table, GetDevTextName(table.DevNames(), TYPE_ED, record.Number & 0xFFFF),
                  CCadrCollect::GetParamTextName(params, record.Param), static_cast<int32_t>((record.Number >> 16) + 1),
                  GetParamTypeLetter(params, record.Param), value);
    return 1;
}

// Step 4: a virtual device was removed; the number holds its kind (low half) and component number (high half).
uint16_t CollectLostVirtual(TextCadrTable& table, const ParamAddress& record) {
    const ParamDictionary& params = table.Params();
    const uint32_t kind = record.Number & 0xFFFF;
    const std::string devName =
        kind >= 1 && kind <= kVirtualKindNames.size()
            ? GetDevTextName(table.DevNames(), kVirtualKindNames[kind - 1].Type,
                             kVirtualKindNames[kind - 1].SubType)
            : std::string(kUnknownVirtualDevice);
    AddTypedEntry(table, devName, CCadrCollect::GetParamTextName(params, record.Param), static_cast<int32_t>(record.Number >> 16),
                  GetParamTypeLetter(params, record.Param), "1");
    return 1;
}

// Step 5: boards were lost. Each element lost with a board is told once; it leaves the list only when its
// notice went in, so a full table tells it with a later record instead of never.
void CollectLostBoards(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    uint8_t i = 0;
    while (i < panel.Records().GetLostElementsCount()) {
        const LostElement& lost = panel.Records().GetLostElement(i);
        if (lost.Origin == 1 &&
            AddElementParam(panel, table, lost.Name, lost.Number, TYPE_NULL, 0, kParamLost, connection, 1)) {
            panel.Records().RemoveLostElement(i);
        } else {
            ++i;
        }
    }
}

// The method slot a connection's own method copy lives in: connections 1-3 their own, any other the working
// values.
uint16_t ConnectionMethodSlot(uint16_t connection) {
    return connection >= METHOD_SLOT_COMP1 && connection <= METHOD_SLOT_COMP3 ? connection
                                                                          : uint16_t{METHOD_SLOT_WORK};
}

// Every element's method frames of `slot`, between the two console lines that show the count before and
// after.
uint16_t CollectAllMethodsResent(CPanel& panel, TextCadrTable& table, uint16_t count, uint16_t connection,
                                 uint16_t slot, const char* notice) {
    platform::Con().Printf("%s %u\n", notice, static_cast<unsigned>(count));
    count = static_cast<uint16_t>(count + CollectAllMethodCadrs(panel, table, connection, slot));
    platform::Con().Printf("2 %s %u\n", notice, static_cast<unsigned>(count));
    return count;
}

// Step 6: a parameter of the instrument as a whole. `count` is what the record's earlier steps counted, which
// the console lines of the whole-instrument records show.
uint16_t CollectInstrumentChange(CPanel& panel, TextCadrTable& table, const ParamAddress& record, uint16_t count,
                                 uint16_t connection) {
    const std::string devName = GetDevTextName(table.DevNames(), TYPE_NULL, 0);
    switch (record.Param) {
        case kParamResendMethod: {
            CChromatograph* chrom = panel.GetChrom();
            CElement* element = chrom != nullptr ? chrom->GetElementByUniqueNumber(record.Number) : nullptr;
            return element != nullptr
                       ? static_cast<uint16_t>(count + CollectElementMethodFamily(panel, table, *element, connection))
                       : count;
        }
        case kParamConfigModified: {
            platform::Con().Printf("TYPE_NULL_CONFIG_MODIFEID %u\n", static_cast<unsigned>(count));
            count = static_cast<uint16_t>(count + CollectAllConfigCadrs(panel, table, connection));
            platform::Con().Printf("2 TYPE_NULL_CONFIG_MODIFEID %u\n", static_cast<unsigned>(count));
            return count;
        }
        case kParamMethodsModified:
            return CollectAllMethodsResent(panel, table, count, connection, METHOD_SLOT_WORK,
                                           "TYPE_NULL_METHOD_MODIFEID");
        case kCadrParamMethodList:
        case kParamDeletedMethods: {
            const uint32_t methods = MethodFilesCount(panel);
            if (methods != 0) {
                AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, record.Param, connection, methods);
            }
            return count;
        }
        case kParamVirtualDevs:
            AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, kParamVirtualDevs, connection,
                            panel.GetVirtualDevCount());
            return count;
        default: {
            // Read at the record's own sub-index: a notice such as "SMC" or "SPRGRes" carries its outcome there.
            std::string value;
            const ParamDictionary& params = table.Params();
            AddTypedEntry(table, devName, CCadrCollect::GetParamTextName(params, record.Param), 1,
                          GetParamTypeLetter(params, record.Param),
                          GetParametr(panel, TYPE_NULL, 0, record.Param, record.Sub, value, connection));
            return static_cast<uint16_t>(count + 1);
        }
    }
}

}  // namespace

uint16_t CollectModifiedCadrs(CPanel& panel, TextCadrTable& table, const ParamAddress& record, uint16_t connection) {
    uint16_t count = 0;
    if (record.Class == METHOD_SLOT_WORK ||
        (record.Class <= METHOD_SLOT_COMP3 && CPanel::IsClassOfComp(static_cast<uint8_t>(record.Class), connection))) {
        count += CollectElementChange(panel, table, record, connection);
        if (record.Param == kParamChromMethodModified) {
            count = CollectAllMethodsResent(panel, table, count, connection, ConnectionMethodSlot(connection),
                                            "TYPE_CHROM_METHOD_MODIFEID");
        }
    }
    switch (record.Class) {
        case TYPE_AMP:
        case TYPE_PM:
        case TYPE_GM:
        case TYPE_FR:
            count += CollectBoardChange(panel, table, record, connection);
            break;
        case ADDR_CLASS_LOST_EXT_DEV:
            count += CollectLostExtDev(panel, table, record, connection);
            break;
        case ADDR_CLASS_LOST_VIRTUAL:
            count += CollectLostVirtual(table, record);
            break;
        case ADDR_CLASS_LOST_BOARD:
            CollectLostBoards(panel, table, connection);
            break;
        case TYPE_NULL:
            count = CollectInstrumentChange(panel, table, record, count, connection);
            break;
        default:
            break;
    }
    return count;
}

uint16_t AddModifiedParam(CPanel& panel, TextCadrTable& table, const ParamAddress& record, CElement& element,
                          uint16_t connection, const std::string& prefix) {
    if (element.IsEnabled() == 0 || !TextCadrHasRoom(table)) {
        return 0;
    }
    const ParamDictionary& params = table.Params();
    TextCadr& cadr = NextTextCadr(table);
    NameTextCadr(cadr, GetElementTextName(table.DevNames(), element), element.GetCompNumber(),
                 prefix + CCadrCollect::GetParamTextName(params, record.Param), GetParamTypeLetter(params, record.Param));
    if (const ValueCountRow* row = FindValueCountRow(record.Param)) {
        const int64_t count =
            row->CountParam == 0
                ? 0
                : std::strtol(ReadValue(panel, record, row->CountParam, 0, connection).c_str(), nullptr, 10);
        // Only the method-name list needs the directory read.
        const uint32_t methodFiles = record.Param == kParamAutoLoadMethodName ? MethodFilesCount(panel) : 0;
        AddModifiedParamValues(panel, cadr, record,
                               ModifiedValueCount(record.Param, count, element, methodFiles).value_or(1), connection);
    } else {
        AddTextCadrValue(cadr, ReadValue(panel, record, record.Param, record.Sub, connection));
    }
    if (record.Param == kParamStart || record.Param == kParamStop) {
        platform::Con().Printf("208 209 -- %u %u %u %u\n", static_cast<unsigned>(record.Class),
                               static_cast<unsigned>(record.Number), static_cast<unsigned>(record.Param),
                               static_cast<unsigned>(record.Sub));
    }
    IncTextCadrCount(table);
    return 1;
}

std::optional<uint16_t> ModifiedValueCount(uint32_t param, int64_t count, const CElement& element,
                                           uint32_t methodFiles) {
    const ValueCountRow* row = FindValueCountRow(param);
    if (row == nullptr) {
        return std::nullopt;
    }
    if (row->CountParam == 0) {
        return param == kParamAutoLoadMethodName ? static_cast<uint16_t>(std::min<uint32_t>(methodFiles, 0xFFFE) + 1)
                                                 : row->Fixed;
    }
    int64_t factor = row->Factor;
    int64_t lessOne = row->LessOne;
    if (param == kCadrParamIsoTherm && element.GetType() == TYPE_ED) {
        lessOne = 0;  // an accessory's temperature programme keeps the rate of its last step
    }
    const auto* tap = dynamic_cast<const CTap*>(&element);
    if (param == kCadrParamSwitch && tap != nullptr && tap->GetVirtualType() == TAP_MPV_SERIAL) {
        factor = 3;  // such a valve has a second choice value per switching
    }
    // A count of 0, or a text that is no number, reads no value rather than wrapping to 65535 reads.
    const int64_t n = factor * std::clamp<int64_t>(count, 0, 0xFFFF) - lessOne;
    return static_cast<uint16_t>(n <= 0 ? 0 : n > 0xFFFF ? 0xFFFF : n);
}

void AddModifiedParamValues(CPanel& panel, TextCadr& cadr, const ParamAddress& record, uint16_t n,
                            uint16_t connection) {
    std::string value;
    for (uint32_t k = 0; k < n && cadr.ValuesCount < kTextCadrValueCapacity; ++k) {
        AddTextCadrValue(cadr, GetParametr(panel, record.Class, record.Number, record.Param, k, value, connection));
    }
}
