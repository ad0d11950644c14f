// The chromatograph's element queues: adding and removing elements, lookups by position and over the whole
// instrument, the lowest free numbers and its settings.
#include "model/Chromatograph.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/LangStrings.h"
#include "model/ChromatographWalk.h"
#include "platform/Console.h"
#include "model/LangStringNumbers.h"

using chromatograph_walk::FirstOf;

namespace {

// Language strings of the names given after a removal.

std::string NameWithNumber(uint16_t langId, uint32_t number) {
    // For a language text "X" and number 3 the result is "X-3". The first call argument is always
    // 0.
    return GetLangString(langId, 0) + "-" + std::to_string(number);
}

// Every remaining element of a virtually numbered kind at position i: EqualNumber and virtual number i, and
// names "<text>-<i + 1>" from the language strings that `ids` picks (name, panel name).
template <typename Q, typename Ids>
void RenameByPosition(Q& queue, Ids ids) {
    // For example, after the second of three elements is removed, the two left get EqualNumber and
    // virtual number 0 and 1, with names ending in "-1" and "-2". The virtual number is cut to 8
    // bits.
    for (size_t i = 0; i < queue.size(); ++i) {
        auto& remaining = *queue[i];
        const auto [nameId, panelId] = ids(remaining);
        remaining.SetEqualNumber(static_cast<uint32_t>(i));
        remaining.SetVirtualNumber(static_cast<uint8_t>(i));
        remaining.SetName(NameWithNumber(nameId, static_cast<uint32_t>(i + 1)));
        remaining.SetPanelName(NameWithNumber(panelId, static_cast<uint32_t>(i + 1)));
    }
}

// The message is printed and then thrown as a const char*, so callers must catch that type.
[[noreturn]] void Fail(const char* text) {
    platform::Con().Printf("%s\n", text);
    throw text;
}

// Only these two subtypes take part in DTP numbering, both when it is handed out and when free
// numbers are searched.
bool IsThermalConductivity(uint16_t detectorSubType) { return detectorSubType == 5 || detectorSubType == 9; }

// The element's own number, even for kinds that also keep their board's unique number under the same name.
uint32_t OwnUid(const CElement& element) { return element.GetUniqueNumber(); }

}  // namespace

// Marking the type as TYPE_CHROM lets GetElementByType answer that type with the chromatograph
// itself.
CChromatograph::CChromatograph() { SetType(TYPE_CHROM); }

CChromatograph::~CChromatograph() = default;

// Adding and removing -------------------------------------------------------------------------------------

void CChromatograph::PlaceInChannelZero(CElement* element) {
    // With no channels nothing happens, and an element already in channel 0 is not added a second
    // time.
    if (!Channels.empty() && !Channels[0].HasElement(OwnUid(*element))) {
        Channels[0].AddElement(element);
    }
}

void CChromatograph::RemoveFromChannels(CElement* element) {
    // The element leaves every channel that holds it, not only channel 0.
    for (CChannel& channel : Channels) {
        if (channel.HasElement(OwnUid(*element))) {
            channel.RemoveElement(element);
        }
    }
}

uint16_t CChromatograph::AddChannel(const CChannel& channel) {
    // The copy takes its position as EqualNumber. Its unique number is searched before the push,
    // so the copy does not block its own number. ElementsCount grows with it.
    CChannel copy(channel);
    copy.SetEqualNumber(GetChannelsCount());
    copy.SetUniqueNumber(GetFirstFreeUniqueNumber());
    Channels.push_back(copy);
    ++ElementsCount;
    return static_cast<uint16_t>(Channels.size() - 1);
}

void CChromatograph::RemoveLastChannel() {
    // Removing from an empty list does nothing, and ElementsCount never underflows.
    if (!Channels.empty()) {
        Channels.pop_back();
        --ElementsCount;
    }
}

void CChromatograph::AddThermostat(CThermostat* thermostat) { Append(Thermostats, thermostat); }

std::unique_ptr<CThermostat> CChromatograph::RemoveThermostat(CThermostat* thermostat) {
    // The callback unlinks the thermostat and takes it out of the channels. The rest are then
    // renumbered by position.
    auto removed = TakeOut(Thermostats, thermostat, [&] {
        UnlinkThermostat(thermostat);
        RemoveFromChannels(thermostat);
    });
    RenumberByPosition(Thermostats);
    return removed;
}

