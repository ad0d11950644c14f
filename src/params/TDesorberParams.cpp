// The parameters of the thermal desorber (TDS): its method values, the whole method as one hex block, and the
// set points of the stage it reports.
#include "accessories/TDesorber.h"
#include "base/TextUtils.h"
#include "params/ExtDevRows.h"

namespace {

using Request = ElementParamRequest;
using TdsFields = TDesorberMethodRecord;

// The method block carries every field up to byte 38; a shorter block is not a method.
constexpr size_t kTdsMethodBlockSize = 39;

// The cast is unchecked. Callers must pass a CTDesorber, which is the device the table's
// IsExtDevOf<CTDesorber> predicate names.
CTDesorber& TdsOf(CExtDev& device) { return static_cast<CTDesorber&>(device); }
// GetMethod's result is dereferenced without a check, so the request's slot must yield a record.
TDesorberMethodRecord& TdsRecord(CExtDev& device, const Request& r) { return *TdsOf(device).GetMethod(r.slot); }
// The set points the desorber runs are those of the working values, whatever slot is asked.
TDesorberMethodRecord& TdsWorkRecord(CExtDev& device) { return *TdsOf(device).GetMethod(METHOD_SLOT_WORK); }

// Its tenths are taken in single precision, as the desorber's own firmware does.
template <typename Stored>
void SetTdsTenths(TDesorberTenths<Stored>& field, const ParamValue& v) {
    // A value that does not read as a float leaves the field unchanged.
    if (const std::optional<float> degrees = v.GetFloat()) {
        field.Set(*degrees);
    }
}
template <typename Stored>
std::string& FormatTdsTenths(std::string& out, const TDesorberTenths<Stored>& field) {
    // Raw() is in tenths and is divided in float before formatting; for example, a raw 1235
    // becomes 123.5.
    return FormatExtTenths(out, static_cast<float>(field.Raw()) / 10.0f);
}

// One instantiation per temperature field in kTdsRows, each selected by its member-function
// pointer.
template <TDesorberTemp& (TdsFields::*Field)()>
void SetTdsTemp(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTdsTenths((TdsRecord(d, r).*Field)(), v);
}
template <TDesorberTemp& (TdsFields::*Field)()>
void GetTdsTemp(CExtDev& d, const Request& r, std::string& out) {
    FormatTdsTenths(out, (TdsRecord(d, r).*Field)());
}
// In the method block this field alone is read as a signed byte, so it can hold temperatures below
// zero.
void SetTdsTrapTempLow(CExtDev& d, const Request& r, const ParamValue& v) {
    SetTdsTenths(TdsRecord(d, r).TrapTempLow(), v);
}
void GetTdsTrapTempLow(CExtDev& d, const Request& r, std::string& out) {
    FormatTdsTenths(out, TdsRecord(d, r).TrapTempLow());
}

// The cast keeps only the low eight bits of the integer; for example, 300 is stored as 44.
template <void (TdsFields::*Set)(uint8_t)>
void SetTdsInteger(CExtDev& d, const Request& r, const ParamValue& v) {
    (TdsRecord(d, r).*Set)(static_cast<uint8_t>(ExtIntegerForm(v)));
}
// Below and Otherwise are passed unchanged to ExtByteForm; the rows use the pairs 4/0, 2/0 and
// 4/3.
template <void (TdsFields::*Set)(uint8_t), uint8_t Below, uint8_t Otherwise>
void SetTdsByte(CExtDev& d, const Request& r, const ParamValue& v) {
    (TdsRecord(d, r).*Set)(ExtByteForm(v, Below, Otherwise));
}
template <uint8_t (TdsFields::*Get)() const>
void GetTdsByte(CExtDev& d, const Request& r, std::string& out) {
    FormatParam(out, "%d", (TdsRecord(d, r).*Get)());
}

template <TimeValue& (TdsFields::*Time)()>
void SetTdsSeconds(CExtDev& d, const Request& r, const ParamValue& v) {
    // Text in seconds goes through SetTimeInSeconds into the record's TimeValue.
    SetTimeInSeconds((TdsRecord(d, r).*Time)(), v);
}
template <TimeValue& (TdsFields::*Time)()>
void GetTdsSeconds(CExtDev& d, const Request& r, std::string& out) {
    FormatTimeInSeconds(out, (TdsRecord(d, r).*Time)());
}

// The leak test and the gas pressure travel in whole units and are kept ten times larger; 64 bits keep the
// product of a huge text from overflowing before its low bits are taken.
void SetTdsLeakless(CExtDev& d, const Request& r, const ParamValue& v) {
    // For example, text 12 is stored as 120 and reads back as 12.
    TdsRecord(d, r).SetLeakless(static_cast<uint8_t>(static_cast<int64_t>(ExtIntegerForm(v)) * 10));
}
void GetTdsLeakless(CExtDev& d, const Request& r, std::string& out) {
    FormatParam(out, "%d", TdsRecord(d, r).GetLeakless() / 10);
}
void SetTdsPressureGN(CExtDev& d, const Request& r, const ParamValue& v) {
    // The value is cut to 16 bits before it is multiplied. For example, 250 is stored as 2500 and
    // reads back as 250.
    const auto kept = static_cast<uint16_t>(ExtIntegerForm(v));
    TdsRecord(d, r).SetPressureGN(static_cast<uint16_t>(kept * 10));
}
void GetTdsPressureGN(CExtDev& d, const Request& r, std::string& out) {
    FormatParam(out, "%d", TdsRecord(d, r).GetPressureGN() / 10);
}

void GetTdsStage(CExtDev& d, const Request&, std::string& out) { FormatParam(out, "%d", TdsOf(d).GetStage()); }
void GetTdsPmt(CExtDev& d, const Request&, std::string& out) {
    // Reports 1 as soon as any state flag is set, and 0 only when none is.
    FormatParam(out, "%d", TdsOf(d).GetStateFlags() != 0 ? 1 : 0);
}

// The method block: little-endian numbers, whole degrees kept as tenths, seconds kept as hundredths.
class TdsBlockReader {
public:
    // Only a reference is held, so the reader must not outlive the string. SetTdsMethodBlock
    // builds it as a temporary over its local bytes.
    explicit TdsBlockReader(const std::string& bytes) : bytes_(bytes) {}
    // The cast to uint8_t keeps a byte above 127 from being sign-extended from char.
    uint32_t Byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
    // Little-endian: bytes 0x2C, 0x01 give 0x012C, which is 300.
    uint32_t Word(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
    uint32_t Word24(size_t at) const { return Word(at) | Byte(at + 2) << 16; }
    // A whole degree becomes a float for Set, the same entry point the text setters use.
    float Degrees(uint32_t whole) const { return static_cast<float>(whole); }
    // For example, 90 seconds is stored as 9000 hundredths.
    uint32_t Hundredths(uint32_t seconds) const { return seconds * 100; }

private:
    const std::string& bytes_;
};

// Offsets run from byte 2 to byte 38; bytes 0 and 1 are not read. The caller ensures at least
// kTdsMethodBlockSize bytes.
void ApplyTdsMethodBlock(TDesorberMethodRecord& m, const TdsBlockReader& b) {
    m.SetMethodNumber(static_cast<uint8_t>(b.Byte(2)));
    m.SetAnalysisCount(static_cast<uint8_t>(b.Byte(3)));
    m.TapTemp().Set(b.Degrees(b.Byte(4)));
    m.TransLineTemp().Set(b.Degrees(b.Byte(5)));
    m.SetGasType(static_cast<uint8_t>(b.Byte(6)));
    m.SetBlowingGas(static_cast<uint8_t>(b.Byte(7)));
    m.SetWaitingDesorbtion(static_cast<uint8_t>(b.Byte(8)));
    m.SetWaitingReady(static_cast<uint8_t>(b.Byte(9)));
    m.SetLeakless(static_cast<uint8_t>(b.Byte(10)));
    m.SetBuzzer(static_cast<uint8_t>(b.Byte(11)));
    m.SetConfigSaving(static_cast<uint8_t>(b.Byte(12)));
    m.TubeTempPreparing().Set(b.Degrees(b.Word(13)));
    // Signed, unlike the other temperatures: byte 0xF6 gives -10 degrees.
    m.TrapTempLow().Set(static_cast<float>(static_cast<int8_t>(b.Byte(15))));
    m.SetPressureGN(static_cast<uint16_t>(b.Word(16)));
    m.GetStabTime().Set(b.Hundredths(b.Word(18)));
    m.TubeTempDesorbtion().Set(b.Degrees(b.Word(20)));
    m.SetFlowDesorbtion(static_cast<uint8_t>(b.Byte(22)));
    m.GetDesorbtionTime().Set(b.Hundredths(b.Word(23)));
    m.TrapTempHigh().Set(b.Degrees(b.Word(25)));
    m.SetHeatingSpeed(static_cast<uint8_t>(b.Byte(27)));
    m.GetHeatingTime().Set(b.Hundredths(b.Word(28)));
    m.TubeTempCleaning().Set(b.Degrees(b.Word(30)));
    m.SetCleaningFlow(static_cast<uint8_t>(b.Byte(32)));
    // The cleaning and waiting times take three bytes each, at 33 to 35 and 36 to 38, which is why
    // the block needs 39 bytes.
    m.GetCleaningTime().Set(b.Hundredths(b.Word24(33)));
    m.GetWaitingTime().Set(b.Hundredths(b.Word24(36)));
}

// 1019 "C~" and 1020 "C": the automatic desorber keeps its method itself and is sent the block as data; the
// others have it unpacked into the addressed slot.
void SetTdsMethodBlock(CExtDev& d, const Request& r, const ParamValue& v) {
    const std::string& text = v.GetText();
    // The automatic desorber is sent the text as it came, before any length or hex check.
    if (TdsOf(d).IsAuto()) {
        QueueExtDevHexData(r.panel, d, text, false);
        return;
    }
    // Each byte is two hex digits, so an odd-length text is rejected whole.
    if (text.size() % 2 != 0) {
        return;
    }
    std::string bytes;
    HexToBytes(bytes, text, text.size(), 0);
    // A short block changes nothing, so a method is never partly overwritten.
    if (bytes.size() < kTdsMethodBlockSize) {
        return;
    }
    ApplyTdsMethodBlock(TdsRecord(d, r), TdsBlockReader(bytes));
}

// Set points by the reported stage, from the working values; a stage beyond 6 leaves the text alone.
constexpr uint8_t kTdsLastStage = 6;

// Tube: stages 2 and 3 give preparing, 4 gives desorption, 6 gives cleaning, and 0, 1 and 5 give
// "0".
void GetTdsTubeSetPoint(CExtDev& d, const Request&, std::string& out) {
    TDesorberMethodRecord& m = TdsWorkRecord(d);
    switch (TdsOf(d).GetStage()) {
        case 2:
        case 3: FormatTdsTenths(out, m.TubeTempPreparing()); break;
        case 4: FormatTdsTenths(out, m.TubeTempDesorbtion()); break;
        case kTdsLastStage: FormatTdsTenths(out, m.TubeTempCleaning()); break;
        case 0:
        case 1:
        case 5: out.assign(1, '0'); break;
        default: break;
    }
}

// Trap: stages 2 to 4 give the low temperature, 5 gives the high one, and 0, 1 and 6 give "0".
void GetTdsTrapSetPoint(CExtDev& d, const Request&, std::string& out) {
    TDesorberMethodRecord& m = TdsWorkRecord(d);
    switch (TdsOf(d).GetStage()) {
        case 2:
        case 3:
        case 4: FormatTdsTenths(out, m.TrapTempLow()); break;
        case 5: FormatTdsTenths(out, m.TrapTempHigh()); break;
        case 0:
        case 1:
        case kTdsLastStage: out.assign(1, '0'); break;
        default: break;
    }
}

// Flow: stage 4 gives the desorption flow, 6 gives the cleaning flow, and 0 to 3 and 5 give "0"; a
// stage above 6 leaves the text alone.
void GetTdsFlowSetPoint(CExtDev& d, const Request&, std::string& out) {
    TDesorberMethodRecord& m = TdsWorkRecord(d);
    const uint8_t stage = TdsOf(d).GetStage();
    if (stage == 4) {
        FormatParam(out, "%d", m.GetFlowDesorbtion());
    } else if (stage == kTdsLastStage) {
        FormatParam(out, "%d", m.GetCleaningFlow());
    } else if (stage < kTdsLastStage) {
        out.assign(1, '0');
    }
}

void GetTdsPressureSetPoint(CExtDev& d, const Request&, std::string& out) {
    // Unlike the other set points it ignores the stage. The kept value is divided by 10.0, so 2500
    // reads as "250.0".
    FormatParam(out, "%1.1f", TdsWorkRecord(d).GetPressureGN() / 10.0);
}

// 365 "Version" and the notices are rows every kind shares, answered by the dispatch.
// clang-format off
constexpr ExtDevRow kTdsRows[] = {
    {201,  EXT_MARK_NONE,   nullptr,                                      GetTdsStage},   // "Stage"
    {1019, EXT_MARK_METHOD, SetTdsMethodBlock,                            nullptr},       // "C~"
    {1020, EXT_MARK_NONE,   SetTdsMethodBlock,                            nullptr},       // "C"
    {1044, EXT_MARK_METHOD, SetTdsTemp<&TdsFields::TapTemp>,              GetTdsTemp<&TdsFields::TapTemp>},
    {1070, EXT_MARK_METHOD, SetTdsInteger<&TdsFields::SetMethodNumber>,   GetTdsByte<&TdsFields::GetMethodNumber>},
    {1071, EXT_MARK_METHOD, SetTdsInteger<&TdsFields::SetAnalysisCount>,  GetTdsByte<&TdsFields::GetAnalysisCount>},
    {1073, EXT_MARK_METHOD, SetTdsTemp<&TdsFields::TransLineTemp>,        GetTdsTemp<&TdsFields::TransLineTemp>},
    {1074, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetGasType, 4, 0>,          GetTdsByte<&TdsFields::GetGasType>},
    {1075, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetBlowingGas, 4, 0>,       GetTdsByte<&TdsFields::GetBlowingGas>},
    {1076, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetWaitingDesorbtion, 2, 0>, GetTdsByte<&TdsFields::GetWaitingDesorbtion>},
    {1077, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetWaitingReady, 2, 0>,     GetTdsByte<&TdsFields::GetWaitingReady>},
    {1078, EXT_MARK_METHOD, SetTdsLeakless,                               GetTdsLeakless},
    {1079, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetBuzzer, 2, 0>,           GetTdsByte<&TdsFields::GetBuzzer>},
    {1080, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetConfigSaving, 2, 0>,     GetTdsByte<&TdsFields::GetConfigSaving>},
    {1081, EXT_MARK_METHOD, SetTdsTemp<&TdsFields::TubeTempPreparing>,    GetTdsTemp<&TdsFields::TubeTempPreparing>},
    {1082, EXT_MARK_METHOD, SetTdsTrapTempLow,                            GetTdsTrapTempLow},
    {1083, EXT_MARK_METHOD, SetTdsPressureGN,                             GetTdsPressureGN},
    {1084, EXT_MARK_METHOD, SetTdsSeconds<&TdsFields::GetStabTime>,       GetTdsSeconds<&TdsFields::GetStabTime>},
    {1085, EXT_MARK_METHOD, SetTdsTemp<&TdsFields::TubeTempDesorbtion>,   GetTdsTemp<&TdsFields::TubeTempDesorbtion>},
    {1086, EXT_MARK_METHOD, SetTdsInteger<&TdsFields::SetFlowDesorbtion>, GetTdsByte<&TdsFields::GetFlowDesorbtion>},
    {1087, EXT_MARK_METHOD, SetTdsSeconds<&TdsFields::GetDesorbtionTime>, GetTdsSeconds<&TdsFields::GetDesorbtionTime>},
    {1088, EXT_MARK_METHOD, SetTdsTemp<&TdsFields::TrapTempHigh>,         GetTdsTemp<&TdsFields::TrapTempHigh>},
    {1089, EXT_MARK_METHOD, SetTdsByte<&TdsFields::SetHeatingSpeed, 4, 3>,     GetTdsByte<&TdsFields::GetHeatingSpeed>},
    {1090, EXT_MARK_METHOD, SetTdsSeconds<&TdsFields::GetHeatingTime>,    GetTdsSeconds<&TdsFields::GetHeatingTime>},
    {1091, EXT_MARK_METHOD, SetTdsTemp<&TdsFields::TubeTempCleaning>,     GetTdsTemp<&TdsFields::TubeTempCleaning>},
    {1092, EXT_MARK_METHOD, SetTdsInteger<&TdsFields::SetCleaningFlow>,   GetTdsByte<&TdsFields::GetCleaningFlow>},
    {1093, EXT_MARK_METHOD, SetTdsSeconds<&TdsFields::GetCleaningTime>,   GetTdsSeconds<&TdsFields::GetCleaningTime>},
    {1094, EXT_MARK_METHOD, SetTdsSeconds<&TdsFields::GetWaitingTime>,    GetTdsSeconds<&TdsFields::GetWaitingTime>},
    {1095, EXT_MARK_NONE,   nullptr,                                      GetTdsPmt},            // "Pmt"
    {1102, EXT_MARK_NONE,   nullptr,                                      GetTdsTubeSetPoint},
    {1103, EXT_MARK_NONE,   nullptr,                                      GetTdsTrapSetPoint},
    {1104, EXT_MARK_NONE,   nullptr,                                      GetTdsFlowSetPoint},
    {1105, EXT_MARK_NONE,   nullptr,                                      GetTdsPressureSetPoint},
};
// clang-format on

}  // namespace

// Pairs the rows with the predicate that tells whether a device is a CTDesorber.
const ExtDevTable kTDesorberParamTable = {kTdsRows, IsExtDevOf<CTDesorber>};
