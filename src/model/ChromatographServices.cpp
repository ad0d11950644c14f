// The chromatograph's registers of single thermostats and regulators, start numbers, lookups by number and
// the queries of how elements are tied together.
#include <string>

#include "base/NumberConversion.h"
#include "accessories/ExtDev.h"
#include "model/ChromatographWalk.h"
#include "model/MultiPosValve.h"
#include "platform/Console.h"

using chromatograph_walk::FirstOf;

namespace {

// Every relation below compares elements by unique number, not by pointer.
uint32_t ElementUid(const CElement& element) { return element.GetUniqueNumber(); }

// Whether the element's own heater part is the thermostat numbered `thermostat`.
bool HeatedBy(const CThermOwner& owner, uint32_t thermostat) {
    // A null heater part means the element is heated by no thermostat.
    CThermostat* own = owner.GetThermostat();
    return own != nullptr && ElementUid(*own) == thermostat;
}

// A null tap, as held by an in-port or external device that has none, counts as not heated.
bool HeatedBy(const CTap* tap, uint32_t thermostat) {
    return tap != nullptr && HeatedBy(static_cast<const CThermOwner&>(*tap), thermostat);
}

// An empty slot never matches.
bool Holds(const CRegulator* slotRegulator, uint32_t regulator) {
    return slotRegulator != nullptr && ElementUid(*slotRegulator) == regulator;
}

template <typename Q>
uint16_t CountHeatedBy(const Q& queue, uint32_t thermostat) {
    uint16_t count = 0;
    for (const auto& element : queue) {
        if (HeatedBy(*element, thermostat)) {
            ++count;
        }
    }
    return count;
}

// `n` counts from 0 among the matching elements in queue order, so n = 1 answers the second heated
// element. The answer is null when fewer than n + 1 match.
template <typename Q>
auto NthHeatedBy(Q& queue, uint32_t thermostat, uint16_t n) -> decltype(queue.front().get()) {
    uint16_t count = 0;
    for (auto& element : queue) {
        if (HeatedBy(*element, thermostat)) {
            if (count == n) {
                return element.get();
            }
            ++count;
        }
    }
    return nullptr;
}

}  // namespace

// Single thermostats ---------------------------------------------------------------------------------------

uint16_t CChromatograph::AddSingleTherm(CSingleTherm* single) {
    // Checked before any numbering, so a refused element keeps its numbers and no number is taken for it.
    if (SingleTherms.size() >= kMaxSingleTherms) {
        platform::Con().Print("ERROR CChromatograph::AddSingleTherm\n");
        return kNotStored;
    }
    // Numbered before Append puts it in the queue, so the search sees only the single thermostats
    // already stored.
    single->SetEqualNumber(GetFirstFreeSingleThermNumber());
    const uint16_t position = Append(SingleTherms, single);
    // Subtype 1 goes into every channel; any other subtype goes only through PlaceInChannelZero.
    if (single->GetSubType() == 1) {
        for (CChannel& channel : Channels) {
            channel.AddElement(single);
        }
    } else {
        PlaceInChannelZero(single);
    }
    return position;
}

std::unique_ptr<CSingleTherm> CChromatograph::RemoveSingleTherm(CSingleTherm* single) {
    // TakeOut runs the channel removal before the erase. The renumbering runs even when the
    // element was not stored.
    auto removed = TakeOut(SingleTherms, single, [&] { RemoveFromChannels(single); });
    RenumberByPosition(SingleTherms);
    return removed;
}

CSingleTherm* CChromatograph::GetSingleTherm(uint16_t position) {
    // Out of range prints and throws a string literal; it does not answer null.
    if (position >= SingleTherms.size()) {
        platform::Con().Print("Error: SingleThermostat nothing\n");
        throw "Error: SingleThermostat nothing";
    }
    return SingleTherms[position].get();
}

// The column is the first single thermostat whose thermostat has subtype 0. Null is passed where
// other lookups pass an error text.
CSingleTherm* CChromatograph::GetColumnSingleTherm() {
    return FirstOf(
        SingleTherms, [&](auto& single) { return single.HasThermostat() && single.GetThermostat()->GetSubType() == 0; },
        nullptr);
}

// The temperature is scaled by 10000 and truncated, so 150.25 degrees gives 1502500. Without a
// column it warns with `asking` and answers 0, the same as a column at 0 degrees.
int32_t CChromatograph::GetColumnTemp(uint16_t asking) {
    CSingleTherm* column = GetColumnSingleTherm();
    if (column == nullptr) {
        platform::Con().Printf("WARN: CChrom::GetColumnTemp : COLUMN NOT EXIST (EN = %u)\n",
                               static_cast<unsigned>(asking));
        return 0;
    }
    const float scaled = column->GetThermostat()->GetTemperature() * 10000.0f;
    return model::TruncToInt32(scaled);
}

