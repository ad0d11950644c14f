// The readiness tests of a channel: whether it is ready (and whether what holds it back blocks it), whether
// its gas channels are ready, whether it has a prelaunch, and the flame tests of ignition. They only read,
// apart from the ignition times and heat-wait flags that the ignition test renews.

#include <array>

#include "accessories/ExtDev.h"
#include "model/Channel.h"
#include "model/ClockThread.h"
#include "model/ChannelParts.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Dtp.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"

using namespace channel_parts;

namespace {

// What the runtime cycle tells the readiness test.
struct ReadinessInputs {
    // Zero on an external input means its line is low. ExternalInputLow reads the input that
    // matches a manual device's port.
    uint8_t extInput1;
    uint8_t extInput2;
    // Zero means the supply is not good. Only then can the ionisation and lamp supply rows hold.
    uint8_t supplyGood;
    // Zero here, together with a zero blowing-run flag, makes row 1 hold.
    uint8_t pcConnected;
};

// The source type that a detector reports when it needs no main supply.
constexpr uint8_t kSourceWithoutSupply = 5;

// Whether a reason holds for the channel. A row with its own blocking rule reports through `blocks`.
using ReasonTest = bool (*)(CChannel&, const ReadinessInputs&, bool& blocks);

// No and Yes fix whether a holding row blocks. OwnRule leaves that to the row's test, which sets
// the bool it is handed.
enum class Blocks : uint8_t { No, Yes, OwnRule };

// IsNotReady walks the table by array position; order records that same position for each row.
struct ReadinessRow {
    uint8_t order;
    Blocks blocks;
    ReasonTest test;
};

// Walks the channel's detectors; true when `held` holds for at least one (each is asked).
template <typename Held>
bool AnyDetector(CChannel& channel, Held held) {
    // held is placed before any in the ||, so it runs for every detector even after one has held.
    // With no detectors the result is false.
    bool any = false;
    for (uint16_t i = 0; i < channel.GetDetectorsCount(); ++i) {
        any = held(*channel.GetDetector(i)) || any;
    }
    return any;
}

// Holds only when both the blowing-run flag and the PC connection are zero.
bool NoRunAndNoPc(CChannel& channel, const ReadinessInputs& in, bool&) {
    return channel.IsBlowingRun() == 0 && in.pcConnected == 0;
}

bool DetectorNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    return AnyDetector(channel, [](CDetector& d) { return !d.IsReady(); });
}

// Only DET_FID and DET_NPD detectors count, and only when their valid source type differs from
// kSourceWithoutSupply while the supply input is zero.
bool IonisationWithoutSupply(CChannel& channel, const ReadinessInputs& in, bool&) {
    return AnyDetector(channel, [&in](CDetector& d) {
        return (d.GetSubType() == DET_FID || d.GetSubType() == DET_NPD) &&
               d.GetValidSourceType() != kSourceWithoutSupply && in.supplyGood == 0;
    });
}

// Needs a lamp from ControlledLamp with start position 1. A lamp at start position 0 is treated as
// a prelaunch by HasPrelaunch instead.
bool LampWithoutSupply(CChannel& channel, const ReadinessInputs& in, bool&) {
    return AnyDetector(channel, [&in](CDetector& d) {
        const CPID* lamp = ControlledLamp(d);
        return lamp != nullptr && lamp->GetStartPosition() == 1 && d.GetValidSourceType() != kSourceWithoutSupply &&
               in.supplyGood == 0;
    });
}

bool SourceNotReadyOf(CChannel& channel, uint16_t subType) {
    return AnyDetector(channel, [subType](CDetector& d) { return d.GetSubType() == subType && !d.IsSourceReady(); });
}

bool LampSourceNotReady(CChannel& channel, const ReadinessInputs&, bool&) { return SourceNotReadyOf(channel, DET_PID); }

// Both checks run before their results are joined, so every detector is asked about its source and
// about its flame supply. A DET_FPD detector that Flame does not resolve cannot hold the supply
// part.
bool PhotometerNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool source = SourceNotReadyOf(channel, DET_FPD);
    bool supply = AnyDetector(channel, [](CDetector& d) {
        auto* flame = d.GetSubType() == DET_FPD ? Flame(d) : nullptr;
        return flame != nullptr && flame->GetSupplyFEY() == 0;
    });
    return source || supply;
}

