// The instrument object, through which every subsystem finds the model, the clock, the boards, the queues
// and the settings that belong to no single element.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "bus/Device.h"
#include "instrument/ComPorts.h"
#include "instrument/ElementRecords.h"
#include "instrument/FileTransfer.h"
#include "instrument/MethodNames.h"
#include "instrument/NetworkAddresses.h"
#include "instrument/PanelWiring.h"
#include "instrument/PcConnections.h"
#include "instrument/PowerOffState.h"
#include "instrument/UnitSettings.h"
#include "params/ParamAddress.h"
#include "params/ParamValue.h"
#include "protocol/NameDictionary.h"
#include "protocol/ParamDictionary.h"
#include "services/FileWriter.h"

class CChannel;
class CClapan;
class CDetector;
class CFuncRegulator;
class CGasChannel;
class CGasModule;
class CInjector;
class CInPort;
class CManualExtDev;
class CPowerModule;
class CRegulator;
class CRegulatorOwner;
class CTap;
class CThermOwner;
class CThermostat;
class MethodIndex;

// The instrument-control facade: the one object through which every subsystem finds the model, the clock, the
// boards, the queues and the settings that belong to no single element. One global instance, built without
// arguments and wired by setters. No lock of its own: every caller holds mainMutex.
//
// Its state lives in parts with one job each (the PC connections, the file transfers, the records of absent
// elements, the power-off, the serial ports, the method names, the network addresses, the operator's
// settings); an operation on a part's state is a call into the part. New state goes into such a part. The
// wiring is a base rather than a member so the operations, spread over the subsystems' folders, read the
// model, the clocks and the handles by their plain names.
class CPanel : private PanelWiring {
public:
    // A PC connection number that names no connection (the answer for the panel and the files).
    static constexpr uint8_t kNoConnection = 255;
    static constexpr uint8_t kChannelRequestCount = 5;
    static constexpr uint8_t kComPortCount = ComPorts::kComPortCount;
    static constexpr uint8_t kClientSlotCount = PcConnections::kClientSlotCount;
    static constexpr uint8_t kMaxLostElements = ElementRecords::kMaxLostElements;
    static constexpr uint8_t kTapCounterCount = ElementRecords::kTapCounterCount;
    static constexpr uint8_t kValveCounterCount = ElementRecords::kValveCounterCount;
    static constexpr uint8_t kMaxKeptDetectorCounters = ElementRecords::kMaxKeptDetectorCounters;

    CPanel();
    ~CPanel();
    CPanel(const CPanel&) = delete;
    CPanel& operator=(const CPanel&) = delete;

    // The parts, for code that works with one of them as a whole.
    PcConnections& Connections() { return connections; }
    const PcConnections& Connections() const { return connections; }
    FileTransfer& Transfer() { return transfers; }
    const FileTransfer& Transfer() const { return transfers; }
    ElementRecords& Records() { return records; }
    const ElementRecords& Records() const { return records; }
    PowerOffState& PowerOffStatus() { return powerOff; }
    const PowerOffState& PowerOffStatus() const { return powerOff; }
    ComPorts& Ports() { return comPorts; }
    const ComPorts& Ports() const { return comPorts; }
    MethodNames& Methods() { return methods; }
    const MethodNames& Methods() const { return methods; }
    NetworkAddresses& Addresses() { return addresses; }
    const NetworkAddresses& Addresses() const { return addresses; }
    UnitSettings& Settings() { return settings; }
    const UnitSettings& Settings() const { return settings; }

