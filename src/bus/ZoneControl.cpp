// The temperature controller's zones: the column oven's programme, cooling and door, the vaporizers' ramps
// and fans, the detector heaters and the cryogenic supervision.
#include "bus/ZoneControl.h"

#include <algorithm>
#include <cmath>

#include "base/NumberConversion.h"
#include "bus/PowerModule.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "platform/Console.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "model/ClockThread.h"

namespace {

constexpr uint32_t kEventDontHeat = 1532;
constexpr uint32_t kEventCryoTimeout = 1535;
constexpr uint32_t kEventCryoTimefault = 1536;
constexpr float kZoneCryoSafeTemp = 35.0f;
constexpr uint8_t kColumnChannel = 0;
constexpr uint8_t kColumnCryoValve = 0;
constexpr uint16_t kUnlimitedRate = 10000;
constexpr uint8_t kMaxLevel = 255;

int32_t ZoneMilli(float degrees) { return model::TruncToInt32(static_cast<double>(degrees) * 1000.0); }

// Tenths of a degree in the record's 16-bit fields; a set point beyond them is held at their edge.
int16_t Tenths16(double tenths) {
    return static_cast<int16_t>(std::clamp(model::TruncToInt32(tenths), -32768, 32767));
}

uint16_t Rate16(double tenthsPerMinute) { return static_cast<uint16_t>(model::TruncToUint32(tenthsPerMinute, 65535)); }


CClapan* ValveByNumber(CChromatograph& chrom, uint8_t number) {
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        if (chrom.GetClapan(i)->GetPhysicalNumber() == number) {
            return chrom.GetClapan(i);
        }
    }
    return nullptr;
}

void RaiseCryoError(CPowerModule& board, CThermostat& t, uint32_t code) {
    t.SetCryoError(1);
    board.PostElementEvent(t.GetUniqueNumber(), code);
    if (IsoTherm* step = t.FindIsoTherm(0, 0)) {
        step->SetValue(kZoneCryoSafeTemp);
    }
}

void StartCryoPhase(CThermostat& t, uint32_t now) {
    t.SetCryoTime(now);
    t.SetCryoState(1);
    t.SetCryoHold(0);
}

// The cooling phase must reach its set point within CryoTimefault and may hold it for CryoTimeout.
void SuperviseCryo(CPowerModule& board, CThermostat& t, float sp, float T, uint32_t now) {
    if (t.GetCryoState() == 1) {
        if (std::fabs(sp - T) < 1.0f) {
            t.SetCryoState(0);
            t.SetCryoReachTime(now);
            t.SetCryoHold(1);
        }
        if (SecondsElapsed(t.GetCryoTime(), now) > t.GetCryoTimefault().GetValueInSecondsOnly() &&
            t.GetCryoError() == 0) {
            RaiseCryoError(board, t, kEventCryoTimefault);
        }
    }
    if (t.GetCryoHold() == 1 &&
        SecondsElapsed(t.GetCryoReachTime(), now) > t.GetCryoTimeout().GetValueInSecondsOnly() &&
        t.GetCryoError() == 0) {
        RaiseCryoError(board, t, kEventCryoTimeout);
    }
}

CryoControlRecord CryoRecordOf(const CThermostat& t) {
    CryoControlRecord cryo;
    cryo.active = 1;
    cryo.coolantType = t.GetCoolantType();
    cryo.limitTemp = ZoneMilli(t.GetLimitTemp());
    cryo.minTemp = ZoneMilli(t.GetMinTemp());
    cryo.critTemp = ZoneMilli(t.GetCritTemp());
    return cryo;
}

// The record of a zone held at a set point (tenths) outside any programme.
void FillHold(HeaterChannelRecord& R, int16_t setPoint, float T) {
    R.setPoint = setPoint;
    R.measured = ZoneMilli(T);
    R.nextStepValue = 0;
    R.stepRate = 0;
    R.holdTime = 0;
    R.programme = 0;
    R.enabled = 1;
    R.startValue = R.measured;
}

