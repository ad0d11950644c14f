// The heater control step of a power module: each heater's output by the rule of its kind, power limits and
// the heater frame sent to the board.
#include "bus/HeaterControl.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/NumberConversion.h"
#include "bus/HeaterPid.h"
#include "bus/PowerModule.h"
#include "bus/PowerSwitching.h"
#include "bus/ZoneControl.h"
#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "model/ClockThread.h"

namespace {

constexpr uint32_t kEventCryoValve = 1534;
constexpr uint32_t kCarrierLossSeconds = 19;
constexpr float kCryoSafeTemp = 35.0f;
constexpr uint16_t kOutputMax = 4095;
constexpr uint8_t kZoneCount = 3;  // EqualNumbers 0-2 have a controller channel each

// How the output of each heater kind (the type of its heater channel) is computed.
enum class HeaterRule : uint8_t { Column, Detector, Vaporizer, TapPid, SinglePid, HeatedSoftStart, CarrierSoftStart, SoftStart, ExtDevSoftStart, None };
struct HeaterKindRow {
    uint8_t subType;
    HeaterRule rule;
};
const HeaterKindRow kHeaterKinds[] = {
    {0, HeaterRule::Column},            // the column: its single thermostat's channel
    {1, HeaterRule::Detector},          // detectors heated by it
    {2, HeaterRule::Vaporizer},         // vaporizers heated by it
    {3, HeaterRule::TapPid},            // taps heated by it: routine A, kind 0
    {4, HeaterRule::SinglePid},         // its single thermostat's channel: routine A by heating type
    {5, HeaterRule::HeatedSoftStart},   // single thermostats heated by it: routine B
    {6, HeaterRule::CarrierSoftStart},  // its single thermostat's channel: routine B, carrier watched
    {7, HeaterRule::Vaporizer},
    {8, HeaterRule::HeatedSoftStart},
    {9, HeaterRule::SoftStart},         // its single thermostat's channel: routine B
    {10, HeaterRule::ExtDevSoftStart},  // the external device heated by it: routine B
};

HeaterRule RuleOf(uint16_t subType) {
    for (const HeaterKindRow& row : kHeaterKinds) {
        if (row.subType == subType) {
            return row.rule;
        }
    }
    return HeaterRule::None;
}

// Routine A kind of a single zone, by its heating type.
uint8_t SinglePidKind(uint8_t heatingType) {
    switch (heatingType) {
        case 2:
            return 2;
        case 3:
            return 0;
        case 4:
            return 5;
        default:
            return 6;
    }
}

// The stage of the channel that holds the element: none (0) outside every channel, the channel in analysis
// (or channel 0) for an element of all channels.
uint8_t ChannelStageOf(CChromatograph& chrom, const CElement& element) {
    if (chrom.GetChannelsCount() == 0) {
        return 0;
    }
    const int16_t startNumber = chrom.GetElementStartNumber(element.GetUniqueNumber());
    if (startNumber == chrom.GetNoChannelNumber()) {
        return 0;
    }
    const CChannel* channel = chrom.GetStartChannel(static_cast<uint8_t>(startNumber));
    return channel != nullptr ? channel->GetStage() : 0;
}

// The first nonzero stage among the elements a thermostat heats.
template <typename Get>
uint8_t HeatedStage(CChromatograph& chrom, uint16_t count, Get get) {
    for (uint16_t n = 0; n < count; ++n) {
        const CElement* element = get(n);
        const uint8_t stage = element != nullptr ? chrom.GetElementStage(element->GetUniqueNumber()) : 0;
        if (stage != 0) {
            return stage;
        }
    }
    return 0;
}

int32_t Milli(float degrees) { return model::TruncToInt32(static_cast<double>(degrees) * 1000.0); }

// What one thermostat's computation hands to the frame, the column's door and the history.
struct HeaterStep {
    uint16_t output = 0;
    bool column = false;
    ZoneResult zone;
    std::array<float, CThermostat::kTraceValues> trace{};
};

// The history entry of a computation: its output, the controller's three terms and where it aimed (degrees),
// the linear target and the parabolic one twice.
void Trace(HeaterStep& step, const PidTerms& terms, float linearTarget, float parabolicTarget) {
    step.trace = {static_cast<float>(step.output), static_cast<float>(terms.differential),
                  static_cast<float>(terms.integral), static_cast<float>(terms.proportional), linearTarget,
                  parabolicTarget, parabolicTarget};
}

void FromZone(HeaterStep& step, const ZoneResult& zone) {
    step.zone = zone;
    step.output = zone.output;
    const ReactionPlaces& p = zone.places;
    Trace(step, PidTerms{p.differential, p.integral, p.proportional}, static_cast<float>(p.linearTarget / 1000.0),
          static_cast<float>(p.parabolicTarget / 1000.0));
}

// What routines A and B leave alike: the history entry, with their one target, and the report of a heater
// that does not heat.
void FromRoutine(HeaterStep& step, CPowerModule& board, CChromatograph& chrom, const CThermostat& t,
                 const PidTerms& terms, float target, uint8_t failure) {
    Trace(step, terms, target, target);
    if (failure != 0) {
        ReportHeatingFailure(board, chrom, t, "PM ERROR: Heating don't coming to device\n");
    }
}

void RoutineA(HeaterStep& step, CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t kind) {
    PidTerms terms;
    uint8_t failure = 0;
    step.output = CalcPowerPid(board, t.GetHeaterNumber(), kind, Milli(t.GetTemperature()),
                               Milli(t.GetDesiredTemp(1)), terms, failure);
    FromRoutine(step, board, chrom, t, terms, 0.0f, failure);
}

void RoutineB(HeaterStep& step, CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t programFlag) {
    PidTerms terms;
    uint8_t failure = 0;
    int32_t effective = 0;
    step.output = CalcPowerPidSoftStart(board, t.GetHeaterNumber(), 2, Milli(t.GetTemperature()),
                                        Milli(t.GetDesiredTemp(programFlag)), terms, effective,
                                        static_cast<int32_t>(board.ClockTime()), failure);
    FromRoutine(step, board, chrom, t, terms, static_cast<float>(effective / 1000.0), failure);
}

// What every heater kind's computation reads of the thermostat, gathered once.
struct HeaterInputs {
    CPowerModule& board;
    CChromatograph& chrom;
    CThermostat& t;
    uint32_t uid;
    uint8_t equal;             // the controller channel's index (EqualNumber, at most 255)
    CSingleTherm* single;      // the single thermostat on this heater, if any
    bool singleInUse;          // and its channel is not off
    uint8_t programFlag;
};

// Only the oven's own heater drives the flap; another channel of this kind gets no power.
void ColumnOvenHeater(HeaterStep& step, const HeaterInputs& in) {
    step.column = in.single != nullptr;
    const uint8_t stage = in.single != nullptr ? ChannelStageOf(in.chrom, *in.single) : 0;
    step.zone.stage = stage;
    if (stage != STAGE_OFF) {
        FromZone(step, ControlColumn(in.board, in.chrom, in.t, stage, in.programFlag));
    }
}

void DetectorHeater(HeaterStep& step, const HeaterInputs& in) {
    CChromatograph& chrom = in.chrom;
    const uint32_t uid = in.uid;
    const uint16_t count = chrom.GetDetectorsCountByThermostat(uid);
    const uint8_t stage = HeatedStage(chrom, count, [&](uint16_t n) { return chrom.GetDetectorByThermostat(uid, n); });
    if (count > 0 && in.equal < kZoneCount && stage != STAGE_OFF) {
        FromZone(step, ControlDetectorHeater(in.board, chrom, in.t, in.equal));
    }
}

// A vaporizer heater's fan is the first heated vaporizer's.
void VaporizerHeater(HeaterStep& step, const HeaterInputs& in) {
    CChromatograph& chrom = in.chrom;
    const uint32_t uid = in.uid;
    const uint16_t count = chrom.GetVaporizersCountByThermostat(uid);
    const uint8_t stage =
        HeatedStage(chrom, count, [&](uint16_t n) { return chrom.GetVaporizerByThermostat(uid, n); });
    if (count > 0 && in.equal < kZoneCount && stage != STAGE_OFF) {
        const CVaporizer* vaporizer = chrom.GetVaporizerByThermostat(uid, 0);
        const auto fan = static_cast<uint8_t>(std::min<uint32_t>(vaporizer->GetEqualNumber(), 254));
        FromZone(step, ControlVaporizer(in.board, chrom, in.t, in.equal, fan, stage, in.programFlag));
    }
}

void TapHeater(HeaterStep& step, const HeaterInputs& in) {
    CChromatograph& chrom = in.chrom;
    const uint32_t uid = in.uid;
    const uint16_t count = chrom.GetTapsCountByThermostat(uid);
    if (HeatedStage(chrom, count, [&](uint16_t n) { return chrom.GetTapByThermostat(uid, n); }) != 0) {
        RoutineA(step, in.board, chrom, in.t, 0);
    }
}

void HeatedSingleThermHeater(HeaterStep& step, const HeaterInputs& in) {
    CChromatograph& chrom = in.chrom;
    const uint32_t uid = in.uid;
    const uint16_t count = chrom.GetSingleThermsCountByThermostat(uid);
    if (HeatedStage(chrom, count, [&](uint16_t n) { return chrom.GetSingleThermByThermostat(uid, n); }) != 0) {
        RoutineB(step, in.board, chrom, in.t, 1);
    }
}

// A heater that watches the carrier heats to its programme only while the carrier is seen.
void CarrierWatchedHeater(HeaterStep& step, const HeaterInputs& in) {
    if (!in.singleInUse) {
        return;
    }
    if (in.programFlag == 0) {
        in.t.SetCarrierLoss();
    } else {
        in.t.ClearCarrierLoss();
    }
    RoutineB(step, in.board, in.chrom, in.t, in.programFlag);
}

void ExtDevHeater(HeaterStep& step, const HeaterInputs& in) {
    const CExtDev* device = in.chrom.GetExtDevByThermostat(in.uid);
    if (device != nullptr && in.chrom.GetElementStage(device->GetUniqueNumber()) != 0) {
        RoutineB(step, in.board, in.chrom, in.t, 1);
    }
}

// The output of one thermostat by its heater kind; 0 while its element is not in use.
HeaterStep ComputeHeater(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t programFlag) {
    CSingleTherm* single = chrom.GetSingleThermByThermPhysNumber(t.GetHeaterNumber());
    const HeaterInputs in{board,
                          chrom,
                          t,
                          t.GetUniqueNumber(),
                          static_cast<uint8_t>(std::min<uint32_t>(t.GetEqualNumber(), 255)),
                          single,
                          single != nullptr && ChannelStageOf(chrom, *single) != STAGE_OFF,
                          programFlag};
    HeaterStep step;
    switch (RuleOf(t.GetSubType())) {
        case HeaterRule::Column:
            ColumnOvenHeater(step, in);
            break;
        case HeaterRule::Detector:
            DetectorHeater(step, in);
            break;
        case HeaterRule::Vaporizer:
            VaporizerHeater(step, in);
            break;
        case HeaterRule::TapPid:
            TapHeater(step, in);
            break;
        case HeaterRule::SinglePid:
            if (in.singleInUse) {
                RoutineA(step, board, chrom, t, SinglePidKind(t.GetHeatingType()));
            }
            break;
        case HeaterRule::HeatedSoftStart:
            HeatedSingleThermHeater(step, in);
            break;
        case HeaterRule::CarrierSoftStart:
            CarrierWatchedHeater(step, in);
            break;
        case HeaterRule::SoftStart:
            if (in.singleInUse) {
                RoutineB(step, board, chrom, t, 1);
            }
            break;
        case HeaterRule::ExtDevSoftStart:
            ExtDevHeater(step, in);
            break;
        case HeaterRule::None:
            break;
    }
    return step;
}

// A zone's power limit as a share of its heater's power; a heater of no power gets none.
uint16_t LimitPower(const CThermostat& t, uint16_t output) {
    if (t.GetPowerLimit() == 0) {
        return output;
    }
    if (t.GetHeaterPower() == 0) {
        return 0;
    }
    const uint32_t limit = static_cast<uint32_t>(t.GetPowerLimit()) * kOutputMax / t.GetHeaterPower();
    return static_cast<uint16_t>(std::min<uint32_t>(output, limit));
}

// The carrier gas must be seen at least every 19 s while the instrument works on its own.
uint8_t ProgramFlag(CPowerModule& board, CChromatograph& chrom) {
    if (chrom.GetWorkMode() != 0) {
        return 1;
    }
    const uint32_t now = board.ClockSeconds();
    if (chrom.IsCarrierGasPresent()) {
        chrom.SetCarrierGasTime(now);
    }
    return SecondsElapsed(chrom.GetCarrierGasTime(), now) > kCarrierLossSeconds ? 0 : 1;
}

}  // namespace