    // Wiring.
    void SetChrom(CChromatograph* chromatograph) { chrom = chromatograph; }
    CChromatograph* GetChrom() const { return chrom; }
    void SetGlobalTime(ClockThread* clock) { globalTime = clock; }
    ClockThread* GetGlobalTime() const { return globalTime; }
    // The front panel's menu (the keyboard's): what changes the menu's structure is raised on it, and the
    // firmware transfers draw their progress through it. Null: no front panel.
    void SetMenu(MenuTree* tree) { menu = tree; }
    MenuTree* GetMenu() const { return menu; }
    void SetExtSignals(CExtSignals* signals) { extSignals = signals; }
    CExtSignals* GetExtSignals() const { return extSignals; }
    void SetDeviceList(DeviceList* list) { deviceList = list; }
    DeviceList* GetDeviceList() const { return deviceList; }
    void SetLedDriver(CLedDriver* driver) { ledDriver = driver; }
    CLedDriver* GetLedDriver() const { return ledDriver; }
    void SetBusFd(int32_t descriptor) { busFd = descriptor; }
    int32_t GetBusFd() const { return busFd; }
    void SetBusMutex(platform::Mutex* mutex) { busMutex = mutex; }
    platform::Mutex* GetBusMutex() const { return busMutex; }
    void SetPanelQueue(PanelQueue* queue) { panelQueue = queue; }
    PanelQueue* GetPanelQueue() const { return panelQueue; }
    void SetEventQueue(EventQueue* queue) { eventQueue = queue; }
    EventQueue* GetEventQueue() const { return eventQueue; }
    void SetLog(CLog* log) { logLink = log; }
    CLog* GetLog() const { return logLink; }
    void SetRemoveList(RemoveList* list) { removeList = list; }
    RemoveList* GetRemoveList() const { return removeList; }
    // Where the method files live.
    void SetFileSystem(const platform::FileSystem& files) { fileSystem = &files; }
    const platform::FileSystem* GetFileSystem() const { return fileSystem; }
    // The methods on the card, as the start-up read them and the saves since keep them.
    MethodIndex& GetMethodIndex() const { return *methodIndex; }
    // The card's worker every save and every read after the start-up goes through.
    FileWriter& GetFileWriter() const { return fileWriter; }
    // The panel's method index follows, and then whoever else is told, with mainMutex held, where a method file's save or clean (the file and the method name it now
    // holds) or its removal has landed on the card, so whatever lists the methods can follow.
    using MethodFileChanged = std::function<void(const std::string& file, const std::string& name)>;
    using MethodFileRemoved = std::function<void(const std::string& file)>;
    void SetMethodFileHooks(MethodFileChanged changed, MethodFileRemoved removed) {
        methodFileChanged = std::move(changed);
        methodFileRemoved = std::move(removed);
    }
    // `text` is what the file now holds, kept by the index for a load by position.
    void MethodFileLanded(const std::string& file, const std::string& name, std::string text) const;
    void MethodFileRemovedLanded(const std::string& file) const;
    void SetMainMutex(platform::Mutex* mutex) { mainMutex = mutex; }
    platform::Mutex* GetMainMutex() const { return mainMutex; }
    // The interface and route settings; a panel not wired sees no network.
    void SetNetwork(platform::NetworkSettings& settings) { network = &settings; }
    platform::NetworkSettings& GetNetwork() const;

    // The class that parameter set, choice lists and commands dispatch for an address class; nothing for a
    // class they ignore.
    std::optional<uint32_t> GetMappedClass(uint32_t addrClass) const;
    NameDictionary* GetNameDictionary() { return &nameDictionary; }
    ParamDictionary* GetParamDictionary() { return &paramDictionary; }

    // Members.
    uint8_t GetCommandResult() const { return commandResult; }
    void SetCommandResult(uint8_t result) { commandResult = result; }
    float GetProgProgress() const { return progProgress; }
    void SetProgProgress(float progress) { progProgress = progress; }
    int32_t GetFreeMemory() const { return freeMemory; }
    uint8_t GetChannelCount() const;

    // Flags.
    void StartWork() { workEnabled = 1; }
    void StopWork() { workEnabled = 0; }
    uint8_t IsWorkEnabled() const { return workEnabled; }
    void SetFuncRegulatorPresent() { funcRegulatorPresent = 1; }
    uint8_t IsFuncRegulatorPresent() const { return funcRegulatorPresent; }
    void SetGasModulePresent() { gasModulePresent = 1; }
    uint8_t IsGasModulePresent() const { return gasModulePresent; }
    void SetDeviceListChanged() { deviceListChanged = 1; }
    uint8_t IsDeviceListChanged() const { return deviceListChanged; }
    void SetSDCardError() { sdCardError = 1; }
    uint8_t IsSDCardError() const { return sdCardError; }
    void SetPowerCycleRequest() { powerCycleRequest = 1; }
    void ClearPowerCycleRequest() { powerCycleRequest = 0; }
    uint8_t GetPowerCycleRequest() const { return powerCycleRequest; }
    void SetCoolingRelayOff() { coolingRelayOff = 1; }
    uint8_t IsCoolingRelayOff() const { return coolingRelayOff; }
    // The unit's own network address changed: the link rebuilds its TCP connections.

    // Indexed bytes: a setter with a bad index changes nothing, a getter answers 0.
    void SetStartRequest(uint8_t index, uint8_t request);
    uint8_t GetStartRequest(uint8_t index) const;
    void SetStopRequest(uint8_t index, uint8_t request);
    uint8_t GetStopRequest(uint8_t index) const;