// The record of a zone in analysis, from the programme's steps.
void FillFromProgramme(HeaterChannelRecord& R, const CThermostat& t, float sp, float T, uint16_t noPrevRate,
                       uint16_t maxRate) {
    const IsoTherm* prev = t.GetPrevIso();
    const IsoTherm* next = t.GetNextIso();
    const IsoTherm& cur = t.GetCurrentIso();
    R.setPoint = Tenths16(sp * 10.0);
    R.measured = ZoneMilli(T);
    R.rate = prev != nullptr ? Rate16(prev->GetRateTenths()) : noPrevRate;
    R.rate = std::min(R.rate, maxRate);
    R.stepRate = next != nullptr ? Tenths16(cur.GetRateTenths()) : 0;
    R.nextStepValue = next != nullptr ? Tenths16(next->GetValueTenths()) : 0;
    R.holdTime = t.IsProgramEnd() != 0 ? 0 : static_cast<uint16_t>(std::min<uint32_t>(cur.GetTime().GetValueInSecondsOnly(), 65535));
    R.programme = 1;
    R.enabled = 1;
    R.startValue = prev != nullptr ? model::TruncToInt32(prev->GetValueTenths() * 100.0) : R.measured;
}

// The standby value of a zone in analysis: along a ramp, where the ramp has got to; else the set point.
int32_t AnalysisStandby(const CThermostat& t, uint32_t now) {
    if (t.GetProgramming() != CBaseTemp::kRamping) {
        return ZoneMilli(t.GetDesiredTemp(0));
    }
    const IsoTherm* prev = t.GetPrevIso();
    const int64_t c = t.GetCurrentIso().GetValueTenths();
    const int64_t p = prev != nullptr ? prev->GetValueTenths() : 0;
    const int64_t rate = prev != nullptr ? prev->GetRateTenths() : 0;
    const int64_t d = rate != 0 ? (c - p) * 60 / rate : 0;
    const int64_t elapsed = SecondsElapsed(t.GetStartTime(), now);
    const int64_t standby = d == 0 || elapsed > d ? c : p + (c - p) * elapsed / d;
    return model::TruncToInt32(static_cast<double>(standby) * 100.0);
}

// The ramp's direction and its end, from the controller's view of it.
void FollowRamp(CThermostat& t, float T, const ReactionPlaces& places) {
    if (t.GetProgramming() != CBaseTemp::kRamping) {
        return;
    }
    const int32_t c = t.GetCurrentIso().GetValueTenths();
    if (model::TruncToInt32(T * 10.0) < c) {
        t.SetRampUp();
    } else {
        t.SetRampDown();
    }
    if (static_cast<int64_t>(c) * 100 == places.parabolicTarget) {
        t.SetRampDone();
    }
}

float LimitByZones(CChromatograph& chrom, const CSingleTherm* single, float sp) {
    if (single != nullptr && single->GetTempLessDet() != 0) {
        sp = std::min(sp, chrom.GetMinDetectorTemp());
    }
    if (single != nullptr && single->GetTempLessVap() != 0) {
        sp = std::min(sp, chrom.GetMinVaporizerTemp());
    }
    return sp;
}

void SetCarrierLoss(CThermostat& t, uint8_t flag) {
    if (flag == 0) {
        t.SetCarrierLoss();
    } else {
        t.ClearCarrierLoss();
    }
}

void SetCoolState(PowerControlState& s, CThermostat& t, uint8_t state, uint32_t now) {
    t.SetCoolState(state);
    s.coolStateTime = now;
}

// The column's cooling states while it is lowered to a new set point.
void StepCoolStates(PowerControlState& s, CThermostat& t, float sp, float T, uint32_t now) {
    switch (t.GetCoolState()) {
        case 1:
            if (T < sp) {
                SetCoolState(s, t, 2, now);
                if (sp < 20.0f) {
                    t.SetCoolState(0);
                }
            }
            break;
        case 2: {
            const float margin = sp >= 100 ? 30 : sp >= 75 ? 25 : sp >= 60 ? 17 : sp >= 50 ? 10 : sp >= 40 ? 5 : 2;
            if (sp - T > margin || SecondsElapsed(s.coolStateTime, now) > s.columnCoolTime) {
                SetCoolState(s, t, 3, now);
            }
            break;
        }
        case 3:
            if (SecondsElapsed(s.coolStateTime, now) > 24) {
                SetCoolState(s, t, 5, now);
            }
            break;
        default:
            break;
    }
}

