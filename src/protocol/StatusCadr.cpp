// The element status frame: per element what keeps the instrument from ready, sent when it changes.
#include "protocol/StatusCadr.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "accessories/AGS.h"
#include "accessories/AVS.h"
#include "accessories/Conditioner.h"
#include "accessories/CryoHub.h"
#include "accessories/DesorberPB.h"
#include "accessories/ExtDev.h"
#include "accessories/TDesorber.h"
#include "instrument/Panel.h"
#include "model/Channel.h"
#include "model/ChannelParts.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Clapan.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "params/ThermostatRules.h"
#include "protocol/CadrCollect.h"
#include "protocol/KeyStrings.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"
#include "regulation/DetectorSubtype.h"
#include "regulation/Dtp.h"
#include "regulation/GasChannel.h"
#include "regulation/Pid.h"
#include "regulation/Regulator.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "services/NameDictionary.h"

namespace {

// Parameter asked for the frame's opening entry, which is added before any element is looked at.
constexpr uint32_t kOpeningParam = 36;

// The strings are static so the returned reference outlives the call; any nonzero value reads as
// "1".
const std::string& FlagText(uint32_t value) {
    static const std::string kOn = "1";
    static const std::string kOff = "0";
    return value != 0 ? kOn : kOff;
}

// The change rule: the entry goes out when `value` differs from what the connection last got. True when the
// entry went into the table, and only then may the caller store `value` as reported; a refused entry is
// offered again with the next frame.
bool AddChangeEntry(TextCadrTable& table, const std::string& devName, std::string_view paramName, int32_t devNumber,
                    uint32_t value, uint32_t reported) {
    // Short-circuit: an unchanged value never reaches the table, so it takes no room in the frame.
    return value != reported && AddIntEntry(table, devName, paramName, devNumber, FlagText(value));
}

// "NC!": 1 while no channel holds the element.
void AddNotInUse(CChromatograph& chrom, TextCadrTable& table, CElement& element, const std::string& devName,
                 uint8_t index) {
    // An element counts as unused when no channel holds its unique number; the flag kept per
    // connection index keeps each PC's last answer apart.
    const uint8_t unused = chrom.GetChannelByElement(element.GetUniqueNumber()) == nullptr ? 1 : 0;
    if (AddChangeEntry(table, devName, KeyStrings::kNCStatus, element.GetCompNumber(), unused,
                       element.GetComputerFlag(index))) {
        element.SetComputerFlag(index, unused);
    }
}

// Each channel's passport permit goes out under the channel's number whenever it differs from what
// this connection last got.
void AddChannels(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string devName(KeyStrings::kH);
    for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
        CChannel& channel = chrom.GetChannel(i);
        const uint8_t permit = channel.GetPassportPermit();
        if (AddChangeEntry(table, devName, KeyStrings::kPPStatus, channel.GetCompNumber(), permit,
                           channel.GetReportedPassportPermit(index))) {
            channel.SetReportedPassportPermit(index, permit);
        }
    }
}

void AddVaporizers(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    // Every vaporizer shares one device name fetched for subtype 0, so only their numbers tell
    // them apart.
    const std::string devName = GetDevTextName(table.DevNames(), TYPE_VAP, 0);
    for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
        AddNotInUse(chrom, table, *chrom.GetVaporizer(i), devName, index);
    }
}

void AddTaps(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
        CTap* tap = chrom.GetTap(i);
        // Only taps whose IsEnabled returns exactly 1 are looked at, each named by its virtual
        // type; any other tap sends no not-in-use entry.
        if (tap->IsEnabled() == 1) {
            AddNotInUse(chrom, table, *tap, GetDevTextName(table.DevNames(), TYPE_TAP, tap->GetVirtualType()),
                        index);
        }
    }
}

void AddClapans(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string devName(KeyStrings::kV);
    for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
        CClapan* clapan = chrom.GetClapan(i);
        // Clapans count as enabled on any nonzero value, a looser test than the one for taps.
        if (clapan->IsEnabled() != 0) {
            AddNotInUse(chrom, table, *clapan, devName, index);
        }
    }
}