    // Boards, by list position, by kind and unique number, by kind and EqualNumber.
    uint16_t GetDeviceCount() const;
    // A position beyond the list prints and throws "Error: CPanel: Device nothing".
    CDevice* GetDevice(uint8_t position);
    // Null, after a console line, when no board matches.
    CDevice* GetIntDevice(uint16_t type, uint32_t number);
    CDevice* GetIntDeviceByEqualNumber(uint16_t type, uint32_t number);
    // The functional-regulator board whose component number is `component`; null without a line.
    CFuncRegulator* GetFuncRegulatorByComp(uint16_t component);

    // Detectors by position (their EqualNumber); samples for PC connection 0-2.
    CDetector* GetDetector(uint16_t position);
    uint16_t GetDetectorsCount() const;
    float GetDetectorSample(uint16_t position, uint8_t connection);
    uint16_t GetBufCountSize(uint16_t position, uint8_t connection);

    // Channels. Shrinking hands the taps, valves, vaporizers, detectors, single thermostats and external
    // devices of the channels that go to the first channel.
    void SetChannelCount(uint8_t count);
    void AddChannel(CChromatograph& chromatograph, uint8_t index);
    // Every channel's working method into the front panel's new (slot 4) or current (slot 5) copy.
    void CopyMethodToNewSlot();
    void CopyMethodToCurrSlot();

    // The element of the kind that the short device name names, with that component number; null when none.
    static CElement* GetElementByDevName(const NameDictionary& dictionary, CChromatograph& chromatograph,
                                         const std::string& name, uint32_t number);

    void LogEvent(const std::string& text);
    // A message for the front panel; it waits in the panel queue for the main loop.
    void PostPanelMessage(uint32_t source, uint32_t number, uint32_t code);

    // Network addresses. A text that is no dotted address applies nothing and keeps the old text. Index 0 is
    // eth0's address, 1 its mask, 2 usb0's address, 3 its mask.
    void SetInterfaceAddress(const std::string& device, const std::string& text, uint8_t index) {
        addresses.SetInterfaceAddress(GetNetwork(), device, text, index);
    }
    void SetInterfaceNetmask(const std::string& device, const std::string& text, uint8_t index) {
        addresses.SetInterfaceNetmask(GetNetwork(), device, text, index);
    }
    // Replaces the default routes by one through the gateway; with notify, posts 1433 or 1434. A refused
    // gateway leaves the text "0.0.0.0" and puts the previous default route back.
    void SetDefaultGateway(const std::string& text, uint8_t notify);

    // Numbers of the virtual devices and of the boards of the gas system. A used-up range answers
    // kNoNumber after its console line.
    static constexpr uint8_t kNoNumber = 255;
    uint8_t GetFirstFreeManualEDVirtualNumber(uint8_t kind);
    uint8_t GetFirstFreeVirtualTapPhysNumber();
    uint8_t GetFirstFreeVirtualTapNumber(uint8_t virtualType);
    uint8_t GetFirstFreeVirtualGINumber(uint8_t virtualType);
    uint8_t GetFirstFreeVirtualInjectorNumber(uint8_t virtualType);
    uint8_t GetFirstFreeVirtualInPortNumber(uint8_t virtualType);
    // Virtual taps, manual external devices, gas indicators, injectors and in-ports, in that order.
    uint8_t GetVirtualDevCount();
    CElement* GetVirtualDev(uint8_t n);
    // Creates a virtual device of kind 1-6 (virtual tap, manual external device, gas indicator of subtype 0
    // or 1, injector, in-port) while its kind is below its limit and a number is free; its UniqueNumber, 0
    // when nothing was made. The PCs hear of the device and of the changed device list either way.
    uint32_t AddDevice(uint8_t kind);
    // Removes the virtual device at list position p - 1 (p 0: none); an in-port that feeds an injector stays.
    void RemoveVirtualDevice(int64_t p);
    // The list's name of virtual device `position`: its short device name and component number; empty when
    // no device stands there.
    std::string GetVirtualDevName(uint8_t position);
    // Null, with nothing created, when no number is free.
    CInjector* CreateVirtualInjector();
    CInPort* CreateVirtualInPort();
    // Moves another detector of the same subtype off the detector's number, naming it with the language string.
    void RenumberDetector(const CDetector& detector, uint16_t langString);
    void NumberRegulators();
    void RemoveDuplicateRegulators();
    uint8_t GetFirstFreeGMNumber();
    uint8_t GetFirstFreeGMNumberForPosition(uint8_t position);
    // After a gas module's (a functional-regulator board's) number was set: the other gas boards move off it.
    void MoveGMBoardNumbers(const CGasModule& gasModule);
    void MoveGasBoardNumbers(const CFuncRegulator& funcRegulator);
    void RefreshRegulatorBoards();
    // Start-up: gas boards that share a number are moved apart.
    void ResolveGasBoardNumbers();
    // After a power module's number was set to 0 or 1, the other one takes the other number.
    void PairPowerModuleNumbers(const CPowerModule& powerModule);
    void RenamePowerModuleValves();
    bool HasConditioner();