uint16_t CChromatograph::AddTap(CTap* tap) {
    // Taps take the lowest free tap number, which may differ from their position. Valves take the
    // count, which stays free because removal renumbers them by position.
    tap->SetEqualNumber(GetFirstFreeTapNumber());
    const uint16_t position = Append(Taps, tap);
    PlaceInChannelZero(tap);
    return position;
}

std::unique_ptr<CTap> CChromatograph::RemoveTap(CTap* tap) {
    auto removed = TakeOut(Taps, tap, [&] {
        UnlinkTap(tap);
        RemoveFromChannels(tap);
    });
    RenumberByPosition(Taps);
    // Only removing a virtual tap renumbers the others. For example, with virtual taps A, B and C,
    // removing B gives A number 0, named "-1", and C number 1, named "-2". Non-virtual taps keep
    // their numbers.
    if (removed != nullptr && removed->GetVirtualType() == TAP_VIRTUAL) {
        uint8_t k = 0;
        for (auto& remaining : Taps) {
            if (remaining->GetVirtualType() == TAP_VIRTUAL) {
                remaining->SetVirtualNumber(k);
                remaining->SetName(NameWithNumber(kLangVirtualTap, k + 1u));
                remaining->SetPanelName(NameWithNumber(kLangVirtualTap, k + 1u));
                ++k;
            }
        }
    }
    return removed;
}

uint16_t CChromatograph::AddClapan(CClapan* clapan) {
    clapan->SetEqualNumber(GetClapansCount());
    const uint16_t position = Append(Clapans, clapan);
    PlaceInChannelZero(clapan);
    return position;
}

std::unique_ptr<CClapan> CChromatograph::RemoveClapan(CClapan* clapan) {
    // Valves are unlinked before they leave the channels.
    auto removed = TakeOut(Clapans, clapan, [&] {
        UnlinkValve(clapan);
        RemoveFromChannels(clapan);
    });
    RenumberByPosition(Clapans);
    return removed;
}

uint16_t CChromatograph::AddVaporizer(CVaporizer* vaporizer) {
    vaporizer->SetEqualNumber(GetFirstFreeVaporizerNumber());
    return Append(Vaporizers, vaporizer);
}

std::unique_ptr<CVaporizer> CChromatograph::RemoveVaporizer(CVaporizer* vaporizer) {
    // Vaporizers leave the channels before they are unlinked, the reverse of the order used for
    // thermostats and taps.
    auto removed = TakeOut(Vaporizers, vaporizer, [&] {
        RemoveFromChannels(vaporizer);
        UnlinkVaporizer(vaporizer);
    });
    RenumberByPosition(Vaporizers);
    return removed;
}

void CChromatograph::AddDoor(CDoor* door) {
    door->SetEqualNumber(GetDoorsCount());
    Append(Doors, door);
}

std::unique_ptr<CDoor> CChromatograph::RemoveDoor(CDoor* door) {
    // Doors belong to no channel.
    auto removed = TakeOut(Doors, door, [] {});
    RenumberByPosition(Doors);
    return removed;
}

uint16_t CChromatograph::AddGasIndicator(CGasIndicator* indicator) {
    // Only a pressure regulator joins channel 0, matching RestartGasIndicators, which restarts
    // only those.
    indicator->SetEqualNumber(GetFirstFreeGasIndicatorNumber());
    const uint16_t position = Append(GasIndicators, indicator);
    if (indicator->GetSubType() == CGasIndicator::kSubTypePressureRegulator) {
        PlaceInChannelZero(indicator);
    }
    return position;
}

std::unique_ptr<CGasIndicator> CChromatograph::RemoveGasIndicatorAt(uint16_t position) {
    // Erasing by position does not touch channels or names. RemoveGasIndicator does that work
    // around it.
    return EraseAt(GasIndicators, position);
}