void AddInjectors(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string injectorName(KeyStrings::kJ);
    const std::string inPortName(KeyStrings::kP);
    for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
        CInjector* injector = chrom.GetInjector(i);
        // The leak and gas entries are judged only while the injector is not off; the not-in-use
        // entry at the loop's end goes out whatever the stage.
        if (chrom.GetElementStage(injector->GetUniqueNumber()) != STAGE_OFF) {
            if (CInPort* inPort = injector->GetInPort()) {
                // A leak counts only while leakless control is on; with it off the value is 0, so
                // a leak reported earlier is cleared with "0".
                const uint8_t leak = injector->GetLeaklessControl() != 0 && injector->IsLeakDetected() ? 1 : 0;
                if (AddChangeEntry(table, inPortName, KeyStrings::kLKGStatus, inPort->GetCompNumber(), leak,
                                   injector->GetReportedLeakState(index))) {
                    injector->SetReportedLeakState(index, leak);
                }
            }
            // Missing carrier gas counts only in work mode 0; in any other mode the value is 0.
            const uint8_t noGas = chrom.GetWorkMode() == 0 && !injector->IsCarrierGasPresent() ? 1 : 0;
            if (AddChangeEntry(table, injectorName, KeyStrings::kHEStatus, injector->GetCompNumber(), noGas,
                               injector->GetReportedGasState(index))) {
                injector->SetReportedGasState(index, noGas);
            }
        }
        AddNotInUse(chrom, table, *injector, injectorName, index);
    }
}

// The sections below are tables of entries over one element. A state entry goes out in every frame while its
// condition holds; a change entry goes out when its value differs from what the connection last got, and
// the value counts as reported only once the entry is in the table.
enum class EntryKind : uint8_t { State, Change };

// One row per possible entry; each table is walked in order, so an element's entries appear in row
// order.
template <typename View>
struct StatusRow {
    EntryKind kind;
    uint16_t subtypes;  // detectors: one bit per DetectorSubtype; the other sections use every bit
    std::string_view name;
    // Type letter handed to AddTypedEntry: always "i" for state rows, "i" or "f" for change rows.
    std::string_view letter;
    bool switchedOnOnly;  // considered only while the element is in a switched-on channel
    // State: whether the entry goes out, and its text.
    bool (*state)(const View&, std::string& text);
    // Change: the current value, the value last reported to the connection, storing it, and a value's text.
    uint32_t (*current)(const View&);
    uint32_t (*reported)(const View&);
    void (*store)(const View&, uint32_t value);
    // Turns a value about to go out into its text; it may invert the value, as the supply and
    // power rows do.
    std::string (*text)(uint32_t value);
    // After a change to 0 that went out, this entry follows with "0" (the end of a wait).
    std::string_view endName;
};

// With every bit set, a row passes any subtype below 16.
constexpr uint16_t kEverySubtype = 0xFFFF;

template <typename View>
constexpr StatusRow<View> StateRow(uint16_t subtypes, std::string_view name, bool switchedOnOnly,
                                   bool (*state)(const View&, std::string&)) {
    // State rows always carry the letter "i" and leave the change hooks null, which AddRows never
    // calls for them.
    return {EntryKind::State, subtypes, name, "i", switchedOnOnly, state, nullptr, nullptr, nullptr, nullptr, {}};
}

template <typename View>
constexpr StatusRow<View> ChangeRow(uint16_t subtypes, std::string_view name, std::string_view letter,
                                    bool switchedOnOnly, uint32_t (*current)(const View&),
                                    uint32_t (*reported)(const View&), void (*store)(const View&, uint32_t),
                                    std::string (*text)(uint32_t), std::string_view endName = {}) {
    // Change rows leave the state hook null; an empty endName adds no follow-up entry.
    return {EntryKind::Change, subtypes, name, letter, switchedOnOnly, nullptr, current, reported, store, text,
            endName};
}

std::string FlagValueText(uint32_t value) { return FlagText(value); }
std::string DecimalText(uint32_t value) { return std::to_string(value); }