    // Start-up configuration when nothing could be read: detector and gas-module numbers, tap thermostats,
    // vaporizers in the first channel; then a starting temperature for every thermostat.
    void InitalConfig();
    void InitalMethod();
    // The factory network settings, written to the DHCP configuration and the settings file.
    void ResetParametres();

    // The unit's state files on the card. Each answers whether the file was written.
    // Queued on the card's worker; `done` hears, under mainMutex, whether the file was written.
    bool SaveSettings(std::function<void(bool)> done = nullptr);
    [[nodiscard]] bool WriteDhcpConfig(std::function<void(bool)> done = nullptr);
    // The DHCP configuration, then the settings: both are written whatever the first gave, and `done` hears
    // that the save is done only when both are.
    void SaveSettingsAndDhcp(std::function<void(bool)> done);
    // Queued on the card's worker; `done` hears, under mainMutex, whether the file was written.
    bool SaveCounters(std::function<void(bool)> done = nullptr);
    bool SaveExistElements(std::function<void(bool)> done = nullptr);

    // Rewrites the method file of the current method name as an empty method.
    void CleanCurrMethodFile();
    // The current method (slot 5) into the method file of the current method name; 1 when written (queued on
    // the card's worker: `done` hears the result when the file has landed).
    uint8_t SaveCurrMethod(std::function<void(bool)> done = nullptr);
    // The new method (slot 4) into the method file of the new method name, whose file name is kept.
    uint8_t SaveNewMethod(std::function<void(bool)> done = nullptr);
    // The new method's file into the working values, run at once; it becomes the current method.
    void LoadNewMethod();
    // Every channel's current method (slot 5) becomes its working method and runs.
    void ApplyCurrMethod();
    uint8_t GoToCooling();
    // Every channel off, then the power module's heater relays off.
    void EmergencyStop();
    // The unit switches itself off; unless the clock chip is in wake-up mode 1 its alarm switches it on again.
    void Reboot();
    // The bus for a power-module command sent from outside the bus thread: busMutex taken into `lock` (when
    // the unit has one). False, with nothing taken, while the bus is handed to a board's firmware transfer:
    // the caller then skips the command rather than wait for the whole transfer.
    bool LockBusForCommand(std::unique_lock<platform::Mutex>& lock);

    // Heater channels 0-11 of the power module: the channel's thermostat takes the kind and number of the
    // heater map, and the vaporizers and single thermostats that kind calls for are made, updated or removed.
    void ConfigureHeaterChannel(uint8_t channel);
    // Thermostats of one kind get EqualNumber 0, 1, 2 ... in the order of their map numbers, then channels.
    void NumberThermostatsByHeaterMap();
    // The map entry of a thermostat's heater channel; 0 without a thermostat or a power module.
    uint8_t GetHeaterThermNumber(CThermostat* thermostat);
    uint8_t GetHeaterThermType(CThermostat* thermostat);
    // The first thermostat whose heater channel has this map kind and number; null when none.
    CThermostat* GetThermostatByHeaterKind(uint8_t kind, uint8_t number);

    // Change queues of the PC connections, named by source 1-3 (PC connection + 1).
    void NotifyChanged(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, uint8_t onlyOne,
                       uint8_t source);