std::unique_ptr<CGasIndicator> CChromatograph::RemoveGasIndicator(CGasIndicator* indicator) {
    // An indicator not in the list gives null and changes nothing. Otherwise it leaves the
    // channels before it is erased, and the rest are renamed by virtual type: types 3 and 4 have
    // strings of their own, and others use the generic element text.
    const int32_t position = PositionOf(GasIndicators, indicator);
    if (position < 0) {
        return nullptr;
    }
    RemoveFromChannels(indicator);
    std::unique_ptr<CGasIndicator> removed = RemoveGasIndicatorAt(static_cast<uint16_t>(position));
    RenameByPosition(GasIndicators, [](const CGasIndicator& indicator) {
        switch (indicator.GetVirtualType()) {
            case 3:
                return std::pair{kLangGasIndicator3, kLangGasIndicator3};
            case 4:
                return std::pair{kLangGasIndicator4, kLangGasIndicator4Panel};
            default:
                return std::pair{kLangElement, kLangElement};
        }
    });
    return removed;
}

uint16_t CChromatograph::AddInjector(CInjector* injector) {
    injector->SetEqualNumber(GetFirstFreeInjectorNumber());
    const uint16_t position = Append(Injectors, injector);
    PlaceInChannelZero(injector);
    return position;
}

std::unique_ptr<CInjector> CChromatograph::RemoveInjectorAt(uint16_t position) { return EraseAt(Injectors, position); }

std::unique_ptr<CInjector> CChromatograph::RemoveInjector(CInjector* injector) {
    // An unknown injector gives null. A found one leaves the channels first, and the rest are
    // renamed and renumbered by position.
    const int32_t position = PositionOf(Injectors, injector);
    if (position < 0) {
        return nullptr;
    }
    RemoveFromChannels(injector);
    std::unique_ptr<CInjector> removed = RemoveInjectorAt(static_cast<uint16_t>(position));
    RenameByPosition(Injectors, [](const CInjector&) { return std::pair{kLangInjector, kLangInjector}; });
    return removed;
}

uint16_t CChromatograph::AddInPort(CInPort* inPort) {
    inPort->SetEqualNumber(GetFirstFreeInPortNumber());
    return Append(InPorts, inPort);
}

std::unique_ptr<CInPort> CChromatograph::RemoveInPortAt(uint16_t position) { return EraseAt(InPorts, position); }

std::unique_ptr<CInPort> CChromatograph::RemoveInPort(CInPort* inPort) {
    const int32_t position = PositionOf(InPorts, inPort);
    if (position < 0) {
        return nullptr;
    }
    // In ports are unlinked, leave the channels, are erased and then renamed, with a separate
    // panel name string.
    UnlinkInPort(inPort);
    RemoveFromChannels(inPort);
    std::unique_ptr<CInPort> removed = RemoveInPortAt(static_cast<uint16_t>(position));
    RenameByPosition(InPorts, [](const CInPort&) { return std::pair{kLangInPort, kLangInPortPanel}; });
    return removed;
}

uint16_t CChromatograph::AddDetector(CDetector* detector) {
    // A detector takes its position as EqualNumber. Only the two DTP subtypes also take the lowest
    // DTP number free among them, cut to 8 bits.
    detector->SetEqualNumber(GetDetectorsCount());
    if (IsThermalConductivity(detector->GetSubType())) {
        detector->SetDTPNumber(static_cast<uint8_t>(GetFirstFreeDTPNumber()));
    }
    const uint16_t position = Append(Detectors, detector);
    PlaceInChannelZero(detector);
    return position;
}

std::unique_ptr<CDetector> CChromatograph::RemoveDetectorAt(uint16_t position) { return EraseAt(Detectors, position); }

std::unique_ptr<CDetector> CChromatograph::RemoveDetector(CDetector* detector) {
    const int32_t position = PositionOf(Detectors, detector);
    if (position < 0) {
        return nullptr;
    }
    RemoveFromChannels(detector);
    std::unique_ptr<CDetector> removed = RemoveDetectorAt(static_cast<uint16_t>(position));
    RenumberByPosition(Detectors);
    return removed;
}

uint16_t CChromatograph::AddExtDev(CExtDev* device) {
    device->SetEqualNumber(GetFirstFreeExtDevNumber());
    const uint16_t position = Append(ExtDevs, device);
    // An EXT_DEV_ASD device joins every existing channel, and any other device joins only channel
    // 0. Channels added later are not updated here.
    if (device->GetSubType() == EXT_DEV_ASD) {
        for (CChannel& channel : Channels) {
            if (!channel.HasElement(OwnUid(*device))) {
                channel.AddElement(device);
            }
        }
    } else {
        PlaceInChannelZero(device);
    }
    return position;
}

