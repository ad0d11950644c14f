// What the power board's reports do to the instrument model: the elements its configuration report creates,
// the readings, tap and valve states and errors it reports, and the hub through which it posts events.
#include <memory>
#include <mutex>
#include <string>

#include "base/TextUtils.h"
#include "bus/Adapter.h"
#include "bus/BoardRemoval.h"
#include "bus/PowerModule.h"
#include "services/Log.h"
#include "model/LangStrings.h"
#include "model/Chromatograph.h"
#include "model/ClockThread.h"
#include "model/Clapan.h"
#include "model/Door.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/SingleTherm.h"
#include "regulation/Thermostat.h"
#include "model/LangStringNumbers.h"

namespace {

// Element events are identified by the element's unique number; board events use TYPE_PM and the
// board's GetEqualNumber.
constexpr uint32_t kSourceElement = 0;
constexpr uint32_t kSourcePowerModule = TYPE_PM;

constexpr uint32_t kElementsEventCnt = 1429;
// This is also the kind-1 code of the valve row in kPowerErrors, so a lost tap or valve from a
// state report posts the same code as a valve error report.
constexpr uint32_t kEventLost = 1520;


// Set as both the heater power and the power limit of the column thermostat when its single
// thermostat is created.
constexpr uint16_t kColumnPower = 2000;
constexpr uint8_t kSubTypeColumnSingle = 1;
// Heater channels past the map: 12 a kind-11 zone, 13 the column, 14 and 15 of no kind.
constexpr uint8_t kChannel12Kind = 11;
// Their panel number: they have no map entry, and each kind has one of them.
constexpr uint8_t kUnmappedThermNumber = 1;
// The tap states fill payload bytes 1-7, four taps each.
constexpr uint8_t kStateTaps = 25;
// The valve states fill payload bytes 1-3, four valves to a byte, two bits each.
constexpr uint8_t kStateValves = 10;
// Valve and tap outputs a one-byte command mask reaches.
constexpr uint8_t kMaskOutputs = 8;

// What each error source names and the events of its two kinds (0: none).
enum class ErrorTarget : uint8_t { Tap, Valve, Thermostat, Board };
// Sources first..last form an inclusive range, and the offset of the source from first is the
// physical number of the element.
struct PowerErrorRow {
    uint8_t first;
    uint8_t last;
    ErrorTarget target;
    uint32_t kind1;
    uint32_t kind2;
};
// Searched in order, and only the first row whose range holds the source is used.
const PowerErrorRow kPowerErrors[] = {
    {0, 5, ErrorTarget::Tap, 1521, 1522},          // ErrorPosAnalysis, ErrorPosSampling
    {6, 11, ErrorTarget::Valve, 1520, 0},          // ErrorLost
    {12, 25, ErrorTarget::Thermostat, 1531, 1530}, // ErrorLessMin, ErrorOverMax
    {26, 26, ErrorTarget::Board, 1504, 1504},      // ErrorSensorI
    {27, 27, ErrorTarget::Board, 1505, 1505},      // ErrorSensorII
    {28, 28, ErrorTarget::Board, 1506, 1506},      // ErrorEnvTemp
    {29, 29, ErrorTarget::Board, 1507, 1507},      // ErrorHz
};

// A closed log for a board without a hub: its traced exchanges are dropped.
CLog& DetachedLog() {
    // A single static log shared by every board that has no hub.
    static CLog log;
    return log;
}

// The valves the board reports fitted (one bit each) that the model does not have yet.
void AddReportedValves(const CPowerModule& board, CChromatograph& chrom, uint8_t fitted) {
    // Display numbers are b × 6 + i + 1; for example, board 1, valve 2 is named with 9.
    const uint8_t b = board.GetBoardNumber();
    for (uint8_t i = 0; i < 8; ++i) {
        // A bit whose physical number the model already returns is skipped, so a repeated
        // configuration report adds nothing.
        if (((fitted >> i) & 1) == 0 || chrom.GetClapanByPhysNumber(i) != nullptr) {
            continue;
        }
        auto* valve = new CClapan();
        valve->SetPhysicalNumber(i);
        valve->SetType(TYPE_CLAPAN);
        valve->SetName(FormatWithNumber("%s-%d", GetLangString(kLangValve, 0), b * 6 + i + 1));
        valve->SetBoardUniqueNumber(board.GetBoardUniqueNumber());
        valve->SetBoardNumber(b);
        chrom.AddClapan(valve);
    }
}

// A thermostat for each new heater channel, of the kind and panel number the board's map gives it.
void AddReportedThermostats(const CPowerModule& board, CChromatograph& chrom, uint16_t heaters) {
    const uint8_t b = board.GetBoardNumber();
    for (uint8_t k = 0; k < CPowerModule::kHeaterChannels; ++k) {
        if (((heaters >> k) & 1) == 0 || chrom.GetThermostatByPhysNumber(k) != nullptr) {
            continue;
        }
        uint8_t kind = 0;
        uint8_t number = kUnmappedThermNumber;
        // Channels under kThermChannels take kind and number from the board's map. The channel
        // equal to it gets kind 11, and channels past it keep kind 0; each of these takes panel
        // number 1.
        if (k < CPowerModule::kThermChannels) {
            kind = board.GetThermType(k);
            number = board.GetThermNumber(k);
        } else if (k == CPowerModule::kThermChannels) {
            kind = kChannel12Kind;
        }
        auto* thermostat = new CThermostat();
        thermostat->SetHeaterNumber(k);
        thermostat->SetType(TYPE_THERM);
        thermostat->SetName(FormatWithNumber("%s %d", GetLangString(kLangThermostat, 0), k + 1));
        thermostat->SetSubType(kind);
        thermostat->SetPanelName(FormatWithNumber("%s%d", GetLangString(kLangThermKinds, kind), number));
        thermostat->SetBoardUniqueNumber(board.GetBoardUniqueNumber());
        thermostat->SetBoardNumber(b);
        chrom.AddThermostat(thermostat);
    }
}

// The column heater carries the column's single thermostat at the column's power.
void AddColumnSingleTherm(CChromatograph& chrom) {
    // This runs after the thermostats of the same report are added, so a column heater reported in
    // the same frame is found here.
    CThermostat* column = chrom.GetThermostatByPhysNumber(CPowerModule::kColumnHeater);
    if (column == nullptr || chrom.GetSingleThermByThermPhysNumber(CPowerModule::kColumnHeater) != nullptr) {
        return;
    }
    column->SetHeaterPower(kColumnPower);
    column->SetPowerLimit(kColumnPower);
    auto single = std::make_unique<CSingleTherm>();
    single->SetThermostat(column);
    single->SetType(TYPE_ST);
    single->SetSubType(kSubTypeColumnSingle);
    single->SetName(GetLangString(kLangColumn, 0));
    single->SetPanelName(GetLangString(kLangColumnPanel, 0));
    // The unique_ptr gives up ownership only when the model stored the object; otherwise it
    // deletes the object when it goes out of scope.
    if (chrom.AddSingleTherm(single.get()) != CChromatograph::kNotStored) {
        single.release();
    }
}

// The taps the board reports fitted (one bit each) that the model does not have yet.
void AddReportedTaps(const CPowerModule& board, CChromatograph& chrom, uint8_t fitted) {
    platform::Console& con = platform::Con();
    const uint8_t b = board.GetBoardNumber();
    for (uint8_t i = 0; i < 8; ++i) {
        if (((fitted >> i) & 1) == 0 || chrom.GetTapByPhysNumber(i) != nullptr) {
            continue;
        }
        con.Printf("Power Config Tap %d\n", i);
        auto* tap = new CTap();
        tap->SetPhysicalNumber(i);
        tap->SetType(TYPE_TAP);
        const std::string name = FormatWithNumber("%s-%d", GetLangString(kLangTap, 0), b * 6 + i + 1);
        tap->SetName(name);
        tap->SetPanelName(name);
        tap->SetBoardUniqueNumber(board.GetBoardUniqueNumber());
        tap->SetBoardNumber(b);
        chrom.AddTap(tap);
        con.Printf("Power Config AddTap %d\n", i);
    }
}

// The oven's door, once.
void AddOvenDoor(const CPowerModule& board, CChromatograph& chrom) {
    // A single door serves the whole model, however many boards report.
    if (chrom.GetDoorsCount() != 0) {
        return;
    }
    platform::Con().Print("Power Config Door\n");
    auto* door = new CDoor();
    door->SetType(TYPE_DOOR);
    door->SetName(GetLangString(kLangDoor, 0));
    door->SetBoardUniqueNumber(board.GetBoardUniqueNumber());
    chrom.AddDoor(door);
}

}  // namespace