    // Parameter access: every value the PCs, the front panel and the files see, by address. A setter never
    // answers: callers learn the outcome from the change notices and by reading back. A getter writes "0"
    // first, so what does not exist reads "0", and returns `out`.
    void SetParametr(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, const ParamValue& value,
                     ParamSource source);
    std::string& GetParametr(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, std::string& out,
                             ParamSource source);
    // The element level, for method slot 0-5; a number that names no element changes and renders nothing.
    void SetElementParametr(CChromatograph& chromatograph, uint32_t addrClass, uint32_t number, uint32_t param,
                            uint32_t sub, const ParamValue& value, ParamSource source, uint8_t slot);
    std::string& GetElementParametr(CChromatograph& chromatograph, uint32_t addrClass, uint32_t number,
                                    uint32_t param, uint32_t sub, std::string& out, ParamSource source, uint8_t slot);
    // Choice lists of the front panel's enumerated parameters. `request` 701 answers the number of choices
    // ("%d"), 702 the text of choice `choice` (0-based) in the display's code page. Whatever has no list, a
    // missing element or board and a choice beyond the count answer "0". The text is the caller's.
    static constexpr uint32_t kChoiceReqCount = 701;
    static constexpr uint32_t kChoiceReqText = 702;
    std::string GetParamChoice(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t request, uint32_t sub,
                               uint32_t choice, ParamSource source);
    std::string GetElementParamChoice(CChromatograph& chromatograph, uint32_t number, uint32_t param,
                                      uint32_t request, uint32_t sub, uint32_t choice, ParamSource source);
    // Lists many rows share: the thermostats of a subtype then "none"; the regulators a selector picks
    // (0-2 that subtype, 3 subtypes 0 or 2, 4 subtypes 1 or 2, 5 all) then "none"; the first `count` gases.
    std::string ThermostatChoice(uint8_t subType, uint32_t request, uint32_t choice);
    std::string RegulatorChoice(uint8_t selector, uint32_t request, uint32_t choice);
    std::string GasTypeChoice(uint8_t count, uint32_t request, uint32_t choice);
    // Channel membership ("Channel="): 0 no channel, n the channels of start number n - 1.
    void SetChannelMembership(CChromatograph& chromatograph, CElement& element, uint8_t value);
    int32_t GetChannelMembership(CChromatograph& chromatograph, CElement& element);
    void CopyChannelMembership(uint32_t addrClass, CElement& from, CElement& to);

    // Configuration signature and PC write permission. Connections are 0-2; sources 1-3.
    uint32_t GetConfigSignature(uint8_t kind) const;
    bool CheckConfigSignature(uint8_t kind, uint32_t value) const;
    // "MH~": the signature a PC sends as decimal text decides its write permission, unless the mode is 0.
    void TakeConfigSignature(uint16_t source, const char* text);
    // "BRM" opens a method load; in mode 2 it withdraws the permission until "FRM" closes the load.
    void OpenMethodLoad(uint16_t source) { connections.OpenMethodLoad(GetCompOfSource(source)); }
    void CloseMethodLoad(uint16_t source) { connections.CloseMethodLoad(GetCompOfSource(source)); }

    // Mappings between address classes, sources, PC connections and method slots.
    static uint8_t GetCompSlotOfClass(uint8_t addrClass);
    static uint8_t GetCompOfClass(uint8_t addrClass);
    // Source 1-3 gives connection 0-2; the panel, the files and anything else give kNoConnection.
    static uint8_t GetCompOfSource(uint16_t source);
    static uint8_t GetCompSlotOfComp(uint16_t source);
    static uint8_t GetCompIndexOfClass(uint16_t addrClass);
    static uint8_t GetPanelSlotOfClass(uint32_t addrClass);
    static bool IsClassOfComp(uint8_t addrClass, uint16_t source);
    static bool IsCompClass(uint16_t addrClass) { return addrClass >= 1 && addrClass <= 3; }

    // Deferred deletion: an element taken out of the model waits on the remove list, stamped with the clock's
    // whole seconds, until a removal pass finds it there for more than 60 seconds.
    void AddToRemoveList(std::unique_ptr<CElement> element);
    void RemoveElements();

    // The existing-elements bookkeeping. True when a detector, valve, thermostat, board tap or regulator is not
    // yet in the existing-elements file.
    bool HasNewElements() const;
    void MarkAllExisting();

    // Empties what every element keeps for PC connection 0-2, so a new PC gets complete data; other numbers
    // change nothing.
    void ClearConnectionData(uint8_t connection);

    // Method values that follow others. A single thermostat kept cooler than the detectors or vaporizers has
    // every step of its programme in method slot 0-5 limited to their lowest first step (no notice: the caller
    // notifies what it set); a slot above 5 changes nothing.
    void LimitSingleThermTemps(uint8_t slot);
    // After a channel's method was loaded or started: its column thermostats' prelaunch bytes follow their
    // programmes, and its capillary injectors' second and third gas channels get their prelaunch switched on.
    void SyncChannelPrelaunch(CChannel& channel);
    // The injector's column type decides whether its functional-regulator board regulates flow or pressure.
    void ApplyInjectorColumnType(CInjector& injector);

