// Programme times kept consistent with a channel's analysis time, one method slot at a time: programmes cut or
// stretched to the analysis time, the analysis time following the column, and an injector's split flow,
// split division, pressure-split flow and dead time recomputed from one another.
#include "params/ProgramTimes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/NumberConversion.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Vaporizer.h"
#include "regulation/GasCalc.h"
#include "regulation/GasChannel.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

constexpr uint32_t kTimesParamAnalysisTime = 203;  // "AnalysisTime~"
constexpr uint32_t kTimesParamDivision = 261;      // "Division~"
constexpr uint32_t kTimesParamDeadTime = 268;      // "DeadTime"
constexpr uint32_t kTimesParamGasProgram = 469;
constexpr uint32_t kTimesParamCarrierPrograms[] = {490, 491, 492};
constexpr uint32_t kTimesParamIsoTherm = 505;
// An injector's gas kinds are 0-3; FitProgramsToAnalysisTime walks all four and skips the kinds
// the injector lacks.
constexpr uint8_t kTimesGasKindCount = 4;
constexpr uint8_t kTimesOnlyOne = 1;
// Compared with a gas channel's GetMode. Any other mode is first converted through
// CalcColumnGasForStep with mode + 1.
constexpr uint8_t kTimesModeSpeed = 1;
constexpr uint8_t kTimesModeFlow = 2;

// Change notices name an element by this unique number.
uint32_t TimesUid(const CElement& element) { return element.GetUniqueNumber(); }

// The ramp from one step to the next, in the unit `perMinute` makes of a minute (60 seconds, 6000
// hundredths). A rate of 0 tenths is no ramp: the step holds.
int64_t RampLength(int32_t fromTenths, int32_t toTenths, int32_t rateTenths, int64_t perMinute) {
    if (rateTenths == 0) {
        return 0;
    }
    return std::llabs(static_cast<int64_t>(fromTenths) - toTenths) * perMinute / rateTenths;
}

// The rate that governs a ramp is the one on the step it leaves, not the step it reaches.
int64_t ThermRamp(const IsoTherm& from, const IsoTherm& to, int64_t perMinute) {
    return RampLength(from.GetValueTenths(), to.GetValueTenths(), from.GetRateTenths(), perMinute);
}

// Same rule for gas points, though the rate is taken raw rather than as tenths.
int64_t GasRamp(const IsoBar& from, const IsoBar& to, int64_t perMinute) {
    return RampLength(from.GetValueTenths(), to.GetValueTenths(), from.GetRateRaw(), perMinute);
}

// The programme's steps cut where its running time, holds and ramps, first passes `seconds`: the hold of
// that step ends at once and later steps go. `cut` announces each cut; a cut at a hold is announced twice.
template <typename Step, typename Count, typename Find, typename Ramp, typename Cut>
void TrimProgram(uint32_t seconds, Count count, Find find, Ramp ramp, Cut cut) {
    // The running sum is in whole seconds; ramps use 60 per minute to match.
    int64_t sum = 0;
    // count() is read again on each pass, so once cut sets the count to i + 1 the loop ends.
    for (uint16_t i = 0; i < count(); ++i) {
        Step* step = find(i);
        // A missing step ends the walk with no cut.
        if (step == nullptr) {
            return;
        }
        sum += step->GetTime().GetValueInSecondsOnly();
        if (sum > seconds) {
            // The overrunning step's hold is set to zero, not shortened to the time that remains.
            step->GetTime().Set(0);
            cut(static_cast<uint16_t>(i + 1));
        }
        if (i + 1 < count()) {
            if (const Step* next = find(static_cast<uint16_t>(i + 1))) {
                // Worked case: seconds 600, a 300 s hold and then a 400 s ramp gives 700 > 600, so
                // the count is cut to 1 and the first step keeps its hold.
                sum += ramp(*step, *next, 60);
            }
        }
        if (sum > seconds) {
            cut(static_cast<uint16_t>(i + 1));
        }
    }
}

// Holds and ramps of the slot's temperature programme, in hundredths.
int64_t ThermProgramTotal(const CThermostat& thermostat, uint8_t slot) {
    // Unlike TrimProgram, this total is in hundredths: holds come from Get() and ramps use 6000
    // per minute. A 1000-tenth ramp at a rate of 100 adds 60000.
    const uint16_t count = thermostat.GetIsoThermsCount(slot);
    int64_t total = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const IsoTherm& step = thermostat.GetIsoTherm(slot, i);
        total += step.GetTime().Get();
        if (i + 1 < count) {
            total += ThermRamp(step, thermostat.GetIsoTherm(slot, static_cast<uint16_t>(i + 1)), 6000);
        }
    }
    return total;
}