// The set point of index 0 is scaled by 10 and truncated, so 80.0 gives 800.
int32_t CChromatograph::GetColumnDesiredTemp(uint16_t asking) {
    CSingleTherm* column = GetColumnSingleTherm();
    if (column == nullptr) {
        platform::Con().Printf("WARN: CChrom::GetColumnTemp : COLUMN NOT EXIST (EN = %u)\n",
                               static_cast<unsigned>(asking));
        return 0;
    }
    const float scaled = column->GetThermostat()->GetDesiredTemp(0) * 10.0f;
    return model::TruncToInt32(scaled);
}

// Regulators -----------------------------------------------------------------------------------------------

uint16_t CChromatograph::AddRegulator(CRegulator* regulator) {
    // The type number is one more than the highest among stored regulators with the same subtype
    // and channel count, or 0 for the first such. Existing numbers 0 and 2 give 3.
    int typeNumber = 0;
    for (const auto& other : Regulators) {
        if (other->GetChannelCount() == regulator->GetChannelCount() &&
            other->GetSubType() == regulator->GetSubType() && other->GetTypeNumber() + 1 > typeNumber) {
            typeNumber = other->GetTypeNumber() + 1;
        }
    }
    // The name counts six regulators per board from 1, so board 1, number 2 on the board is named
    // "9".
    const std::string name = std::to_string(regulator->GetBoardNumber() * 6 + regulator->GetNumberOnBoard() + 1);
    regulator->SetPanelName(name);
    regulator->SetName(name);
    regulator->SetTypeNumber(static_cast<uint8_t>(typeNumber));
    // The equal number is the count before appending, which is the position the regulator is about
    // to take.
    regulator->SetEqualNumber(GetRegulatorsCount());
    regulator->AssignUniqueNumber(GetFirstFreeUniqueNumber());
    // From here the queue owns the regulator. ElementsCount grows by one for the regulator only,
    // not for its gas channels.
    Regulators.emplace_back(regulator);
    ++ElementsCount;
    // Parked out of the way first, so the search below does not see the new channels' old numbers.
    for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
        regulator->GetGasChannel(c).SetEqualNumber(65000);
    }
    for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
        CGasChannel& gasChannel = regulator->GetGasChannel(c);
        // The channels are numbered one at a time, so each search already sees the numbers given
        // to the channels before it.
        gasChannel.SetUniqueNumber(GetFirstFreeUniqueNumber());
        gasChannel.SetEqualNumber(GetFirstFreeGasChannelNumber());
    }
    // The new regulator's position, always the last.
    return static_cast<uint16_t>(Regulators.size() - 1);
}

std::unique_ptr<CRegulator> CChromatograph::RemoveRegulator(CRegulator* regulator) {
    // Before the erase, every slot holding it is cleared (keep = 0 spares none) and it leaves
    // every channel. The remaining regulators are then renumbered.
    auto removed = TakeOut(Regulators, regulator, [&] {
        UnlinkRegulator(regulator, 0, 0);
        RemoveFromChannels(regulator);
    });
    RenumberByPosition(Regulators);
    return removed;
}

// Out of range prints and throws, like GetSingleTherm.
CRegulator* CChromatograph::GetRegulator(uint16_t position) {
    if (position >= Regulators.size()) {
        platform::Con().Print("Err: Regulator nothing\n");
        throw "Error: Regulator nothing";
    }
    return Regulators[position].get();
}

namespace {

// The ranks run from 0 to kLastRank; GetRegByTypes makes one pass per rank.
constexpr int kNotChosen = -1;
constexpr int kLastRank = 1;

// Where a subtype stands in a selector's numbering: 0 numbered first, 1 after those, kNotChosen outside it.
int SelectionRank(uint8_t selector, uint16_t subType) {
    // Selectors 0-2 are compared directly with the subtype. Selector 3 ranks a detector regulator
    // 0 and a gas-module one 1, and chooses no injector regulator.
    switch (selector) {
        case REG_SELECT_DET:
        case REG_SELECT_INJ:
        case REG_SELECT_GM:
            return subType == selector ? 0 : kNotChosen;
        case REG_SELECT_DET_OR_GM:
            return subType == REG_TYPE_DET ? 0 : subType == REG_TYPE_GM ? 1 : kNotChosen;
        case REG_SELECT_INJ_OR_GM:
            return subType == REG_TYPE_INJ ? 0 : subType == REG_TYPE_GM ? 1 : kNotChosen;
        // Every subtype gets rank 0, so ALL numbers regulators in plain chromatograph order.
        case REG_SELECT_ALL:
            return 0;
        // A selector above 5 chooses nothing, so its counts are 0 and its lookups find nothing.
        default:
            return kNotChosen;
    }
}

bool Chooses(uint8_t selector, uint16_t subType) { return SelectionRank(selector, subType) != kNotChosen; }

}  // namespace