// Without a hub the event is dropped.
void CPowerModule::PostEvent(uint32_t source, uint32_t number, uint32_t code) {
    if (hub != nullptr) {
        hub->PostEvent(source, number, code);
    }
}

void CPowerModule::PostBoardEvent(uint32_t code) { PostEvent(kSourcePowerModule, GetEqualNumber(), code); }

void CPowerModule::PostElementEvent(uint32_t uniqueNumber, uint32_t code) {
    PostEvent(kSourceElement, uniqueNumber, code);
}

// Null without a hub, so every handler below that needs the model returns early in that case.
CChromatograph* CPowerModule::Chrom() const { return hub != nullptr ? hub->GetChromatograph() : nullptr; }

CLog& CPowerModule::Log() const {
    CLog* log = hub != nullptr ? hub->GetLog() : nullptr;
    return log != nullptr ? *log : DetachedLog();
}

// Both clock readings are 0 when there is no hub or no clock.
uint32_t CPowerModule::ClockTime() const {
    const ClockThread* clock = hub != nullptr ? hub->GetGlobalTime() : nullptr;
    return clock != nullptr ? clock->GetTime() : 0;
}

uint32_t CPowerModule::ClockSeconds() const {
    const ClockThread* clock = hub != nullptr ? hub->GetGlobalTime() : nullptr;
    return clock != nullptr ? clock->GetValueInSecondsOnly() : 0;
}