uint16_t ColumnRate(const PowerControlState& s, const CThermostat& t, float sp, float T) {
    uint16_t rate = T < sp ? 3000 : kUnlimitedRate;
    if (t.GetCoolState() == 0) {
        const float margin = sp > 300 ? -15 : sp > 200 ? -8 : sp > 100 ? -4 : sp > 75 ? -2 : -1;
        if (sp - T <= 30 && sp - T > margin) {
            if (sp > 100) {
                rate = 150;
            } else if (sp >= 75) {
                rate = 160;
            } else if (sp >= 0) {
                rate = 200;
            }
        }
    }
    const uint16_t heating = Rate16(t.GetHeatingSpeed() * 10.0);
    if (T < sp && heating != 0 && heating < rate) {
        rate = heating;
    }
    if (s.lowered != 0 && t.GetCoolingSpeed() > 0) {
        rate = Rate16(t.GetCoolingSpeed() * 10.0);
    }
    return rate;
}

// One step of the temperature controller for a zone: the output and, for the column, the flap go to the
// result, and the zone keeps the ramp value the controller now steers to (its readiness follows it along a
// ramp). Answers whether the controller found the heater not heating.
bool React(CTempControl& control, CThermostat& t, uint8_t ch, HeaterChannelRecord& R, ZoneResult& result,
           CryoControlRecord& cryo, uint8_t coolState, uint8_t heatingMode, uint16_t heaterPower, uint8_t newData) {
    const uint8_t flags =
        control.CalcReaction(ch, R, result.places, cryo, coolState, heatingMode, heaterPower, newData);
    result.output = result.places.output;
    result.doorPosition = result.places.doorPosition;
    t.SetRegulationSetPoint(result.places.linearTarget);
    return (flags & CTempControl::kFlagHeatingFailure) != 0;
}

void SetValve(CClapan& valve, uint8_t position) { valve.SetCurrentPosition(position); }

// The column's cryo valve outside analysis.
void ColumnCryoValve(CPowerModule& board, CThermostat& t, CClapan& valve, bool prelaunch, float sp, float T,
                     int16_t controllerLevel) {
    PowerControlState& s = board.GetControlState();
    if (prelaunch || t.GetCryoError() != 0) {
        SetValve(valve, 0);
    } else if (s.fastHeat != 0) {
        if (T > sp) {
            s.fastHeat = 0;
        }
    } else if (T - sp < 2.0f) {
        if (t.GetCryoDelay() == 0) {
            uint8_t level = CryoLevel(controllerLevel, kMaxLevel);
            if (board.IsDoorOpen() != 0 || T > t.GetLimitTemp()) {
                level = 0;
            }
            SetValve(valve, 0);
            if (level != 0) {
                board.SetCryoLevel(kColumnCryoValve, level);
            }
            t.SetCryoDelay(1);
        } else {
            t.DecCryoDelay();
        }
    } else if (T < t.GetLimitTemp()) {
        if (t.GetCryoDelay() == 0) {
            if (t.GetCoolantType() == 0) {
                const bool closed = valve.GetCurrentPosition() == 0;
                SetValve(valve, closed ? 1 : 0);
                t.SetCryoDelay(closed ? 4 : 1);
            } else {
                SetValve(valve, 1);
                board.SetCryoLevel(kColumnCryoValve, 100);
                t.SetCryoDelay(std::fabs(sp - T) < 2.0f ? 1 : 0);
            }
        } else {
            t.DecCryoDelay();
        }
    } else {
        SetValve(valve, 0);
    }
    SendValveChanges(board);
}

// A cryo valve in analysis follows the controller's level while the programme holds a step.
void AnalysisCryoValve(CPowerModule& board, CThermostat& t, CClapan& valve, uint8_t levelChannel, float T,
                       int16_t controllerLevel, int32_t maxLevel) {
    if (t.GetCryoError() != 0) {
        SetValve(valve, 0);
    } else if (t.GetProgramming() == CBaseTemp::kHolding) {
        if (t.GetCryoDelay() == 0) {
            uint8_t level = CryoLevel(controllerLevel, maxLevel);
            if (board.IsDoorOpen() != 0 || T > t.GetLimitTemp()) {
                level = 0;
            }
            if (level == 0) {
                SetValve(valve, 0);
            } else {
                board.SetCryoLevel(levelChannel, level);
            }
            t.SetCryoDelay(1);
        } else {
            t.DecCryoDelay();
        }
    }
    SendValveChanges(board);
}