std::unique_ptr<CExtDev> CChromatograph::RemoveExtDevAt(uint16_t position) { return EraseAt(ExtDevs, position); }

std::unique_ptr<CExtDev> CChromatograph::RemoveExtDev(CExtDev* device) {
    const int32_t position = PositionOf(ExtDevs, device);
    if (position < 0) {
        return nullptr;
    }
    RemoveFromChannels(device);
    // Accessories keep their numbers: a PC addresses a device by it while others come and go.
    return RemoveExtDevAt(static_cast<uint16_t>(position));
}

// Lookups by position -------------------------------------------------------------------------------------

CChannel& CChromatograph::GetChannel(uint16_t position) {
    // An out-of-range position throws through Fail, as most list getters do. GetVaporizer and
    // GetExtDev return null instead, and GetDetector throws with its own text.
    if (position >= Channels.size()) {
        Fail("Error: Channel nothing");
    }
    return Channels[position];
}

CElement& CChromatograph::GetCommonElement(uint16_t position) {
    if (position >= CommonElements.size()) {
        Fail("Error: CommonElements nothing");
    }
    return CommonElements[position];
}

CThermostat* CChromatograph::GetThermostat(uint16_t position) {
    if (position >= Thermostats.size()) {
        Fail("Error: Thermostat nothing");
    }
    return Thermostats[position].get();
}

CTap* CChromatograph::GetTap(uint16_t position) {
    if (position >= Taps.size()) {
        Fail("Error: Tap nothing");
    }
    return Taps[position].get();
}

CClapan* CChromatograph::GetClapan(uint16_t position) {
    if (position >= Clapans.size()) {
        Fail("Error: Clapan nothing");
    }
    return Clapans[position].get();
}

CVaporizer* CChromatograph::GetVaporizer(uint16_t position) {
    if (position >= Vaporizers.size()) {
        platform::Con().Printf("!!!!!!!!!!!!!!!!!!!!!!!!!!\nError: Vaporizer nothing num = %u\n",
                               static_cast<unsigned>(position));
        return nullptr;
    }
    return Vaporizers[position].get();
}

CDoor* CChromatograph::GetDoor(uint16_t position) {
    if (position >= Doors.size()) {
        Fail("Error: Door nothing");
    }
    return Doors[position].get();
}

CGasIndicator* CChromatograph::GetGasIndicator(uint16_t position) {
    if (position >= GasIndicators.size()) {
        Fail("Error: GasIndicator nothing");
    }
    return GasIndicators[position].get();
}

CInjector* CChromatograph::GetInjector(uint16_t position) {
    if (position >= Injectors.size()) {
        Fail("Error: Injector nothing");
    }
    return Injectors[position].get();
}

CInPort* CChromatograph::GetInPort(uint16_t position) {
    if (position >= InPorts.size()) {
        Fail("Error: InPort nothing");
    }
    return InPorts[position].get();
}

CDetector* CChromatograph::GetDetector(uint16_t position) {
    if (position >= Detectors.size()) {
        platform::Con().Printf("Error: CChrom: Detector nothing %u %u\n", static_cast<unsigned>(position),
                               static_cast<unsigned>(Detectors.size()));
        throw "Error: Detector nothing";
    }
    return Detectors[position].get();
}

CExtDev* CChromatograph::GetExtDev(uint16_t position) {
    if (position >= ExtDevs.size()) {
        platform::Con().Print("CChromatograph: ERROR GetExtDev()\n");
        return nullptr;
    }
    return ExtDevs[position].get();
}

// Lookups over the whole instrument -----------------------------------------------------------------------

CElement* CChromatograph::GetElementByUniqueNumber(uint32_t uniqueNumber) {
    CElement* found = nullptr;
    // The lambda returns true on the first match. CopyMethod's note relies on the lookup answering
    // the first element in walk order.
    ForEachElement([&](CElement& element) {
        if (OwnUid(element) == uniqueNumber) {
            found = &element;
            return true;
        }
        return false;
    });
    return found;
}

CElement* CChromatograph::GetElement(uint32_t uniqueNumber) {
    CElement* element = GetElementByUniqueNumber(uniqueNumber);
    // A missing number is only logged, and the caller still gets null.
    if (element == nullptr) {
        platform::Con().Printf("Error: GetElement: Element nothing %u\n", static_cast<unsigned>(uniqueNumber));
    }
    return element;
}

