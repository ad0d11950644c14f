// The method frame of each accessory kind, laid out as a table of fields with their width and source.
#include <cstdio>
#include <string>

#include "accessories/AGS.h"
#include "accessories/ALS.h"
#include "accessories/AVS.h"
#include "accessories/BON.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/Pyrolysis.h"
#include "accessories/PyrolysisPB.h"
#include "accessories/TDesorber.h"
#include "instrument/Panel.h"
#include "link/AccessoryFrames.h"
#include "link/ExtPanel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "regulation/BaseTemp.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// The first byte of every method payload, written before any kind's own fields, so even the
// one-field answers for the automatic desorber and the sampler are two bytes long.
constexpr uint8_t kMethodFrameType = 3;

// How one number travels: its width and byte order. A wider value keeps only the field's low bytes, as the
// accessories read them (a rinse time of 300 s arrives as 44).
enum class MethodFieldCode : uint8_t { Byte, Be16, Le16, Le24 };

// Appends one field at cadr.Length and advances Length by the field's width (1, 2 or 3), so fields
// land in the order they are put. For example, Be16 of 0x1234 gives 0x12 0x34, Le24 of 300 gives
// 0x2C 0x01 0x00, and Le16 of -1 gives 0xFF 0xFF.
void PutMethodField(PeripheralCadr& cadr, MethodFieldCode code, int64_t value) {
    // Through 64 bits: the cut to the field's bytes is a wanted wrap, negative values included.
    const uint64_t bits = static_cast<uint64_t>(value);
    // Each call keeps only the low 8 bits of what it is given, so the shifts below pick out the
    // higher bytes.
    const auto put = [&cadr](uint64_t byte) { cadr.Data[cadr.Length++] = static_cast<uint8_t>(byte & 0xFFu); };
    // A code outside the four cases writes nothing and leaves Length unchanged.
    switch (code) {
        case MethodFieldCode::Byte:
            put(bits);
            break;
        case MethodFieldCode::Be16:
            put(bits >> 8);
            put(bits);
            break;
        case MethodFieldCode::Le16:
            put(bits);
            put(bits >> 8);
            break;
        case MethodFieldCode::Le24:
            put(bits);
            put(bits >> 8);
            put(bits >> 16);
            break;
    }
}

// Every time field in the tables goes through here as whole seconds, widened to int64_t so the
// field width alone decides the wrap.
int64_t AccMethodSecs(const TimeValue& time) { return time.GetValueInSecondsOnly(); }

// One field of a payload table: its name in the method file, how it travels and where it comes from.
template <typename Source>
struct MethodFieldRow {
    // The name is not read by PutMethodRows; only code and get shape the bytes.
    const char* name;
    MethodFieldCode code;
    // A plain function pointer, which the captureless lambdas in the tables convert to.
    int64_t (*get)(Source&);
};

// Writes the rows strictly in table order, so the order of a table is the byte layout the
// accessory parses; moving a row moves its bytes.
template <typename Source, size_t N>
void PutMethodRows(PeripheralCadr& cadr, const MethodFieldRow<Source> (&rows)[N], Source& source) {
    for (const auto& row : rows) {
        PutMethodField(cadr, row.code, row.get(source));
    }
}

using AccMFC = MethodFieldCode;

// The liquid sampler's method fields, one byte each.
const MethodFieldRow<AlsMethodRecord> kAlsMethodRows[] = {
    {"FirstVial", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetFirstVial(); }},
    {"LastVial", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetLastVial(); }},
    {"InputProbeVolume", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetInputProbeVolume(); }},
    {"FillSpeed", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetFillSpeed(); }},
    {"InputSpeed", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetInputSpeed(); }},
    {"RinseTime", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return AccMethodSecs(r.GetRinseTime()); }},
    {"InjectionTime", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return AccMethodSecs(r.GetInjectionTime()); }},
    {"PumpingCount", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetPumpingCount(); }},
    {"InjectionsCount", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetInjectionsCount(); }},
    {"TopAirVolume", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetTopAirVolume(); }},
    {"SolventVolume", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetSolventVolume(); }},
    {"MiddleAirVolume", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetMiddleAirVolume(); }},
    {"BottomAirVolume", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetBottomAirVolume(); }},
    {"PumpingCountInRinse", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetPumpingCountInRinse(); }},
    {"RinseLinerVolume", AccMFC::Byte, [](AlsMethodRecord& r) -> int64_t { return r.GetRinseLinerVolume(); }},
};