bool HeaterFrame::Add(const uint8_t* record, uint8_t length) {
    if (size_ + length > kCapacity) {
        return false;
    }
    std::memcpy(bytes_ + size_, record, length);
    size_ = static_cast<uint8_t>(size_ + length);
    return true;
}

bool HeaterFrame::AddHeater(uint8_t channel, uint16_t output) {
    const uint8_t record[] = {4, 7, channel, static_cast<uint8_t>(output >> 8), static_cast<uint8_t>(output)};
    return Add(record, sizeof record);
}

bool HeaterFrame::AddDoor(uint16_t position) {
    const uint8_t record[] = {3, 8, static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)};
    return Add(record, sizeof record);
}

void ControlHeaters(CPowerModule& board) {
    CChromatograph* chrom = board.Chrom();
    if (chrom == nullptr) {
        return;
    }
    ControlIgnition(board, *chrom);
    const uint8_t programFlag = ProgramFlag(board, *chrom);
    HeaterFrame frame;
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        CThermostat& t = *chrom->GetThermostat(i);
        if (t.GetCryo() != 0 && t.GetTemperature() < t.GetCritTemp() && t.GetCryoError() == 0) {
            t.SetCryoError(1);
            board.PostElementEvent(t.GetUniqueNumber(), kEventCryoValve);
            if (IsoTherm* step = t.FindIsoTherm(0, 0)) {
                step->SetValue(kCryoSafeTemp);
            }
        }
        if (t.GetNewDataCount() == 0) {
            continue;
        }
        HeaterStep step = ComputeHeater(board, *chrom, t, programFlag);
        const uint16_t output = LimitPower(t, step.output);
        frame.AddHeater(t.GetHeaterNumber(), output);
        t.SetHeaterOutput(output);
        if (step.column) {
            FinishColumn(board, *chrom, t, step.zone, output);
            frame.AddDoor(step.zone.doorPosition);
        }
        step.trace[0] = static_cast<float>(output);
        t.AddTrace(step.trace);
        t.ClearNewDataCount();
    }
    if (!frame.Empty()) {
        board.WriteDataRecords(frame.Bytes(), frame.Size());
    }
}