uint8_t CChromatograph::GetRegCountByTypes(uint8_t selector) const {
    uint8_t count = 0;
    for (const auto& regulator : Regulators) {
        if (Chooses(selector, regulator->GetSubType())) {
            ++count;
        }
    }
    return count;
}

// A selector of 5 or more answers 0 here, ALL included, unlike GetRegCountByTypes. A channel count
// of 0 matches any count.
uint8_t CChromatograph::GetRegCountByTypesAndCC(uint8_t selector, uint8_t channelCount) const {
    if (selector >= REG_SELECT_ALL) {
        return 0;
    }
    uint8_t count = 0;
    for (const auto& regulator : Regulators) {
        if (Chooses(selector, regulator->GetSubType()) &&
            (channelCount == 0 || regulator->GetChannelCount() == channelCount)) {
            ++count;
        }
    }
    return count;
}

// The panel's lists, its stored choice and the "#" rows a PC reads all count through these two, so a number
// names the same regulator wherever it is shown or chosen. The type number a regulator gets when it is added
// counts per subtype and channel count, so it cannot serve as one.
CRegulator* CChromatograph::GetRegByTypes(uint8_t selector, uint8_t number) {
    // Rank 0 is counted down first, then rank 1. With regulators stored as GM, DET, GM, DET and
    // selector 3, number 0 is the first DET, 1 the second DET, 2 the first GM and 3 the second GM.
    // Number 4 prints and answers null.
    uint32_t left = number;
    for (int rank = 0; rank <= kLastRank; ++rank) {
        for (auto& regulator : Regulators) {
            if (SelectionRank(selector, regulator->GetSubType()) == rank) {
                if (left == 0) {
                    return regulator.get();
                }
                --left;
            }
        }
    }
    platform::Con().Printf("Error: RegByTypes nothing Type %u EN %u\n", static_cast<unsigned>(selector),
                           static_cast<unsigned>(number));
    return nullptr;
}

uint8_t CChromatograph::GetRegNumberByTypes(uint8_t selector, const CRegulator* regulator) const {
    // A null regulator, or one whose subtype the selector does not choose, answers the selector's
    // count.
    const int rank = regulator != nullptr ? SelectionRank(selector, regulator->GetSubType()) : kNotChosen;
    if (rank == kNotChosen) {
        return GetRegCountByTypes(selector);
    }
    // Every regulator of a lower rank, and those of its own rank that stand before it.
    uint8_t number = 0;
    bool found = false;
    for (const auto& other : Regulators) {
        if (other.get() == regulator) {
            found = true;
            continue;
        }
        const int otherRank = SelectionRank(selector, other->GetSubType());
        // In the same order, the second GM has rank 1. Both DETs rank lower and the first GM
        // stands before it, so its number is 3, matching GetRegByTypes.
        if (otherRank != kNotChosen && (otherRank < rank || (otherRank == rank && !found))) {
            ++number;
        }
    }
    // A regulator the selector would choose but the queue does not hold also answers the count.
    return found ? number : GetRegCountByTypes(selector);
}

// The high byte is the board and the low byte the number on it, so 0x0203 means board 2, number 3.
CRegulator* CChromatograph::GetRegByPhysNumberWithBoard(uint16_t boardAndNumber) {
    return GetRegByPhysNumberWithBoard(static_cast<uint8_t>(boardAndNumber >> 8),
                                       static_cast<uint8_t>(boardAndNumber & 0xFF));
}

CRegulator* CChromatograph::GetRegByPhysNumberWithBoard(uint8_t board, uint8_t numberOnBoard) {
    return FirstOf(
        Regulators,
        [&](auto& regulator) {
            return regulator.GetBoardNumber() == board && regulator.GetNumberOnBoard() == numberOnBoard;
        },
        "ERROR: GetRegByPhysNumberWithBoard: Regulator nothing\n");
}

// Start numbers --------------------------------------------------------------------------------------------

int16_t CChromatograph::GetAllChannelsNumber() const {
    // With 0 or 1 channels there is no all-channels number (-1). Otherwise it equals the channel
    // count, so 3 channels give 3.
    const uint16_t n = GetChannelsCount();
    return n <= 1 ? -1 : static_cast<int16_t>(n);
}

int16_t CChromatograph::GetNoChannelNumber() const {
    // With 0 or 1 channels this is the count itself; otherwise it is count + 1, so 3 channels give
    // 4, one above the all-channels number.
    const uint16_t n = GetChannelsCount();
    return n <= 1 ? static_cast<int16_t>(n) : static_cast<int16_t>(n + 1);
}