// The headspace sampler's method fields, big-endian; the pressures only go to modification 2.
const MethodFieldRow<AvsMethodRecord> kAvsMethodRows[] = {
    {"InjectionsCount", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return r.GetInjectionsCount(); }},
    {"ProbeTemp", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return r.GetProbeTempRaw(); }},
    {"BlowingTime", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return AccMethodSecs(r.GetBlowingTime()); }},
    {"TapTemp", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return r.GetTapTempRaw(); }},
    {"SamplingTime", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return AccMethodSecs(r.GetSamplingTime()); }},
};
// Appended after the five main rows, adding 4 bytes, only when the sampler's modification equals
// kAvsPressureModification.
const MethodFieldRow<AvsMethodRecord> kAvsPressureRows[] = {
    {"Pressure1", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return r.GetPressure1Raw(); }},
    {"Pressure2", AccMFC::Be16, [](AvsMethodRecord& r) -> int64_t { return r.GetPressure2Raw(); }},
};
constexpr uint8_t kAvsPressureModification = 2;

// The gas sampler's method fields, big-endian (sampling time before analysis time).
const MethodFieldRow<AgsMethodRecord> kAgsMethodRows[] = {
    {"InjectionsCount", AccMFC::Be16, [](AgsMethodRecord& r) -> int64_t { return r.GetInjectionsCount(); }},
    {"TapTemp", AccMFC::Be16, [](AgsMethodRecord& r) -> int64_t { return r.GetTapTempRaw(); }},
    {"SamplingTime", AccMFC::Be16, [](AgsMethodRecord& r) -> int64_t { return AccMethodSecs(r.GetSamplingTime()); }},
    {"AnalysisTime", AccMFC::Be16, [](AgsMethodRecord& r) -> int64_t { return AccMethodSecs(r.GetAnalysisTime()); }},
};

// The conditioner's method fields, big-endian; its first two come from the column oven.
struct ConditionerMethodSource {
    // Only the device is read by the rows at send time; the other two are filled in by
    // ConditionerColumnFields before the rows are written.
    CConditioner& device;
    int64_t timeToLimit;
    int64_t columnSetPoint;
};
// Five Be16 fields make a 10-byte payload after the type byte, with the two column values first.
const MethodFieldRow<ConditionerMethodSource> kConditionerMethodRows[] = {
    {"TimeToLimit", AccMFC::Be16, [](ConditionerMethodSource& s) -> int64_t { return s.timeToLimit; }},
    {"ColumnSetPoint", AccMFC::Be16, [](ConditionerMethodSource& s) -> int64_t { return s.columnSetPoint; }},
    {"LimitTemp", AccMFC::Be16, [](ConditionerMethodSource& s) -> int64_t { return s.device.GetLimitTempRaw(); }},
    {"ComprWorkTime", AccMFC::Be16,
     [](ConditionerMethodSource& s) -> int64_t { return AccMethodSecs(s.device.GetComprWorkTime()); }},
    {"ComprMeltTime", AccMFC::Be16,
     [](ConditionerMethodSource& s) -> int64_t { return AccMethodSecs(s.device.GetComprMeltTime()); }},
};

