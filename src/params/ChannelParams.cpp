// The parameters of an analysis channel: its method times and switches per method slot, and what belongs to
// the channel itself whatever the slot.

#include "base/TextUtils.h"
#include "instrument/Panel.h"
#include "model/LangStrings.h"
#include "model/Channel.h"
#include "params/ElementParams.h"
#include "model/LangStringNumbers.h"
#include "params/ProgramTimes.h"

namespace {


using Request = ElementParamRequest;
using ChannelSetter = void (*)(CChannel& channel, const Request& request, const ParamValue& value);
using ChannelGetter = void (*)(CChannel& channel, const Request& request, std::string& out);

// One row per parameter number. FindChannelRow returns the first row whose number matches, so if a
// number were listed twice, the later row would never be reached.
struct ChannelRow {
    uint32_t param;
    ChannelSetter set;  // null: read only
    // GetChannelParam calls this without a null test, so every row needs a getter even when it has
    // no setter.
    ChannelGetter get;
};

// Picks the method slot named by the request. Handlers that go through this helper act on that
// slot. Economy, passport permit, the constant rows and the counter ignore the slot and act on the
// channel itself.
ChannelMethod& Slot(CChannel& channel, const Request& request) { return channel.GetMethod(request.slot); }

// The setter and getter reach the same time object of the slot, so a value set here is what the
// getter formats back.
void SetBlowingTime(CChannel& c, const Request& r, const ParamValue& v) { SetTimeInMinutes(Slot(c, r).GetBlowingTime(), v); }
void GetBlowingTime(CChannel& c, const Request& r, std::string& out) { FormatTimeInMinutes(out, Slot(c, r).GetBlowingTime()); }

// The value is narrowed to uint8_t, so an integer outside 0..255 wraps; for example, 257 is stored
// as 1.
void SetPrelaunch(CChannel& c, const Request& r, const ParamValue& v) { Slot(c, r).SetPrelaunch(static_cast<uint8_t>(v.GetInt())); }
void GetPrelaunch(CChannel& c, const Request& r, std::string& out) { FormatParam(out, "%d", Slot(c, r).GetPrelaunch()); }

void GetStage(CChannel& c, const Request& r, std::string& out) {
    // A source of the computer class gets the stage as a bare number. Any other source gets the
    // stage's name from the language table, converted for the display.
    if (CPanel::IsCompClass(r.source)) {
        FormatParam(out, "%d", c.GetDisplayStage());
        return;
    }
    Utf8ToDisplayString(out, GetLangString(kLangStageNames, c.GetDisplayStage()).c_str());
    out.pop_back();  // the zero the conversion appends; the string keeps its own
}

void GetStageTime(CChannel& c, const Request& r, std::string& out) {
    const TimeValue time = c.GetStageTime();
    // A computer source gets decimal minutes, for example 1.50 for a minute and a half. Other
    // sources get zero-padded minutes and seconds, so 1 min 5 s shows as 01:05.
    if (CPanel::IsCompClass(r.source)) {
        FormatParam(out, "%1.2f", static_cast<double>(time.GetValueInMinutes()));
    } else {
        FormatParam(out, "%2.2u:%2.2u", time.GetMinutes(), time.GetSecondsOfMinute());
    }
}

// The slot's programmes follow the new time (and the column may set it). A channel that analyses runs its
// working time, which follows at once.
void SetAnalysisTime(CChannel& c, const Request& r, const ParamValue& v) {
    // An empty result means the value was rejected; the slot and the working slot then stay as
    // they were.
    const std::optional<uint32_t> count = MinutesToTimeCount(v);
    if (!count) {
        return;
    }
    ::SetAnalysisTime(r.panel, c, *count, r.slot);
    // The value is read back from the slot rather than taken from *count, so the working slot gets
    // whatever the call above actually stored.
    if (c.GetDisplayStage() == STAGE_ANALYSIS) {
        c.GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().Set(Slot(c, r).GetAnalysisTime().Get());
    }
}
void GetAnalysisTime(CChannel& c, const Request& r, std::string& out) { FormatTimeInMinutes(out, Slot(c, r).GetAnalysisTime()); }

void SetWaitingTime(CChannel& c, const Request& r, const ParamValue& v) { SetTimeInMinutes(Slot(c, r).GetWaitingTime(), v); }
void GetWaitingTime(CChannel& c, const Request& r, std::string& out) { FormatTimeInMinutes(out, Slot(c, r).GetWaitingTime()); }

void SetBlowing(CChannel& c, const Request& r, const ParamValue& v) { Slot(c, r).SetBlowing(SwitchOf(v)); }
void GetBlowing(CChannel& c, const Request& r, std::string& out) { FormatParam(out, "%d", Slot(c, r).GetBlowing()); }

// Economy time belongs to the channel, so the request's slot is not used.
void SetEconomy(CChannel& c, const Request&, const ParamValue& v) { SetTimeInMinutes(c.GetEconomyTime(), v); }
void GetEconomy(CChannel& c, const Request&, std::string& out) { FormatTimeInMinutes(out, c.GetEconomyTime()); }

void SetEquilibrTime(CChannel& c, const Request& r, const ParamValue& v) { SetTimeInMinutes(Slot(c, r).GetEquilibrTime(), v); }
void GetEquilibrTime(CChannel& c, const Request& r, std::string& out) { FormatTimeInMinutes(out, Slot(c, r).GetEquilibrTime()); }

void SetPassportPermit(CChannel& c, const Request&, const ParamValue& v) { c.SetPassportPermit(static_cast<uint8_t>(v.GetInt())); }
void GetPassportPermit(CChannel& c, const Request&, std::string& out) { FormatParam(out, "%d", c.GetPassportPermit()); }

// Parameters 1389 to 1391 always read "1" and cannot be set.
void GetOne(CChannel&, const Request&, std::string& out) { out.assign(1, '1'); }

void GetCounter(CChannel& c, const Request&, std::string& out) { FormatParam(out, "%u", c.GetCounter()); }

// clang-format off
constexpr ChannelRow kChannelRows[] = {
    {89,   SetBlowingTime,    GetBlowingTime},     // "BlowingTime~"
    {191,  SetPrelaunch,      GetPrelaunch},       // "Prelaunch~"
    {201,  nullptr,           GetStage},           // "Stage"
    {202,  nullptr,           GetStageTime},       // "CST"
    {203,  SetAnalysisTime,   GetAnalysisTime},    // "AnalysisTime~"
    {204,  SetWaitingTime,    GetWaitingTime},     // "WaitingTime~"
    {210,  SetBlowing,        GetBlowing},         // "Blowing~"
    {213,  SetEconomy,        GetEconomy},         // "Economy="
    {214,  SetEquilibrTime,   GetEquilibrTime},    // "EquilibrTime~"
    {215,  SetPassportPermit, GetPassportPermit},  // "PassportPermit="
    {1389, nullptr,           GetOne},
    {1390, nullptr,           GetOne},
    {1391, nullptr,           GetOne},
    {1429, nullptr,           GetCounter},         // "Cnt"
};
// clang-format on

const ChannelRow* FindChannelRow(uint32_t param) {
    // A linear search over the table in row order; it returns null for a number with no row.
    for (const ChannelRow& row : kChannelRows) {
        if (row.param == param) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void SetChannelParam(const ElementParamRequest& request, const ParamValue& value) {
    // Nothing happens when the request names no channel, the number has no row, or the row is read
    // only; no error is reported.
    auto* channel = TableElement<CChannel>(request);
    const ChannelRow* row = FindChannelRow(request.param);
    if (channel != nullptr && row != nullptr && row->set != nullptr) {
        row->set(*channel, request, value);
    }
}

void GetChannelParam(const ElementParamRequest& request, std::string& out) {
    // When no channel or row is found, out is left exactly as the caller passed it.
    auto* channel = TableElement<CChannel>(request);
    const ChannelRow* row = FindChannelRow(request.param);
    if (channel != nullptr && row != nullptr) {
        row->get(*channel, request, out);
    }
}