// Returns the first column single therm that has a thermostat; SyncAnalysisTimeToColumn ignores
// any later one.
CThermostat* ColumnThermostatOf(CChannel& channel) {
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm* single = channel.GetSingleTherm(i);
        if (single != nullptr && single->GetSubType() == CSingleTherm::kSubTypeColumn && single->HasThermostat()) {
            return single->GetThermostat();
        }
    }
    return nullptr;
}

// FirstValue reads point 0 through GetProgramPoint. SetFirstValue writes only when
// FindProgramPoint finds that point, and otherwise does nothing.
float FirstValue(const CGasChannel& gas, uint8_t slot) { return gas.GetProgramPoint(slot, 0).GetValue(); }

void SetFirstValue(CGasChannel& gas, uint8_t slot, float value) {
    if (IsoBar* first = gas.FindProgramPoint(slot, 0)) {
        first->SetValue(value);
    }
}

}  // namespace

// Order matters. The time is stored first, then the programmes are fitted to it, and last the
// analysis time is made to match the column total again. A column programme longer than the new
// time therefore raises the analysis time back to that total.
void SetAnalysisTime(CPanel& panel, CChannel& channel, uint32_t hundredths, uint8_t slot) {
    CChromatograph* const chrom = panel.GetChrom();
    ChannelMethod& method = channel.GetMethod(slot);
    method.GetAnalysisTime().Set(hundredths);
    // With blowing set, or with no chromatograph, programmes are left alone, but the column sync
    // below still runs.
    if (method.GetBlowing() == 0 && chrom != nullptr) {
        FitProgramsToAnalysisTime(panel, *chrom, channel, slot);
    }
    SyncAnalysisTimeToColumn(panel, channel, slot);
}

void FitProgramsToAnalysisTime(CPanel& panel, CChromatograph& chromatograph, CChannel& channel, uint8_t slot) {
    // Taken by value: later steps read this time, not what SyncAnalysisTimeToColumn may store
    // afterwards.
    const TimeValue analysis = channel.GetMethod(slot).GetAnalysisTime();
    const uint32_t seconds = analysis.GetValueInSecondsOnly();
    const uint8_t slotClass = CPanel::GetCompSlotOfClass(slot);
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        CVaporizer* vaporizer = channel.GetVaporizer(i);
        if (vaporizer != nullptr && vaporizer->HasThermostat()) {
            CThermostat& thermostat = *vaporizer->GetThermostat();
            // Vaporizer temperature programmes are cut, never stretched. Only the column's
            // programme is stretched below.
            TrimThermProgramToTime(panel, seconds, TimesUid(thermostat), thermostat, slot);
        }
    }
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector* injector = channel.GetInjector(i);
        if (injector == nullptr) {
            continue;
        }
        for (uint8_t kind = 0; kind < kTimesGasKindCount; ++kind) {
            if (!injector->HasGasChannel(kind)) {
                continue;
            }
            CGasChannel& gas = *injector->GetGasChannel(kind);
            // The trim's own notices go to the chromatograph's notify class. The notices below go
            // to the slot's class for every gas present, whether or not anything was cut.
            TrimGasProgramToTime(panel, seconds, chromatograph.GetNotifyClass(), gas, kind, slot,
                                 injector->GetSubType());
            // A capillary injector's carrier is announced through its three programme addresses
            // 490-492; every other gas uses 469.
            if (kind == INJ_GAS_CARRIER && injector->GetSubType() == CInjector::kSubTypeCapillary) {
                for (uint32_t param : kTimesParamCarrierPrograms) {
                    panel.NotifyChanged(slotClass, TimesUid(gas), param, 0, 0, 0);
                }
            } else {
                panel.NotifyChanged(slotClass, TimesUid(gas), kTimesParamGasProgram, 0, 0, 0);
            }
        }
    }
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm* single = channel.GetSingleTherm(i);
        if (single != nullptr && single->GetSubType() == CSingleTherm::kSubTypeColumn && single->HasThermostat()) {
            // The column is handed the full analysis time in hundredths, not the seconds the trims
            // use.
            StretchColumnProgramToTime(panel, analysis.Get(), *single->GetThermostat(), slot);
        }
    }
}