// The thermal desorber's method fields; temperatures go as whole degrees.
using AccTDR = TDesorberMethodRecord;
// Fifteen one-byte fields, eight Le16 and two Le24 fields: 15 + 16 + 6 = 37 bytes after the type
// byte. GetWhole drops the fractional part of each temperature.
const MethodFieldRow<AccTDR> kTDesorberMethodRows[] = {
    {"MethodNumber", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetMethodNumber(); }},
    {"AnalysisCount", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetAnalysisCount(); }},
    {"TapTemp", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.TapTemp().GetWhole(); }},
    {"TransLineTemp", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.TransLineTemp().GetWhole(); }},
    {"GasType", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetGasType(); }},
    {"BlowingGas", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetBlowingGas(); }},
    {"WaitingDesorbtion", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetWaitingDesorbtion(); }},
    {"WaitingReady", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetWaitingReady(); }},
    {"Leakless", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetLeakless(); }},
    {"Buzzer", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetBuzzer(); }},
    {"ConfigSaving", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetConfigSaving(); }},
    {"TubeTempPreparing", AccMFC::Le16, [](AccTDR& r) -> int64_t { return r.TubeTempPreparing().GetWhole(); }},
    {"TrapTempLow", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.TrapTempLow().GetWhole(); }},
    {"PressureGN", AccMFC::Le16, [](AccTDR& r) -> int64_t { return r.GetPressureGN(); }},
    {"StabTime", AccMFC::Le16, [](AccTDR& r) -> int64_t { return AccMethodSecs(r.GetStabTime()); }},
    {"TubeTempDesorbtion", AccMFC::Le16, [](AccTDR& r) -> int64_t { return r.TubeTempDesorbtion().GetWhole(); }},
    {"FlowDesorbtion", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetFlowDesorbtion(); }},
    {"DesorbtionTime", AccMFC::Le16, [](AccTDR& r) -> int64_t { return AccMethodSecs(r.GetDesorbtionTime()); }},
    {"TrapTempHigh", AccMFC::Le16, [](AccTDR& r) -> int64_t { return r.TrapTempHigh().GetWhole(); }},
    {"HeatingSpeed", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetHeatingSpeed(); }},
    {"HeatingTime", AccMFC::Le16, [](AccTDR& r) -> int64_t { return AccMethodSecs(r.GetHeatingTime()); }},
    {"TubeTempCleaning", AccMFC::Le16, [](AccTDR& r) -> int64_t { return r.TubeTempCleaning().GetWhole(); }},
    {"CleaningFlow", AccMFC::Byte, [](AccTDR& r) -> int64_t { return r.GetCleaningFlow(); }},
    {"CleaningTime", AccMFC::Le24, [](AccTDR& r) -> int64_t { return AccMethodSecs(r.GetCleaningTime()); }},
    {"WaitingTime", AccMFC::Le24, [](AccTDR& r) -> int64_t { return AccMethodSecs(r.GetWaitingTime()); }},
};

// Steps of a temperature programme. Tenths as stored, or whole degrees (the tenths divided by 10, signed).
enum class StepPart : uint8_t { ValueTenths, Time, RateTenths, ValueDegrees, RateDegrees };
// Names one number of one step: the programme index (0 except for the programme pyrolyser), the
// step index within it, and which part of the step to send.
struct StepFieldRow {
    uint8_t program;
    uint8_t step;
    StepPart part;
};

// Reads one part of a step. The degree parts use integer division, which truncates toward zero:
// 1255 tenths gives 125 and -15 tenths gives -1.
int64_t StepFieldValue(const IsoTherm& step, StepPart part) {
    switch (part) {
        case StepPart::ValueTenths:
            return step.GetValueTenths();
        case StepPart::Time:
            return AccMethodSecs(step.GetTime());
        case StepPart::RateTenths:
            return step.GetRateTenths();
        case StepPart::ValueDegrees:
            return step.GetValueTenths() / 10;
        case StepPart::RateDegrees:
            return step.GetRateTenths() / 10;
    }
    // Reached only for a part value outside the enumeration.
    return 0;
}

// The pyrolyser's programme steps, big-endian; the last step's rate is not sent.
const StepFieldRow kPyrolysisStepRows[] = {
    {0, 0, StepPart::ValueTenths}, {0, 0, StepPart::Time}, {0, 0, StepPart::RateTenths},
    {0, 1, StepPart::ValueTenths}, {0, 1, StepPart::Time}, {0, 1, StepPart::RateTenths},
    {0, 2, StepPart::ValueTenths}, {0, 2, StepPart::Time},
};
// The table reads steps 0 to 2, so Visit refuses a programme with fewer steps before any step is
// read. With three steps the payload is 8 Be16 fields, 16 bytes.
constexpr uint16_t kPyrolysisMinSteps = 3;

// The BON accessory's programme steps, little-endian.
const StepFieldRow kBonStepRows[] = {
    {0, 0, StepPart::ValueTenths},
    {0, 0, StepPart::Time},
    {0, 0, StepPart::RateTenths},
    {0, 1, StepPart::ValueTenths},
};
// The table reads steps 0 and 1. The payload is 4 Le16 fields, 8 bytes: step 0 in full and only
// the value of step 1.
constexpr uint16_t kBonMinSteps = 2;