// A vaporizer's cryo valve: its level from the controller near the set point, steps by distance above it.
void VaporizerCryoValve(CPowerModule& board, CThermostat& t, CClapan& valve, uint8_t number, bool prelaunch,
                        bool analysis, float T, int16_t controllerLevel) {
    if (prelaunch || t.GetCryoError() != 0) {
        SetValve(valve, 0);
        SendValveChanges(board);
        return;
    }
    const float sp = t.GetDesiredTemp(1);
    const float d = std::fabs(sp - T);
    const bool liquid = t.GetCoolantType() == 0;
    if (T - sp < 5.0f) {
        if (t.GetCryoDelay() == 0) {
            if (controllerLevel <= 0) {
                SetValve(valve, 0);
            } else {
                int32_t level = controllerLevel;
                if (sp > 20.0f && sp < t.GetLimitTemp() && d < 0.5f) {
                    level = 0;
                }
                level = std::min(level, liquid ? 50 : 500);
                if (sp > T) {
                    level = 0;
                }
                if (level != 0) {
                    board.SetCryoLevel(number, CryoLevel(level, kMaxLevel));
                }
            }
            t.SetCryoDelay(liquid ? 4 : analysis || t.GetDesiredTemp(0) > -120.0f ? 1 : 2);
        } else {
            t.DecCryoDelay();
        }
    } else {
        int32_t level = 0;
        if (t.GetCryoDelay() == 0) {
            if (liquid) {
                t.SetCryoDelay(d < 15.0f ? 8 : 4);
                if (T < t.GetLimitTemp()) {
                    level = d < 10.0f ? 20 : d < 15.0f ? 30 : 50;
                }
            } else {
                t.SetCryoDelay(d < 7.5f ? 1 : 0);
                if (T < t.GetLimitTemp()) {
                    level = d < 10.0f ? 80 : d < 15.0f ? 90 : 100;
                }
            }
            if (sp > 20.0f && d < 5.0f) {
                level = 0;
            }
            if (level != 0) {
                board.SetCryoLevel(number, CryoLevel(level, kMaxLevel));
            }
        } else {
            t.DecCryoDelay();
        }
        if (level == 0) {
            SetValve(valve, 0);
        }
    }
    SendValveChanges(board);
}

// The fan of a vaporizer (fan 1 or 2 whose type is EqualNumber + 1) runs while the zone is well above its
// set point and stops once it is below.
void ControlVaporizerFan(CPowerModule& board, const CThermostat& t, uint8_t equalNumber, float sp, float T) {
    uint8_t fan = CPowerModule::kFans;
    for (uint8_t f = 0; f < CPowerModule::kFans; ++f) {
        if (board.GetFanType(f) == equalNumber + 1) {
            fan = f;
            break;
        }
    }
    if (fan != 1 && fan != 2) {
        return;
    }
    float margin = sp <= 50.0f ? 1.0f : 5.0f;
    if (t.GetHeatingType() == 1) {
        margin = sp <= 50.0f ? 0.5f : 15.0f;
    }
    if (T > sp + margin) {
        board.SetFanRequest(fan, 1);
    } else if (T < sp) {
        board.SetFanRequest(fan, 0);
    }
}

}  // namespace

uint8_t CryoLevel(int32_t controllerLevel, int32_t limit) {
    return static_cast<uint8_t>(std::clamp(controllerLevel, 0, std::clamp(limit, 0, 255)));
}

void ReportHeatingFailure(CPowerModule& board, CChromatograph& chrom, const CThermostat& t, const char* line) {
    platform::Con().Print(line);
    board.PostElementEvent(t.GetUniqueNumber(), kEventDontHeat);
    chrom.RunCooling(board.ClockSeconds());
}

bool NeedColumnCooling(float measured, float setPoint) {
    const float tolerance = setPoint > 300 ? 15 : setPoint > 200 ? 10 : setPoint > 100 ? 5 : setPoint > 50 ? 3 : 1;
    return measured - setPoint >= tolerance;
}

void PushColumnTemp(CPowerModule& board, float temperature) {
    const uint8_t index = static_cast<uint8_t>((board.GetColumnRingIndex() + 1) % CPowerModule::kColumnRingSize);
    board.SetColumnRingIndex(index);
    board.SetColumnRingValue(index, temperature);
}