// Wait seconds as minutes with one decimal, in single precision as the PCs have always received it.
std::string MinutesText(uint32_t seconds) {
    // Zero goes out as "0" rather than "0.0"; 90 seconds give 1.5 minutes and "1.5", 600 seconds
    // give "10.0".
    if (seconds == 0) {
        return "0";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%1.1f", static_cast<double>(static_cast<float>(seconds) / 60.0f));
    return text;
}

// Appends the rows that apply to one element (`subtype` selects among detector rows).
template <typename View, size_t N>
void AddRows(const StatusRow<View> (&rows)[N], const View& view, TextCadrTable& table, uint16_t subtype) {
    // A subtype of 16 or more maps to no bit, so every row is skipped for it, kEverySubtype rows
    // included.
    const uint16_t bit = subtype < 16 ? static_cast<uint16_t>(1u << subtype) : 0;
    for (const StatusRow<View>& row : rows) {
        // Rows marked switchedOnOnly are skipped outright while the element is off, leaving their
        // reported value untouched.
        if ((row.subtypes & bit) == 0 || (row.switchedOnOnly && !view.switchedOn)) {
            continue;
        }
        if (row.kind == EntryKind::State) {
            std::string text;
            // The state hook both decides and fills the text; a false return sends nothing and
            // stores nothing.
            if (row.state(view, text)) {
                AddTypedEntry(table, view.devName, row.name, view.devNumber, row.letter, text);
            }
            continue;
        }
        const uint32_t value = row.current(view);
        // An unchanged value, or one the table refused, stays unreported, so a refused entry is
        // tried again in the next frame.
        if (value == row.reported(view) ||
            !AddTypedEntry(table, view.devName, row.name, view.devNumber, row.letter, row.text(value))) {
            continue;
        }
        // Stored only after the entry is in the table, so the connection's reported value matches
        // what it was actually sent.
        row.store(view, value);
        // Example: a wait counting down reaches 0, "WI!" goes out with "0", then "WI&" follows
        // with "0".
        if (value == 0 && !row.endName.empty()) {
            AddIntEntry(table, view.devName, row.endName, view.devNumber, "0");
        }
    }
}

// Only STAGE_OFF counts as off; every other stage counts as switched on.
bool IsSwitchedOn(CChromatograph& chrom, CElement& element) {
    return chrom.GetElementStage(element.GetUniqueNumber()) != STAGE_OFF;
}

// A wait in whole seconds from its computed signed value: at least 0, and within the 16 bits it is reported in.
uint32_t WaitSeconds(int64_t seconds) { return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, 0xFFFF)); }

// ---- Detectors ----

struct DetectorView {
    // Built once per detector in AddDetectors and read by every row hook; flame and dtp are null
    // when the detector lacks that part, so hooks test them first.
    CChromatograph& chrom;
    CDetector& detector;
    CPID* flame;  // the flame part of a flame kind
    CDTP* dtp;    // the bridge part of a thermal-conductivity kind
    uint8_t index;
    // Seconds of the panel's global clock, or 0 when the panel has none; the wait rows subtract it
    // from their deadlines.
    uint32_t now;
    bool switchedOn;
    std::string devName;
    int32_t devNumber;
};

// Sets the bit numbered by each listed subtype, giving a row's subtype mask.
constexpr uint16_t Bits(std::initializer_list<uint16_t> subtypes) {
    uint16_t mask = 0;
    for (uint16_t s : subtypes) {
        mask = static_cast<uint16_t>(mask | (1u << s));
    }
    return mask;
}
constexpr uint16_t kFlameKinds = Bits({DET_FID, DET_NPD, DET_FPD});

// The text is "1" either way; only the return decides whether the entry goes out.
bool Flag(bool holds, std::string& text) {
    text = "1";
    return holds;
}

uint32_t FlameWait(const DetectorView& v) {
    const CDetector& d = v.detector;
    // A burn error shortens the wait from 15 minutes to 5.
    const int64_t minutes = d.GetBurnError() != 0 ? 5 : 15;
    // Without a burn error the wait runs only while the detector both waits for heat and has
    // reached temperature; otherwise it is 0.
    if (d.GetBurnError() == 0 && (d.GetHeatWait() == 0 || d.GetTempReached() == 0)) {
        return 0;
    }
    // Example: no burn error, temperature reached at 1000 s, now 1300 s: 900 + 1000 - 1300 = 600
    // seconds left; once past the deadline WaitSeconds clamps the result to 0.
    return WaitSeconds(minutes * 60 + static_cast<int64_t>(d.GetTempReachedTime()) - static_cast<int64_t>(v.now));
}

uint32_t BridgeWait(const DetectorView& v) {
    const CDetector& d = v.detector;
    // The bridge wait runs 900 seconds from reaching temperature, only while heat wait and
    // temperature reached are both set.
    if (d.GetHeatWait() == 0 || d.GetTempReached() == 0) {
        return 0;
    }
    return WaitSeconds(static_cast<int64_t>(d.GetTempReachedTime()) + 900 - static_cast<int64_t>(v.now));
}

uint32_t OverheatWait(const DetectorView& v) {
    // No bridge part or no overheat gives no wait; otherwise 300 seconds from the overheat time,
    // sent as whole seconds through DecimalText.
    if (v.dtp == nullptr || v.dtp->GetOverheat() == 0) {
        return 0;
    }
    return WaitSeconds(static_cast<int64_t>(v.dtp->GetOverheatTime()) + 300 - static_cast<int64_t>(v.now));
}