bool HeliumSourceNotReady(CChannel& channel, const ReadinessInputs&, bool&) { return SourceNotReadyOf(channel, DET_HID); }

// Counts a flame detector only while its flame control is on and its flame is reported off.
bool FlameOut(CChannel& channel, const ReadinessInputs&, bool&) {
    return AnyDetector(channel, [](CDetector& d) {
        CPID* flame = Flame(d);
        return flame != nullptr && d.GetFlameControl() != 0 && !flame->IsFlameOn();
    });
}

// A bridge holds the row only while its balance control is nonzero and the detector reports it is
// not balanced.
bool BridgeUnbalanced(CChannel& channel, const ReadinessInputs&, bool&) {
    return AnyDetector(channel, [](CDetector& d) {
        CDTP* bridge = Bridge(d);
        return bridge != nullptr && bridge->GetBalanceControl() != 0 && !d.IsBalanced();
    });
}

// Only DET_ECD detectors are asked; every other subtype passes.
bool CaptureNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    return AnyDetector(channel, [](CDetector& d) { return d.GetSubType() == DET_ECD && !d.IsECDReady(); });
}

bool VaporizerNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetVaporizersCount(); ++i) {
        // As in AnyDetector, IsReady is called for every vaporizer before the results are joined;
        // the gas indicator, tap and clapan rows follow the same pattern.
        any = !channel.GetVaporizer(i)->IsReady() || any;
    }
    return any;
}

bool GasIndicatorNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetGasIndicatorsCount(); ++i) {
        any = !channel.GetGasIndicator(i)->IsReady() || any;
    }
    return any;
}

bool TapNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetTapsCount(); ++i) {
        any = !channel.GetTap(i)->IsReady() || any;
    }
    return any;
}

bool ClapanNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetClapansCount(); ++i) {
        any = !channel.GetClapan(i)->IsReady() || any;
    }
    return any;
}

bool ZoneNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetSingleThermsCount(); ++i) {
        CSingleTherm& single = *channel.GetSingleTherm(i);
        // A single thermostat without a thermostat is skipped entirely, so its IsReady is never
        // asked.
        const CThermostat* thermostat = single.GetThermostat();
        if (thermostat == nullptr) {
            continue;
        }
        // A column thermostat whose heating is not OK holds the row even when the zone reports
        // ready.
        bool heaterFault = thermostat->GetSubType() == CThermostat::kSubTypeColumn && thermostat->IsHeatingOk() == 0;
        any = !single.IsReady() || heaterFault || any;
    }
    return any;
}

bool InjectorNotReady(CChannel& channel, const ReadinessInputs&, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetInjectorsCount(); ++i) {
        CInjector& injector = *channel.GetInjector(i);
        // A detected leak counts only while leakless control is on; otherwise IsReady alone
        // decides.
        bool leak = injector.GetLeaklessControl() != 0 && injector.IsLeakDetected();
        any = !injector.IsReady() || leak || any;
    }
    return any;
}

// The accessories' own tests, each kind its own. Only the cryogenic hub blocks.
bool AccessoryNotReady(CChannel& channel, const ReadinessInputs&, bool& blocking) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
        const CExtDev& device = *channel.GetExtDev(i);
        // Each device decides from whether the channel's series is nonzero. blocking can only be
        // raised, and only by a device that holds, so one blocking device among several is enough.
        const bool held = device.HoldsReadiness(channel.GetSeries() != 0);
        blocking = (held && device.HoldBlocksStart()) || blocking;
        any = held || any;
    }
    return any;
}