int16_t CChromatograph::GetElementStartNumber(uint32_t uniqueNumber) const {
    // An element in no channel gets the no-channel number, one in exactly one channel gets that
    // channel's start number, and one in several gets the all-channels number.
    int16_t result = GetNoChannelNumber();
    int count = 0;
    for (const CChannel& channel : Channels) {
        if (channel.HasElement(uniqueNumber)) {
            ++count;
            result = channel.GetStartNumber();
        }
    }
    return count > 1 ? GetAllChannelsNumber() : result;
}

uint8_t CChromatograph::GetElementStage(uint32_t uniqueNumber) {
    // An element in no channel has stage 0.
    const int16_t startNumber = GetElementStartNumber(uniqueNumber);
    if (startNumber == GetNoChannelNumber()) {
        return 0;
    }
    // A shared element takes the stage of the analysing channel, or else of the first channel that
    // is not off, or else 0.
    if (startNumber == GetAllChannelsNumber()) {
        if (CChannel* analysing = GetAnalysisChannel()) {
            return analysing->GetStage();
        }
        for (CChannel& channel : Channels) {
            if (channel.GetStage() != STAGE_OFF) {
                return channel.GetStage();
            }
        }
        return 0;
    }
    CChannel* channel = GetChannelByStartNumber(static_cast<uint8_t>(startNumber));
    return channel != nullptr ? channel->GetStage() : 0;
}

// The first channel holding the element, or null with no warning, unlike the lookup by start
// number.
CChannel* CChromatograph::GetChannelByElement(uint32_t uniqueNumber) {
    for (CChannel& channel : Channels) {
        if (channel.HasElement(uniqueNumber)) {
            return &channel;
        }
    }
    return nullptr;
}

CChannel* CChromatograph::GetChannelByStartNumber(uint8_t startNumber) {
    for (CChannel& channel : Channels) {
        if (channel.GetStartNumber() == startNumber) {
            return &channel;
        }
    }
    platform::Con().Print("WARN: GetChannelByStartNumber:: return NULL\n");
    return nullptr;
}

// The uint8_t start number is compared as an int, so with 0 or 1 channels it never equals -1 and
// goes straight to GetChannelByStartNumber. The all-channels case therefore only happens with at
// least two channels, which makes Channels[0] present.
CChannel* CChromatograph::GetStartChannel(uint8_t startNumber) {
    if (startNumber != GetAllChannelsNumber()) {
        return GetChannelByStartNumber(startNumber);
    }
    CChannel* analysing = GetAnalysisChannel();
    return analysing != nullptr ? analysing : &Channels[0];
}

// Lookups by a number --------------------------------------------------------------------------------------

CTap* CChromatograph::GetTapByPhysNumber(uint8_t number) {
    return FirstOf(
        Taps, [&](auto& tap) { return tap.GetPhysicalNumber() == number; }, "ERR: Tap nothing\n");
}

// The same search as FirstOf, but the warning prints the number asked for.
CClapan* CChromatograph::GetClapanByPhysNumber(uint8_t number) {
    for (auto& clapan : Clapans) {
        if (clapan->GetPhysicalNumber() == number) {
            return clapan.get();
        }
    }
    platform::Con().Printf("ERR: Clapan nothing %u\n", static_cast<unsigned>(number));
    return nullptr;
}

// This matches the detector's own unique number.
CDetector* CChromatograph::GetDetectorByBoardUniqueNumber(uint32_t boardUniqueNumber) {
    return FirstOf(
        Detectors, [&](auto& detector) { return detector.GetUniqueNumber() == boardUniqueNumber; },
        "ERR: Detector nothing\n");
}

CThermostat* CChromatograph::GetThermostatByPhysNumber(uint8_t heater) {
    return FirstOf(
        Thermostats, [&](auto& thermostat) { return thermostat.GetHeaterNumber() == heater; }, nullptr);
}

// The same board and number packing as GetRegByPhysNumberWithBoard.
CThermostat* CChromatograph::GetThermByPhysNumberWithBoard(uint16_t boardAndHeater) {
    const uint8_t board = static_cast<uint8_t>(boardAndHeater >> 8);
    const uint8_t heater = static_cast<uint8_t>(boardAndHeater & 0xFF);
    for (auto& thermostat : Thermostats) {
        if (thermostat->GetBoardNumber() == board && thermostat->GetHeaterNumber() == heater) {
            return thermostat.get();
        }
    }
    platform::Con().Print("ERROR: GetThermByPhysNumberWithBoard: Thermostat nothing\n");
    return nullptr;
}

CVaporizer* CChromatograph::GetVaporizerByThermPhysNumber(uint8_t heater) {
    return FirstOf(
        Vaporizers,
        [&](auto& vaporizer) {
            return vaporizer.HasThermostat() && vaporizer.GetThermostat()->GetHeaterNumber() == heater;
        },
        nullptr);
}