void TrimThermProgramToTime(CPanel& panel, uint32_t seconds, uint32_t thermostatNumber, CThermostat& thermostat,
                            uint8_t slot) {
    const uint8_t slotClass = CPanel::GetCompSlotOfClass(slot);
    TrimProgram<IsoTherm>(
        seconds, [&] { return thermostat.GetIsoThermsCount(slot); },
        [&](uint16_t i) { return thermostat.FindIsoTherm(slot, i); }, ThermRamp,
        [&](uint16_t count) {
            // The count becomes i + 1, so steps 0 to i stay.
            thermostat.SetIsoThermsCount(slot, count);
            panel.NotifyChanged(slotClass, thermostatNumber, kTimesParamIsoTherm, 0, 0, 0);
        });
}

void TrimGasProgramToTime(CPanel& panel, uint32_t seconds, uint8_t noticeClass, CGasChannel& gas, uint8_t kind,
                          uint8_t slot, uint16_t injectorSubType) {
    TrimProgram<IsoBar>(
        seconds, [&] { return gas.GetProgramPointCount(slot); },
        [&](uint16_t i) { return gas.FindProgramPoint(slot, i); }, GasRamp,
        [&](uint16_t count) {
            gas.SetProgramPointCount(slot, count);
            // Only the capillary carrier and the second gas send notices here; a cut in any other
            // kind changes silently.
            if (kind == INJ_GAS_CARRIER && injectorSubType == CInjector::kSubTypeCapillary) {
                for (uint32_t param : kTimesParamCarrierPrograms) {
                    panel.NotifyChanged(noticeClass, TimesUid(gas), param, 0, 0, 0);
                }
            } else if (kind == INJ_GAS_SECOND) {
                panel.NotifyChanged(noticeClass, TimesUid(gas), kTimesParamGasProgram, 0, 0, 0);
            }
        });
}

void StretchColumnProgramToTime(CPanel& panel, uint32_t hundredths, CThermostat& thermostat, uint8_t slot) {
    const int64_t total = ThermProgramTotal(thermostat, slot);
    IsoTherm* last = thermostat.FindIsoTherm(slot, static_cast<uint16_t>(thermostat.GetIsoThermsCount(slot) - 1));
    // The column programme is only ever lengthened: one already as long as the analysis time, or
    // longer, is left unchanged.
    if (total >= hundredths || last == nullptr) {
        return;
    }
    // Worked case: a total of 54000 and an analysis time of 60000 hundredths add 6000 to the last
    // hold. The result holds at UINT32_MAX.
    const int64_t stretched = last->GetTime().Get() + (static_cast<int64_t>(hundredths) - total);
    last->GetTime().Set(static_cast<uint32_t>(std::min<int64_t>(stretched, UINT32_MAX)));
    panel.NotifyChanged(CPanel::GetCompSlotOfClass(slot), TimesUid(thermostat), kTimesParamIsoTherm, 0, 0, 0);
}

void SyncAnalysisTimeToColumn(CPanel& panel, CChannel& channel, uint8_t slot) {
    const CThermostat* column = ColumnThermostatOf(channel);
    if (column == nullptr) {
        return;
    }
    const int64_t total = ThermProgramTotal(*column, slot);
    TimeValue& analysis = channel.GetMethod(slot).GetAnalysisTime();
    // A total of 0 leaves the analysis time as it is. An equal total sends no notice.
    if (total == 0 || total == analysis.Get()) {
        return;
    }
    // For example, a column programme of 72000 hundredths turns the analysis time into 12 minutes
    // and announces "AnalysisTime~".
    analysis.Set(static_cast<uint32_t>(std::min<int64_t>(total, UINT32_MAX)));
    panel.NotifyChanged(CPanel::GetCompSlotOfClass(slot), TimesUid(channel), kTimesParamAnalysisTime, 0, 0, 0);
}

// The last gas point's hold is stretched so the programme fills the channel's analysis time. No
// change notice is sent here.
void FitInPortGasProgram(CPanel& panel, CInPort& inPort, CGasChannel& gas, uint8_t slot) {
    CChromatograph* const chrom = panel.GetChrom();
    if (chrom == nullptr) {
        return;
    }
    CInjector* injector = chrom->GetInjectorByInPort(&inPort);
    // The channel is found through the injector's unique number; without an injector, a channel or
    // a last point, nothing changes.
    CChannel* channel = injector != nullptr ? chrom->GetChannelByElement(TimesUid(*injector)) : nullptr;
    const uint16_t count = gas.GetProgramPointCount(slot);
    IsoBar* last = count > 0 ? gas.FindProgramPoint(slot, static_cast<uint16_t>(count - 1)) : nullptr;
    if (channel == nullptr || last == nullptr) {
        return;
    }
    int64_t sum = 0;
    // Sums the holds and ramps of every point but the last, in seconds.
    for (uint16_t i = 0; i + 1 < count; ++i) {
        const IsoBar& step = gas.GetProgramPoint(slot, i);
        sum += step.GetTime().GetValueInSecondsOnly();
        sum += GasRamp(step, gas.GetProgramPoint(slot, static_cast<uint16_t>(i + 1)), 60);
    }
    const int64_t analysis = channel->GetMethod(slot).GetAnalysisTime().GetValueInSecondsOnly();
    // Worked case: an analysis time of 600 s and a sum of 450 s set the last hold to 150 x 100 =
    // 15000 hundredths. A sum already at or past the analysis time leaves it untouched.
    if (sum < analysis) {
        last->GetTime().Set(static_cast<uint32_t>((analysis - sum) * 100));
    }
}

