// The instrument object's own members: start and stop requests, element and board lookups, event log, reboot, and
// where a method file's save or removal has landed.
#include "instrument/Panel.h"

#include <utility>

#include "base/CheckedIndex.h"
#include "bus/FuncRegulator.h"
#include "bus/PowerModule.h"
#include "services/Log.h"
#include "services/NameDictionary.h"
#include "platform/Console.h"
#include "bus/ExtSignals.h"
#include "model/Chromatograph.h"
#include "regulation/Thermostat.h"
#include "services/MethodIndex.h"

namespace {

// The instrument parameters that list the methods on the card, or name one of them.
constexpr uint32_t kParamMethodList = 32;  // "LM#"
constexpr uint32_t kParamDeleteList = 33;  // "DM#"
constexpr uint32_t kParamAutoLoadName = 62;
constexpr uint32_t kParamAutoLoadList = 90;
constexpr uint32_t kParamBlowingList = 100;

// Kinds that GetIntDevice matches by board unique number alone, whatever type the board reports.
bool IsAmplifierOrAux(uint16_t kind) {
    return kind == kBoardAmplifier || kind == kBoardAmplifier5 || kind == kBoardAmplifier6 || kind == kBoardAux;
}

}  // namespace

// The index is made here; GetMethodIndex dereferences it without a check.
CPanel::CPanel() : methodIndex(std::make_unique<MethodIndex>()) {}

CPanel::~CPanel() = default;

const NameDictionary& CPanel::GetDevNames() const {
    // Without wiring, callers get a reference to this empty function-local dictionary rather than
    // null.
    static const NameDictionary none;
    return devNames != nullptr ? *devNames : none;
}

CElement* CPanel::GetElementByDevName(const NameDictionary& dictionary, CChromatograph& chromatograph,
                                      const std::string& name, uint32_t number) {
    // An unknown short name returns null before any search of the model; the key's type and
    // subtype are narrowed to 16 bits for the lookup.
    DevNameKey key;
    if (!dictionary.GetKey(name, key)) {
        return nullptr;
    }
    return chromatograph.GetElementByType(static_cast<uint16_t>(key.Type), static_cast<uint16_t>(key.SubType),
                                          number);
}

uint8_t CPanel::GetChannelCount() const {
    return chrom != nullptr ? static_cast<uint8_t>(chrom->GetChannelsCount()) : 0;
}


uint16_t CPanel::GetDeviceCount() const {
    return deviceList != nullptr ? static_cast<uint16_t>(deviceList->size()) : 0;
}

CDevice* CPanel::GetDevice(uint8_t position) {
    // With no device list the count is 0, so every position throws; the thrown value is the const
    // char* text, and a catcher must take that type.
    if (position >= GetDeviceCount()) {
        static constexpr const char* kText = "Error: CPanel: Device nothing";
        platform::Con().Printf("%s\n", kText);
        throw kText;
    }
    return (*deviceList)[position].get();
}

// Matching by kind: amplifiers and aux by unique number only (asking for kBoardAux with number 7
// returns the first board numbered 7, even if it reports itself an amplifier); gas modules and
// functional regulators need both type and number; any other kind returns the first board of that
// type, and number is ignored.
CDevice* CPanel::GetIntDevice(uint16_t type, uint32_t number) {
    if (deviceList != nullptr) {
        for (const auto& device : *deviceList) {
            bool match = false;
            if (IsAmplifierOrAux(type)) {
                // An amplifier is found by its board whatever kind it reports.
                match = device->GetBoardUniqueNumber() == number;
            } else if (type == kBoardGasModule || type == kBoardFuncRegulator) {
                match = device->GetType() == type && device->GetBoardUniqueNumber() == number;
            } else {
                match = device->GetType() == type;
            }
            if (match) {
                return device.get();
            }
        }
    }
    platform::Con().Print("Error: CPanel: GetIntDevice: Device nothing\n");
    return nullptr;
}