CSingleTherm* CChromatograph::GetSingleThermByThermPhysNumber(uint8_t heater) {
    return FirstOf(
        SingleTherms,
        [&](auto& single) { return single.HasThermostat() && single.GetThermostat()->GetHeaterNumber() == heater; },
        nullptr);
}

CVaporizer* CChromatograph::GetVaporizerByEqualNumber(uint16_t number) {
    return FirstOf(
        Vaporizers, [&](auto& vaporizer) { return vaporizer.GetEqualNumber() == number; },
        "ERROR: GetVaporizerByEqualNumber: Vaporizer nothing\n");
}

CTap* CChromatograph::GetTapByEqualNumber(uint16_t number) {
    return FirstOf(
        Taps, [&](auto& tap) { return tap.GetEqualNumber() == number; }, "ERROR: GetTapByEqualNumber: Tap nothing\n");
}

CVaporizer* CChromatograph::GetVaporizerByCompNumber(uint16_t number) {
    return FirstOf(
        Vaporizers, [&](auto& vaporizer) { return vaporizer.GetCompNumber() == number; },
        "ERROR: GetVaporizerByCompNumber: Vaporizer nothing\n");
}

CTap* CChromatograph::GetTapByCompNumber(uint16_t number) {
    return FirstOf(
        Taps, [&](auto& tap) { return tap.GetCompNumber() == number; },
        "ERROR: GetVaporizerByCompNumber: Tap nothing\n");
}

CSingleTherm* CChromatograph::GetSingleThermByCompNumber(uint16_t subType, uint16_t number) {
    return FirstOf(
        SingleTherms, [&](auto& single) { return single.GetCompNumber() == number && single.GetSubType() == subType; },
        "ERROR: GetSingleThermByCompNumber: ST nothing\n");
}

// Only taps of virtual type TAP_MPV_SERIAL are tried. A tap whose MultiPosValveOf answers null is
// skipped, and no match answers null silently.
CMultiPosValve* CChromatograph::GetMultiPosValveByPort(uint8_t index) {
    for (auto& tap : Taps) {
        if (tap->GetVirtualType() != TAP_MPV_SERIAL) {
            continue;
        }
        CMultiPosValve* valve = MultiPosValveOf(*tap);
        if (valve != nullptr && valve->GetValveIndex() == index) {
            return valve;
        }
    }
    return nullptr;
}

// Framed valves are matched on both the valve index and the ID.
CMultiPosValve* CChromatograph::GetMultiPosValveByPortAndID(uint8_t index, uint8_t id) {
    for (auto& tap : Taps) {
        if (tap->GetVirtualType() != TAP_MPV_FRAMED) {
            continue;
        }
        CMultiPosValve* valve = MultiPosValveOf(*tap);
        if (valve != nullptr && valve->GetValveIndex() == index && valve->GetID() == id) {
            return valve;
        }
    }
    return nullptr;
}

uint8_t CChromatograph::GetThermostatsCountByType(uint8_t subType) const {
    uint8_t count = 0;
    for (const auto& thermostat : Thermostats) {
        if (thermostat->GetSubType() == subType) {
            ++count;
        }
    }
    return count;
}

// `number` is matched against the equal number, not a position within the subtype.
CThermostat* CChromatograph::GetThermostatByTypes(uint8_t subType, uint8_t number) {
    for (auto& thermostat : Thermostats) {
        if (thermostat->GetSubType() == subType && thermostat->GetEqualNumber() == number) {
            return thermostat.get();
        }
    }
    platform::Con().Printf("Err: ThermostatByTypes nothing = %d %d\n", subType, number);
    return nullptr;
}

// Thermostat relations -------------------------------------------------------------------------------------

uint16_t CChromatograph::GetTapsCountByThermostat(uint32_t thermostat) const { return CountHeatedBy(Taps, thermostat); }
uint16_t CChromatograph::GetDetectorsCountByThermostat(uint32_t thermostat) const {
    return CountHeatedBy(Detectors, thermostat);
}
uint16_t CChromatograph::GetVaporizersCountByThermostat(uint32_t thermostat) const {
    return CountHeatedBy(Vaporizers, thermostat);
}
uint16_t CChromatograph::GetSingleThermsCountByThermostat(uint32_t thermostat) const {
    return CountHeatedBy(SingleTherms, thermostat);
}
CTap* CChromatograph::GetTapByThermostat(uint32_t thermostat, uint16_t n) { return NthHeatedBy(Taps, thermostat, n); }
CDetector* CChromatograph::GetDetectorByThermostat(uint32_t thermostat, uint16_t n) {
    return NthHeatedBy(Detectors, thermostat, n);
}
CVaporizer* CChromatograph::GetVaporizerByThermostat(uint32_t thermostat, uint16_t n) {
    return NthHeatedBy(Vaporizers, thermostat, n);
}
CSingleTherm* CChromatograph::GetSingleThermByThermostat(uint32_t thermostat, uint16_t n) {
    return NthHeatedBy(SingleTherms, thermostat, n);
}
CExtDev* CChromatograph::GetExtDevByThermostat(uint32_t thermostat) { return NthHeatedBy(ExtDevs, thermostat, 0); }