// For each capillary injector, in order: the split flow is derived from the division (direction
// 1), the carrier programmes are announced, and then the dead time is updated from the new values.
void RecalcInjectorPrograms(CPanel& panel, CChromatograph& chromatograph, uint8_t slot) {
    const uint8_t slotClass = CPanel::GetCompSlotOfClass(slot);
    for (uint16_t i = 0; i < chromatograph.GetInjectorsCount(); ++i) {
        CInjector* injector = chromatograph.GetInjector(i);
        if (injector == nullptr || injector->GetSubType() != CInjector::kSubTypeCapillary) {
            continue;
        }
        RecalcInjectorGasProgram(panel, chromatograph, TimesUid(*injector), 1, slot);
        if (injector->HasGasChannel(INJ_GAS_CARRIER)) {
            const uint32_t carrier = TimesUid(*injector->GetGasChannel(INJ_GAS_CARRIER));
            for (uint32_t param : kTimesParamCarrierPrograms) {
                panel.NotifyChanged(slotClass, carrier, param, 0, 0, 0);
            }
        }
        UpdateInjectorDeadTime(panel, *injector, slot);
    }
}

// Acts only for injectors whose carrier is this very gas channel. A change to the first point (sub
// 0) of a capillary injector also re-derives the split flow; the dead time is updated in every
// case.
void CheckInjectorGasPrograms(CPanel& panel, CChromatograph& chromatograph, const CGasChannel& gas, uint8_t slot,
                              uint32_t sub) {
    for (uint16_t i = 0; i < chromatograph.GetInjectorsCount(); ++i) {
        CInjector* injector = chromatograph.GetInjector(i);
        if (injector == nullptr || !injector->HasGasChannel(INJ_GAS_CARRIER) ||
            injector->GetGasChannel(INJ_GAS_CARRIER) != &gas) {
            continue;
        }
        if (sub == 0 && injector->GetSubType() == CInjector::kSubTypeCapillary) {
            RecalcInjectorGasProgram(panel, chromatograph, TimesUid(*injector), 1, slot);
        }
        UpdateInjectorDeadTime(panel, *injector, slot);
    }
}

