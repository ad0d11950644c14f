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

ZoneResult ControlColumn(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t stage,
                         uint8_t programFlag) {
    PowerControlState& s = board.GetControlState();
    CTempControl& control = board.GetTempControl();
    HeaterChannelRecord& R = *control.GetChannelRecord(kColumnChannel);
    const CSingleTherm* single = chrom.GetSingleThermByThermPhysNumber(t.GetHeaterNumber());
    const uint32_t now = board.ClockSeconds();
    const float T = t.GetTemperature();
    const bool cryo = t.GetCryo() != 0;
    CClapan* valve = cryo ? ValveByNumber(chrom, kColumnCryoValve) : nullptr;
    ZoneResult result;

    if (now % 30 == 0 && now != s.lastSampleSecond) {
        PushColumnTemp(board, T);
        s.lastSampleSecond = now;
    }
    if (t.IsProgramEnd() != 0 && stage == STAGE_ANALYSIS) {
        stage = STAGE_BLOWING;
    }
    result.stage = stage;
    CryoControlRecord cryoRecord;

    if (stage != STAGE_ANALYSIS) {
        t.SetReadyOverride(0);
        const bool prelaunch = t.GetCryoPrelaunch() == 1 && t.GetReady() != 0;
        SetCarrierLoss(t, programFlag);
        const float sp = LimitByZones(chrom, single, t.GetDesiredTemp(programFlag));
        const float control1 = t.GetDesiredTemp(1);
        if (sp != s.lastColumnSetPoint) {
            t.SetCoolState(0);
            s.lowered = 0;
            if (sp < s.lastColumnSetPoint && T > sp) {
                if (t.GetCoolingSpeed() > 0) {
                    s.lowered = 1;
                } else if (NeedColumnCooling(T, sp)) {
                    t.SetCoolState(1);
                    const float koef = board.GetColumnTempKoef(sp);
                    uint32_t coolTime = model::TruncToUint32(koef / 60.0);
                    if (sp > 200) {
                        coolTime /= 4;
                    } else if (sp > 100) {
                        coolTime /= 2;
                    }
                    s.columnCoolTime = std::clamp<uint32_t>(coolTime, 40, 100);
                    platform::Con().Printf("CPowerModule::GetColumnTempKoef = %f\n", static_cast<double>(koef));
                    platform::Con().Printf("CPowerModule::column_cool_time = %u\n", s.columnCoolTime);
                }
            }
            if (cryo && !prelaunch) {
                if (control1 < t.GetLimitTemp() && control1 < T) {
                    StartCryoPhase(t, now);
                }
                if (control1 < 20.0f && control1 - T > 5.0f) {
                    s.fastHeat = 1;
                }
            }
            s.lastColumnSetPoint = sp;
        }
        if (cryo && prelaunch && control1 < t.GetLimitTemp() && control1 < T) {
            StartCryoPhase(t, now);
        }
        if (cryo && !prelaunch) {
            SuperviseCryo(board, t, sp, T, now);
        }
        StepCoolStates(s, t, sp, T, now);

        FillHold(R, Tenths16(sp * 10.0), T);
        R.rate = ColumnRate(s, t, sp, T);
        if (cryo && !prelaunch) {
            cryoRecord = CryoRecordOf(t);
        }
        const bool notHeating = React(control, t, kColumnChannel, R, result, cryoRecord, t.GetCoolState(),
                                      t.GetFastHeat(), 0, t.GetNewDataCount());

        if (t.GetCoolState() == 5) {
            const uint16_t flap = result.doorPosition;
            bool done = flap == 0 || SecondsElapsed(s.coolStateTime, now) > 120 || (!cryo && T < 0.0f);
            if (t.GetHeatingType() != 0) {
                done = done || (sp <= 40 && flap <= 199) || (sp > 40 && sp <= 50 && flap <= 99);
            }
            if (done) {
                SetCoolState(s, t, 0, now);
            }
        }
        if (valve != nullptr) {
            ColumnCryoValve(board, t, *valve, prelaunch, sp, T, cryoRecord.valveOutput);
            if (!prelaunch && t.GetCryoError() == 0) {
                if (sp < 20.0f && s.fastHeat == 0) {
                    result.output = 0;
                }
                if (control1 < t.GetLimitTemp() && (T < t.GetLimitTemp() || t.GetCoolState() >= 2)) {
                    result.doorPosition = 0;
                }
            }
        }
        t.SetTempStandby(result.places.parabolicTarget);
        if (!cryo && notHeating) {
            ReportHeatingFailure(board, chrom, t, "ERROR: Heating don't coming to device\n");
        }
        return result;
    }

    t.SetReadyOverride(1);
    t.SetCoolState(0);
    s.lowered = 0;
    const float control1 = t.GetDesiredTemp(1);
    const uint8_t flag = programFlag != 0 || control1 < T ? 1 : 0;
    SetCarrierLoss(t, flag);
    const float sp = LimitByZones(chrom, single, flag != 0 ? control1 : 0.0f);
    s.lastColumnSetPoint = sp;
    FillFromProgramme(R, t, sp, T, 300, kUnlimitedRate);
    if (cryo) {
        cryoRecord = CryoRecordOf(t);
    }
    const bool notHeating =
        React(control, t, kColumnChannel, R, result, cryoRecord, 0, t.GetFastHeat(), 0, t.GetNewDataCount());
    if (valve != nullptr) {
        AnalysisCryoValve(board, t, *valve, kColumnCryoValve, T, cryoRecord.valveOutput, 100);
    }
    t.SetTempStandby(AnalysisStandby(t, board.ClockSeconds()));
    if (notHeating) {
        ReportHeatingFailure(board, chrom, t, "ERROR: Heating don't coming to device\n");
    }
    FollowRamp(t, T, result.places);
    return result;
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

ZoneResult ControlVaporizer(CPowerModule& board, CChromatograph& chrom, CThermostat& t, uint8_t equalNumber,
                            uint8_t fanNumber, uint8_t stage, uint8_t programFlag) {
    PowerControlState& s = board.GetControlState();
    CTempControl& control = board.GetTempControl();
    const uint8_t ch = static_cast<uint8_t>(1 + 2 * equalNumber);
    HeaterChannelRecord& R = *control.GetChannelRecord(ch);
    const uint32_t now = board.ClockSeconds();
    const float T = t.GetTemperature();
    const bool cryo = t.GetCryo() != 0;
    const uint8_t valveNumber = t.GetHeaterNumber() == 3 ? 1 : 2;
    CClapan* valve = cryo ? ValveByNumber(chrom, valveNumber) : nullptr;
    const bool analysis = stage == STAGE_ANALYSIS;
    ZoneResult result;
    result.stage = stage;
    CryoControlRecord cryoRecord;
    bool prelaunch = false;
    float sp = t.GetDesiredTemp(1);

    if (!analysis) {
        prelaunch = t.GetCryoPrelaunch() == 1 && t.GetReady() != 0;
        const int32_t newSetPoint = Tenths16(sp * 10.0);
        const bool changed = newSetPoint != s.lastSetPoint[ch];
        if (changed) {
            uint16_t rate = 10000;
            if (t.GetHeatingType() == 0) {
                rate = sp < T ? 3000 : 600;
            }
            if (newSetPoint < s.lastSetPoint[ch] && t.GetCoolingSpeed() > 0) {
                rate = Rate16(t.GetCoolingSpeed() * 10.0);
            }
            if (cryo) {
                rate = sp > 350 ? 4000 : sp > 250 ? 3000 : sp > 100 ? 1500 : sp > 50 ? 1000 : 600;
            }
            R.rate = rate;
            s.lastSetPoint[ch] = newSetPoint;
        }
        if (cryo) {
            // As for the column: at a new set point, or on every step during the cryo prelaunch.
            if ((changed || prelaunch) && sp < t.GetLimitTemp() && sp < T) {
                StartCryoPhase(t, now);
            }
            if (!prelaunch) {
                SuperviseCryo(board, t, sp, T, now);
            }
        }
        FillHold(R, static_cast<int16_t>(newSetPoint), T);
        if (cryo && !prelaunch) {
            cryoRecord = CryoRecordOf(t);
        }
    } else {
        if (t.GetCryoHold() == 1) {
            t.SetCryoHold(0);
        }
        const uint8_t flag = programFlag != 0 || sp < T ? 1 : 0;
        SetCarrierLoss(t, flag);
        sp = flag != 0 ? sp : 0.0f;
        FillFromProgramme(R, t, sp, T, t.GetHeatingType() == 0 ? 600 : 7000, 7000);
        s.lastSetPoint[ch] = R.setPoint;
        if (cryo) {
            cryoRecord = CryoRecordOf(t);
        }
    }
    const bool notHeating = React(control, t, ch, R, result, cryoRecord, 0, t.GetHeatingType(), t.GetHeaterPower(),
                                  t.GetNewDataCount());
    if (valve != nullptr) {
        VaporizerCryoValve(board, t, *valve, valveNumber, prelaunch, analysis, T, cryoRecord.valveOutput);
        if (T < 20.0f && T + 1.0f > sp) {
            result.output = 0;
        }
    }
    if (analysis) {
        t.SetTempStandby(AnalysisStandby(t, board.ClockSeconds()));
    } else {
        t.SetTempStandby(result.places.parabolicTarget);
    }
    if ((analysis || !cryo) && notHeating) {
        ReportHeatingFailure(board, chrom, t, "ERROR: Heating don't coming to device\n");
    }
    if (analysis) {
        FollowRamp(t, T, result.places);
    }
    ControlVaporizerFan(board, t, fanNumber, sp, T);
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