// Kinds are tried in this order: taps, vaporizers, detectors, single thermostats, then the first
// external device heated by the thermostat.
CElement* CChromatograph::GetElementByThermostat(uint32_t thermostat) {
    if (CElement* e = GetTapByThermostat(thermostat, 0)) {
        return e;
    }
    if (CElement* e = GetVaporizerByThermostat(thermostat, 0)) {
        return e;
    }
    if (CElement* e = GetDetectorByThermostat(thermostat, 0)) {
        return e;
    }
    if (CElement* e = GetSingleThermByThermostat(thermostat, 0)) {
        return e;
    }
    return GetExtDevByThermostat(thermostat);
}

// Each element heated by the thermostat through its own heater part is listed. In-ports are also
// listed through their vaporizer or tap, and external devices through their tap. An in-port whose
// vaporizer and tap are both heated by it appears twice, and so does an external device heated
// both itself and through its tap.
std::deque<CElement*> CChromatograph::GetElementsByThermostat(uint32_t thermostat) {
    std::deque<CElement*> list;
    auto appendHeated = [&list, thermostat](auto& queue) {
        for (auto& element : queue) {
            if (HeatedBy(*element, thermostat)) {
                list.push_back(element.get());
            }
        }
    };
    appendHeated(Taps);
    appendHeated(Vaporizers);
    appendHeated(Detectors);
    appendHeated(SingleTherms);
    for (auto& inPort : InPorts) {
        // In-ports have no heater part of their own, so their vaporizer is checked instead.
        if (inPort->GetVaporizer() != nullptr && HeatedBy(*inPort->GetVaporizer(), thermostat)) {
            list.push_back(inPort.get());
        }
    }
    for (auto& inPort : InPorts) {
        if (HeatedBy(inPort->GetTap(), thermostat)) {
            list.push_back(inPort.get());
        }
    }
    appendHeated(ExtDevs);
    for (auto& device : ExtDevs) {
        if (HeatedBy(device->GetTap(), thermostat)) {
            list.push_back(device.get());
        }
    }
    return list;
}

// Regulator and gas-channel relations ----------------------------------------------------------------------

bool CChromatograph::ForEachRegulatorSlot(const RegulatorVisit& visit,
                                          const std::function<void(const char*)>& kindDone) {
    // Slots 0 .. count-1 of an owner; `reportSlot` says whether the query hears the slot or 0.
    auto slots = [&visit](CElement* element, const CRegulatorOwner& owner, uint8_t count, bool reportSlot) {
        for (uint8_t slot = 0; slot < count; ++slot) {
            CRegulator* regulator = owner.GetRegulator(slot);
            if (regulator != nullptr && visit(element, reportSlot ? slot : 0, regulator)) {
                return true;
            }
        }
        return false;
    };
    // Taps have 2 slots and detectors 3; clapans, single thermostats, external devices and gas
    // indicators have 1; in-ports have kSlotCount.
    for (auto& tap : Taps) {
        if (slots(tap.get(), *tap, 2, true)) {
            return true;
        }
    }
    // kindDone runs only after a kind's loop finishes with no match; a match returns before it.
    kindDone("Tap");
    for (auto& detector : Detectors) {
        if (slots(detector.get(), *detector, 3, true)) {
            return true;
        }
    }
    kindDone("Det");
    for (auto& clapan : Clapans) {
        if (slots(clapan.get(), *clapan, 1, false)) {
            return true;
        }
    }
    kindDone("Vlv");
    for (auto& single : SingleTherms) {
        if (slots(single.get(), *single, 1, false)) {
            return true;
        }
    }
    kindDone("ED");
    for (auto& device : ExtDevs) {
        if (slots(device.get(), *device, 1, false)) {
            return true;
        }
    }
    kindDone("GI");
    for (auto& indicator : GasIndicators) {
        if (slots(indicator.get(), *indicator, 1, false)) {
            return true;
        }
    }
    kindDone("Inj");
    for (auto& injector : Injectors) {
        // Injectors are walked through their in-port regulators and always report slot 0.
        for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
            CRegulator* regulator = injector->GetInPortRegulator(slot);
            if (regulator != nullptr && visit(injector.get(), 0, regulator)) {
                return true;
            }
        }
    }
    kindDone("InPort");
    for (auto& inPort : InPorts) {
        if (slots(inPort.get(), *inPort, CRegulatorOwner::kSlotCount, false)) {
            return true;
        }
    }
    kindDone("End");
    return false;
}