bool NotBalanced(const DetectorView& v, std::string& text) {
    const bool balancing = v.dtp != nullptr && v.dtp->GetBalanceControl() != 0;
    // Always returns true, so "NB!" goes out in every frame while switched on, with "1" only when
    // balance control is on and the detector is not balanced.
    text = FlagText(balancing && !v.detector.IsBalanced() ? 1 : 0);
    return true;
}

// The flame and bridge wait rows share one stored wait per connection, kept in 16 bits, which the
// upper bound in WaitSeconds fits.
uint32_t SentWait(const DetectorView& v) { return v.detector.GetSentWaitTime(v.index); }
void StoreWait(const DetectorView& v, uint32_t w) { v.detector.SetSentWaitTime(v.index, static_cast<uint16_t>(w)); }

// A detector meets only rows whose mask holds its subtype bit; several names, such as "MSV!" and
// "WI!", appear in more than one row for different subtypes.
const StatusRow<DetectorView> kDetectorRows[] = {
    StateRow<DetectorView>(Bits({DET_FID, DET_NPD}), "MSV!", true,
                           [](const DetectorView& v, std::string& t) {
                               return Flag(v.detector.GetValidSourceType() != 5 && !v.chrom.IsMainSupplyVoltageOk(),
                                           t);
                           }),
    StateRow<DetectorView>(Bits({DET_PID}), "MSV!", true,
                           [](const DetectorView& v, std::string& t) {
                               const CPID* lamp = channel_parts::ControlledLamp(v.detector);
                               // For this subtype a bad main supply counts only with a controlled
                               // lamp whose start position is 1.
                               return Flag(lamp != nullptr && !v.chrom.IsMainSupplyVoltageOk() &&
                                               lamp->GetStartPosition() == 1,
                                           t);
                           }),
    StateRow<DetectorView>(Bits({DET_PID}), "SSV!", true,
                           [](const DetectorView& v, std::string& t) { return Flag(!v.detector.IsSourceReady(), t); }),
    StateRow<DetectorView>(Bits({DET_PID}), "CurrentPosition!", true,
                           [](const DetectorView& v, std::string& t) {
                               return Flag(!v.detector.IsIgnitionSettled(), t);
                           }),
    StateRow<DetectorView>(Bits({DET_FPD, DET_HID}), "MSV!", true,
                           [](const DetectorView& v, std::string& t) { return Flag(!v.detector.IsSourceReady(), t); }),
    ChangeRow<DetectorView>(kFlameKinds, "WI!", "f", true, FlameWait, SentWait, StoreWait, MinutesText, "WI&"),
    StateRow<DetectorView>(kFlameKinds, "BC", true,
                           [](const DetectorView& v, std::string& t) {
                               // The ignition attempt count goes out in every frame as a plain
                               // number.
                               t = std::to_string(v.detector.GetIgnitionAttempts());
                               return true;
                           }),
    StateRow<DetectorView>(Bits({DET_TCD}), "NB!", true, NotBalanced),
    ChangeRow<DetectorView>(
        Bits({DET_TCD}), "ST!", "i", true, OverheatWait,
        [](const DetectorView& v) -> uint32_t { return v.dtp != nullptr ? v.dtp->GetSentOverheatTime(v.index) : 0; },
        [](const DetectorView& v, uint32_t s) {
            if (v.dtp != nullptr) {
                v.dtp->SetSentOverheatTime(v.index, static_cast<uint16_t>(s));
            }
        },
        DecimalText),
    ChangeRow<DetectorView>(Bits({DET_TCD}), "WI!", "f", true, BridgeWait, SentWait, StoreWait, MinutesText, "WI&"),
    StateRow<DetectorView>(Bits({DET_CCD}), "NB!", true, NotBalanced),
    StateRow<DetectorView>(Bits({DET_ECD}), "HSG!", true,
                           [](const DetectorView& v, std::string& t) {
                               // Goes out in every frame: "1" while the detector is not ready, "0"
                               // once it is.
                               t = FlagText(v.detector.IsECDReady() ? 0 : 1);
                               return true;
                           }),
    // The flame and the photomultiplier supply of a detector in no switched-on channel count as fine.
    ChangeRow<DetectorView>(
        kFlameKinds, "NF!", "i", false,
        [](const DetectorView& v) -> uint32_t {
            // Because this row also runs while off, switching off clears a flame-out reported
            // earlier by sending "0".
            return v.switchedOn && v.flame != nullptr && v.flame->IsFlameOut() ? 1 : 0;
        },
        [](const DetectorView& v) -> uint32_t { return v.flame != nullptr ? v.flame->GetSentFlameOut(v.index) : 0; },
        [](const DetectorView& v, uint32_t f) {
            if (v.flame != nullptr) {
                v.flame->SetSentFlameOut(v.index, static_cast<uint8_t>(f));
            }
        },
        FlagValueText),
    ChangeRow<DetectorView>(
        Bits({DET_FPD}), "NS!", "i", false,
        [](const DetectorView& v) -> uint32_t {
            // Defaults to 1 when off or without a flame part; the text inverts the value, so a
            // supply value of 1 goes out as "0".
            return v.switchedOn && v.flame != nullptr ? v.flame->GetSupplyFEY() : 1;
        },
        [](const DetectorView& v) -> uint32_t { return v.flame != nullptr ? v.flame->GetSentSupply(v.index) : 1; },
        [](const DetectorView& v, uint32_t s) {
            if (v.flame != nullptr) {
                v.flame->SetSentSupply(v.index, static_cast<uint8_t>(s));
            }
        },
        [](uint32_t s) { return std::string(s == 1 ? "0" : "1"); }),
};