float CPowerModule::GetColumnTempKoef(float setPoint) const {
    float weight = 1.0f;
    float sum = 0.0f;
    const int newest = ColumnRingIndex % kColumnRingSize;
    for (int n = 0; n < kColumnRingSize; ++n) {
        const int i = (newest - n + kColumnRingSize) % kColumnRingSize;
        const float entry = ColumnRing[i];
        if (entry > setPoint) {
            sum += (entry - setPoint) * weight;
        }
        weight -= 1.0f / 120.0f;
        if (entry < setPoint - 1.0f) {
            break;
        }
    }
    return sum;
}

void SendValveChanges(CPowerModule& board) {
    uint8_t positions = 0;
    uint8_t mask = 0;
    if (board.CollectValvePositions(positions, mask) && board.SetValves(mask, positions)) {
        board.StoreValvePositions();
    }
}

namespace {

// What one step of a zone works with, gathered once at its start.
struct ZoneStep {
    CPowerModule& board;
    CChromatograph& chrom;
    CThermostat& t;
    PowerControlState& s;
    CTempControl& control;
    uint8_t ch;                // the controller channel
    HeaterChannelRecord& R;
    uint32_t now;
    float T;
    bool cryo;
    uint8_t valveNumber;       // the zone's cryo valve
    CClapan* valve;            // null without cryo or without that valve
};

ZoneStep ZoneStepOf(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t ch, uint8_t valveNumber) {
    CTempControl& control = board.GetTempControl();
    const bool cryo = t.GetCryo() != 0;
    return ZoneStep{board,
                    chrom,
                    t,
                    board.GetControlState(),
                    control,
                    ch,
                    *control.GetChannelRecord(ch),
                    board.ClockSeconds(),
                    t.GetTemperature(),
                    cryo,
                    valveNumber,
                    cryo ? ValveByNumber(chrom, valveNumber) : nullptr};
}

// Every 30 s the column's temperature goes to the ring its cooling time is weighed from.
void SampleColumnRing(const ZoneStep& z) {
    if (z.now % 30 == 0 && z.now != z.s.lastSampleSecond) {
        PushColumnTemp(z.board, z.T);
        z.s.lastSampleSecond = z.now;
    }
}

// A column well above a lowered set point opens the flap for a time weighed from its recent temperatures.
void StartColumnCooling(const ZoneStep& z, float sp) {
    z.t.SetCoolState(1);
    const float koef = z.board.GetColumnTempKoef(sp);
    uint32_t coolTime = model::TruncToUint32(koef / 60.0);
    if (sp > 200) {
        coolTime /= 4;
    } else if (sp > 100) {
        coolTime /= 2;
    }
    z.s.columnCoolTime = std::clamp<uint32_t>(coolTime, 40, 100);
    platform::Con().Printf("CPowerModule::GetColumnTempKoef = %f\n", static_cast<double>(koef));
    platform::Con().Printf("CPowerModule::column_cool_time = %u\n", z.s.columnCoolTime);
}

// A new column set point: a lower one is reached under the cooling speed or by cooling; with cryo a set
// point below the zone starts a cooling phase and a cold one below the zone's heats fast.
void NewColumnSetPoint(const ZoneStep& z, float sp, float control1, bool prelaunch) {
    z.t.SetCoolState(0);
    z.s.lowered = 0;
    if (sp < z.s.lastColumnSetPoint && z.T > sp) {
        if (z.t.GetCoolingSpeed() > 0) {
            z.s.lowered = 1;
        } else if (NeedColumnCooling(z.T, sp)) {
            StartColumnCooling(z, sp);
        }
    }
    if (z.cryo && !prelaunch) {
        if (control1 < z.t.GetLimitTemp() && control1 < z.T) {
            StartCryoPhase(z.t, z.now);
        }
        if (control1 < 20.0f && control1 - z.T > 5.0f) {
            z.s.fastHeat = 1;
        }
    }
    z.s.lastColumnSetPoint = sp;
}

// The last cooling state ends once the flap has closed (or far enough for the heating type), after 120 s,
// or below zero without cryo.
void EndColumnCooling(const ZoneStep& z, float sp, uint16_t flap) {
    if (z.t.GetCoolState() != 5) {
        return;
    }
    bool done = flap == 0 || SecondsElapsed(z.s.coolStateTime, z.now) > 120 || (!z.cryo && z.T < 0.0f);
    if (z.t.GetHeatingType() != 0) {
        done = done || (sp <= 40 && flap <= 199) || (sp > 40 && sp <= 50 && flap <= 99);
    }
    if (done) {
        SetCoolState(z.s, z.t, 0, z.now);
    }
}

// The column's cryo valve outside analysis; below 20 °C the coolant alone holds the zone, and below the
// cryo limit the flap stays shut.
void HoldColumnCryo(const ZoneStep& z, bool prelaunch, float sp, float control1, int16_t controllerLevel,
                    ZoneResult& result) {
    ColumnCryoValve(z.board, z.t, *z.valve, prelaunch, sp, z.T, controllerLevel);
    if (prelaunch || z.t.GetCryoError() != 0) {
        return;
    }
    if (sp < 20.0f && z.s.fastHeat == 0) {
        result.output = 0;
    }
    if (control1 < z.t.GetLimitTemp() && (z.T < z.t.GetLimitTemp() || z.t.GetCoolState() >= 2)) {
        result.doorPosition = 0;
    }
}

// The column outside analysis: held at its set point, lowered through the cooling states, with its cryo
// phase supervised.
ZoneResult HoldColumn(const ZoneStep& z, const CSingleTherm* single, uint8_t stage, uint8_t programFlag) {
    CThermostat& t = z.t;
    ZoneResult result;
    result.stage = stage;
    CryoControlRecord cryoRecord;
    t.SetReadyOverride(0);
    const bool prelaunch = t.GetCryoPrelaunch() == 1 && t.GetReady() != 0;
    SetCarrierLoss(t, programFlag);
    const float sp = LimitByZones(z.chrom, single, t.GetDesiredTemp(programFlag));
    const float control1 = t.GetDesiredTemp(1);
    if (sp != z.s.lastColumnSetPoint) {
        NewColumnSetPoint(z, sp, control1, prelaunch);
    }
    if (z.cryo && prelaunch && control1 < t.GetLimitTemp() && control1 < z.T) {
        StartCryoPhase(t, z.now);
    }
    if (z.cryo && !prelaunch) {
        SuperviseCryo(z.board, t, sp, z.T, z.now);
    }
    StepCoolStates(z.s, t, sp, z.T, z.now);

    FillHold(z.R, Tenths16(sp * 10.0), z.T);
    z.R.rate = ColumnRate(z.s, t, sp, z.T);
    if (z.cryo && !prelaunch) {
        cryoRecord = CryoRecordOf(t);
    }
    const bool notHeating = React(z.control, t, z.ch, z.R, result, cryoRecord, t.GetCoolState(), t.GetFastHeat(), 0,
                                  t.GetNewDataCount());
    EndColumnCooling(z, sp, result.doorPosition);
    if (z.valve != nullptr) {
        HoldColumnCryo(z, prelaunch, sp, control1, cryoRecord.valveOutput, result);
    }
    t.SetTempStandby(result.places.parabolicTarget);
    if (!z.cryo && notHeating) {
        ReportHeatingFailure(z.board, z.chrom, t, "ERROR: Heating don't coming to device\n");
    }
    return result;
}

// The column in analysis: it follows its programme (or stays off while the carrier is lost).
ZoneResult RunColumnProgramme(const ZoneStep& z, const CSingleTherm* single, uint8_t programFlag) {
    CThermostat& t = z.t;
    ZoneResult result;
    result.stage = STAGE_ANALYSIS;
    CryoControlRecord cryoRecord;
    t.SetReadyOverride(1);
    t.SetCoolState(0);
    z.s.lowered = 0;
    const float control1 = t.GetDesiredTemp(1);
    const uint8_t flag = programFlag != 0 || control1 < z.T ? 1 : 0;
    SetCarrierLoss(t, flag);
    const float sp = LimitByZones(z.chrom, single, flag != 0 ? control1 : 0.0f);
    z.s.lastColumnSetPoint = sp;
    FillFromProgramme(z.R, t, sp, z.T, 300, kUnlimitedRate);
    if (z.cryo) {
        cryoRecord = CryoRecordOf(t);
    }
    const bool notHeating =
        React(z.control, t, z.ch, z.R, result, cryoRecord, 0, t.GetFastHeat(), 0, t.GetNewDataCount());
    if (z.valve != nullptr) {
        AnalysisCryoValve(z.board, t, *z.valve, kColumnCryoValve, z.T, cryoRecord.valveOutput, 100);
    }
    t.SetTempStandby(AnalysisStandby(t, z.board.ClockSeconds()));
    if (notHeating) {
        ReportHeatingFailure(z.board, z.chrom, t, "ERROR: Heating don't coming to device\n");
    }
    FollowRamp(t, z.T, result.places);
    return result;
}

}  // namespace