void CPowerModule::StopElementAnalysis(CElement* element) {
    if (hub != nullptr) {
        hub->StopElementAnalysis(element);
    }
}

void CPowerModule::ResetChannelStages() {
    if (CChromatograph* chrom = Chrom()) {
        chrom->ResetChannelStages();
    }
}

void CPowerModule::ApplyHeaterReading(uint8_t channel, uint32_t code, uint32_t count) {
    CChromatograph* chrom = Chrom();
    if (chrom == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom->GetThermostat(i);
        if (thermostat->GetHeaterNumber() != channel) {
            continue;
        }
        // The reading is added count times, and each addition also raises the thermostat's
        // new-data count, so that count grows by count.
        for (uint32_t n = 0; n < count; ++n) {
            thermostat->AddReading(code);
            thermostat->IncNewDataCount();
        }
    }
}

void CPowerModule::StoreAmbientTemperature(float t) {
    if (CChromatograph* chrom = Chrom()) {
        chrom->GetAmbientStore().PushTemperature(t);
    }
}

void CPowerModule::SetColumnPowerFlag(bool on) {
    CChromatograph* chrom = Chrom();
    CSingleTherm* column = chrom != nullptr ? chrom->GetColumnSingleTherm() : nullptr;
    if (column == nullptr) {
        return;
    }
    if (on) {
        column->SetPowerFlag();
    } else {
        column->ClearPowerFlag();
    }
}

