// Follow-ups of a thermostat's programme and cryo switch: the column leads the analysis time, the injectors'
// programmes and the on-column vaporizers; a vaporizer's programme ends with the analysis; a flame detector
// stays hot enough to keep its flame; the cryo valves serve only while cryogenic cooling is off.
#include "params/ThermostatRules.h"

#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/ClockThread.h"
#include "model/InPort.h"
#include "model/Vaporizer.h"
#include "params/ElementRoutines.h"
#include "params/ProgramTimes.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

namespace {

// Ramp limits of the column after a step's temperature changed, in degrees per minute.
constexpr float kRampLimitLowStart = 250.0f;
constexpr float kRampLimit = 140.0f;
constexpr float kLowStartFrom = 50.0f;
constexpr float kLowStartTo = 60.0f;
constexpr float kFlameDetectorMinTemp = 150.0f;
constexpr uint8_t kRulesNormalWorkMode = 0;
constexpr uint8_t kSharedCryoValve = 3;

// The cryo valve of a heater: the column's, and those of two vaporizer heaters.
struct CryoValveOfHeater {
    uint8_t heater;
    uint8_t valve;
};
constexpr CryoValveOfHeater kCryoValves[] = {
    {13, 0},
    {3, 1},
    {4, 2},
};
constexpr uint8_t kColumnHeater = 13;

uint32_t RulesUid(const CElement& element) { return element.GetUniqueNumber(); }

const CryoValveOfHeater* FindCryoValve(uint8_t heater) {
    for (const CryoValveOfHeater& row : kCryoValves) {
        if (row.heater == heater) {
            return &row;
        }
    }
    return nullptr;
}

// The vaporizer's in-port puts it on the column: its programme is the column's, not its own.
bool FollowsColumn(CChromatograph& chromatograph, CVaporizer* vaporizer) {
    const CInPort* inPort = vaporizer != nullptr ? chromatograph.GetInPortByVaporizer(vaporizer) : nullptr;
    return inPort != nullptr && inPort->GetOnColumn() == 1;
}

// A fast first ramp is allowed only from 50 to 60 degrees; any other ramp up to step n is held at 140.
void LimitColumnRamp(CThermostat& thermostat, uint8_t slot, uint32_t n) {
    const uint32_t count = thermostat.GetIsoThermsCount(slot);
    if (n - 1 >= count) {
        return;  // compared before any narrowing: a huge step number must not wrap onto a real step
    }
    IsoTherm* previous = thermostat.FindIsoTherm(slot, static_cast<uint16_t>(n - 1));
    const IsoTherm* step = count > n ? thermostat.FindIsoTherm(slot, static_cast<uint16_t>(n)) : nullptr;
    const bool lowStart = previous != nullptr && step != nullptr && previous->GetValue() == kLowStartFrom &&
                          step->GetValue() == kLowStartTo;
    const float limit = lowStart ? kRampLimitLowStart : kRampLimit;
    if (previous != nullptr && previous->GetRate() > limit) {
        previous->SetRate(limit);
    }
}

void FollowColumn(CThermostat& thermostat, CElement& column, const ElementParamRequest& r, const ParamValue& v) {
    CChromatograph& chromatograph = r.chromatograph;
    if (r.sub == 0) {
        RecalcInjectorPrograms(r.panel, chromatograph, r.slot);
    } else if (r.sub % 3 == 0) {
        LimitColumnRamp(thermostat, r.slot, r.sub / 3);
    }
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        if (channel.HasElement(&column)) {
            SyncAnalysisTimeToColumn(r.panel, channel, r.slot);
        }
    }
    for (uint16_t i = 0; i < chromatograph.GetInPortsCount(); ++i) {
        const CInPort* inPort = chromatograph.GetInPort(i);
        CVaporizer* vaporizer = inPort->GetVaporizer();
        if (inPort->GetOnColumn() == 1 && vaporizer != nullptr && vaporizer->HasThermostat()) {
            SetIsoThermField(r.panel, *vaporizer->GetThermostat(), r.sub, v, r.source, r.slot, 0);
        }
    }
}

// The vaporizer's programme ends with the analysis, unless the slot runs a blowing run.
void FollowAnalysisTime(CThermostat& thermostat, CVaporizer& vaporizer, const ElementParamRequest& r) {
    CChromatograph& chromatograph = r.chromatograph;
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        ChannelMethod& method = channel.GetMethod(r.slot);
        if (channel.HasElement(&vaporizer) && method.GetBlowing() == 0) {
            TrimThermProgramToTime(r.panel, method.GetAnalysisTime().GetValueInSecondsOnly(), RulesUid(thermostat),
                                           thermostat, r.slot);
        }
    }
}

// A flame goes out below 150 degrees, so a flame detector's zone starts no cooler in normal work.
void KeepFlameHot(CThermostat& thermostat, const CDetector& detector, const ElementParamRequest& r) {
    if (r.chromatograph.GetWorkMode() != kRulesNormalWorkMode || !detector.IsFlameDetector()) {
        return;
    }
    IsoTherm* first = thermostat.FindIsoTherm(r.slot, 0);
    if (first != nullptr && first->GetValue() < kFlameDetectorMinTemp) {
        first->SetValue(kFlameDetectorMinTemp);
    }
}