CDevice* CPanel::GetIntDeviceByEqualNumber(uint16_t type, uint32_t number) {
    // Only these four kinds compare EqualNumber; kBoardAmplifier5 and kBoardAmplifier6 are matched
    // by type alone here.
    const bool byNumber = type == kBoardAmplifier || type == kBoardGasModule || type == kBoardFuncRegulator ||
                          type == kBoardAux;
    if (deviceList != nullptr) {
        for (const auto& device : *deviceList) {
            if (device->GetType() == type && (!byNumber || device->GetEqualNumber() == number)) {
                return device.get();
            }
        }
    }
    platform::Con().Printf("Error: CPanel: GetIntDeviceByEqualNumber: Device nothing %u %u\n", type, number);
    return nullptr;
}

CFuncRegulator* CPanel::GetFuncRegulatorByComp(uint16_t component) {
    if (deviceList != nullptr) {
        for (const auto& device : *deviceList) {
            if (device->GetType() == kBoardFuncRegulator && device->GetCompNumber() == component) {
                // A board of this type whose object is not a CFuncRegulator makes the cast answer
                // null, and the search stops there.
                return dynamic_cast<CFuncRegulator*>(device.get());
            }
        }
    }
    return nullptr;
}

CPowerModule* CPanel::GetPowerModule() const { return FindPowerModule(deviceList); }

uint8_t CPanel::GetHeaterThermNumber(CThermostat* thermostat) {
    CPowerModule* power = GetPowerModule();
    // The heater number is checked against kThermChannels before it indexes the power module's
    // channel table.
    if (thermostat == nullptr || power == nullptr || thermostat->GetHeaterNumber() >= CPowerModule::kThermChannels) {
        return 0;
    }
    return power->GetThermNumber(thermostat->GetHeaterNumber());
}

void CPanel::LogEvent(const std::string& text) {
    if (logLink != nullptr) {
        logLink->AddEvent(text);
    }
}

void CPanel::Reboot() {
    // Mode 1 leaves the unit off until the operator switches it on.
    constexpr uint8_t kWakeUpModeStayOff = 1;
    constexpr uint8_t kWakeUpFlagsReboot = 2;
    // In stay-off mode the alarm is not armed, so the unit stays off after SendPowerOff; otherwise
    // the reboot flag and the alarm are set before the power-off request.
    if (extSignals->GetWakeUpMode() != kWakeUpModeStayOff) {
        extSignals->SetWakeUpFlags(kWakeUpFlagsReboot);
        extSignals->AlarmToWakeUp();
    }
    extSignals->SendPowerOff();
}

void CPanel::MethodFileLanded(const std::string& file, const std::string& name, std::string text) {
    // A PC deletes by position in the list it was last sent: a save into a freed file in the middle of the list
    // moves every method after it.
    if (methodIndex->Changed(file, name, std::move(text))) {
        RefreshMethodLists();
    }
    if (methodFileChanged) {
        methodFileChanged(file, name);
    }
}

void CPanel::RefreshMethodLists() {
    // The PC method and delete lists are addressed with class TYPE_NULL; the auto-load and blowing
    // lists and the auto-load name belong to the chromatograph and need its unique number, so they
    // are skipped without one.
    NotifyChanged(TYPE_NULL, 0, kParamMethodList, 0, 0, 0);
    NotifyChanged(TYPE_NULL, 0, kParamDeleteList, 0, 0, 0);
    if (chrom == nullptr) {
        return;
    }
    const uint32_t unique = chrom->GetUniqueNumber();
    NotifyChanged(0, unique, kParamAutoLoadList, 0, 0, 0);
    NotifyChanged(0, unique, kParamBlowingList, 0, 0, 0);
    NotifyChanged(0, unique, kParamAutoLoadName, 0, 0, 0);
}

void CPanel::NotifyChanged(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, uint8_t onlyOne,
                           uint8_t source) {
    // Without a chromatograph the change queues get number 0.
    const uint32_t chromatographNumber = chrom != nullptr ? chrom->GetUniqueNumber() : 0;
    connections.Changes().Notify({addrClass, number, param, sub}, onlyOne, source, chromatographNumber);
}

void CPanel::MethodFileRemovedLanded(const std::string& file) const {
    // The index drops the file before the hook runs, so a hook that reads the index already sees
    // the removal.
    methodIndex->Removed(file);
    if (methodFileRemoved) {
        methodFileRemoved(file);
    }
}