// The programme pyrolyser's steps: programmes A, B and C, three steps each, in whole degrees.
const StepFieldRow kPyrolysisPBStepRows[] = {
    {0, 0, StepPart::ValueDegrees}, {0, 0, StepPart::Time}, {0, 0, StepPart::RateDegrees},
    {0, 1, StepPart::ValueDegrees}, {0, 1, StepPart::Time}, {0, 1, StepPart::RateDegrees},
    {0, 2, StepPart::ValueDegrees}, {0, 2, StepPart::Time}, {0, 2, StepPart::RateDegrees},
    {1, 0, StepPart::ValueDegrees}, {1, 0, StepPart::Time}, {1, 0, StepPart::RateDegrees},
    {1, 1, StepPart::ValueDegrees}, {1, 1, StepPart::Time}, {1, 1, StepPart::RateDegrees},
    {1, 2, StepPart::ValueDegrees}, {1, 2, StepPart::Time}, {1, 2, StepPart::RateDegrees},
    {2, 0, StepPart::ValueDegrees}, {2, 0, StepPart::Time}, {2, 0, StepPart::RateDegrees},
    {2, 1, StepPart::ValueDegrees}, {2, 1, StepPart::Time}, {2, 1, StepPart::RateDegrees},
    {2, 2, StepPart::ValueDegrees}, {2, 2, StepPart::Time}, {2, 2, StepPart::RateDegrees},
};
// Each of the three programmes must reach this count or nothing is sent. The steps make 27 Le16
// fields (54 bytes), and the two baking fields then add 4 more.
constexpr uint16_t kPyrolysisPBMinSteps = 3;
// The baking values belong to the device's configuration, not to the method.
const MethodFieldRow<CPyrolysisPB> kPyrolysisPBBakingRows[] = {
    {"BakingTime", AccMFC::Le16, [](CPyrolysisPB& d) -> int64_t { return AccMethodSecs(d.GetBakingTime()); }},
    {"BakingTemp", AccMFC::Le16, [](CPyrolysisPB& d) -> int64_t { return d.GetBakingTemp() / 10; }},
};

// The programme desorber's steps and method fields: three steps, then its settings, last the mode as one
// byte.
const StepFieldRow kDesorberPBStepRows[] = {
    {0, 0, StepPart::ValueTenths}, {0, 0, StepPart::Time}, {0, 0, StepPart::RateTenths},
    {0, 1, StepPart::ValueTenths}, {0, 1, StepPart::Time}, {0, 1, StepPart::RateTenths},
    {0, 2, StepPart::ValueTenths}, {0, 2, StepPart::Time}, {0, 2, StepPart::RateTenths},
};
// Steps 0 to 2 are read, so fewer than three refuses the payload. Steps (18 bytes), eight Le16
// settings (16) and the mode (1) make 35 bytes.
constexpr uint16_t kDesorberPBMinSteps = 3;
using AccDPR = DesorberPBMethodRecord;
// Written straight after the step rows and from the same work-slot record. The temperatures go
// unscaled here, unlike the degree parts of the programme pyrolyser.
const MethodFieldRow<AccDPR> kDesorberPBMethodRows[] = {
    {"TransLineTemp", AccMFC::Le16, [](AccDPR& r) -> int64_t { return r.GetTransLineTemp(); }},
    {"TransLineTime", AccMFC::Le16, [](AccDPR& r) -> int64_t { return AccMethodSecs(r.GetTransLineTime()); }},
    {"HeatingTemp", AccMFC::Le16, [](AccDPR& r) -> int64_t { return r.GetHeatingTemp(); }},
    {"CoolingTemp", AccMFC::Le16, [](AccDPR& r) -> int64_t { return r.GetCoolingTemp(); }},
    {"HeatingTime", AccMFC::Le16, [](AccDPR& r) -> int64_t { return AccMethodSecs(r.GetHeatingTime()); }},
    {"Speed", AccMFC::Le16, [](AccDPR& r) -> int64_t { return r.GetSpeed(); }},
    {"BakingTemp", AccMFC::Le16, [](AccDPR& r) -> int64_t { return r.GetBakingTemp(); }},
    {"BakingTime", AccMFC::Le16, [](AccDPR& r) -> int64_t { return AccMethodSecs(r.GetBakingTime()); }},
    {"TDSMode", AccMFC::Byte, [](AccDPR& r) -> int64_t { return r.GetTDSMode(); }},
};

