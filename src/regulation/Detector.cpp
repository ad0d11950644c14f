// The detector element: its board's code conversion into points, supply and amplifier settings, source
// state, readiness and the flame gases it regulates.
#include "regulation/Detector.h"

#include <cmath>
#include <iterator>

#include "base/NumberConversion.h"
#include "platform/Console.h"
#include "regulation/Dtp.h"
#include "regulation/Ezd.h"
#include "regulation/GasChannel.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"

namespace {

// TimeCheat window per frequency code 0-6; code 7 and above take the last row's window too.
// clang-format off
constexpr uint16_t kTimeCheatWindows[] = {
    15,   // 0
    37,   // 1
    75,   // 2
    150,  // 3
    300,  // 4
    450,  // 5
    7,    // 6
};
// clang-format on
constexpr uint16_t kTimeCheatWindowOther = 15;

// Codes that GetSourceType maps to one source type; the bands do not overlap, so the first match
// is the only one.
struct SourceBand {
    uint8_t type;
    uint16_t from;
    uint16_t to;  // inclusive
};

// The board's source identification code per source type.
// clang-format off
constexpr SourceBand kSourceBands[] = {
    {1,  6956,  7875},
    {2, 10826, 12152},
    {3, 15000, 16682},
    {4, 18583, 20503},
    {5, 21690, 23769},
    {6, 25889, 28113},
};
// clang-format on

// Source types each subtype accepts; a subtype without a row accepts none.
struct SourceFit {
    uint16_t subtype;
    // The 0 padding never matches, because GetValidSourceType returns before searching when the
    // type is 0.
    uint8_t types[3];  // 0 ends the list
};

// clang-format off
constexpr SourceFit kSourceFits[] = {
    {DET_FID, {5, 2, 0}},
    {DET_NPD, {2, 0, 0}},
    {DET_PID, {1, 2, 3}},
    {DET_FPD, {4, 0, 0}},
    {DET_HID, {6, 0, 0}},
};
// clang-format on

constexpr uint8_t kDetectorHydrogen = 1;
constexpr uint8_t kDetectorAir = 2;
// GetRegulator slots 0 to 2, which ForEachRegulator visits.
constexpr uint8_t kFlameRegulatorSlots = 3;

}  // namespace

// Without gas channel 0 every subtype answers 0; FID, NPD and FPD answer fixed 4 and 3 for
// selectors 1 and 2 and channel 0's gas type otherwise, while CCD maps channel 0's type 0 to 3, 1
// to 4 and any other to 0.
uint8_t CDetector::GetGasTypeForReg(uint8_t selector) {
    const CGasChannel* third = GetGasChannel(0);
    if (third == nullptr) {
        return 0;
    }
    const uint16_t subtype = GetSubType();
    switch (subtype) {
        case DET_FID:
        case DET_NPD:
        case DET_FPD:
            if (selector == 1) {
                return 4;
            }
            if (selector == 2) {
                return 3;
            }
            return third->GetGasType();
        case DET_PID:
        case DET_ECD:
        case DET_TCD:
            return third->GetGasType();
        case DET_CCD: {
            const uint8_t t = third->GetGasType();
            return t == 0 ? 3 : t == 1 ? 4 : 0;
        }
        default:
            return 0;
    }
}

uint16_t CDetector::GetCompNumber() {
    return static_cast<uint16_t>(DetectorNumber + 1);
}

// The thermostat part is copied first, then the regulator part.
void CDetector::CopyMethod(uint8_t destination, uint8_t source) {
    CThermOwner::CopyMethod(destination, source);
    CRegulatorOwner::CopyMethod(destination, source);
}

// E.g. code 3 gives a window of 150, code 6 gives 7, and code 9 falls back to 15.
void CDetector::SetFrequency(uint8_t code) {
    FrequencyCode = code;
    TimeCheatWindow = code < std::size(kTimeCheatWindows) ? kTimeCheatWindows[code] : kTimeCheatWindowOther;
}

// d is the offset-corrected value times 2^KoefDAC times the subtype's k; multiplying by
// 262143/9.56166419 gives 262.143 codes per unit for TCD and CCD, 26.2143 for the ECD group and
// about 0.2688 for the flame group. E.g. a TCD with CurrentValue minus OffsetDAC = 100 and KoefDAC
// 0 gives 26214.3, handed to TruncToDacCode.
uint32_t CDetector::GetDACCode() const {
    double k = 0.0;
    switch (GetSubType()) {
        case DET_FID:
        case DET_NPD:
        case DET_PID:
        case DET_FPD:
            k = 9.8068351e-06;
            break;
        case DET_ECD:
        case DET_ADC:
        case DET_HID:
        case DET_PDD:
        case DET_AAD:
            k = 0.000956166419;
            break;
        case DET_TCD:
        case DET_CCD:
            k = 0.00956166419;
            break;
        default:
            // No output scale is defined for the other kinds: their DAC stays at zero.
            return 0;
    }
    const double d = (static_cast<double>(CurrentValue) - OffsetDAC) * GetDACFactor() * k;
    return model::TruncToDacCode(d * 262143.0 / 9.56166419);
}