void RemoveFromChannels(CChromatograph& chromatograph, CClapan& valve) {
    for (uint16_t i = 0; i < chromatograph.GetChannelsCount(); ++i) {
        CChannel& channel = chromatograph.GetChannel(i);
        if (channel.HasElement(&valve)) {
            channel.RemoveElement(&valve);
        }
    }
}

bool AnyThermostatCooled(CChromatograph& chromatograph) {
    for (uint16_t i = 0; i < chromatograph.GetThermostatsCount(); ++i) {
        if (chromatograph.GetThermostat(i)->GetCryo() != 0) {
            return true;
        }
    }
    return false;
}

// A step of a thermostat's isothermal programme is written, and what it brings along by the kind the
// thermostat heats: a column's its injectors' programmes and its ramp limit, a vaporizer's its channels'
// analysis time (a vaporizer that follows its on-column in-port takes no step of its own), a flame detector's
// its lowest temperature. Any other kind, or none, takes the step alone.
class IsoThermStep final : public CElementVisitor {
public:
    IsoThermStep(CThermostat& thermostat, const ElementParamRequest& r, const ParamValue& value)
        : thermostat(thermostat), r(r), value(value) {}

    void Visit(CSingleTherm& single) override {
        if (single.GetSubType() != CSingleTherm::kSubTypeColumn) {
            return;
        }
        Write(true);
        FollowColumn(thermostat, single, r, value);
        followed = true;
    }
    void Visit(CVaporizer& vaporizer) override {
        if (FollowsColumn(r.chromatograph, &vaporizer)) {
            written = true;  // the in-port's column writes it
        } else {
            Write(false);
        }
        FollowAnalysisTime(thermostat, vaporizer, r);
        followed = true;
    }
    void Visit(CDetector& detector) override {
        Write(false);
        KeepFlameHot(thermostat, detector, r);
        followed = true;
    }

    // The step of a thermostat whose kind took none above.
    void Finish() {
        if (!written) {
            Write(false);
        }
        if (followed) {
            r.panel.LimitSingleThermTemps(r.slot);
        }
    }

private:
    void Write(bool column) {
        SetIsoThermField(r.panel, thermostat, r.sub, value, r.source, r.slot, column ? 1 : 0);
        written = true;
    }

    CThermostat& thermostat;
    const ElementParamRequest& r;
    const ParamValue& value;
    bool written = false;
    bool followed = false;
};

}  // namespace

namespace therm_rules {

uint32_t NowSeconds(const CPanel& panel) {
    return panel.GetGlobalTime() != nullptr ? panel.GetGlobalTime()->GetValueInSecondsOnly() : 0;
}

bool HeatsColumn(const CElement* heated) {
    return heated != nullptr && heated->GetType() == TYPE_ST && heated->GetSubType() == CSingleTherm::kSubTypeColumn;
}

void SetIsoThermStep(CThermostat& thermostat, const ElementParamRequest& r, const ParamValue& value) {
    IsoThermStep step(thermostat, r, value);
    if (CElement* heated = r.chromatograph.GetElementByThermostat(RulesUid(thermostat))) {
        heated->Accept(step);
    }
    step.Finish();
}

void AssignCryoValves(CThermostat& thermostat, const ElementParamRequest& r) {
    CChromatograph& chromatograph = r.chromatograph;
    const uint32_t now = NowSeconds(r.panel);
    const bool cooled = thermostat.GetCryo() != 0;
    if (const CryoValveOfHeater* own = FindCryoValve(thermostat.GetHeaterNumber())) {
        if (own->heater == kColumnHeater && r.panel.HasConditioner()) {
            chromatograph.ReRunMethod(now);
        }
        if (CClapan* valve = chromatograph.GetClapanByPhysNumber(own->valve)) {
            valve->SetEnabled(cooled ? 0 : 1);
            if (cooled) {
                RemoveFromChannels(chromatograph, *valve);
            }
        }
    }
    if (CClapan* shared = chromatograph.GetClapanByPhysNumber(kSharedCryoValve)) {
        if (cooled) {
            shared->SetEnabled(0);
            RemoveFromChannels(chromatograph, *shared);
        } else if (!AnyThermostatCooled(chromatograph)) {
            shared->SetEnabled(1);
        }
    }
    chromatograph.ReRunMethod(now);
}

bool IsCryoValveOpen(CChromatograph& chromatograph, const CThermostat& thermostat) {
    const CryoValveOfHeater* own = FindCryoValve(thermostat.GetHeaterNumber());
    if (own == nullptr) {
        return false;
    }
    // Looked up quietly: the PCs ask for this with every status.
    for (uint16_t i = 0; i < chromatograph.GetClapansCount(); ++i) {
        const CClapan* valve = chromatograph.GetClapan(i);
        if (valve->GetPhysicalNumber() == own->valve) {
            return valve->GetCurrentPosition() != 0;
        }
    }
    return false;
}

}  // namespace therm_rules