// The first match in walk order wins. `*slot` is left untouched when nothing holds the regulator.
// A nonzero trace prints a label each time the walk leaves a kind.
CElement* CChromatograph::GetElementByRegulator(uint32_t regulator, uint8_t* slot, uint8_t trace) {
    if (trace != 0) {
        platform::Con().Print("GetElementByRegulator\n");
    }
    CElement* found = nullptr;
    ForEachRegulatorSlot(
        [&](CElement* element, uint8_t reportedSlot, CRegulator* held) {
            if (!Holds(held, regulator)) {
                return false;
            }
            found = element;
            if (slot != nullptr) {
                *slot = reportedSlot;
            }
            return true;
        },
        [trace](const char* kind) {
            if (trace != 0) {
                platform::Con().Printf("%s\n", kind);
            }
        });
    return found;
}

// An element that sits in some channel is preferred and ends the walk. Otherwise the last match
// outside every channel is answered. `*slot` is written on each match, so it belongs to the
// element answered.
CElement* CChromatograph::GetChannelElementByRegulator(uint32_t regulator, uint8_t* slot) {
    CElement* remembered = nullptr;
    CElement* inChannel = nullptr;
    ForEachRegulatorSlot(
        [&](CElement* element, uint8_t reportedSlot, CRegulator* held) {
            if (!Holds(held, regulator)) {
                return false;
            }
            if (slot != nullptr) {
                *slot = reportedSlot;
            }
            if (GetElementStartNumber(ElementUid(*element)) != GetNoChannelNumber()) {
                inChannel = element;
                return true;
            }
            remembered = element;
            return false;
        },
        [](const char*) {});
    return inChannel != nullptr ? inChannel : remembered;
}

// `indicatorIndices` is how many gas indices of each gas indicator are tried: 1 for the single
// lookup, 3 for the list.
bool CChromatograph::ForEachGasChannel(const GasChannelVisit& visit, uint8_t indicatorIndices) {
    auto indices = [&visit](CElement* element, const CRegulatorOwner& owner, uint8_t count) {
        for (uint8_t gasIndex = 0; gasIndex < count; ++gasIndex) {
            if (owner.HasGasChannel(gasIndex) && visit(element, gasIndex, owner.GetGasChannel(gasIndex))) {
                return true;
            }
        }
        return false;
    };
    for (auto& tap : Taps) {
        if (indices(tap.get(), *tap, 2)) {
            return true;
        }
    }
    for (auto& detector : Detectors) {
        if (indices(detector.get(), *detector, 3)) {
            return true;
        }
    }
    for (auto& clapan : Clapans) {
        if (indices(clapan.get(), *clapan, 1)) {
            return true;
        }
    }
    for (auto& single : SingleTherms) {
        if (indices(single.get(), *single, 1)) {
            return true;
        }
    }
    for (auto& device : ExtDevs) {
        if (indices(device.get(), *device, 1)) {
            return true;
        }
    }
    for (auto& indicator : GasIndicators) {
        if (indices(indicator.get(), *indicator, indicatorIndices)) {
            return true;
        }
    }
    for (auto& injector : Injectors) {
        // Injectors are tried at indices 0-3 through their own HasGasChannel.
        for (uint8_t kind = 0; kind < 4; ++kind) {
            if (injector->HasGasChannel(kind) && visit(injector.get(), kind, injector->GetGasChannel(kind))) {
                return true;
            }
        }
    }
    for (auto& inPort : InPorts) {
        if (indices(inPort.get(), *inPort, 4)) {
            return true;
        }
    }
    return false;
}

// The first element reaching the channel wins. `*gasIndex` is left untouched when none does.
CElement* CChromatograph::GetElementByGasChannel(uint32_t gasChannel, uint8_t* gasIndex) {
    CElement* found = nullptr;
    ForEachGasChannel(
        [&](CElement* element, uint8_t index, CGasChannel* reached) {
            if (ElementUid(*reached) != gasChannel) {
                return false;
            }
            found = element;
            if (gasIndex != nullptr) {
                *gasIndex = index;
            }
            return true;
        },
        1);
    return found;
}

// The visit always answers false, so the whole walk runs. An element reaching the channel through
// several indices is listed once per index.
std::deque<ElementGasPair> CChromatograph::GetElementsByGasChannel(uint32_t gasChannel) {
    std::deque<ElementGasPair> list;
    ForEachGasChannel(
        [&](CElement* element, uint8_t index, CGasChannel* reached) {
            if (ElementUid(*reached) == gasChannel) {
                AddElementPair(list, element, index);
            }
            return false;
        },
        3);
    return list;
}

void CChromatograph::AddElementPair(std::deque<ElementGasPair>& list, CElement* element, uint8_t gasIndex) {
    list.push_back(ElementGasPair{element, gasIndex});
}