float CDetector::AddPoints(uint32_t word, uint8_t sequence, uint32_t time, uint16_t hwVersion, uint8_t missed) {
    SampleRecord record;
    // The mask drops the low four bits and the top byte, e.g. word 0x00123451 gives code
    // 0x00123450 with RunFlag 1.
    record.code = word & 0x00FFFFF0u;
    record.RunFlag = static_cast<uint8_t>(word & 1u);
    record.StartMark = 0;
    record.sequence = sequence;
    record.time = time;
    // The conversion uses the present subtype, polarity and range, so changing those affects later
    // points only.
    const float value = ConvertCode(record.code, hwVersion);
    // Kept before CurrentValue is overwritten, so Samples gets both the old and the new value.
    const float previous = CurrentValue;

    CurrentValue = value;
    LastCode = record.code;
    ++PointCounter;
    // Overload is recomputed per point: below 10 or above 99990.
    Overload = value < 10.0f || value > 99990.0f ? 1 : 0;

    Samples.AddPoint(record, previous, value, missed, UseFilter == 1);
    return value;
}

float CDetector::ConvertCode(uint32_t code, uint16_t hwVersion) const {
    return ConvertDetectorCode(GetSubType(), code, hwVersion, Polarity, Range);
}

void CDetector::PushSaveValue(float value) {
    // An accepted value re-arms the report, so the next run of refusals is logged once more.
    if (Samples.PushSaveValue(value)) {
        saveDropReported = false;
        return;
    }
    // The data saver has fallen behind: say so once per run of refusals, not once per point.
    if (!saveDropReported) {
        saveDropReported = true;
        platform::Con().Printf("ERROR: CDetector %u: save queue full, values dropped\n",
                               static_cast<unsigned>(BoardUniqueNumber));
    }
}

float CDetector::GetDACFactor() const {
    // KoefDAC is cast to uint8_t before use as the power of two, e.g. 3 gives 8.0.
    return static_cast<float>(std::ldexp(1.0, static_cast<uint8_t>(KoefDAC)));
}

void CDetector::SetVoltage(float v) {
    // Only the upper bound is clamped; SourceState gets the clamped voltage in tenths, e.g. 700
    // becomes 650 and state 6500, with 65535 passed as TruncToUint32's limit.
    Voltage = v > 650.0f ? 650.0f : v;
    SetSourceState(model::TruncToUint32(Voltage * 10.0f, 65535));
}

void CDetector::SetPolarity(uint8_t v) {
    Polarity = v;
    if (GetSubType() == DET_ADC) {
        // Polarity goes in the high byte and gain in the low byte, e.g. polarity 1 and gain 5 give
        // 261; SourceState holds whichever of the voltage, polarity, gain and range setters ran
        // last.
        SetSourceState(Polarity * 256u + Gain);
    }
}

void CDetector::SetGain(uint8_t v) {
    Gain = v;
    if (GetSubType() == DET_ADC) {
        SetSourceState(Polarity * 256u + Gain);
    }
}

void CDetector::SetRange(uint8_t v) {
    Range = v;
    if (GetSubType() == DET_AAD) {
        // Range takes the high byte with a zero low byte, e.g. range 2 gives 512.
        SetSourceState(Range * 256u);
    }
}

// Turns the supply code into volts per subtype, e.g. an FID code of 32768 gives 32768*66*5/65536 =
// 165; ECD, TCD, ADC and PDD answer the raw code, and other subtypes log a message and answer it
// too.
float CDetector::GetMainSypplyVoltage() const {
    const float r = MainSupplyCode;
    switch (GetSubType()) {
        case DET_FID:
        case DET_NPD:
        case DET_PID:
            return r * 66 * 5 / 65536;
        case DET_FPD:
            return r * 224 * 5 / 65536;
        case DET_HID:
            return r * 150 * 5 / 65536;
        case DET_ECD:
        case DET_TCD:
        case DET_ADC:
        case DET_PDD:
            return r;
        default:
            platform::Con().Print("CDetector::GetMainSypplyVoltage() ____EXEPTION___\n");
            return r;
    }
}

float CDetector::GetSecondSupplyVoltage() const {
    const float r = SecondSupplyCode;
    // Only PID scales the code, e.g. 32768 gives 2.5; every other subtype answers the raw code.
    return GetSubType() == DET_PID ? r * 5 / 65536 : r;
}