ZoneResult ControlColumn(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t stage,
                         uint8_t programFlag) {
    const CSingleTherm* single = chrom.GetSingleThermByThermPhysNumber(t.GetHeaterNumber());
    const ZoneStep z = ZoneStepOf(board, chrom, t, kColumnChannel, kColumnCryoValve);
    SampleColumnRing(z);
    // A finished programme holds the column as after the analysis.
    if (t.IsProgramEnd() != 0 && stage == STAGE_ANALYSIS) {
        stage = STAGE_BLOWING;
    }
    if (stage != STAGE_ANALYSIS) {
        return HoldColumn(z, single, stage, programFlag);
    }
    return RunColumnProgramme(z, single, programFlag);
}

void FinishColumn(CPowerModule& board, CChromatograph& chrom, CThermostat& t, const ZoneResult& result,
                  uint16_t output) {
    const uint16_t flap = result.doorPosition;
    CDoor* door = chrom.GetDoorsCount() > 0 ? chrom.GetDoor(0) : nullptr;
    if (door != nullptr) {
        door->PushValue(flap);
    }
    bool beyond = false;
    if (output == 0) {
        const float s = t.GetDesiredTemp(0);
        const float limit = s <= 35.0f ? 600.0f : s <= 50.0f ? 200.0f : s < 100.0f ? 350.0f - 3.0f * s
                                                                      : s < 150.0f ? 150.0f - s : 0.0f;
        beyond = flap > limit;
    }
    const uint32_t now = board.ClockSeconds();
    if (!t.IsReady()) {
        t.SetNotReadyTime(now);
    }
    const bool coolTimeFails = t.GetCoolTime() != 0 && SecondsElapsed(t.GetNotReadyTime(), now) > 60;
    const bool flapOpen = (flap != 0 && output > 80) || beyond;
    if (flapOpen && !coolTimeFails && result.stage != STAGE_ANALYSIS && t.GetDesiredTemp(1) > 20.0f) {
        t.SetHeatingFault();
    } else {
        t.SetHeatingOk();
    }
    if (door != nullptr) {
        door->SetLastValue(flap);
    }
}