    // Routines the element tables share (src/params/PanelElementRoutines.cpp). A reference to a thermostat or
    // regulator is a heater or board number for a PC and a number within its kind for the panel and files.
    void ReleaseInPortVaporizer(uint32_t addrClass, CInPort& inPort, uint8_t unlink);
    void ReleaseInPortTap(uint32_t addrClass, CInPort& inPort, uint8_t unlink);
    void ReleaseExtDevTap(uint32_t addrClass, CManualExtDev& device, uint8_t unlink);
    void ReleaseExtDevValve(uint32_t addrClass, CManualExtDev& device);
    void LinkThermostat(CThermOwner& owner, uint8_t typeSelector, uint8_t number, uint8_t physical,
                        ParamSource source);
    std::string& GetThermostatRef(const CThermOwner& owner, uint8_t typeSelector, std::string& out,
                                  ParamSource source);
    // An index above the kind's count leaves `out` as it was; the count itself reads "0".
    std::string& GetThermHeaterNumberByIndex(uint8_t typeSelector, uint8_t index, std::string& out);
    void SetRegulatorRef(CRegulatorOwner& owner, uint8_t slot, uint8_t typeSelector, const ParamValue& value,
                         ParamSource source, uint8_t keep);
    void LinkRegulator(CRegulatorOwner& owner, CRegulator* regulator, uint8_t slot, uint8_t keep);
    std::string& GetRegulatorRef(const CRegulatorOwner& owner, uint8_t slot, uint8_t typeSelector, std::string& out,
                                 ParamSource source);
    std::string& GetRegPhysNumberByIndex(uint8_t typeSelector, uint8_t index, std::string& out);
    void SetTapStartPosition(CTap& tap, const ParamValue& value);
    void SetTapSwitching(CTap& tap, uint32_t sub, const ParamValue& value, ParamSource source, uint8_t slot);
    void SetTapPrelaunch(CTap& tap, const ParamValue& value, uint8_t slot);
    void SetTapNotRetToStartPos(CTap& tap, const ParamValue& value);
    std::string& GetTapPositionText(std::string& out, const CTap& tap, ParamSource source);
    std::string& GetClapanPositionText(std::string& out, const CClapan& clapan, ParamSource source);
    // The highest maximum temperature for what the thermostat heats, in degrees.
    float GetThermMaxTempLimit(CChromatograph& chromatograph, CThermostat& thermostat);
    // The heater controller's gain row of the thermostat; -1 for none.
    static int8_t GetThermCoefIndex(const CThermostat& thermostat);
    void SetHeaterKoefDefaults(const CThermostat& thermostat);
    void SetIsoThermField(CThermostat& thermostat, uint32_t sub, const ParamValue& value, ParamSource source,
                          uint8_t slot, uint8_t column);
    void ApplyInPortType(CInPort& inPort, uint32_t addrClass, uint32_t sub, ParamSource source);
    // Before a detector changes kind: the detectors of its old kind numbered above it move down by one.
    static void CloseDetectorNumberGap(CChromatograph& chromatograph, const CDetector& detector);
    static uint8_t GetNextDetectorNumber(CChromatograph& chromatograph, uint8_t subType);

    // Programme times kept consistent with a channel's analysis time, for one method slot
    // (src/params/PanelProgramTimes.cpp). Times in seconds or hundredths as named.
    void SetAnalysisTime(CChannel& channel, uint32_t hundredths, uint8_t slot);
    void FitProgramsToAnalysisTime(CChromatograph& chromatograph, CChannel& channel, uint8_t slot);
    void TrimThermProgramToTime(uint32_t seconds, uint32_t thermostatNumber, CThermostat& thermostat, uint8_t slot);
    void TrimGasProgramToTime(uint32_t seconds, uint8_t noticeClass, CGasChannel& gas, uint8_t kind, uint8_t slot,
                              uint16_t injectorSubType);
    void StretchColumnProgramToTime(uint32_t hundredths, CThermostat& thermostat, uint8_t slot);
    void SyncAnalysisTimeToColumn(CChannel& channel, uint8_t slot);
    void FitInPortGasProgram(CInPort& inPort, CGasChannel& gas, uint8_t slot);
    void RecalcInjectorPrograms(CChromatograph& chromatograph, uint8_t slot);
    void CheckInjectorGasPrograms(CChromatograph& chromatograph, const CGasChannel& gas, uint8_t slot, uint32_t sub);
    // Direction 1: the split flow from the division; 0: the division from the split flow.
    void RecalcInjectorGasProgram(CChromatograph& chromatograph, uint32_t injectorNumber, uint8_t direction,
                                  uint8_t slot);
    void UpdateInjectorDeadTime(CInjector& injector, uint8_t slot);