void CPowerModule::HandleHeaterName(const IntDataCadr& message) {
    CChromatograph* chrom = Chrom();
    // Body[1] is the channel and Body[2] is skipped; the name is Length - 3 bytes from Body[3],
    // taken by length, so it needs no terminator. Every thermostat on that channel gets it.
    if (chrom == nullptr || message.Length < 3) {
        return;
    }
    const uint8_t channel = message.Body[1];
    const std::string name(reinterpret_cast<const char*>(message.Body + 3), message.Length - 3u);
    for (uint16_t i = 0; i < chrom->GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom->GetThermostat(i);
        if (thermostat->GetHeaterNumber() == channel) {
            thermostat->SetBoardHeaterName(name);
        }
    }
}

// Tap states: 0 lost, 1 moving, 2 + position at rest. A tap seen for the first time takes the position
// the board reports.
void CPowerModule::HandleTapStates(const IntDataCadr& message) {
    CChromatograph* chrom = Chrom();
    // p skips Body[0], and p[0] is unused. The states for taps 0-24 are p[1]..p[7], so the frame
    // needs 2 + 7 = 9 bytes. Example: tap 5 is in p[2], bits 2-3.
    if (chrom == nullptr || message.Length < 2 + (kStateTaps + 3) / 4) {
        return;
    }
    const uint8_t* p = message.Body + 1;
    for (uint16_t i = 0; i < chrom->GetTapsCount(); ++i) {
        CTap* tap = chrom->GetTap(i);
        const uint8_t k = tap->GetPhysicalNumber();
        // Only board taps are updated; other virtual tap types keep their own state.
        if (tap->GetVirtualType() != TAP_BOARD || k >= kStateTaps) {
            continue;
        }
        const uint8_t t = (p[1 + k / 4] >> (2 * (k % 4))) & 3;
        // A hardware position of 200 marks a tap with no report yet. After SetHWPosition below it
        // holds 0-3, so this takes effect on the first report only.
        if (tap->GetHWPosition() == 200 && t > 1) {
            tap->SetCurrentPosition(static_cast<uint8_t>(t - 2));
        }
        // Loss is posted only on the change from a non-zero state to 0, so repeated lost reports
        // post one event.
        if (t == 0 && tap->GetHWPosition() != 0) {
            platform::Con().Print("PM_ERROR: Tap is lost\n");
            PostElementEvent(tap->GetUniqueNumber(), kEventLost);
            StopElementAnalysis(tap);
        }
        tap->SetHWPosition(t);
    }
}

void CPowerModule::HandleValveStates(const IntDataCadr& message) {
    CChromatograph* chrom = Chrom();
    if (chrom == nullptr || message.Length < 2 + (kStateValves + 3) / 4) {
        return;
    }
    const uint8_t* p = message.Body + 1;
    for (uint16_t i = 0; i < chrom->GetClapansCount(); ++i) {
        CClapan* valve = chrom->GetClapan(i);
        const uint8_t k = valve->GetPhysicalNumber();
        if (k >= kStateValves) {
            continue;
        }
        // The same two-bit layout as the taps, for physical numbers 0-9, but no position is taken
        // over.
        const uint8_t t = (p[1 + k / 4] >> (2 * (k % 4))) & 3;
        if (t == 0 && valve->GetHWPosition() != 0) {
            platform::Con().Print("PM_ERROR: Valve is lost\n");
            PostElementEvent(valve->GetUniqueNumber(), kEventLost);
            StopElementAnalysis(valve);
        }
        valve->SetHWPosition(t);
    }
}