// A manual external device waits for the line of the external input it is wired to.
bool ExternalInputLow(CChannel& channel, const ReadinessInputs& in, bool&) {
    bool any = false;
    for (uint16_t i = 0; i < channel.GetExtDevsCount(); ++i) {
        CExtDev* device = channel.GetExtDev(i);
        if (!device->IsManualExtDev()) {
            continue;
        }
        // Ports other than 1 and 2 never hold. A device on port 1 waits while extInput1 is zero,
        // and one on port 2 waits while extInput2 is zero.
        bool first = device->GetExtPort() == 1 && in.extInput1 == 0;
        bool second = device->GetExtPort() == 2 && in.extInput2 == 0;
        any = first || second || any;
    }
    return any;
}

// Holds only for a permit value of exactly 1.
bool PassportPending(CChannel& channel, const ReadinessInputs&, bool&) { return channel.GetPassportPermit() == 1; }

// The reasons a channel is not ready, in the order they are tested, and whether each blocks.
constexpr std::array<ReadinessRow, 19> kReadinessTable = {{
    {1, Blocks::Yes, NoRunAndNoPc},
    {2, Blocks::No, DetectorNotReady},
    {3, Blocks::Yes, IonisationWithoutSupply},
    {4, Blocks::Yes, LampWithoutSupply},
    {5, Blocks::Yes, LampSourceNotReady},
    {6, Blocks::Yes, PhotometerNotReady},
    {7, Blocks::Yes, HeliumSourceNotReady},
    {8, Blocks::Yes, FlameOut},
    {9, Blocks::Yes, BridgeUnbalanced},
    {10, Blocks::No, CaptureNotReady},
    {11, Blocks::No, VaporizerNotReady},
    {12, Blocks::No, GasIndicatorNotReady},
    {13, Blocks::No, TapNotReady},
    {14, Blocks::No, ClapanNotReady},
    {15, Blocks::No, ZoneNotReady},
    {16, Blocks::No, InjectorNotReady},
    {17, Blocks::OwnRule, AccessoryNotReady},
    {18, Blocks::Yes, ExternalInputLow},
    {19, Blocks::Yes, PassportPending},
}};

// Ignition waits this long after the flame was last seen on (seconds).
constexpr uint32_t kFlameOutWait = 10;
// With a nitrogen-phosphorus detector the zones must be this close to their set points.
constexpr float kNpdTempBand = 1.0f;
// Without one, the flame zones must be this hot.
constexpr float kIgnitionTemp = 150.0f;
// After the set point was reached, a zone that waited for heat settles this long (seconds).
constexpr uint32_t kHeatSettleTime = 900;

}  // namespace

uint8_t CChannel::IsNotReady(uint8_t extInput1, uint8_t extInput2, uint8_t supplyGood, uint8_t pcConnected,
                             uint8_t* blocking) {
    const ReadinessInputs inputs{extInput1, extInput2, supplyGood, pcConnected};
    uint8_t notReady = 0;
    uint8_t blocks = 0;
    // Every row is tested even after one holds, because a later row may be the first to block. For
    // example, if rows 2 and 11 hold, the result is 1 with blocking 0; if row 18 also holds,
    // blocking becomes 1.
    for (const ReadinessRow& row : kReadinessTable) {
        // Reset for each row, so one row's OwnRule result cannot carry into the next.
        bool ownBlocking = false;
        if (row.test(*this, inputs, ownBlocking)) {
            notReady = 1;
            if (row.blocks == Blocks::Yes || ownBlocking) {
                blocks = 1;
            }
        }
    }
    // blocking is optional; with a null pointer only the return value reports.
    if (blocking != nullptr) {
        *blocking = blocks;
    }
    return notReady;
}

uint8_t CChannel::IsGasReady() {
    bool ready = true;
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        // Each detector is asked about gas indices 0 to 2. Because each call comes before &&
        // ready, every element's check still runs after the first failure.
        for (uint8_t gasIndex = 0; gasIndex < 3; ++gasIndex) {
            ready = detector.IsGasReady(gasIndex) && ready;
        }
    }
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        CTap& tap = *GetTap(i);
        ready = tap.IsGasChannelReady(0) && ready;
        ready = tap.IsGasChannelReady(1) && ready;
    }
    for (uint16_t i = 0; i < GetClapansCount(); ++i) {
        ready = GetClapan(i)->IsGasChannelReady() && ready;
    }
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        ready = GetSingleTherm(i)->IsGasChannelReady() && ready;
    }
    for (uint16_t i = 0; i < GetExtDevsCount(); ++i) {
        ready = GetExtDev(i)->IsRegulatorReady() && ready;
    }
    for (uint16_t i = 0; i < GetGasIndicatorsCount(); ++i) {
        ready = GetGasIndicator(i)->IsGasChannelReady() && ready;
    }
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        CInjector& injector = *GetInjector(i);
        // Each injector is asked about all kInjectorGasKinds gas kinds, 0 to 3.
        for (uint8_t kind = 0; kind < kInjectorGasKinds; ++kind) {
            ready = injector.IsGasChannelReady(kind) && ready;
        }
    }
    return ready ? 1 : 0;
}