void AddDetectors(CPanel& panel, CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const uint32_t now = panel.GetGlobalTime() != nullptr ? panel.GetGlobalTime()->GetValueInSecondsOnly() : 0;
    for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
        CDetector* detector = chrom.GetDetector(i);
        // The element's own number: the detector's GetUniqueNumber names its board.
        CElement& element = *detector;
        const uint16_t subtype = detector->GetSubType();
        const std::string devName = GetDevTextName(table.DevNames(), TYPE_DET, subtype);
        // The subtype chooses both the device name and which rows apply to this detector.
        const DetectorView view{chrom, *detector, channel_parts::Flame(*detector), channel_parts::Bridge(*detector),
                                index, now,       IsSwitchedOn(chrom, element), devName,
                                detector->GetCompNumber()};
        // The rows always come before the detector's not-in-use entry.
        AddRows(kDetectorRows, view, table, subtype);
        AddNotInUse(chrom, table, element, devName, index);
    }
}

// ---- Single thermostats ----

struct SingleThermView {
    CChromatograph& chrom;
    CSingleTherm& single;
    CThermostat* zone;  // the linked thermostat when it is of subtype 0, else null
    uint8_t index;
    bool switchedOn;
    std::string devName;
    int32_t devNumber;
};

// Every row uses kEverySubtype and AddSingleTherms passes subtype 0, so all three rows apply to
// each single thermostat.
const StatusRow<SingleThermView> kSingleThermRows[] = {
    ChangeRow<SingleThermView>(
        kEverySubtype, "HE!", "i", true,
        [](const SingleThermView& v) -> uint32_t {
            // Same rule as the injector's gas entry, but read from the chromatograph's carrier gas
            // state rather than the element's.
            return v.chrom.GetWorkMode() == 0 && !v.chrom.IsCarrierGasPresent() ? 1 : 0;
        },
        [](const SingleThermView& v) -> uint32_t { return v.single.GetSentHeliumEconomy(v.index); },
        [](const SingleThermView& v, uint32_t x) { v.single.SetSentHeliumEconomy(v.index, static_cast<uint8_t>(x)); },
        FlagValueText),
    StateRow<SingleThermView>(kEverySubtype, "DP!", true,
                              [](const SingleThermView& v, std::string& t) {
                                  t = FlagText(v.zone != nullptr && v.zone->IsHeatingOk() == 0 ? 1 : 0);
                                  // Sent only when a linked thermostat of subtype 0 exists, in
                                  // every frame, with "1" while its heating is not OK.
                                  return v.zone != nullptr;
                              }),
    // Reported value: the power byte itself (1 = power reaches the zone); the entry tells its absence. Without
    // a linked thermostat of subtype 0 the value stays as reported, so nothing goes out.
    ChangeRow<SingleThermView>(
        kEverySubtype, "BP!", "i", true,
        [](const SingleThermView& v) -> uint32_t {
            return v.zone != nullptr ? v.single.GetPowerFlag() : v.single.GetSentPowerFlag(v.index);
        },
        [](const SingleThermView& v) -> uint32_t { return v.single.GetSentPowerFlag(v.index); },
        [](const SingleThermView& v, uint32_t p) { v.single.SetSentPowerFlag(v.index, static_cast<uint8_t>(p)); },
        [](uint32_t p) { return std::string(p == 0 ? "1" : "0"); }),
};

