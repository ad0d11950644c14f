// The instrument as a whole (class 10): the method flags the commands read, the new method's name, the
// results of the last command, the PC write permission and the confirmation of the configuration.
#include "base/TextUtils.h"
#include "services/MethodIndex.h"
#include "instrument/Panel.h"
#include "params/DeviceParams.h"
#include "platform/Console.h"

namespace {

using InstrumentSetter = void (*)(CPanel& panel, uint32_t sub, const ParamValue& value, ParamSource source);
using InstrumentGetter = void (*)(CPanel& panel, uint32_t sub, std::string& out);

struct InstrumentRow {
    uint32_t param;
    InstrumentSetter set;  // null: nothing is stored
    InstrumentGetter get;  // null: reads "0"
};

void SetSaveCurrMethod(CPanel& p, uint32_t, const ParamValue& v, ParamSource) { p.Methods().SetSaveCurrMethod(v.GetByte()); }
void GetSaveCurrMethod(CPanel& p, uint32_t, std::string& out) { FormatParam(out, "%d", p.Methods().IsSaveCurrMethod()); }
void SetApplyMethod(CPanel& p, uint32_t, const ParamValue& v, ParamSource) { p.Methods().SetApplyMethod(v.GetByte()); }
void GetApplyMethod(CPanel& p, uint32_t, std::string& out) { FormatParam(out, "%d", p.Methods().IsApplyMethod()); }
// The name goes into the method file's lines.
void SetNewMethodName(CPanel& p, uint32_t, const ParamValue& v, ParamSource) { p.Methods().SetNewMethodName(WithoutControlBytes(v.GetText())); }
void GetNewMethodName(CPanel& p, uint32_t, std::string& out) { out = p.Methods().GetNewMethodName(); }
void GetCommandResult(CPanel& p, uint32_t, std::string& out) { FormatParam(out, "%d", p.Status().GetCommandResult()); }

// The methods a PC may load or delete, by their position in the listing; "0" past the last one or without a
// card. The name stays UTF-8, as the PCs take it.
void GetListedMethodName(CPanel& p, uint32_t sub, std::string& out) {
    if (sub < p.GetMethodIndex().Count()) {
        out = p.GetMethodIndex().ListedName(sub);
    }
}

void SetMainUser(CPanel& p, uint32_t, const ParamValue&, ParamSource source) { p.Connections().SetMainUser(static_cast<uint8_t>(source)); }
void SetConfigSignature(CPanel& p, uint32_t, const ParamValue& v, ParamSource source) { p.TakeConfigSignature(source, v.GetText().c_str()); }
void GetConfigSignature(CPanel& p, uint32_t, std::string& out) { FormatParam(out, "%u", p.GetConfigSignature(1)); }
void SetOpenMethodLoad(CPanel& p, uint32_t, const ParamValue&, ParamSource source) { p.OpenMethodLoad(source); }
void SetCloseMethodLoad(CPanel& p, uint32_t, const ParamValue&, ParamSource source) { p.CloseMethodLoad(source); }

// The operator accepts the boards and elements found: the lost ones are forgotten, every present one counts
// as existing, the existing-elements file records them at once, and from now on the power-off does too.
void SetConfirmConfig(CPanel& p, uint32_t, const ParamValue&, ParamSource) {
    p.Records().SetSaveExistOnPowerOff(1);
    p.Records().ClearLostElements();
    if (p.GetChrom() != nullptr) {
        p.MarkAllExisting();
    }
    p.SaveExistElements();
}

// The panel sends the kind or position as its choice byte; a PC sends the number as text counted from 0.
int64_t PanelOrPcNumber(const ParamValue& v, ParamSource source) {
    return source == kSourceUnit ? v.GetByte() : static_cast<int64_t>(LeadingNumber(v.GetText())) + 1;
}

void SetAddDevice(CPanel& p, uint32_t, const ParamValue& v, ParamSource source) {
    platform::Con().Printf("Parametr TYPE_NULL_ADD_DEVICE %d\n", v.GetByte());
    const int64_t kind = PanelOrPcNumber(v, source);
    // Kinds beyond a byte create nothing, like every kind outside the list.
    p.AddDevice(kind >= 0 && kind <= UINT8_MAX ? static_cast<uint8_t>(kind) : 0);
}

void SetRemoveDevice(CPanel& p, uint32_t, const ParamValue& v, ParamSource source) {
    p.RemoveVirtualDevice(PanelOrPcNumber(v, source));
}

// "0" past the list, "-error-" for a position the list counts but cannot find.
void GetVirtualDevName(CPanel& p, uint32_t sub, std::string& out) {
    if (p.GetChrom() == nullptr || sub >= p.GetVirtualDevCount()) {
        return;
    }
    out = p.GetVirtualDevName(static_cast<uint8_t>(sub));
    if (out.empty()) {
        out = "-error-";
    }
}

// The result of the unit's own programming travels in the notice's sub-index.
void GetSelfProgrammingResult(CPanel&, uint32_t sub, std::string& out) {
    platform::Con().Printf("GetParametr TYPE_MESS_NULL_SELF_PROGRAMMING %u\n\n\n\n\n\n\n\n", sub);
    FormatParam(out, "%u", sub);
}

// A notice of a save (and of a run) carries the writer's result as its sub-index: 1 written, else not.
void GetOutcomeNotice(CPanel&, uint32_t sub, std::string& out) { out.assign(1, sub == 1 ? '1' : '0'); }

// clang-format off
constexpr InstrumentRow kInstrumentRows[] = {
    {4,    SetSaveCurrMethod,  GetSaveCurrMethod},         // "MethodSaved"
    {5,    SetApplyMethod,     GetApplyMethod},
    {6,    SetApplyMethod,     GetApplyMethod},
    {7,    SetNewMethodName,   GetNewMethodName},
    {8,    nullptr,            GetCommandResult},          // "SC"
    {9,    nullptr,            GetCommandResult},          // "GC"
    {10,   nullptr,            GetCommandResult},          // "SS"
    {11,   nullptr,            GetCommandResult},          // "SPRG"
    {12,   nullptr,            GetCommandResult},          // "SA"
    {15,   nullptr,            GetCommandResult},
    {16,   SetAddDevice,       nullptr},                   // "AD"
    {17,   SetRemoveDevice,    nullptr},                   // "RD"
    {18,   nullptr,            GetCommandResult},          // "DM"
    {19,   nullptr,            GetCommandResult},
    {20,   nullptr,            GetCommandResult},          // "LM"
    {21,   nullptr,            GetCommandResult},
    {22,   nullptr,            GetCommandResult},
    {23,   nullptr,            GetCommandResult},          // "MB"
    {37,   nullptr,            GetCommandResult},
    {43,   nullptr,            GetCommandResult},
    {32,   nullptr,            GetListedMethodName},       // "LM#"
    {33,   nullptr,            GetListedMethodName},       // "DM#"
    {35,   nullptr,            GetVirtualDevName},         // "RD#"
    {36,   nullptr,            nullptr},                   // "N"
    {46,   SetMainUser,        nullptr},                   // "MainUser="
    {49,   SetConfigSignature, GetConfigSignature},        // "MH~"
    {50,   SetOpenMethodLoad,  nullptr},                   // "BRM"
    {51,   SetCloseMethodLoad, nullptr},                   // "FRM"
    {53,   SetConfirmConfig,   nullptr},                   // "CCC"
    {1420, nullptr,            GetOutcomeNotice},          // "SSC"
    {1421, nullptr,            GetOutcomeNotice},          // "SAC"
    {1422, nullptr,            GetOutcomeNotice},          // "SCC"
    {1423, nullptr,            GetOutcomeNotice},          // "SMC"
    {1424, nullptr,            GetOutcomeNotice},          // "Runned"
    {1426, nullptr,            GetOutcomeNotice},          // "SDC"
    {1427, nullptr,            GetOutcomeNotice},          // "DMC"
    {1428, nullptr,            GetSelfProgrammingResult},  // "SPRGRes"
};
// clang-format on

const InstrumentRow* FindInstrumentRow(uint32_t param) {
    for (const InstrumentRow& row : kInstrumentRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void SetInstrumentParam(CPanel& panel, uint32_t param, uint32_t sub, const ParamValue& value, ParamSource source) {
    const InstrumentRow* row = FindInstrumentRow(param);
    if (row != nullptr && row->set != nullptr) {
        row->set(panel, sub, value, source);
    }
}

void GetInstrumentParam(CPanel& panel, uint32_t param, uint32_t sub, std::string& out) {
    const InstrumentRow* row = FindInstrumentRow(param);
    if (row != nullptr && row->get != nullptr) {
        row->get(panel, sub, out);
    }
}