void CPowerModule::HandlePowerError(const IntDataCadr& message) {
    if (message.Length < 3) {
        return;
    }
    // Body[1] is the error source (an element or the board) and Body[2] the error kind; only kinds
    // 1 and 2 map to a code.
    const uint8_t source = message.Body[1];
    const uint8_t kind = message.Body[2];
    for (const PowerErrorRow& row : kPowerErrors) {
        if (source < row.first || source > row.last) {
            continue;
        }
        const uint32_t code = kind == 1 ? row.kind1 : kind == 2 ? row.kind2 : 0;
        if (row.target == ErrorTarget::Board) {
            // Board rows post their kind-1 code whatever the kind byte is, and do so even without
            // a model.
            PostBoardEvent(row.kind1);
            return;
        }
        CChromatograph* chrom = Chrom();
        if (chrom == nullptr || code == 0) {
            return;
        }
        // The offset inside the range is the physical number; for example, source 14 is the
        // thermostat of heater channel 2.
        const uint8_t n = static_cast<uint8_t>(source - row.first);
        CElement* element = nullptr;
        switch (row.target) {
            case ErrorTarget::Tap:
                element = chrom->GetTapByPhysNumber(n);
                break;
            case ErrorTarget::Valve:
                element = chrom->GetClapanByPhysNumber(n);
                break;
            default:
                element = chrom->GetThermostatByPhysNumber(n);
                break;
        }
        if (element == nullptr) {
            return;
        }
        PostElementEvent(element->GetUniqueNumber(), code);
        // A thermostat error resets the channel stages; a tap or valve error stops the analysis
        // that uses that element.
        if (row.target == ErrorTarget::Thermostat) {
            ResetChannelStages();
        } else {
            StopElementAnalysis(element);
        }
        return;
    }
}

// The configuration report: p[0] the valves, p[1-2] the heater channels, p[3] the taps, p[4] the ambient
// sensor; the model gets the elements it does not have yet.
void CPowerModule::ConfigurePowerElements(CChromatograph& chrom, const IntDataCadr& message) {
    // p[0] to p[4] are read.
    if (message.Length < 6) {
        // Body[0] is not part of the payload, so p[0]..p[4] need Body[1]..Body[5].
        return;
    }
    const uint8_t* p = message.Body + 1;
    AddReportedValves(*this, chrom, p[0]);
    // The heater mask is p[1] as the low byte and p[2] as the high byte.
    AddReportedThermostats(*this, chrom, static_cast<uint16_t>(p[1] | p[2] << 8));
    // Runs after the thermostats so that the column heater's thermostat from this report already
    // exists.
    AddColumnSingleTherm(chrom);
    AddReportedTaps(*this, chrom, p[3]);
    AddOvenDoor(*this, chrom);
    if ((p[4] & 1) != 0) {
        chrom.GetAmbientStore().SetTemperatureSensor();
    }
    // The pending flag is cleared and the option is stored before the sensor setting is sent back.
    ClearPending(kPendingConfig);
    ConfigReported = 1;
    SensorOption = p[4] & 1;
    SendSensorSetting();
}

bool CPowerModule::CollectValvePositions(uint8_t& positions, uint8_t& mask) {
    // Outputs start cleared, so a call with nothing changed returns false with an empty mask.
    positions = 0;
    mask = 0;
    CChromatograph* chrom = Chrom();
    if (chrom == nullptr) {
        return false;
    }
    bool changed = false;
    for (uint16_t i = 0; i < chrom->GetClapansCount(); ++i) {
        CClapan* valve = chrom->GetClapan(i);
        const uint8_t k = valve->GetPhysicalNumber();
        const uint8_t position = valve->GetCurrentPosition();
        // The command's masks are one byte wide: a higher output cannot be sent, so it is not counted either.
        if (k >= kMaskOutputs || GetValveState(k) == position) {
            continue;
        }
        // Each changed output sets its mask bit and takes bit 0 of the model position, raises the
        // valve's counter and posts a count event. The board's table is not updated here:
        // StoreValvePositions does that after the send.
        positions = static_cast<uint8_t>(positions | (position & 1) << k);
        mask = static_cast<uint8_t>(mask | 1u << k);
        valve->IncCounter();
        PostElementEvent(valve->GetUniqueNumber(), kElementsEventCnt);
        platform::Con().Printf("ValvesPos = %d | CurrentPos = %d | Table = %d | flValvePosMod = %d\n", positions,
                               position, GetValveState(k), 1);
        changed = true;
    }
    return changed;
}