namespace {

// The first element of the queue whose component number equals `number` and that `alsoMatches`.
template <typename Q, typename Extra>
CElement* FindByCompNumber(Q& queue, uint32_t number, Extra alsoMatches) {
    for (auto& entry : queue) {
        // ElementOf gives the element for the channel list, which holds channels by value, and
        // also for the lists that hold pointers.
        auto& element = chromatograph_walk::ElementOf(entry);
        if (element.GetCompNumber() == number && alsoMatches(element)) {
            return &element;
        }
    }
    return nullptr;
}

bool AnyKind(const CElement&) { return true; }

// The gas channel of any regulator whose component number equals `number`.
template <typename Q>
CElement* FindGasChannelByCompNumber(Q& regulators, uint32_t number) {
    for (auto& regulator : regulators) {
        // Only the first GetChannelCount gas channels of each regulator are searched, in regulator
        // order, and the first match wins.
        for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
            if (CGasChannel& gasChannel = regulator->GetGasChannel(c); gasChannel.GetCompNumber() == number) {
                return &gasChannel;
            }
        }
    }
    return nullptr;
}

// The console line of a lookup by type that found nothing, per type the lookup serves.
struct MissingElementLine {
    uint16_t type;
    const char* line;
};

// There is one row for each type FindElementOfType serves. TYPE_CHROM needs none because it is
// answered before the search.
constexpr MissingElementLine kMissingElementLines[] = {
    {TYPE_CLAPAN, "ERROR: GetEl: Clapan nothing"},
    {TYPE_THERM, "ERROR: GetEl: Thermostat nothing"},
    {TYPE_CHAN, "ERROR: GetEl: Channel nothing"},
    {TYPE_DET, "ERROR: GetEl: Detector nothing"},
    {TYPE_VAP, "ERROR: GetEl: Vaporizer nothing"},
    {TYPE_ST, "ERROR: GetEl: ST nothing"},
    {TYPE_TAP, "ERROR: GetEl: Tap nothing"},
    {TYPE_REG, "ERROR: GetEl: Regulator nothing"},
    {TYPE_DOOR, "ERROR: GetEl: Door nothing"},
    {TYPE_GI, "ERROR: GetEl: GasIndicator nothing"},
    {TYPE_ED, "ERROR: GetEl: ExtDev nothing"},
    {TYPE_GC, "ERROR: GetEl: GasChannel nothing"},
    {TYPE_INJ, "ERROR: GetEl: Injector nothing"},
    {TYPE_INPORT, "ERROR: GetEl: InPort nothing"},
};

// Null for a type the lookup does not serve, which has a line of its own.
const char* MissingElementLineOf(uint16_t type) {
    // The rows are scanned in order, and the first row of the type gives the line.
    for (const MissingElementLine& row : kMissingElementLines) {
        if (row.type == type) {
            return row.line;
        }
    }
    return nullptr;
}

}  // namespace

CElement* CChromatograph::GetElementByType(uint16_t type, uint16_t subType, uint32_t number) {
    // TYPE_CHROM returns the chromatograph whatever the subtype and number.
    if (type == TYPE_CHROM) {
        return this;
    }
    CElement* found = FindElementOfType(type, subType, number);
    if (found != nullptr) {
        return found;
    }
    // A served type prints its own line. A type outside the table prints all three arguments.
    if (const char* missing = MissingElementLineOf(type); missing != nullptr) {
        platform::Con().Printf("%s\n", missing);
    } else {
        platform::Con().Printf("ERROR: GetElementByType: Element nothing %u %u %u\n", static_cast<unsigned>(type),
                               static_cast<unsigned>(subType), static_cast<unsigned>(number));
    }
    return nullptr;
}