// The cryo hub's method fields, from its one set of method values.
const MethodFieldRow<CCryoHub> kCryoHubMethodRows[] = {
    {"Temp", AccMFC::Le16, [](CCryoHub& h) -> int64_t { return h.GetMethodParam(CCryoHub::kTemp); }},
    {"CoolTime", AccMFC::Le16, [](CCryoHub& h) -> int64_t { return h.GetMethodParam(CCryoHub::kCoolTime); }},
    {"HU", AccMFC::Le16, [](CCryoHub& h) -> int64_t { return h.GetHU(); }},
    {"TU", AccMFC::Le16, [](CCryoHub& h) -> int64_t { return h.GetTU(); }},
    {"SW", AccMFC::Le16, [](CCryoHub& h) -> int64_t { return h.GetSW(); }},
    {"CleanTime", AccMFC::Le16, [](CCryoHub& h) -> int64_t { return h.GetMethodParam(CCryoHub::kCleanTime); }},
    {"StartPosA", AccMFC::Byte, [](CCryoHub& h) -> int64_t { return h.GetMethodParam(CCryoHub::kStartPosA); }},
    {"StartPosB", AccMFC::Byte, [](CCryoHub& h) -> int64_t { return h.GetMethodParam(CCryoHub::kStartPosB); }},
};

// Every row shares one width code. stepOf maps (programme, step) to the step to read, and
// single-programme kinds ignore the programme index.
template <size_t N, typename StepOf>
void PutStepRows(PeripheralCadr& cadr, const StepFieldRow (&rows)[N], MethodFieldCode code, StepOf stepOf) {
    // Values are read when they are put, so a step is read once for each of its parts.
    for (const StepFieldRow& row : rows) {
        PutMethodField(cadr, code, StepFieldValue(stepOf(row.program, row.step), row.part));
    }
}

// The conditioner's column fields: the seconds the column programme takes to pass the conditioner's limit
// temperature within the analysis time of the conditioner's channel, and the column set point (1000 while the
// column is cooled cryogenically).
void ConditionerColumnFields(CChromatograph& chrom, CConditioner& device, int64_t& timeToLimit,
                             int64_t& setPoint) {
    // The conditioner's start number decides which channel's analysis time bounds the column
    // programme.
    const int16_t start = chrom.GetElementStartNumber(device.GetUniqueNumber());
    // Both the all-channels and the no-channel numbers fall back to the channel with start number
    // 0.
    const bool anyChannel = start == chrom.GetAllChannelsNumber() || start == chrom.GetNoChannelNumber();
    CChannel* channel = chrom.GetChannelByStartNumber(anyChannel ? 0 : static_cast<uint8_t>(start & 0xFF));
    const uint32_t analysis =
        channel != nullptr ? channel->GetMethod(METHOD_SLOT_WORK).GetAnalysisTime().GetValueInSecondsOnly() : 0;
    CSingleTherm* column = chrom.GetColumnSingleTherm();
    // Without a column thermostat the time to the limit is sent as 0.
    timeToLimit = column != nullptr ? column->GetTimeToTemperature(analysis, device.GetLimitTemp()) : 0;
    const int32_t desired = chrom.GetColumnDesiredTemp(0);
    // A desired temperature of zero or below is sent as 0.
    setPoint = desired > 0 ? desired : 0;
    // Cryogenic cooling overrides any desired temperature, so the set point then goes as 1000
    // whatever the oven is set to.
    if (column != nullptr && column->GetThermostat() != nullptr && column->GetThermostat()->GetCryo() == 1) {
        setPoint = 1000;
    }
}