// E.g. code 11000 is type 2, and 8000, lying between two bands, is type 0.
uint8_t CDetector::GetSourceType() const {
    for (const SourceBand& band : kSourceBands) {
        if (SourceCode >= band.from && SourceCode <= band.to) {
            return band.type;
        }
    }
    return 0;
}

// A subtype with no row in kSourceFits, such as ECD, accepts no source type, and neither does FID
// with type 1, since its list holds only 5 and 2.
uint8_t CDetector::GetValidSourceType() const {
    const uint8_t type = GetSourceType();
    if (type == 0) {
        return 0;
    }
    for (const SourceFit& fit : kSourceFits) {
        if (fit.subtype != GetSubType()) {
            continue;
        }
        for (uint8_t accepted : fit.types) {
            if (accepted == type) {
                return type;
            }
        }
    }
    return 0;
}

// Every change is printed with the board's number before it is stored.
void CDetector::SetSourceState(uint32_t state) {
    platform::Con().Printf("%u SetSourceState %u\n", static_cast<unsigned>(BoardUniqueNumber),
                           static_cast<unsigned>(state));
    SourceState = state;
}

bool CDetector::IsReady() const {
    if (!CThermOwner::IsReady()) {
        return false;
    }
    // Gas channels 0 to 2 must each be absent or ready.
    for (uint8_t gas = 0; gas < 3; ++gas) {
        if (!IsGasReady(gas)) {
            return false;
        }
    }
    return IsIgnitionSettled();
}

bool CDetector::IsGasReady(uint8_t gasIndex) const {
    const CGasChannel* channel = GetGasChannel(gasIndex);
    return channel == nullptr || channel->IsReady();
}

// Without flame control ignition never holds readiness back; otherwise every state except the four
// listed counts as settled.
bool CDetector::IsIgnitionSettled() const {
    if (FlameControl == 0) {
        return true;
    }
    return IgnitionState != IGN_CHECKING && IgnitionState != IGN_WAITING && IgnitionState != IGN_FAILED &&
           IgnitionState != IGN_RESTART;
}

// FPD needs a valid source and a main supply of 400 to 1200 inclusive; PID needs flame control off
// or source type 1 or 3; HID needs a valid source and a supply within 100 of Voltage, e.g. 400 to
// 600 for a Voltage of 500; other subtypes are always ready.
bool CDetector::IsSourceReady() const {
    switch (GetSubType()) {
        case DET_FPD: {
            const float v = GetMainSypplyVoltage();
            return GetValidSourceType() != 0 && v >= 400.0f && v <= 1200.0f;
        }
        case DET_PID: {
            const uint8_t type = GetValidSourceType();
            return FlameControl == 0 || type == 1 || type == 3;
        }
        case DET_HID: {
            const float v = GetMainSypplyVoltage();
            return GetValidSourceType() != 0 && v >= Voltage - 100.0f && v <= Voltage + 100.0f;
        }
        default:
            return true;
    }
}

bool CDetector::IsECDReady() const {
    // The limit depends on the board version: 15500 for version 2, 9500 for all others.
    return CurrentValue <= (BoardVersion == 2 ? 15500.0f : 9500.0f);
}

bool CDetector::IsBalanced() const {
    // Needs a nonzero StatusCS, a BalanceState of 0 and no overload.
    return StatusCS != 0 && BalanceState == 0 && Overload != 1;
}

// A missing channel is logged with the caller's operation name and returned as null for the caller
// to test.
CGasChannel* CDetector::FlameGasChannel(uint8_t gasIndex, const char* operation) const {
    CGasChannel* channel = GetGasChannel(gasIndex);
    if (channel == nullptr) {
        platform::Con().Printf("ERROR: CDetector::%s - GasChannel is't exist\n", operation);
    }
    return channel;
}

// Hydrogen is gas channel 1 and air channel 2; the method value is the first point of the working
// slot's programme, or 0 without a channel.
float CDetector::GetDesiredH2FromMethod() const {
    const CGasChannel* channel = FlameGasChannel(kDetectorHydrogen, "GetDesiredH2FromMethod");
    return channel != nullptr ? channel->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue() : 0.0f;
}

float CDetector::GetDesiredAirFromMethod() const {
    const CGasChannel* channel = FlameGasChannel(kDetectorAir, "GetDesiredAirFromMethod");
    return channel != nullptr ? channel->GetProgramPoint(METHOD_SLOT_WORK, 0).GetValue() : 0.0f;
}

float CDetector::GetCurrBurningH2() const {
    const CGasChannel* channel = FlameGasChannel(kDetectorHydrogen, "GetCurrBurningH2");
    return channel != nullptr ? channel->GetCurrBurningGas() : 0.0f;
}