// A null element answers null.
CGasChannel* CChromatograph::GetGasChannelOfElement(CElement* element, uint8_t gasIndex) {
    return element != nullptr ? element->GetServedGasChannel(gasIndex) : nullptr;
}

CThermostat* CChromatograph::GetThermostatOfElement(CElement* element) {
    if (element == nullptr) {
        return nullptr;
    }
    return element->GetHeatingThermostat();
}

// Unlinking ------------------------------------------------------------------------------------------------

void CChromatograph::UnlinkRegulator(CRegulator* regulator, uint8_t keep, uint8_t keptSlot) {
    // keep == 1 spares only slot `keptSlot` of each detector; every other kind is cleared in all
    // its slots. A null regulator does nothing.
    if (regulator == nullptr) {
        return;
    }
    const uint32_t number = ElementUid(*regulator);
    auto clearSlots = [number](CRegulatorOwner& owner, uint8_t count) {
        for (uint8_t slot = 0; slot < count; ++slot) {
            if (Holds(owner.GetRegulator(slot), number)) {
                owner.ClearRegulator(slot);
            }
        }
    };
    for (auto& tap : Taps) {
        for (uint8_t slot = 0; slot < 2; ++slot) {
            if (Holds(tap->GetRegulator(slot), number)) {
                tap->ClearRegulator(slot);
            }
        }
    }
    for (auto& detector : Detectors) {
        for (uint8_t slot = 0; slot < 3; ++slot) {
            if (keep == 1 && slot == keptSlot) {
                continue;
            }
            if (Holds(detector->GetRegulator(slot), number)) {
                detector->ClearRegulator(slot);
            }
        }
    }
    for (auto& clapan : Clapans) {
        clearSlots(*clapan, 1);
    }
    for (auto& single : SingleTherms) {
        clearSlots(*single, 1);
    }
    for (auto& device : ExtDevs) {
        clearSlots(*device, 1);
    }
    for (auto& indicator : GasIndicators) {
        clearSlots(*indicator, 1);
    }
    for (auto& injector : Injectors) {
        for (uint8_t slot = 0; slot < CRegulatorOwner::kSlotCount; ++slot) {
            // Only a slot HasInPortRegulator reports is read and cleared.
            if (injector->HasInPortRegulator(slot) && Holds(injector->GetInPortRegulator(slot), number)) {
                injector->ClearInPortRegulator(slot);
            }
        }
    }
    for (auto& inPort : InPorts) {
        clearSlots(*inPort, CRegulatorOwner::kSlotCount);
    }
}

void CChromatograph::UnlinkVaporizer(CVaporizer* vaporizer) {
    if (vaporizer == nullptr) {
        return;
    }
    for (auto& inPort : InPorts) {
        // Compared by unique number, so any in-port whose vaporizer has the same number is
        // cleared.
        if (inPort->GetVaporizer() != nullptr && ElementUid(*inPort->GetVaporizer()) == ElementUid(*vaporizer)) {
            inPort->ClearVaporizer();
        }
    }
}

void CChromatograph::UnlinkTap(CTap* tap) {
    if (tap == nullptr) {
        return;
    }
    for (auto& inPort : InPorts) {
        if (inPort->GetTap() != nullptr && ElementUid(*inPort->GetTap()) == ElementUid(*tap)) {
            inPort->ClearTap();
        }
    }
    for (auto& device : ExtDevs) {
        if (device->GetTap() != nullptr && ElementUid(*device->GetTap()) == ElementUid(*tap)) {
            device->ClearTap();
        }
    }
}

void CChromatograph::UnlinkValve(CClapan* clapan) {
    if (clapan == nullptr) {
        return;
    }
    for (auto& inPort : InPorts) {
        if (inPort->GetValve() != nullptr && ElementUid(*inPort->GetValve()) == ElementUid(*clapan)) {
            inPort->ClearValve();
        }
    }
    for (auto& device : ExtDevs) {
        if (device->GetValve() != nullptr && ElementUid(*device->GetValve()) == ElementUid(*clapan)) {
            device->ClearValve();
        }
    }
}

// Compared by pointer, unlike the public unlink operations. Only the kinds that have a heater part
// are walked.
void CChromatograph::UnlinkThermostat(CThermostat* thermostat) {
    // The kinds with a heater part of their own.
    auto forget = [thermostat](auto& queue) {
        for (auto& element : queue) {
            if (element->GetThermostat() == thermostat) {
                element->ClearThermostat();
            }
        }
    };
    forget(Taps);
    forget(Vaporizers);
    forget(Detectors);
    forget(SingleTherms);
    forget(ExtDevs);
}

// Compared by pointer; each injector on this in-port is left with none.
void CChromatograph::UnlinkInPort(CInPort* inPort) {
    for (auto& injector : Injectors) {
        if (injector->GetInPort() == inPort) {
            injector->SetInPort(nullptr);
        }
    }
}
