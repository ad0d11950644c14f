// The parameters of the accessories whose method is built around temperature programmes: the pyrolyser (PYR),
// the BON accessory, the programme pyrolyser with its programmes A, B and C (PRL) and the programme desorber
// (DES). A programme is read and written through two rows: its step count and its steps by sub-index.
#include "accessories/BON.h"
#include "accessories/DesorberPB.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TenthsField.h"
#include "params/ExtDevRows.h"

namespace {

using Request = ElementParamRequest;

// Step rows: sub-index s is field s % 3 (value, time, rate) of step s / 3. Only the first three steps can be
// written this way, and only those the programme has.
constexpr uint32_t kProgFieldsPerStep = 3;
// Writes reach sub-indices 0 to 8 only. Sub 9 names step 3, which SetProgStep drops, though
// GetProgStep still reads it.
constexpr uint32_t kProgWritableSteps = 3;

// How a kind reaches the programme a row names: its step count, the count operation of its record (which keeps
// the record's minimum and, for the desorber, clears its temperatures) and its steps.
struct PyrolysisProgram {
    // The cast matches the device kind that the table at the end of this file pairs these rows
    // with. The record is the method slot's own, so each slot keeps its own programme.
    static PyrolysisMethodRecord& Of(CExtDev& d, const Request& r) { return *static_cast<CPyrolysis&>(d).GetMethod(r.slot); }
    static uint16_t Count(CExtDev& d, const Request& r) { return Of(d, r).GetStepCount(); }
    static void SetCount(CExtDev& d, const Request& r, uint16_t n) { Of(d, r).SetStepCount(n); }
    static IsoTherm* Step(CExtDev& d, const Request& r, uint32_t n) { return Of(d, r).FindStep(n); }
};

// Reaches the BON record the same way as the pyrolyser, through its single step count and
// FindStep.
struct BonProgram {
    static BonMethodRecord& Of(CExtDev& d, const Request& r) { return *static_cast<CBON&>(d).GetMethod(r.slot); }
    static uint16_t Count(CExtDev& d, const Request& r) { return Of(d, r).GetStepCount(); }
    static void SetCount(CExtDev& d, const Request& r, uint16_t n) { Of(d, r).SetStepCount(n); }
    static IsoTherm* Step(CExtDev& d, const Request& r, uint32_t n) { return Of(d, r).FindStep(n); }
};

// Program picks which of the record's programmes a row reaches: 0, 1 and 2 are the PrlA, PrlB and
// PrlC aliases below. The count and the steps are both indexed by it.
template <uint8_t Program>
struct PyrolysisPbProgram {
    static PyrolysisPBMethodRecord& Of(CExtDev& d, const Request& r) {
        return *static_cast<CPyrolysisPB&>(d).GetMethod(r.slot);
    }
    static uint16_t Count(CExtDev& d, const Request& r) { return Of(d, r).GetStepCount(Program); }
    static void SetCount(CExtDev& d, const Request& r, uint16_t n) { Of(d, r).SetStepCount(Program, n); }
    static IsoTherm* Step(CExtDev& d, const Request& r, uint32_t n) { return Of(d, r).GetProgram(Program).FindStep(n); }
};

// The desorber record holds one programme, reached through GetProgram(); its count goes through
// the record's own SetStepCount.
struct DesorberPbProgram {
    static DesorberPBMethodRecord& Of(CExtDev& d, const Request& r) {
        return *static_cast<CDesorberPB&>(d).GetMethod(r.slot);
    }
    static uint16_t Count(CExtDev& d, const Request& r) { return Of(d, r).GetStepCount(); }
    static void SetCount(CExtDev& d, const Request& r, uint16_t n) { Of(d, r).SetStepCount(n); }
    static IsoTherm* Step(CExtDev& d, const Request& r, uint32_t n) { return Of(d, r).GetProgram().FindStep(n); }
};

// The count keeps the low 16 bits of the integer; the record applies its minimum.
template <typename Program>
void SetProgStepCount(CExtDev& d, const Request& r, const ParamValue& v) {
    // For example, 70000 is stored as 70000 - 65536 = 4464 before the record applies its minimum.
    Program::SetCount(d, r, static_cast<uint16_t>(ExtIntegerForm(v)));
}
template <typename Program>
void GetProgStepCount(CExtDev& d, const Request& r, std::string& out) {
    // The uint16_t count is promoted to int, so "%d" prints it unchanged.
    FormatParam(out, "%d", Program::Count(d, r));
}

template <typename Program>
void SetProgStep(CExtDev& d, const Request& r, const ParamValue& v) {
    // For example, sub 7 gives step 7 / 3 = 2 and field 7 % 3 = 1, which is that step's time.
    const uint32_t n = r.sub / kProgFieldsPerStep;
    // A step at index 3 or above is never looked up, even when the programme has it. A step past
    // the count comes back null and is also ignored.
    IsoTherm* step = n < kProgWritableSteps ? Program::Step(d, r, n) : nullptr;
    if (step == nullptr) {
        return;
    }
    switch (r.sub % kProgFieldsPerStep) {
    case 0:
        // A text that is not a finite number leaves the temperature unchanged. The same holds for
        // the rate below.
        if (const std::optional<float> degrees = v.GetFloat()) {
            step->SetValue(*degrees);
        }
        break;
    case 1:
        // The time travels in minutes; a value that is not a number leaves the step's time as it
        // was.
        SetTimeInMinutes(step->GetTime(), v);
        break;
    // Sub % 3 == 2 is the step's rate.
    default:
        if (const std::optional<float> rate = v.GetFloat()) {
            step->SetRate(*rate);
        }
        break;
    }
}
// A step the programme does not have reads "0".
template <typename Program>
void GetProgStep(CExtDev& d, const Request& r, std::string& out) {
    // Reading has no three-step limit: any step the programme returns can be read.
    const IsoTherm* step = Program::Step(d, r, r.sub / kProgFieldsPerStep);
    if (step == nullptr) {
        out.assign(1, '0');
        return;
    }
    switch (r.sub % kProgFieldsPerStep) {
    case 0:
        // The value and the rate print through FormatExtTenths, and the time prints in minutes,
        // mirroring the units SetProgStep takes.
        FormatExtTenths(out, step->GetValue());
        break;
    case 1:
        FormatTimeInMinutes(out, step->GetTime());
        break;
    default:
        FormatExtTenths(out, step->GetRate());
        break;
    }
}

// Tenths of the programme devices' 16-bit fields, taken in single precision; a value beyond the field holds at
// its end.
template <typename Field>
std::optional<Field> ProgTenthsOf(const ParamValue& v) {
    const std::optional<float> number = v.GetFloat();
    if (!number) {
        return std::nullopt;
    }
    // Only numbers reach the clamp; a non-number returns nothing, so every caller keeps the old
    // field value.
    return ClampedTenths<Field>(*number);
}
template <typename Raw>
std::string& FormatProgTenths(std::string& out, Raw tenths) {
    // The raw field counts tenths, so 1234 is shown as 123.4.
    return FormatExtTenths(out, static_cast<float>(tenths) / 10.0f);
}

// Prints one bit as "0" or "1". For example, flags 5 (binary 101) read "1" at bit 2 and "0" at bit
// 1.
void GetProgFlag(std::string& out, uint32_t flags, uint8_t bit) { FormatParam(out, "%d", (flags >> bit) & 1u); }

// PYR ----------------------------------------------------------------------------------------------------------

// clang-format off
constexpr ExtDevRow kPyrolysisRows[] = {
    {504, EXT_MARK_METHOD, SetProgStepCount<PyrolysisProgram>, GetProgStepCount<PyrolysisProgram>},  // "CountIsoTherm~"
    {505, EXT_MARK_METHOD, SetProgStep<PyrolysisProgram>,      GetProgStep<PyrolysisProgram>},       // "IsoTherm~"
};
// clang-format on

// BON ----------------------------------------------------------------------------------------------------------

CBON& BonOf(CExtDev& device) { return static_cast<CBON&>(device); }

// Index selects which measured temperature is shown. The read-only rows below use 0-3 for TPL,
// TCL, TIA and TIB, and 4 for PT.
template <uint8_t Index>
void GetBonMeasured(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenths(out, BonOf(d).GetMeasuredTemp(Index));
}
// The integer goes to CBON::SetLimit as it is; indices 0-5 are the rows 1220-1225. These are
// configuration rows, not per-slot method rows.
template <uint8_t Index>
void SetBonLimit(CExtDev& d, const Request&, const ParamValue& v) {
    BonOf(d).SetLimit(Index, ExtIntegerForm(v));
}
// Reads back the same limit index the matching setter wrote.
template <uint8_t Index>
void GetBonLimit(CExtDev& d, const Request&, std::string& out) {
    FormatParam(out, "%d", BonOf(d).GetLimit(Index));
}

// clang-format off
constexpr ExtDevRow kBonRows[] = {
    {504,  EXT_MARK_METHOD, SetProgStepCount<BonProgram>, GetProgStepCount<BonProgram>},  // "CountIsoTherm~"
    {505,  EXT_MARK_METHOD, SetProgStep<BonProgram>,      GetProgStep<BonProgram>},       // "IsoTherm~"
    {1101, EXT_MARK_NONE,   nullptr,        GetBonMeasured<4>},  // "PT"
    {1220, EXT_MARK_CONFIG, SetBonLimit<0>, GetBonLimit<0>},     // "MaxTempPeltier="
    {1221, EXT_MARK_CONFIG, SetBonLimit<1>, GetBonLimit<1>},     // "MaxTempInlet="
    {1222, EXT_MARK_CONFIG, SetBonLimit<2>, GetBonLimit<2>},     // "MaxTempCoolant="
    {1223, EXT_MARK_CONFIG, SetBonLimit<3>, GetBonLimit<3>},     // "MaxTimePressure="
    {1224, EXT_MARK_CONFIG, SetBonLimit<4>, GetBonLimit<4>},     // "MaxTimePeltier="
    {1225, EXT_MARK_CONFIG, SetBonLimit<5>, GetBonLimit<5>},     // "MaxTimeCoolant="
    {1226, EXT_MARK_NONE,   nullptr,        GetBonMeasured<0>},  // "TPL"
    {1227, EXT_MARK_NONE,   nullptr,        GetBonMeasured<1>},  // "TCL"
    {1228, EXT_MARK_NONE,   nullptr,        GetBonMeasured<2>},  // "TIA"
    {1229, EXT_MARK_NONE,   nullptr,        GetBonMeasured<3>},  // "TIB"
};
// clang-format on

// PRL ----------------------------------------------------------------------------------------------------------

// The baking time and temperature belong to the device: the same for every slot.
CPyrolysisPB& PrlOf(CExtDev& device) { return static_cast<CPyrolysisPB&>(device); }

// These take no slot: rows 1112 and 1113 reach the same device value whatever slot a request
// names, even though the rows are marked as method rows.
void SetPrlBakingTime(CExtDev& d, const Request&, const ParamValue& v) { SetTimeInSeconds(PrlOf(d).GetBakingTime(), v); }
void GetPrlBakingTime(CExtDev& d, const Request&, std::string& out) { FormatTimeInSeconds(out, PrlOf(d).GetBakingTime()); }
// A non-number leaves the baking temperature as it was. Because the field is unsigned, a negative
// value holds at 0.
void SetPrlBakingTemp(CExtDev& d, const Request&, const ParamValue& v) {
    if (const std::optional<uint16_t> tenths = ProgTenthsOf<uint16_t>(v)) {
        PrlOf(d).SetBakingTemp(*tenths);
    }
}
// The stored tenths are shown in degrees.
void GetPrlBakingTemp(CExtDev& d, const Request&, std::string& out) { FormatProgTenths(out, PrlOf(d).GetBakingTemp()); }
// CMN, CIN and CPWR are read-only counts shown as integers. CIT prints as a time in seconds.
void GetPrlCMN(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", PrlOf(d).GetCMN()); }
void GetPrlCIN(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", PrlOf(d).GetCIN()); }
void GetPrlCIT(CExtDev& d, const Request&, std::string& out) { FormatTimeInSeconds(out, PrlOf(d).GetCIT()); }
void GetPrlCPWR(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", PrlOf(d).GetCPWR()); }
// Bits 0, 1 and 2 of the device's status flags are the BKS, TPS and HTS rows.
template <uint8_t Bit>
void GetPrlStatusBit(CExtDev& d, const Request&, std::string& out) { GetProgFlag(out, PrlOf(d).GetStatusFlags(), Bit); }

using PrlA = PyrolysisPbProgram<0>;
using PrlB = PyrolysisPbProgram<1>;
using PrlC = PyrolysisPbProgram<2>;

// clang-format off
constexpr ExtDevRow kPyrolysisPbRows[] = {
    {504,  EXT_MARK_METHOD, SetProgStepCount<PrlA>, GetProgStepCount<PrlA>},  // "CountIsoTherm~"
    {505,  EXT_MARK_METHOD, SetProgStep<PrlA>,      GetProgStep<PrlA>},       // "IsoTherm~"
    {1108, EXT_MARK_METHOD, SetProgStep<PrlB>,      GetProgStep<PrlB>},       // "IsoThermB~"
    {1109, EXT_MARK_METHOD, SetProgStepCount<PrlB>, GetProgStepCount<PrlB>},  // "CountIsoThermB~"
    {1110, EXT_MARK_METHOD, SetProgStep<PrlC>,      GetProgStep<PrlC>},       // "IsoThermC~"
    {1111, EXT_MARK_METHOD, SetProgStepCount<PrlC>, GetProgStepCount<PrlC>},  // "CountIsoThermC~"
    {1112, EXT_MARK_METHOD, SetPrlBakingTime,       GetPrlBakingTime},        // "BakingTime~"
    {1113, EXT_MARK_METHOD, SetPrlBakingTemp,       GetPrlBakingTemp},        // "BakingTemp~"
    {1114, EXT_MARK_NONE,   nullptr,                GetPrlCMN},               // "CMN"
    {1115, EXT_MARK_NONE,   nullptr,                GetPrlCIN},               // "CIN"
    {1117, EXT_MARK_NONE,   nullptr,                GetPrlCIT},               // "CIT"
    {1118, EXT_MARK_NONE,   nullptr,                GetPrlCPWR},              // "CPWR"
    {1119, EXT_MARK_NONE,   nullptr,                GetPrlStatusBit<0>},      // "BKS"
    {1120, EXT_MARK_NONE,   nullptr,                GetPrlStatusBit<1>},      // "TPS"
    {1121, EXT_MARK_NONE,   nullptr,                GetPrlStatusBit<2>},      // "HTS"
};
// clang-format on

// DES ----------------------------------------------------------------------------------------------------------

CDesorberPB& DesOf(CExtDev& device) { return static_cast<CDesorberPB&>(device); }
// Every desorber method row goes through this to the slot's record. Measured values and status
// bits read the device itself.
DesorberPBMethodRecord& DesRecord(CExtDev& device, const Request& r) { return *DesOf(device).GetMethod(r.slot); }
using DesFields = DesorberPBMethodRecord;

// The setter is chosen by member pointer, so one function serves the transfer line, baking and
// heating temperatures and the speed, all unsigned 16-bit tenths. A non-number changes nothing.
template <void (DesFields::*Set)(uint16_t)>
void SetDesTenths(CExtDev& d, const Request& r, const ParamValue& v) {
    if (const std::optional<uint16_t> tenths = ProgTenthsOf<uint16_t>(v)) {
        (DesRecord(d, r).*Set)(*tenths);
    }
}
// Reads the field its matching setter writes, shown in degrees from its tenths.
template <uint16_t (DesFields::*Get)() const>
void GetDesTenths(CExtDev& d, const Request& r, std::string& out) {
    FormatProgTenths(out, (DesRecord(d, r).*Get)());
}
// The cooling temperature is the signed field. Its clamp therefore admits values below zero, which
// the unsigned fields hold at 0.
void SetDesCoolingTemp(CExtDev& d, const Request& r, const ParamValue& v) {
    if (const std::optional<int16_t> tenths = ProgTenthsOf<int16_t>(v)) {
        DesRecord(d, r).SetCoolingTemp(*tenths);
    }
}
void GetDesCoolingTemp(CExtDev& d, const Request& r, std::string& out) {
    FormatProgTenths(out, DesRecord(d, r).GetCoolingTemp());
}
// The record hands out the TimeValue itself, so the same accessor serves both writing and reading.
// The baking and transfer-line times travel in seconds.
template <TimeValue& (DesFields::*Time)()>
void SetDesSeconds(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTimeInSeconds((DesRecord(d, r).*Time)(), v);
}
template <TimeValue& (DesFields::*Time)()>
void GetDesSeconds(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInSeconds(out, (DesRecord(d, r).*Time)());
}
// The heating time travels in minutes, unlike the desorber's other two times.
void SetDesHeatingTime(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTimeInMinutes(DesRecord(d, r).GetHeatingTime(), v);
}
void GetDesHeatingTime(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInMinutes(out, DesRecord(d, r).GetHeatingTime());
}
void SetDesTDSMode(CExtDev& d, const Request& r, const ParamValue& v) { DesRecord(d, r).SetTDSMode(ExtByteForm(v, 3, 0)); }
void GetDesTDSMode(CExtDev& d, const Request& r, std::string& out) { FormatParam(out, "%d", DesRecord(d, r).GetTDSMode()); }

// Measured indices 0-3 print as plain integers: Md, CIN, PT and ZT.
template <uint8_t Index>
void GetDesMeasured(CExtDev& d, const Request&, std::string& out) {
    FormatParam(out, "%d", DesOf(d).GetMeasuredValue(Index));
}
// Indices 5-7 (UZ*, LT*, IT*) hold tenths and print through FormatExtTenthsCount.
template <uint8_t Index>
void GetDesMeasuredTenths(CExtDev& d, const Request&, std::string& out) {
    FormatExtTenthsCount(out, DesOf(d).GetMeasuredValue(Index));
}
// Rows use bits 1-4 of GetStatusBit: BKS, HIS, HUS and CUS. No row reads bit 0.
template <uint8_t Bit>
void GetDesStatusBit(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", DesOf(d).GetStatusBit(Bit)); }

// clang-format off
constexpr ExtDevRow kDesorberPbRows[] = {
    {504,  EXT_MARK_METHOD, SetProgStepCount<DesorberPbProgram>, GetProgStepCount<DesorberPbProgram>},  // "CountIsoTherm~"
    {505,  EXT_MARK_METHOD, SetProgStep<DesorberPbProgram>,      GetProgStep<DesorberPbProgram>},       // "IsoTherm~"
    {1073, EXT_MARK_METHOD, SetDesTenths<&DesFields::SetTransLineTemp>, GetDesTenths<&DesFields::GetTransLineTemp>},
    {1090, EXT_MARK_METHOD, SetDesHeatingTime,         GetDesHeatingTime},                    // "HeatingTime~"
    {1112, EXT_MARK_METHOD, SetDesSeconds<&DesFields::GetBakingTime>, GetDesSeconds<&DesFields::GetBakingTime>},
    {1113, EXT_MARK_METHOD, SetDesTenths<&DesFields::SetBakingTemp>, GetDesTenths<&DesFields::GetBakingTemp>},
    {1115, EXT_MARK_NONE,   nullptr,                   GetDesMeasured<1>},                    // "CIN"
    {1119, EXT_MARK_NONE,   nullptr,                   GetDesStatusBit<1>},                   // "BKS"
    {1130, EXT_MARK_METHOD, SetDesSeconds<&DesFields::GetTransLineTime>, GetDesSeconds<&DesFields::GetTransLineTime>},
    {1131, EXT_MARK_METHOD, SetDesTenths<&DesFields::SetHeatingTemp>, GetDesTenths<&DesFields::GetHeatingTemp>},
    {1132, EXT_MARK_METHOD, SetDesCoolingTemp,         GetDesCoolingTemp},                    // "CoolingTemp~"
    {1133, EXT_MARK_METHOD, SetDesTenths<&DesFields::SetSpeed>, GetDesTenths<&DesFields::GetSpeed>},  // "Speed~"
    {1136, EXT_MARK_METHOD, SetDesTDSMode,             GetDesTDSMode},                        // "TDSMode~"
    {1137, EXT_MARK_NONE,   nullptr,                   GetDesMeasured<0>},                    // "Md"
    {1142, EXT_MARK_NONE,   nullptr,                   GetDesMeasured<2>},                    // "PT"
    {1143, EXT_MARK_NONE,   nullptr,                   GetDesMeasured<3>},                    // "ZT"
    {1145, EXT_MARK_NONE,   nullptr,                   GetDesStatusBit<2>},                   // "HIS"
    {1146, EXT_MARK_NONE,   nullptr,                   GetDesStatusBit<3>},                   // "HUS"
    {1147, EXT_MARK_NONE,   nullptr,                   GetDesStatusBit<4>},                   // "CUS"
    {1148, EXT_MARK_NONE,   nullptr,                   GetDesMeasuredTenths<5>},              // "UZ*"
    {1149, EXT_MARK_NONE,   nullptr,                   GetDesMeasuredTenths<6>},              // "LT*"
    {1150, EXT_MARK_NONE,   nullptr,                   GetDesMeasuredTenths<7>},              // "IT*"
};
// clang-format on

}  // namespace

// Each table joins its rows to the kind test for its device. Address 504/505 therefore reaches the
// pyrolyser's, the BON's, the desorber's or programme A's steps, depending on which table matches.
const ExtDevTable kPyrolysisParamTable = {kPyrolysisRows, IsExtDevOf<CPyrolysis>};
const ExtDevTable kBonParamTable = {kBonRows, IsExtDevOf<CBON>};
const ExtDevTable kPyrolysisPbParamTable = {kPyrolysisPbRows, IsExtDevOf<CPyrolysisPB>};
const ExtDevTable kDesorberPbParamTable = {kDesorberPbRows, IsExtDevOf<CDesorberPB>};