    // Commands from the PCs (source 1-3) and the front panel (source 0), addressed like parameters: the
    // parameter number is the command, the sub-index its argument. Echoed to every PC before it runs.
    void RunCommand(uint32_t addrClass, uint32_t number, uint32_t command, uint16_t sub, uint16_t source);
    // Posts a message for each element that stops the channel from running; true when there is none.
    bool CheckChannelBeforeRun(CChannel& channel);
    // The gas channel's cooling and burning flows take the first (point 0) or last (point 1) programme value.
    void SetInletGasFromProgramme(CGasChannel& gas, uint8_t point);
    // The power module's heater channels back to the factory map; any other board is left alone.
    void SetDefaultThermMap(CDevice* board);
    uint16_t GetHeatersPowerLimitSum() const;
    bool IsPowerBudgetKept() const;

    // Power-off. The button is served once per main-loop pass; the message screens go over the menu's node on
    // display. Answers 1 when not pressed, 0 when ignored (wake-up mode 1), else the state.
    uint8_t PowerButtonProcessing(MenuTree& tree);
    // 1 while a channel analyses, 2 while hot, 0 when the unit may switch off.
    uint8_t GetPowerOffState() const;
    bool IsCool() const;
    // Sends the power-off to the signals board once every save queued before it has landed on the card: the
    // counters kept for the next start-up must not be cut off with the power.
    void SendPowerOffAfterSaves();

    // File transfers with the PCs: one upload (receive buffer) and one download (send buffer).
    static constexpr uint32_t kRecvBufferSize = FileTransfer::kRecvBufferSize;
    static constexpr uint32_t kSendBufferSize = FileTransfer::kSendBufferSize;
    static constexpr uint32_t kSendPartSize = FileTransfer::kSendPartSize;
    using SendFilePart = FileTransfer::SendFilePart;

    // The per-channel runtime cycle, called by the main loop once per pass for each channel with mainMutex held;
    // `startRequest` is nonzero when a start (or, for an analysing channel, a stop) was asked for in this pass.
    // It is the only place an analysis starts.
    void ChannelProcessing(CChannel& channel, uint8_t startRequest);
    // The timed purge, sampling and blowing cycle of the channel's connected manual external devices.
    void ExtDevChannelProcessing(CChannel& channel, uint32_t now);
    // Ignition and flame checks of the channel's flame detectors, in preparation.
    void BurningProcessing(CChannel& channel);
    // End of a cycle call: the channel's burning mode, the cooling-gas and ignition-pulse ends and the slow
    // change of the flame gases.
    void FlameHousekeeping(CChannel& channel, uint32_t now);
    // The lamp check of the channel's photo-ionisation detectors.
    void LampProcessing(CChannel& channel, uint32_t now);
    // The external devices' start, stop, end and prestart commands and the pass's start requests of channels
    // with a connected device, turned into the request bytes of the channel cycle (index = channel index).
    void PeriferyStartProcessing(CChromatograph& chromatograph,
                                 std::array<uint8_t, kChannelRequestCount>& startRequest);
    // Loads the auto-load method and runs it when every channel passes its check.
    void RunAutoLoadMethod();
    // Firmware: the boards' and the unit's own. The bus, the flash partition, the removable media and the
    // clock the copier pauses on are wired by the start-up; what is not wired is refused.
    void SetBus(platform::BusDevice* device) { bus = device; }
    platform::BusDevice* GetBus() const { return bus; }
    void SetFlash(platform::FlashPartition* partition) { flash = partition; }
    platform::FlashPartition* GetFlash() const { return flash; }
    void SetMounts(platform::Mounts* media) { mounts = media; }
    platform::Mounts* GetMounts() const { return mounts; }
    void SetPlatformClock(platform::Clock* clock) { platformClock = clock; }
    platform::Clock* GetPlatformClock() const { return platformClock; }
    // Programs one board from the upload (mode 2, after checking the image is for it) or, in mode 0, from its
    // "/root/" file; the outcome goes to the command result.
    void IntModuleProgramming(CDevice* board, uint8_t mode);
    // The same for a board from a PC command or row; a power module first switches its heaters' relay off.
    void ProgramBoard(CDevice* board, uint8_t mode);
    // Command 758 for a board (null: none): programmed from the upload, which is then ended and freed.
    void ProgramBoardFromUpload(CDevice* board);
    // Copies the unit's own image into the flash partition: source 0 "/mnt/usb/Image.pm3", any other the
    // upload. 1 when the whole image was written and read back equal; the caller then reboots.
    uint8_t DownLoadProgramToDataFlash(uint8_t source);
    // The board-programming node's list of a board's firmware files on the USB stick: asked as the operator
    // enters, the stick is mounted and read on the card's worker; Take hands the version texts over once,
    // when the worker has them for the last board asked.
    void AskUsbFirmwareList(uint16_t position);
    bool TakeUsbFirmwareList(uint16_t position, std::vector<std::string>& titles);

private:
    // Board firmware with the instrument held: channels reset, work stopped, the bus thread kept off the
    // boards and the bus held; all restored afterwards. `transfer` answers the result.
    uint8_t RunBoardTransfer(const std::function<uint8_t(std::unique_lock<platform::Mutex>&)>& transfer);
    static bool IsFirmwareCommand(uint32_t command);
    void RunFirmwareCommand(uint32_t command, uint32_t number, uint16_t sub, uint16_t source);
    // A board's firmware from its "/root/" file, or from the USB stick's file for it (found by `sub`); a board
    // without a file there leaves the command result as it was.
    void ProgramBoardFromRootFile(uint32_t number, uint16_t sub);
    void ProgramBoardFromUsb(uint32_t number, uint16_t sub);
    // The unit's own image into the partition, after the checks and the safe state.
    bool CopyImageToFlash(std::FILE* file, uint32_t length);
    // Valves closed, channels' stages reset, work and every board stopped, and a pause for them to settle.
    void EnterFlashingSafeState();
    // The copy with the partition's writing signalled and the transfer marked; the panel is told of a whole image.
    bool WriteImageToFlash(std::FILE* file, uint32_t length);
    void PauseMicros(uint64_t micros);
    void SwitchPowerModuleOff(CDevice& powerModule);
    void NotifyBoardNumber(const CDevice& board);
    void RunElementCommand(CElement& element, uint32_t command, uint16_t sub, uint16_t source);
    void RunChannelMethod(CChannel& channel, uint16_t source);
    void RunInstrumentCommand(uint32_t command, uint16_t sub, uint16_t source);
    void RunPowerModuleCommand(uint32_t command, CDevice* board);
    void RequestShutdown();
    // Boards stopped, log closed, counters (and, when flagged, the existing elements) saved.
    void StopAndSaveForPowerOff();
    void SaveForPowerOff();
    // The first board of kind 2 in the device list; null when there is none.
    CPowerModule* GetPowerModule() const;
    // An element taken out of the model waits on the remove list when the unit has one.
    void Retire(std::unique_ptr<CElement> element);