void AddSingleTherms(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    for (uint16_t i = 0; i < chrom.GetSingleThermsCount(); ++i) {
        CSingleTherm* single = chrom.GetSingleTherm(i);
        CElement& element = *single;
        // A linked thermostat of any other subtype is treated as none, and the view gets null.
        CThermostat* linked = single->HasThermostat() ? single->GetThermostat() : nullptr;
        const std::string devName = GetDevTextName(table.DevNames(), TYPE_ST, single->GetSubType());
        const SingleThermView view{chrom,
                                   *single,
                                   linked != nullptr && linked->GetSubType() == 0 ? linked : nullptr,
                                   index,
                                   IsSwitchedOn(chrom, element),
                                   devName,
                                   single->GetCompNumber()};
        AddRows(kSingleThermRows, view, table, 0);
        AddNotInUse(chrom, table, element, devName, index);
    }
}

// ---- Thermostats ----

constexpr uint8_t kNoHeaterChannel = 12;
constexpr uint32_t kThermNotReadyParam = 508;  // "T!": answered with "1"
constexpr uint32_t kCryoValveParam = 655;      // "CE!": the cryo valve state
// The thermostat's entries go out once per enabled element it heats, read at the working values.
constexpr uint32_t kWorkingSlot = 0;
constexpr uint16_t kPanelSource = 0;

// Both names are fetched once: every thermostat uses the thermostat name, and the not-in-use entry
// switches to the vaporizer name when a vaporizer is heated.
void AddThermostats(CPanel& panel, CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string thermName = GetDevTextName(table.DevNames(), TYPE_THERM, 0);
    const std::string vapName = GetDevTextName(table.DevNames(), TYPE_VAP, 0);
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom.GetThermostat(i);
        // Thermostats on this heater channel send nothing at all, not even a not-in-use entry.
        if (thermostat->GetHeaterNumber() == kNoHeaterChannel) {
            continue;
        }
        const uint32_t unique = thermostat->GetUniqueNumber();
        const int32_t number = thermostat->GetCompNumber();
        CElement* heated = chrom.GetElementByThermostat(unique);
        // "T!" is a state entry: it repeats in every frame while the heated element is switched on
        // and the thermostat is not ready.
        if (heated != nullptr && IsSwitchedOn(chrom, *heated) && !thermostat->IsReady()) {
            AddElementParam(panel, table, thermName, number, kWorkingSlot, unique, kThermNotReadyParam, kPanelSource,
                            1);
        }
        // A thermostat that heats no enabled element adds no entry and keeps its reported value, so the
        // change reaches the PC once it heats one.
        const uint8_t cryo = therm_rules::IsCryoValveOpen(chrom, *thermostat) ? 1 : 0;
        if (cryo != thermostat->GetSentCryoOn(index)) {
            const uint16_t before = table.CadrCount();
            // Stored only when the call succeeded and the table grew, so a success that added no
            // entry leaves the value to be offered again.
            if (AddElementParam(panel, table, thermName, number, kWorkingSlot, unique, kCryoValveParam, kPanelSource,
                                1) &&
                table.CadrCount() != before) {
                thermostat->SetSentCryoOn(index, cryo);
            }
        }
        // A thermostat heating a vaporizer reports not-in-use under the vaporizer's name and
        // number, any other under its own.
        const bool vaporizer = heated != nullptr && heated->GetType() == TYPE_VAP;
        const uint8_t unused = heated == nullptr ? 1 : 0;
        if (AddChangeEntry(table, vaporizer ? vapName : thermName, KeyStrings::kNCStatus,
                           vaporizer ? heated->GetCompNumber() : number, unused, thermostat->GetComputerFlag(index))) {
            thermostat->SetComputerFlag(index, unused);
        }
        // Set when the program exceeds the thermostat's maximum temperature; sent by the change
        // rule and kept in GetSentState.
        const uint8_t aboveMax = thermostat->IsProgramWithinMaxTemp() ? 0 : 1;
        if (AddChangeEntry(table, thermName, "BM!", number, aboveMax, thermostat->GetSentState(index))) {
            thermostat->SetSentState(index, aboveMax);
        }
    }
}

// ---- Regulators ----