CElement* CChromatograph::FindElementOfType(uint16_t type, uint16_t subType, uint32_t number) {
    // The subtype is compared only for detectors, single thermostats, gas indicators and
    // accessories, and for taps as their virtual type. For example, TYPE_TAP with TAP_VIRTUAL and
    // number 2 finds the first virtual tap whose component number is 2.
    auto sameSubType = [subType](const CElement& e) { return e.GetSubType() == subType; };
    switch (type) {
        case TYPE_CLAPAN:
            return FindByCompNumber(Clapans, number, AnyKind);
        case TYPE_THERM:
            return FindByCompNumber(Thermostats, number, AnyKind);
        case TYPE_CHAN:
            return FindByCompNumber(Channels, number, AnyKind);
        case TYPE_DET:
            return FindByCompNumber(Detectors, number, sameSubType);
        case TYPE_VAP:
            return FindByCompNumber(Vaporizers, number, AnyKind);
        case TYPE_ST:
            return FindByCompNumber(SingleTherms, number, sameSubType);
        case TYPE_TAP:
            return FindByCompNumber(Taps, number,
                                    [subType](const CTap& tap) { return tap.GetVirtualType() == subType; });
        case TYPE_REG:
            return FindByCompNumber(Regulators, number, AnyKind);
        case TYPE_DOOR:
            return FindByCompNumber(Doors, number, AnyKind);
        case TYPE_GI:
            return FindByCompNumber(GasIndicators, number, sameSubType);
        case TYPE_ED:
            return FindByCompNumber(ExtDevs, number, sameSubType);
        case TYPE_GC:
            return FindGasChannelByCompNumber(Regulators, number);
        case TYPE_INJ:
            return FindByCompNumber(Injectors, number, AnyKind);
        case TYPE_INPORT:
            return FindByCompNumber(InPorts, number, AnyKind);
        default:
            return nullptr;
    }
}

CChannel* CChromatograph::GetAnalysisChannel() {
    // The first channel in analysis is returned, or null when none is.
    for (CChannel& channel : Channels) {
        if (channel.GetStage() == STAGE_ANALYSIS) {
            return &channel;
        }
    }
    return nullptr;
}

uint16_t CChromatograph::GetVirtualTapsCount() const {
    return static_cast<uint16_t>(
        std::count_if(Taps.begin(), Taps.end(), [](const auto& tap) { return tap->GetVirtualType() == TAP_VIRTUAL; }));
}

uint8_t CChromatograph::GetManualExtDevsCount() const {
    return static_cast<uint8_t>(
        std::count_if(ExtDevs.begin(), ExtDevs.end(), [](const auto& device) { return device->IsManualExtDev(); }));
}

// An empty list gives null, not a failure.
CExtDev* CChromatograph::GetLastExtDev() { return ExtDevs.empty() ? nullptr : ExtDevs.back().get(); }

CExtDev* CChromatograph::GetExtDevByPortNumber(uint8_t port) {
    for (auto& device : ExtDevs) {
        if (device->GetPortNumber() == port) {
            return device.get();
        }
    }
    // The line logs the port asked for and how many accessories there are.
    platform::Con().Printf("Error: CChromatograph::GetExtDevByPortNumber %d %d\n", port,
                           static_cast<int>(ExtDevs.size()));
    return nullptr;
}

CInjector* CChromatograph::GetInjectorByInPort(const CInPort* inPort) {
    // FirstOf returns null when no injector uses the given in port.
    return FirstOf(
        Injectors, [&](auto& injector) { return injector.GetInPort() == inPort; }, nullptr);
}

CInPort* CChromatograph::GetInPortByVaporizer(const CVaporizer* vaporizer) {
    return FirstOf(
        InPorts, [&](auto& inPort) { return inPort.GetVaporizer() == vaporizer; }, nullptr);
}

CInPort* CChromatograph::GetInPortByTap(const CTap* tap) {
    return FirstOf(
        InPorts, [&](auto& inPort) { return inPort.GetTap() == tap; }, nullptr);
}

CInPort* CChromatograph::GetInPortByValve(const CClapan* clapan) {
    return FirstOf(
        InPorts, [&](auto& inPort) { return inPort.GetValve() == clapan; }, nullptr);
}

// Lowest free numbers -------------------------------------------------------------------------------------

namespace {

// Lowest of 0 .. 65534 that `used` refuses.
template <typename Used>
uint32_t LowestFree(Used used) {
    // When every candidate below kNoFreeNumber is used, kNoFreeNumber itself is returned.
    for (uint32_t candidate = 0; candidate < CChromatograph::kNoFreeNumber; ++candidate) {
        if (!used(candidate)) {
            return candidate;
        }
    }
    return CChromatograph::kNoFreeNumber;
}

// Lowest EqualNumber no element of the queue has.
template <typename Q>
uint32_t LowestFreeEqualNumber(const Q& queue) {
    // Each candidate scans the whole list. For example, the EqualNumbers {0, 1, 3} give 2.
    return LowestFree([&queue](uint32_t candidate) {
        return std::any_of(queue.begin(), queue.end(),
                           [candidate](const auto& e) { return e->GetEqualNumber() == candidate; });
    });
}

}  // namespace