    std::map<int32_t, int32_t> classMap;
    NameDictionary nameDictionary;
    ParamDictionary paramDictionary;
    PcConnections connections;
    FileTransfer transfers;
    ElementRecords records;
    PowerOffState powerOff;
    ComPorts comPorts;
    MethodNames methods;
    std::unique_ptr<MethodIndex> methodIndex;
    NetworkAddresses addresses;
    UnitSettings settings;
    struct UsbFirmwareList {
        uint64_t asked = 0;  // which ask a list answers; only the last is shown
        uint16_t position = 0;
        bool ready = false;
        std::vector<std::string> titles;
    } usbFirmwareList;  // before the worker, whose queue may still answer into it as it stops
    // A service the panel hands out, not state of the panel: const readers queue through it too.
    mutable FileWriter fileWriter;
    MethodFileChanged methodFileChanged;
    MethodFileRemoved methodFileRemoved;
    uint8_t commandResult = 0;
    uint8_t workEnabled = 1;
    float progProgress = 0.0f;
    std::array<uint8_t, kChannelRequestCount> startRequests{};
    std::array<uint8_t, kChannelRequestCount> stopRequests{};
    uint8_t funcRegulatorPresent = 0;
    uint8_t gasModulePresent = 0;
    int32_t freeMemory = 0;
    uint8_t deviceListChanged = 0;
    uint8_t sdCardError = 0;
    uint8_t powerCycleRequest = 0;
    uint8_t coolingRelayOff = 0;
};

// The short device name of an element or board kind; "NoNameDevice(CCadrCollect::GetDevTextName)" when the
// dictionary has none for the pair.
std::string GetDevTextName(const NameDictionary& dictionary, uint32_t type, uint32_t subType);

// Brings a two-digit date (day, month, year of the century) into range, in place.
void ClampDate(uint8_t& day, uint8_t& month, uint8_t& year);

// The switch-off step: the power-off request to the signals board (sent when the saves queued before it have
// landed), the power-off screen, the PCs told. It saves nothing itself.
void PowerOff(MenuTree& tree, CPanel& panel);