// Served elements of one gas channel that is off its set point: "GCA"/"GCB"/"GCC" by gas index, "FP" for a
// flow channel and "FC" for a pressure channel.
void AddGasChannelNotReady(CChromatograph& chrom, TextCadrTable& table, CGasChannel& gas) {
    // Flow channels send names ending in "FP!", pressure channels names ending in "FC!".
    const bool flow = gas.IsFlow();
    for (const ElementGasPair& pair : chrom.GetElementsByGasChannel(gas.GetUniqueNumber())) {
        CElement& element = *pair.element;
        CInjector* injector = nullptr;
        if (element.GetType() == TYPE_INPORT) {
            injector = chrom.GetInjectorByInPort(static_cast<CInPort*>(&element));
        }
        // An in-port counts when it is switched on itself or when its injector is.
        const bool counts = IsSwitchedOn(chrom, element) || (injector != nullptr && IsSwitchedOn(chrom, *injector));
        // Skipped: injectors served through a gas index other than 0, and, on a pressure channel,
        // elements whose injector has column type 0.
        if (!counts || (element.GetType() == TYPE_INJ && pair.gasIndex != 0) ||
            (!flow && injector != nullptr && injector->GetColumnType() == 0)) {
            continue;
        }
        // Example: gas index 1 on a flow channel gives "GCBFP!"; index 0 or any index above 2
        // gives a name starting "GCA".
        std::string name(pair.gasIndex == 1 ? "GCB" : pair.gasIndex == 2 ? "GCC" : "GCA");
        name += flow ? "FP!" : "FC!";
        // A state entry with no stored value: it repeats in every frame while the channel is off
        // its set point.
        AddIntEntry(table, GetElementTextName(table.DevNames(), element), name, element.GetCompNumber(), "1");
    }
}

void AddRegulators(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    const std::string devName = GetDevTextName(table.DevNames(), TYPE_REG, 0);
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        CRegulator* regulator = chrom.GetRegulator(i);
        CElement& element = *regulator;
        // Unused when the chromatograph finds no element served by this regulator.
        const uint8_t unused = chrom.GetElementByRegulator(element.GetUniqueNumber(), nullptr, 0) == nullptr ? 1 : 0;
        if (AddChangeEntry(table, devName, KeyStrings::kNCStatus, regulator->GetCompNumber(), unused,
                           regulator->GetComputerFlag(index))) {
            regulator->SetComputerFlag(index, unused);
        }
        // Each not-ready gas channel adds one entry per counted element it serves, so one
        // regulator can add several.
        for (uint8_t k = 0; k < regulator->GetChannelCount(); ++k) {
            CGasChannel& gas = regulator->GetGasChannel(k);
            if (!gas.IsReady()) {
                AddGasChannelNotReady(chrom, table, gas);
            }
        }
    }
}

// ---- External devices ----

// The name of the state-word bit that keeps a desorber from being ready: the highest of bits 0-5; empty when
// none is set (an entry without a name would garble the PC's parse of the frame).
std::string_view DesorberStateName(uint16_t flags) {
    // Indexed by bit number: bit 0 gives "TT!", bit 5 gives "PT!".
    static constexpr std::string_view kNames[] = {"TT!", "BT!", "RT!", "LT!", "FT!", "PT!"};
    // Example: flags 0b000101 set bits 0 and 2; the loop meets bit 2 first and returns "RT!". Bits
    // above 5 alone give an empty name.
    for (int bit = 5; bit >= 0; --bit) {
        if ((flags & (1u << bit)) != 0) {
            return kNames[bit];
        }
    }
    return {};
}

// Whether the device is of the kind's class and passes the test.
template <typename Kind>
bool Is(const CExtDev& device, bool (*test)(const Kind&)) {
    // The class check comes first, so the cast only runs on a device of that class.
    return IsExtDevOf<Kind>(device) && test(static_cast<const Kind&>(device));
}

// One reason an accessory in a switched-on channel is not ready: the entry's name when it holds, else empty.
struct ExtDevRow {
    // Compared with the device's subtype; one kind may have several rows, and each can add its own
    // entry.
    uint16_t kind;
    std::string_view (*reason)(const CExtDev& device, const CChromatograph& chrom);
};

std::string_view When(bool holds, std::string_view name) { return holds ? name : std::string_view{}; }