namespace {

// The rate a vaporizer is led at to a new set point: by its heating type, its cooling speed going down, or
// with cryo by the set point's height.
uint16_t VaporizerRate(const ZoneStep& z, float sp, int32_t newSetPoint) {
    uint16_t rate = 10000;
    if (z.t.GetHeatingType() == 0) {
        rate = sp < z.T ? 3000 : 600;
    }
    if (newSetPoint < z.s.lastSetPoint[z.ch] && z.t.GetCoolingSpeed() > 0) {
        rate = Rate16(z.t.GetCoolingSpeed() * 10.0);
    }
    if (z.cryo) {
        rate = sp > 350 ? 4000 : sp > 250 ? 3000 : sp > 100 ? 1500 : sp > 50 ? 1000 : 600;
    }
    return rate;
}

// A vaporizer outside analysis is held at its set point, its cryo phase started and supervised as the
// column's. Answers whether the cryo prelaunch holds it.
bool HoldVaporizer(const ZoneStep& z, float sp, CryoControlRecord& cryoRecord) {
    CThermostat& t = z.t;
    const bool prelaunch = t.GetCryoPrelaunch() == 1 && t.GetReady() != 0;
    const int32_t newSetPoint = Tenths16(sp * 10.0);
    const bool changed = newSetPoint != z.s.lastSetPoint[z.ch];
    if (changed) {
        z.R.rate = VaporizerRate(z, sp, newSetPoint);
        z.s.lastSetPoint[z.ch] = newSetPoint;
    }
    if (z.cryo) {
        // As for the column: at a new set point, or on every step during the cryo prelaunch.
        if ((changed || prelaunch) && sp < t.GetLimitTemp() && sp < z.T) {
            StartCryoPhase(t, z.now);
        }
        if (!prelaunch) {
            SuperviseCryo(z.board, t, sp, z.T, z.now);
        }
    }
    FillHold(z.R, static_cast<int16_t>(newSetPoint), z.T);
    if (z.cryo && !prelaunch) {
        cryoRecord = CryoRecordOf(t);
    }
    return prelaunch;
}

// A vaporizer in analysis follows its programme (or stays off while the carrier is lost). Answers the set
// point it steers to.
float RunVaporizerProgramme(const ZoneStep& z, float sp, uint8_t programFlag, CryoControlRecord& cryoRecord) {
    CThermostat& t = z.t;
    if (t.GetCryoHold() == 1) {
        t.SetCryoHold(0);
    }
    const uint8_t flag = programFlag != 0 || sp < z.T ? 1 : 0;
    SetCarrierLoss(t, flag);
    sp = flag != 0 ? sp : 0.0f;
    FillFromProgramme(z.R, t, sp, z.T, t.GetHeatingType() == 0 ? 600 : 7000, 7000);
    z.s.lastSetPoint[z.ch] = z.R.setPoint;
    if (z.cryo) {
        cryoRecord = CryoRecordOf(t);
    }
    return sp;
}

// After the controller's step: the standby value, a heater that does not heat, and the ramp's progress.
void FinishVaporizerStep(const ZoneStep& z, bool analysis, bool notHeating, const ZoneResult& result) {
    if (analysis) {
        z.t.SetTempStandby(AnalysisStandby(z.t, z.board.ClockSeconds()));
    } else {
        z.t.SetTempStandby(result.places.parabolicTarget);
    }
    if ((analysis || !z.cryo) && notHeating) {
        ReportHeatingFailure(z.board, z.chrom, z.t, "ERROR: Heating don't coming to device\n");
    }
    if (analysis) {
        FollowRamp(z.t, z.T, result.places);
    }
}

}  // namespace