uint8_t CChannel::HasPrelaunch() {
    // Returns 1 at the first element found. The checks run on clapans, taps, injectors, single
    // thermostats, gas indicators, lamps, then cryogenic thermostats, and the result is 0 when
    // none has a prelaunch.
    for (uint16_t i = 0; i < GetClapansCount(); ++i) {
        if (GetClapan(i)->GetPrelaunch(0) == 1) {
            return 1;
        }
    }
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        if (GetTap(i)->GetPrelaunch(0) == 1) {
            return 1;
        }
    }
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        if (GetInjector(i)->HasProgram()) {
            return 1;
        }
    }
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        const CThermostat* thermostat = GetSingleTherm(i)->GetThermostat();
        // A single thermostat counts only when it has a prelaunch flag and more than one
        // isothermal step in programme 0.
        if (thermostat != nullptr && thermostat->GetPrelaunch(0) != 0 && thermostat->GetIsoThermsCount(0) > 1) {
            return 1;
        }
    }
    for (uint16_t i = 0; i < GetGasIndicatorsCount(); ++i) {
        if (GetGasIndicator(i)->HasPressureProgram()) {
            return 1;
        }
    }
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        const CPID* lamp = ControlledLamp(*GetDetector(i));
        // A controlled lamp at start position 0 counts as a prelaunch.
        if (lamp != nullptr && lamp->GetStartPosition() == 0) {
            return 1;
        }
    }
    // Both the cryo flag and the cryo prelaunch flag must equal 1.
    auto cryoPrelaunch = [](const CThermOwner& owner) {
        const CThermostat* thermostat = owner.GetThermostat();
        return thermostat != nullptr && thermostat->GetCryo() == 1 && thermostat->GetCryoPrelaunch() == 1;
    };
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        if (cryoPrelaunch(*GetSingleTherm(i))) {
            return 1;
        }
    }
    for (uint16_t i = 0; i < GetVaporizersCount(); ++i) {
        if (cryoPrelaunch(*GetVaporizer(i))) {
            return 1;
        }
    }
    return 0;
}

uint8_t CChannel::IsIgnitionAllowed(uint32_t t) {
    uint8_t allowed = 0;
    // First pass, over flame detectors with flame control on. While a flame is on, its ignition
    // state time is renewed to t, so the elapsed time measures how long it has been out. Example:
    // with the flame last seen at 100, at t 111 the gap is 11 > kFlameOutWait and ignition may
    // proceed; at t 110 it may not.
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        CPID* flame = Flame(detector);
        if (flame == nullptr || detector.GetFlameControl() == 0) {
            continue;
        }
        if (flame->IsFlameOn()) {
            detector.SetIgnitionStateTime(t);
        }
        if (SecondsElapsed(detector.GetIgnitionStateTime(), t) > kFlameOutWait) {
            allowed = 1;
        }
    }
    // No controlled flame has been out long enough, or there is none, so the temperature checks
    // are skipped.
    if (allowed == 0) {
        return 0;
    }
    const bool withNpd = HasNPD();
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        if (!detector.IsFlameDetector()) {
            continue;
        }
        // When HasNPD is true, each flame detector's thermostat must be within kNpdTempBand of its
        // first set point; a set point of 300 allows 299 to 301. A detector without a thermostat
        // is not checked.
        if (withNpd) {
            if (const CThermostat* thermostat = detector.GetThermostat()) {
                float setPoint = thermostat->GetDesiredTemp(0);
                float temperature = thermostat->GetTemperature();
                if (temperature < setPoint - kNpdTempBand || temperature > setPoint + kNpdTempBand) {
                    allowed = 0;
                }
            }
        } else if (AreFlameDetectorsHot(kIgnitionTemp) == 0) {
            allowed = 0;
        }
        // A heat wait refuses ignition until the set point has been reached and kHeatSettleTime
        // has passed since then. Example: reached at 1000, ignition is refused until 1900.
        if (detector.GetHeatWait() != 0 &&
            (SecondsElapsed(detector.GetTempReachedTime(), t) < kHeatSettleTime || detector.GetTempReached() == 0)) {
            allowed = 0;
        }
        // Only detectors without flame control drop their heat-wait flag here; controlled ones
        // keep it.
        if (detector.GetFlameControl() == 0) {
            detector.SetHeatWait(0);
        }
    }
    return allowed;
}