// Without the channel the setter only logs; nothing is stored.
void CDetector::SetCurrBurningH2(float v) {
    if (CGasChannel* channel = FlameGasChannel(kDetectorHydrogen, "SetCurrBurningH2")) {
        channel->SetCurrBurningGas(v);
    }
}

float CDetector::GetCurrBurningO2() const {
    const CGasChannel* channel = FlameGasChannel(kDetectorAir, "GetCurrBurningO2");
    return channel != nullptr ? channel->GetCurrBurningGas() : 0.0f;
}

void CDetector::SetCurrBurningO2(float v) {
    if (CGasChannel* channel = FlameGasChannel(kDetectorAir, "SetCurrBurningO2")) {
        channel->SetCurrBurningGas(v);
    }
}

void CDetector::SetCurrSlowChangeH2(float v) {
    if (CGasChannel* channel = FlameGasChannel(kDetectorHydrogen, "SetCurrSlowChangeH2")) {
        channel->SetSlowChangeGas(v);
    }
}

void CDetector::SetCurrSlowChangeAir(float v) {
    if (CGasChannel* channel = FlameGasChannel(kDetectorAir, "SetCurrSlowChangeAir")) {
        channel->SetSlowChangeGas(v);
    }
}

template <typename Op>
void CDetector::ForEachRegulator(Op op) {
    // Empty regulator slots are skipped; each lambda takes CBasePress&, to which every CRegulator
    // reference binds.
    for (uint8_t slot = 0; slot < kFlameRegulatorSlots; ++slot) {
        if (CRegulator* regulator = GetRegulator(slot)) {
            op(*regulator);
        }
    }
}

void CDetector::ResetBurningFlows() {
    ForEachRegulator([](CBasePress& r) { r.ResetCurrBurningGas(); });
}

void CDetector::StartBurningMode(uint8_t keep) {
    ForEachRegulator([keep](CBasePress& r) { r.StartBurningMode(keep); });
}

// The start time comes from the caller's clock and is stored before the regulators are switched.
void CDetector::StartSlowChange(uint32_t time) {
    SlowChangeStart = time;
    SlowChange = 1;
    ForEachRegulator([](CBasePress& r) { r.StartSlowChange(); });
}

void CDetector::StopSlowChange() {
    SlowChange = 0;
    ForEachRegulator([](CBasePress& r) { r.StopSlowChange(); });
}

void CDetector::StartIgnitionPulse(uint32_t time) {
    PulseStart = time;
    IgnitionPulse = 1;
    ForEachRegulator([](CBasePress& r) { r.StartPulse(); });
}

void CDetector::StopIgnitionPulse() {
    IgnitionPulse = 0;
    ForEachRegulator([](CBasePress& r) { r.StopPulse(); });
}

// Gas-off reuses PulseStart as its start time, so starting either gas-off or an ignition pulse
// overwrites the other's start.
void CDetector::StartGasOff(uint32_t time) {
    PulseStart = time;
    GasOff = 1;
    ForEachRegulator([](CBasePress& r) { r.SetOffMode(); });
}

void CDetector::StopGasOff() {
    GasOff = 0;
    ForEachRegulator([](CBasePress& r) { r.ClearOffMode(); });
}

void CDetector::StopRegulatorsBurningMode() {
    ForEachRegulator([](CBasePress& r) { r.StopBurningMode(); });
}

// Only the working slot holds flame run state; for it the burning, ignition and timing state is
// cleared while the settings stay.
void CDetector::ResetMethod(uint8_t slot) {
    if (slot != METHOD_SLOT_WORK) {
        return;
    }
    Burning = 0;
    IgnitionAttempts = 0;
    GasNotReadyTime = 0;
    BurnError = 0;
    SlowChangeStart = 0;
    PulseStart = 0;
    SlowChange = 0;
    IgnitionPulse = 0;
    GasOff = 0;
    SavedSignalLevel = 0.0f;
}

// The class comes from the subtype; type and subtype are set after construction, on whichever
// class was chosen.
std::unique_ptr<CDetector> CreateDetector(uint16_t subtype) {
    std::unique_ptr<CDetector> detector;
    switch (DetectorClassOf(subtype)) {
        case DetectorClass::Pid:
            detector = std::make_unique<CPID>();
            break;
        case DetectorClass::Pfd:
            detector = std::make_unique<CPFD>();
            break;
        case DetectorClass::Ezd:
            detector = std::make_unique<CEZD>();
            break;
        case DetectorClass::Dtp:
            detector = std::make_unique<CDTP>();
            break;
        case DetectorClass::Plain:
            detector = std::make_unique<CDetector>();
            break;
    }
    detector->SetType(TYPE_DET);
    detector->SetSubType(subtype);
    return detector;
}