const ExtDevRow kExtDevRows[] = {
    {EXT_DEV_HSS,
     [](const CExtDev& d, const CChromatograph&) {
         return When(Is<CAVS>(d, [](const CAVS& a) { return !a.IsTapTempReady(); }), "TT!");
     }},
    {EXT_DEV_HSS,
     [](const CExtDev& d, const CChromatograph&) {
         return When(Is<CAVS>(d, [](const CAVS& a) { return !a.IsProbeTempReady(); }), "PT!");
     }},
    {EXT_DEV_GAS,
     [](const CExtDev& d, const CChromatograph&) {
         return When(Is<CAGS>(d, [](const CAGS& a) { return !a.IsTapTempReady(); }), "TT!");
     }},
    {EXT_DEV_CND,
     [](const CExtDev& d, const CChromatograph&) {
         return When(Is<CConditioner>(d, [](const CConditioner& a) { return !a.IsReady(); }), "CT!");
     }},
    {EXT_DEV_TDS,
     [](const CExtDev& d, const CChromatograph&) {
         if (!Is<CTDesorber>(d, [](const CTDesorber& a) { return a.GetStateFlags() != 0; })) {
             return std::string_view{};
         }
         const auto& desorber = static_cast<const CTDesorber&>(d);
         // In auto mode any set flag sends "RDY!"; otherwise the highest of bits 0-5 names the
         // entry, empty when only higher bits are set.
         return desorber.IsAuto() ? std::string_view("RDY!") : DesorberStateName(desorber.GetStateFlags());
     }},
    {EXT_DEV_DES,
     [](const CExtDev& d, const CChromatograph&) {
         return When(Is<CDesorberPB>(d, [](const CDesorberPB& a) { return !a.IsReady(); }), "RDY!");
     }},
    {EXT_DEV_CHB,
     [](const CExtDev& d, const CChromatograph&) {
         return When(Is<CCryoHub>(d, [](const CCryoHub& a) { return a.IsNotReady(); }), "RDY!");
     }},
    {EXT_DEV_ED,
     [](const CExtDev& d, const CChromatograph& c) {
         // External port 1 reads ready input 0 and port 2 reads input 1; an input of 0 means not
         // ready.
         return When(d.GetExtPort() == 1 && c.GetExtReadyInput(0) == 0, "RDY!");
     }},
    {EXT_DEV_ED,
     [](const CExtDev& d, const CChromatograph& c) {
         return When(d.GetExtPort() == 2 && c.GetExtReadyInput(1) == 0, "RDY!");
     }},
};

void AddExtDevs(CChromatograph& chrom, TextCadrTable& table, uint8_t index) {
    for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
        CExtDev* device = chrom.GetExtDev(i);
        const uint16_t kind = device->GetSubType();
        const std::string devName = GetDevTextName(table.DevNames(), TYPE_ED, kind);
        // Reasons are only looked for while the device is switched on; its not-in-use entry goes
        // out either way.
        if (IsSwitchedOn(chrom, *device)) {
            for (const ExtDevRow& row : kExtDevRows) {
                if (row.kind != kind) {
                    continue;
                }
                const std::string_view name = row.reason(*device, chrom);
                if (!name.empty()) {
                    AddIntEntry(table, devName, name, device->GetCompNumber(), "1");
                }
            }
        }
        AddNotInUse(chrom, table, *device, devName, index);
    }
}

}  // namespace

void CollectStatusCadr(CPanel& panel, TextCadrTable& table, uint16_t connection, uint8_t connectionIndex) {
    const std::string devName = GetDevTextName(table.DevNames(), TYPE_NULL, 0);
    // Added before any check, so the opening entry is attempted even when there is no model or the
    // index is out of range.
    AddElementParam(panel, table, devName, 1, TYPE_NULL, 0, kOpeningParam, connection, 1);
    CChromatograph* chrom = panel.GetChrom();
    if (chrom == nullptr || connectionIndex >= kComputerCount) {
        return;  // no model, or no connection whose reported values could be compared
    }
    // The sections run in a fixed order, channels first and external devices last; a change entry
    // the table refuses stays unreported and is offered again with the next frame.
    AddChannels(*chrom, table, connectionIndex);
    AddVaporizers(*chrom, table, connectionIndex);
    AddTaps(*chrom, table, connectionIndex);
    AddClapans(*chrom, table, connectionIndex);
    AddInjectors(*chrom, table, connectionIndex);
    AddDetectors(panel, *chrom, table, connectionIndex);
    AddSingleTherms(*chrom, table, connectionIndex);
    AddThermostats(panel, *chrom, table, connectionIndex);
    AddRegulators(*chrom, table, connectionIndex);
    AddExtDevs(*chrom, table, connectionIndex);
}