void RecalcInjectorGasProgram(CPanel& panel, CChromatograph& chromatograph, uint32_t injectorNumber,
                              uint8_t direction, uint8_t slot) {
    // dynamic_cast turns a number that names no injector, or names another kind of element, into
    // null, and then nothing is done.
    auto* injector = dynamic_cast<CInjector*>(chromatograph.GetElementByUniqueNumber(injectorNumber));
    if (injector == nullptr) {
        return;
    }
    const uint8_t slotClass = CPanel::GetCompSlotOfClass(slot);
    // Changes are stored either way; they are announced only when the notify class is 0.
    const bool notify = chromatograph.GetNotifyClass() == 0;
    if (injector->HasGasChannel(INJ_GAS_CARRIER) && injector->HasGasChannel(INJ_GAS_SECOND)) {
        CGasChannel& carrier = *injector->GetGasChannel(INJ_GAS_CARRIER);
        CGasChannel& split = *injector->GetGasChannel(INJ_GAS_SECOND);
        gascalc column;
        // The quantity is the carrier's mode plus one.
        column.quantity = static_cast<uint8_t>(carrier.GetMode(slot) + 1);
        column.valid = carrier.IsFlowChannel();
        column.referenceFlag = 1;
        column.referencePressure = chromatograph.GetAtmosphericPressure();
        column.gasType = injector->GetColumnGasType(INJ_GAS_CARRIER, slot);
        if (const CSingleTherm* single = chromatograph.GetColumnSingleTherm()) {
            if (const CThermostat* oven = single->GetThermostat()) {
                column.temperature = oven->GetIsoTherm(slot, 0).GetValueTenths();
            }
        }
        column.outletPressure = chromatograph.GetColumnOutletPressure(*injector);
        column.innerDiameter = injector->GetColumnDiametrRaw();
        column.length = injector->GetColumnLengthRaw();
        // The first carrier value is scaled by 1000, so 1.5 becomes 1500. It is truncated and
        // capped at INT32_MAX.
        const uint32_t carrierValue = model::TruncToUint32(FirstValue(carrier, slot) * 1000.0, INT32_MAX);
        column.value = static_cast<int32_t>(carrierValue);
        column.outletFlag = injector->GetColumnOut() == 2 ? 1 : 0;
        // With direction 1 the input is the division and the result is a split flow x 1000, stored
        // divided by 1000. Otherwise the input is the split flow x 1000 and the result becomes the
        // division.
        const float x = direction == 1 ? injector->GetDivision(slot) : FirstValue(split, slot) * 1000.0f;
        uint8_t failed = 0;
        // Nothing flows, or nothing is asked: the answer is 0 without a calculation.
        const float r = carrierValue == 0 || x == 0.0f ? 0.0f : column.GazPairCalculate(x, direction, failed);
        // A failed calculation changes neither the split flow nor the division.
        if (failed == 0 && direction == 1) {
            SetFirstValue(split, slot, r / 1000.0f);
            if (notify) {
                panel.NotifyChanged(slotClass, TimesUid(split), kTimesParamGasProgram, 0, kTimesOnlyOne, slot);
            }
        } else if (failed == 0) {
            injector->SetDivision(slot, r);
            if (notify) {
                panel.NotifyChanged(slotClass, TimesUid(*injector), kTimesParamDivision, 0, kTimesOnlyOne, slot);
                if (const CInPort* inPort = injector->GetInPort()) {
                    panel.NotifyChanged(slotClass, TimesUid(*inPort), kTimesParamDivision, 0, kTimesOnlyOne, slot);
                }
            }
        }
    }
    // The pressure-split part runs for either direction, and also for an injector that lacks the
    // carrier and split pair.
    CInPort* inPort = injector->GetInPort();
    if (inPort == nullptr || inPort->GetPressureSplit() == 0 || !inPort->HasGasChannel(0) ||
        !inPort->HasGasChannel(1)) {
        return;
    }
    // The split line carries what the column, the septum purge (or the third line) and itself take.
    CGasChannel& columnGas = *inPort->GetGasChannel(0);
    CGasChannel& splitGas = *inPort->GetGasChannel(1);
    const uint8_t mode = columnGas.GetMode(slot);
    // The column gas is needed as a flow, so it is converted whenever its mode is not flow.
    float c = FirstValue(columnGas, slot);
    if (mode != kTimesModeFlow) {
        c = chromatograph.CalcColumnGasForStep(columnGas, slot, c, static_cast<uint8_t>(mode + 1), GAS_QUANTITY_FLOW);
    }
    // A third line, when present, takes the place of the septum purge.
    const float extra = inPort->HasGasChannel(2) ? FirstValue(*inPort->GetGasChannel(2), slot)
                                                 : inPort->GetSeptumPurge(slot);
    // Adds to the split line's current first value, which the direction-1 block above may just
    // have set from the division.
    SetFirstValue(splitGas, slot, FirstValue(splitGas, slot) + c + extra);
}

void UpdateInjectorDeadTime(CPanel& panel, CInjector& injector, uint8_t slot) {
    CChromatograph* const chrom = panel.GetChrom();
    if (injector.GetSubType() != CInjector::kSubTypeCapillary || !injector.HasGasChannel(INJ_GAS_CARRIER) || chrom == nullptr) {
        return;
    }
    const CGasChannel& carrier = *injector.GetGasChannel(INJ_GAS_CARRIER);
    const uint8_t mode = carrier.GetMode(slot);
    // The dead time is length over speed. For example, a 30 m column at 25 cm/s gives 30 / 25 x 5
    // / 3 = 2 min, since 3000 cm at 25 cm/s takes 120 s.
    float u = FirstValue(carrier, slot);
    // The dead time needs a speed, so any other mode is converted first.
    if (mode != kTimesModeSpeed) {
        u = chrom->CalcColumnGasForStep(carrier, slot, u, static_cast<uint8_t>(mode + 1), GAS_QUANTITY_SPEED);
    }
    if (u == 0.0f) {
        return;  // no speed, no dead time to derive: the last one stays
    }
    // Metres over centimetres per second, in minutes.
    injector.SetDeadTime(injector.GetColumnLength() / u * 5.0f / 3.0f);
    // This notice carries 0 where RecalcInjectorGasProgram's notices pass kTimesOnlyOne and the
    // slot.
    panel.NotifyChanged(CPanel::GetCompSlotOfClass(slot), TimesUid(injector), kTimesParamDeadTime, 0, 0, 0);
}