uint8_t CChannel::AreFlameDetectorsHot(float limit) {
    // Returns 0 at the first flame detector with flame control on whose thermostat reads below
    // limit. Detectors without a thermostat or control are ignored, and a channel with no
    // detectors gives 1.
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        const CThermostat* thermostat = detector.GetThermostat();
        if (detector.IsFlameDetector() && detector.GetFlameControl() != 0 && thermostat != nullptr &&
            thermostat->GetTemperature() < limit) {
            return 0;
        }
    }
    return 1;
}

uint8_t CChannel::IsBurning() {
    for (uint16_t i = 0; i < GetDetectorsCount(); ++i) {
        CDetector& detector = *GetDetector(i);
        CPID* flame = Flame(detector);
        // Detectors that Flame does not resolve, and flames that are not burning, are skipped.
        if (flame == nullptr || !detector.IsBurning()) {
            continue;
        }
        // A photometric flame lit by the analysis start is not the ignition the display shows.
        if (detector.GetSubType() != DET_FPD || flame->GetStartIgnition() == 0) {
            return 1;
        }
    }
    return 0;
}

bool CChannel::HasPrograms() {
    // Programme 0 of a switcher counts when it is non-empty, and a thermostat counts with more
    // than one isothermal step. The method returns true at the first element found.
    auto switches = [](const CSwitcher& switcher) { return !switcher.GetProgram(0).empty(); };
    auto heats = [](const CThermOwner& owner) {
        const CThermostat* thermostat = owner.GetThermostat();
        return thermostat != nullptr && thermostat->GetIsoThermsCount(0) > 1;
    };
    for (uint16_t i = 0; i < GetClapansCount(); ++i) {
        if (switches(*GetClapan(i))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < GetTapsCount(); ++i) {
        if (switches(*GetTap(i)) || heats(*GetTap(i))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < GetVaporizersCount(); ++i) {
        if (heats(*GetVaporizer(i))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < GetSingleThermsCount(); ++i) {
        if (heats(*GetSingleTherm(i))) {
            return true;
        }
    }
    for (uint16_t i = 0; i < GetGasIndicatorsCount(); ++i) {
        if (GetGasIndicator(i)->HasPressureProgram()) {
            return true;
        }
    }
    for (uint16_t i = 0; i < GetInjectorsCount(); ++i) {
        CInjector& injector = *GetInjector(i);
        bool programmed = false;
        // An injector is programmed when any gas channel of any in-port regulator has more than
        // one point in programme 0, or when its in-port thermostat has more than one isothermal
        // step. An injector without an in-port is judged by its regulators alone.
        ForEachInPortRegulator(injector, [&programmed](CRegulator& r) {
            for (uint8_t c = 0; c < r.GetChannelCount(); ++c) {
                programmed = programmed || r.GetGasChannel(c).GetProgramPointCount(0) > 1;
            }
        });
        const CThermostat* thermostat = injector.GetInPort() != nullptr ? injector.GetInPort()->GetThermostat() : nullptr;
        if (programmed || (thermostat != nullptr && thermostat->GetIsoThermsCount(0) > 1)) {
            return true;
        }
    }
    return false;
}