uint32_t CChromatograph::GetFirstFreeUniqueNumber() {
    // Each candidate walks the whole instrument, so unique numbers are free only if no element of
    // any kind holds them.
    return LowestFree([this](uint32_t candidate) { return GetElementByUniqueNumber(candidate) != nullptr; });
}

uint32_t CChromatograph::GetFirstFreeExtDevNumber() const { return LowestFreeEqualNumber(ExtDevs); }
uint32_t CChromatograph::GetFirstFreeTapNumber() const { return LowestFreeEqualNumber(Taps); }
uint32_t CChromatograph::GetFirstFreeVaporizerNumber() const { return LowestFreeEqualNumber(Vaporizers); }
uint32_t CChromatograph::GetFirstFreeSingleThermNumber() const { return LowestFreeEqualNumber(SingleTherms); }
uint32_t CChromatograph::GetFirstFreeGasIndicatorNumber() const { return LowestFreeEqualNumber(GasIndicators); }
uint32_t CChromatograph::GetFirstFreeInjectorNumber() const { return LowestFreeEqualNumber(Injectors); }
uint32_t CChromatograph::GetFirstFreeInPortNumber() const { return LowestFreeEqualNumber(InPorts); }

uint32_t CChromatograph::GetFirstFreeGasChannelNumber() const {
    // Gas channels of all regulators share one numbering.
    return LowestFree([this](uint32_t candidate) {
        for (const auto& regulator : Regulators) {
            for (uint8_t c = 0; c < regulator->GetChannelCount(); ++c) {
                if (regulator->GetGasChannel(c).GetEqualNumber() == candidate) {
                    return true;
                }
            }
        }
        return false;
    });
}

uint32_t CChromatograph::GetFirstFreeDetectorSubNumber(uint8_t subType) const {
    // Detector numbers are counted per subtype, so detectors of different subtypes may both hold
    // 0.
    return LowestFree([this, subType](uint32_t candidate) {
        return std::any_of(Detectors.begin(), Detectors.end(), [=](const auto& d) {
            return d->GetSubType() == subType && d->GetDetectorNumber() == candidate;
        });
    });
}

uint32_t CChromatograph::GetFirstFreeDTPNumber() const {
    return LowestFree([this](uint32_t candidate) {
        return std::any_of(Detectors.begin(), Detectors.end(), [=](const auto& d) {
            return IsThermalConductivity(d->GetSubType()) && d->GetDTPNumber() == candidate;
        });
    });
}

void CChromatograph::CopyMethod(uint8_t destination, uint8_t source) {
    platform::Con().Print("CChromatograph::CopyMethod \n");
    // The chromatograph itself is kept out of the list. Elements with number 0, and every later
    // element that repeats a number, are skipped. For example, the numbers 0, 4, 4 and 7 copy only
    // the first 4 and the 7.
    std::vector<std::pair<uint32_t, CElement*>> inUse;
    ForEachElement([this, &inUse](CElement& element) {
        // The walk meets the chromatograph itself: copying it here again would never end.
        if (&element != this) {
            inUse.emplace_back(OwnUid(element), &element);
        }
        return false;
    });
    // Ascending numbers; among equal numbers the lookup by number would answer the first in walk order.
    std::stable_sort(inUse.begin(), inUse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < inUse.size(); ++i) {
        if (inUse[i].first == 0 || (i > 0 && inUse[i].first == inUse[i - 1].first)) {
            continue;
        }
        inUse[i].second->CopyMethod(destination, source);
    }
}

// Settings ------------------------------------------------------------------------------------------------

uint8_t CChromatograph::ClampRegulationTime(uint8_t v) {
    // Values are kept between 1 and 30. For example, 0 gives 1, 45 gives 30 and 12 stays 12.
    if (v > 30) {
        return 30;
    }
    return v == 0 ? 1 : v;
}

std::string CChromatograph::GetMethodName(uint8_t slot) const {
    // A slot past kMethodSlotCount falls back to the name of slot 0.
    return slot < kMethodSlotCount ? MethodSlotName[slot] : MethodSlotName[0];
}