// Logs the two compressor times in seconds and then each payload byte, type byte included, in hex,
// for example 0x2C as " 2c ". Eight characters hold the widest piece, " ff " plus its terminator.
void PrintConditionerMethod(CConditioner& device, const PeripheralCadr& cadr) {
    std::string text = "Send Kadr Metodiki HOLODILKA (" + std::to_string(AccMethodSecs(device.GetComprWorkTime())) + " " +
                       std::to_string(AccMethodSecs(device.GetComprMeltTime())) + ") : ";
    char piece[8];
    for (uint8_t i = 0; i < cadr.Length; ++i) {
        std::snprintf(piece, sizeof piece, "%3x ", cadr.Data[i]);
        text += piece;
    }
    text += "\n";
    platform::Con().Print(text);
}

// The method payload of each kind that takes one, built over the kind's own class; the hydrogen sensor and
// the manual device take none. A programme with too few steps sends nothing.
class KindPayload final : public CElementVisitor {
public:
    // Holds references only, so chrom and cadr must outlive the visitor; the payload is written
    // straight into the caller's cadr.
    KindPayload(CChromatograph& chrom, PeripheralCadr& cadr) : chrom(chrom), cadr(cadr) {}

    // Stays false for kinds with no override here and for programmes refused for too few steps,
    // and the caller then queues nothing.
    bool Built() const { return built; }

    // Fifteen one-byte fields from the work-slot method, with longer times wrapped to their low
    // byte.
    void Visit(CALS& als) override {
        PutMethodRows(cadr, kAlsMethodRows, *als.GetMethod(METHOD_SLOT_WORK));
        built = true;
    }
    void Visit(CAVS& avs) override {
        // One record feeds both tables, so the pressures follow the main fields without a gap.
        AvsMethodRecord& record = *avs.GetMethod(METHOD_SLOT_WORK);
        PutMethodRows(cadr, kAvsMethodRows, record);
        if (avs.GetModification() == kAvsPressureModification) {
            PutMethodRows(cadr, kAvsPressureRows, record);
        }
        built = true;
    }
    void Visit(CAGS& ags) override {
        PutMethodRows(cadr, kAgsMethodRows, *ags.GetMethod(METHOD_SLOT_WORK));
        built = true;
    }
    void Visit(CConditioner& conditioner) override {
        // The column fields start at 0 and are overwritten before any row is read.
        ConditionerMethodSource source{conditioner, 0, 0};
        ConditionerColumnFields(chrom, conditioner, source.timeToLimit, source.columnSetPoint);
        PutMethodRows(cadr, kConditionerMethodRows, source);
        // Logged after the rows are written, so the line shows exactly the bytes that will be
        // queued.
        PrintConditionerMethod(conditioner, cadr);
        built = true;
    }
    void Visit(CTDesorber& desorber) override {
        PutMethodRows(cadr, kTDesorberMethodRows, *desorber.GetMethod(METHOD_SLOT_WORK));
        built = true;
    }
    void Visit(CPyrolysis& pyrolysis) override {
        PyrolysisMethodRecord& program = *pyrolysis.GetMethod(METHOD_SLOT_WORK);
        // Returning leaves the type byte already in cadr but built false, so BuildMethodPayload
        // reports failure and the frame is not queued.
        if (program.GetStepCount() < kPyrolysisMinSteps) {
            return;
        }
        PutStepRows(cadr, kPyrolysisStepRows, AccMFC::Be16,
                    [&](uint8_t, uint8_t step) -> IsoTherm& { return program.GetStep(step); });
        built = true;
    }
    void Visit(CBON& bon) override {
        BonMethodRecord& program = *bon.GetMethod(METHOD_SLOT_WORK);
        if (program.GetStepCount() < kBonMinSteps) {
            return;
        }
        PutStepRows(cadr, kBonStepRows, AccMFC::Le16,
                    [&](uint8_t, uint8_t step) -> IsoTherm& { return program.GetStep(step); });
        built = true;
    }
    void Visit(CPyrolysisPB& pyrolysis) override {
        PyrolysisPBMethodRecord& record = *pyrolysis.GetMethod(METHOD_SLOT_WORK);
        // A single short programme refuses the whole payload, since the table reads three steps of
        // each programme.
        for (uint8_t program = 0; program < PyrolysisPBMethodRecord::kProgramCount; ++program) {
            if (record.GetStepCount(program) < kPyrolysisPBMinSteps) {
                return;
            }
        }
        PutStepRows(cadr, kPyrolysisPBStepRows, AccMFC::Le16,
                    [&](uint8_t program, uint8_t step) -> IsoTherm& { return record.GetStep(program, step); });
        // The baking values come from the device itself, not from the method record, and follow
        // all 27 step fields.
        PutMethodRows(cadr, kPyrolysisPBBakingRows, pyrolysis);
        built = true;
    }
    void Visit(CDesorberPB& desorber) override {
        DesorberPBMethodRecord& record = *desorber.GetMethod(METHOD_SLOT_WORK);
        if (record.GetStepCount() < kDesorberPBMinSteps) {
            return;
        }
        PutStepRows(cadr, kDesorberPBStepRows, AccMFC::Le16,
                    [&](uint8_t, uint8_t step) -> IsoTherm& { return record.GetStep(step); });
        // Same record as the steps, so the settings begin right after the third step's rate.
        PutMethodRows(cadr, kDesorberPBMethodRows, record);
        built = true;
    }
    void Visit(CCryoHub& hub) override {
        // Read from the hub object itself; no method slot is consulted.
        PutMethodRows(cadr, kCryoHubMethodRows, hub);
        built = true;
    }

private:
    CChromatograph& chrom;
    PeripheralCadr& cadr;
    bool built = false;
};

}  // namespace