ZoneResult ControlVaporizer(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t equalNumber,
                            uint8_t fanNumber, uint8_t stage, uint8_t programFlag) {
    const ZoneStep z = ZoneStepOf(board, chrom, t, static_cast<uint8_t>(1 + 2 * equalNumber),
                                  t.GetHeaterNumber() == 3 ? 1 : 2);
    const bool analysis = stage == STAGE_ANALYSIS;
    ZoneResult result;
    result.stage = stage;
    CryoControlRecord cryoRecord;
    bool prelaunch = false;
    float sp = t.GetDesiredTemp(1);
    if (!analysis) {
        prelaunch = HoldVaporizer(z, sp, cryoRecord);
    } else {
        sp = RunVaporizerProgramme(z, sp, programFlag, cryoRecord);
    }
    const bool notHeating = React(z.control, t, z.ch, z.R, result, cryoRecord, 0, t.GetHeatingType(),
                                  t.GetHeaterPower(), t.GetNewDataCount());
    if (z.valve != nullptr) {
        VaporizerCryoValve(board, t, *z.valve, z.valveNumber, prelaunch, analysis, z.T, cryoRecord.valveOutput);
        if (z.T < 20.0f && z.T + 1.0f > sp) {
            result.output = 0;
        }
    }
    FinishVaporizerStep(z, analysis, notHeating, result);
    ControlVaporizerFan(board, t, fanNumber, sp, z.T);
    return result;
}

ZoneResult ControlDetectorHeater(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t equalNumber) {
    PowerControlState& s = board.GetControlState();
    CTempControl& control = board.GetTempControl();
    const uint8_t ch = static_cast<uint8_t>(2 + 2 * equalNumber);
    HeaterChannelRecord& R = *control.GetChannelRecord(ch);
    const float T = t.GetTemperature();
    const int16_t sp = Tenths16(t.GetDesiredTemp(1) * 10.0);
    if (sp != s.lastSetPoint[ch]) {
        R.rate = 600;
        s.lastSetPoint[ch] = sp;
    }
    FillHold(R, sp, T);
    ZoneResult result;
    CryoControlRecord noCryo;
    const bool notHeating = React(control, t, ch, R, result, noCryo, 0, 0, 0, 1);
    t.SetTempStandby(result.places.parabolicTarget);
    if (notHeating) {
        ReportHeatingFailure(board, chrom, t, "PM ERROR: Heating don't coming to device\n");
    }
    return result;
}