// Copies the model positions into the board's table. Called only after SetValves succeeds, so
// after a failed send the differences are found again by the next collection.
void CPowerModule::StoreValvePositions() {
    CChromatograph* chrom = Chrom();
    if (chrom == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < chrom->GetClapansCount(); ++i) {
        CClapan* valve = chrom->GetClapan(i);
        if (valve->GetPhysicalNumber() < kMaskOutputs) {
            SetValveState(valve->GetPhysicalNumber(), valve->GetCurrentPosition());
        }
    }
}

void CPowerModule::CloseAllValves() {
    // The bus mutex is held across setting, collecting, sending and storing, so no other exchange
    // on this board runs between them.
    std::lock_guard<platform::Mutex> lock(busMutex);
    CChromatograph* chrom = Chrom();
    if (chrom == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < chrom->GetClapansCount(); ++i) {
        chrom->GetClapan(i)->SetCurrentPosition(0);
    }
    uint8_t positions = 0;
    uint8_t mask = 0;
    if (CollectValvePositions(positions, mask) && SetValves(mask, positions)) {
        StoreValvePositions();
    }
}

void CPowerModule::RemoveElements(CAdapter& adapter) {
    CChromatograph* chrom = adapter.GetChromatograph();
    if (chrom == nullptr) {
        return;
    }
    chrom->PrintElements();
    const uint32_t unique = GetBoardUniqueNumber();
    // Vaporizers and single thermostats are matched through their thermostat's board number. They
    // are removed before the thermostats, while those thermostats are still in the model.
    const auto heatedByBoard = [unique](const CThermOwner& owner) {
        return owner.GetThermostat() != nullptr && owner.GetThermostat()->GetBoardUniqueNumber() == unique;
    };
    RemoveMatching<CTap>(
        adapter, [&] { return chrom->GetTapsCount(); }, [&](uint16_t i) { return chrom->GetTap(i); },
        [&](const CTap& tap) { return tap.GetBoardUniqueNumber() == unique; },
        [&](CTap* tap) { return chrom->RemoveTap(tap); });
    RemoveMatching<CClapan>(
        adapter, [&] { return chrom->GetClapansCount(); }, [&](uint16_t i) { return chrom->GetClapan(i); },
        [&](const CClapan& valve) { return valve.GetBoardUniqueNumber() == unique; },
        [&](CClapan* valve) { return chrom->RemoveClapan(valve); });
    RemoveMatching<CDoor>(
        adapter, [&] { return chrom->GetDoorsCount(); }, [&](uint16_t i) { return chrom->GetDoor(i); },
        [&](const CDoor& door) { return door.GetBoardUniqueNumber() == unique; },
        [&](CDoor* door) { return chrom->RemoveDoor(door); });
    RemoveMatching<CVaporizer>(
        adapter, [&] { return chrom->GetVaporizersCount(); }, [&](uint16_t i) { return chrom->GetVaporizer(i); },
        heatedByBoard, [&](CVaporizer* vaporizer) { return chrom->RemoveVaporizer(vaporizer); });
    RemoveMatching<CSingleTherm>(
        adapter, [&] { return chrom->GetSingleThermsCount(); }, [&](uint16_t i) { return chrom->GetSingleTherm(i); },
        heatedByBoard, [&](CSingleTherm* single) { return chrom->RemoveSingleTherm(single); });
    // Thermostats go last, after every owner that points at them.
    RemoveMatching<CThermostat>(
        adapter, [&] { return chrom->GetThermostatsCount(); }, [&](uint16_t i) { return chrom->GetThermostat(i); },
        [&](const CThermostat& thermostat) { return thermostat.GetBoardUniqueNumber() == unique; },
        [&](CThermostat* thermostat) { return chrom->RemoveThermostat(thermostat); });
}