// Fills cadr from its first byte and returns whether it holds a frame worth queuing. Automatic
// desorbers give [3, 0], the ASD kind gives [3, 1], an element outside any channel gives false,
// and every other kind is left to KindPayload.
bool BuildMethodPayload(CChromatograph& chrom, CExtDev& device, PeripheralCadr& cadr) {
    // Reset first so a reused frame never keeps bytes from an earlier build.
    cadr.Length = 0;
    PutMethodField(cadr, AccMFC::Byte, kMethodFrameType);
    const uint16_t kind = device.GetSubType();
    if (kind == EXT_DEV_TDS) {
        const bool automatic = !device.IsManualModel();
        // Logged for every desorber, manual or automatic, together with its unique number.
        platform::Con().Printf("%s%u\n", automatic ? "PERIF_TYPE_CTDESORBER AUTO " : "PERIF_TYPE_CTDESORBER ",
                               static_cast<unsigned>(device.GetUniqueNumber()));
        if (automatic) {
            // The automatic model runs its own method: it is only told so, in or out of a channel.
            PutMethodField(cadr, AccMFC::Byte, 0);
            return true;
        }
    }
    // Checked before the channel test, so this kind and the automatic desorber get their frame
    // even when outside any channel.
    if (kind == EXT_DEV_ASD) {
        // The sampler of every channel picks its method itself.
        PutMethodField(cadr, AccMFC::Byte, 1);
        return true;
    }
    // Manual desorbers reach this test too, so a device not placed in a channel gets no method.
    if (chrom.GetElementStartNumber(device.GetUniqueNumber()) == chrom.GetNoChannelNumber()) {
        return false;
    }
    KindPayload payload(chrom, cadr);
    // Dispatches to the Visit overload for the device's own class; kinds without one leave the
    // payload unbuilt.
    device.Accept(payload);
    return payload.Built();
}

// Builds and queues the method frame for the device on port, then always counts a method
// acknowledgement wait for that port once a device is found.
void CExtPanel::SendMetodica(uint8_t port) {
    platform::Con().Print("RUN: SendMetodica\n");
    // A missing panel or chromatograph ends the call before any wait is counted, as does a missing
    // device or a port of kPortCount or above.
    CChromatograph* chrom = Panel != nullptr ? Panel->GetChrom() : nullptr;
    CExtDev* device = chrom != nullptr && port < kPortCount ? chrom->GetExtDevByPortNumber(port) : nullptr;
    if (device == nullptr) {
        platform::Con().Print("FINISHED: SendMetodica\n");
        return;
    }
    // Value-initialised, so the frame starts zeroed before BuildMethodPayload fills it.
    PeripheralCadr cadr{};
    if (BuildMethodPayload(*chrom, *device, cadr)) {
        // Queued only when a payload was built; otherwise nothing is sent on this call.
        QueuePeripheralFrame(port, cadr);
    }
    // Counted whether or not a frame went out: the waiting thread resends and finally reports it.
    CountAckWait(port, kAckMethod);
    platform::Con().Print("FINISHED: SendMetodica\n");
}
