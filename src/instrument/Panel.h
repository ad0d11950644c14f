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
#include "instrument/UnitStatus.h"
#include "services/FileWriter.h"
#include "services/ParamAddress.h"
#include "services/UnreadStateFiles.h"

class CChannel;
class CDetector;
class CFuncRegulator;
class CGasChannel;
class CGasModule;
class CInjector;
class CInPort;
class CPowerModule;
class CThermostat;
class MethodIndex;

// The instrument-control facade: the one object through which every subsystem finds the model, the clock, the
// boards, the queues and the settings that belong to no single element. One global instance, built without
// arguments and wired afterwards through `Wiring()`. No lock of its own: every caller holds mainMutex.
//
// Its state lives in parts with one job each (the PC connections, the file transfers, the records of absent
// elements, the power-off, the serial ports, the method names, the network addresses, the operator's
// settings, the unit's working status); callers reach a part and call into it. New state goes into such a
// part. The wiring is a base rather than a member so the operations, spread over the subsystems' folders,
// read the model, the clocks and the handles by their plain names.
class CPanel : private PanelWiring {
public:
    // A PC connection number that names no connection (the answer for the panel and the files).
    static constexpr uint8_t kNoConnection = 255;
    static constexpr uint8_t kChannelRequestCount = UnitStatus::kChannelRequestCount;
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
    UnitStatus& Status() { return status; }
    const UnitStatus& Status() const { return status; }
    // What the start-up wires the instrument to, set there field by field; read through the getters below.
    PanelWiring& Wiring() { return *this; }

    // Wiring.
    CChromatograph* GetChrom() const { return chrom; }
    ClockThread* GetGlobalTime() const { return globalTime; }
    // The front panel's menu (the keyboard's): what changes the menu's structure is raised on it, and the
    // firmware transfers draw their progress through it. Null: no front panel.
    MenuTree* GetMenu() const { return menu; }
    CExtSignals* GetExtSignals() const { return extSignals; }
    DeviceList* GetDeviceList() const { return deviceList; }
    CLedDriver* GetLedDriver() const { return ledDriver; }
    int32_t GetBusFd() const { return busFd; }
    platform::Mutex* GetBusMutex() const { return busMutex; }
    PanelQueue* GetPanelQueue() const { return panelQueue; }
    EventQueue* GetEventQueue() const { return eventQueue; }
    CLog* GetLog() const { return logLink; }
    RemoveList* GetRemoveList() const { return removeList; }
    // Where the method files live.
    const platform::FileSystem* GetFileSystem() const { return fileSystem; }
    // The methods on the card, as the start-up read them and the saves since keep them.
    MethodIndex& GetMethodIndex() const { return *methodIndex; }
    // The card's worker every save and every read after the start-up goes through.
    FileWriter& GetFileWriter() const { return fileWriter; }
    // The state files left unread in their place, which a save keeps aside before it writes.
    UnreadStateFiles& GetUnreadStateFiles() const { return unreadStateFiles; }
    // The panel's method index follows, and then whoever else is told, with mainMutex held, where a method
    // file's save or clean (the file and the method name it now holds) or its removal has landed on the card,
    // so whatever lists the methods can follow.
    using MethodFileChanged = std::function<void(const std::string& file, const std::string& name)>;
    using MethodFileRemoved = std::function<void(const std::string& file)>;
    void SetMethodFileHooks(MethodFileChanged changed, MethodFileRemoved removed) {
        methodFileChanged = std::move(changed);
        methodFileRemoved = std::move(removed);
    }
    // `text` is what the file now holds, kept by the index for a load by position. A landing that changes what
    // the lists show (a new method file, another name in one) sends the PCs the method lists again.
    void MethodFileLanded(const std::string& file, const std::string& name, std::string text);
    void MethodFileRemovedLanded(const std::string& file) const;
    // The PCs read the method lists again, and the names chosen from them.
    void RefreshMethodLists();
    platform::Mutex* GetMainMutex() const { return mainMutex; }
    // The interface and route settings; a panel not wired sees no network.
    platform::NetworkSettings& GetNetwork() const;
    // The device short names the unit's texts and files name devices by; a panel not wired names none.
    const NameDictionary& GetDevNames() const;

    uint8_t GetChannelCount() const;

    // Boards, by list position, by kind and unique number, by kind and EqualNumber.
    uint16_t GetDeviceCount() const;
    // A position beyond the list prints and throws "Error: CPanel: Device nothing".
    CDevice* GetDevice(uint8_t position);
    // Null, after a console line, when no board matches.
    CDevice* GetIntDevice(uint16_t type, uint32_t number);
    CDevice* GetIntDeviceByEqualNumber(uint16_t type, uint32_t number);
    // The functional-regulator board whose component number is `component`; null without a line.
    CFuncRegulator* GetFuncRegulatorByComp(uint16_t component);

    // Channels. Shrinking hands the taps, valves, vaporizers, detectors, single thermostats and external
    // devices of the channels that go to the first channel.
    void SetChannelCount(uint8_t count);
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
    // Virtual taps, manual external devices, gas indicators, injectors and in-ports, in that order.
    uint8_t GetVirtualDevCount();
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
    // After a gas module's (a functional-regulator board's) number was set: the other gas boards move off it.
    void MoveGMBoardNumbers(const CGasModule& gasModule);
    void MoveGasBoardNumbers(const CFuncRegulator& funcRegulator);
    // After a power module's number was set to 0 or 1, the other one takes the other number.
    void PairPowerModuleNumbers(const CPowerModule& powerModule);
    bool HasConditioner();

    // The factory network settings, written to the DHCP configuration and the settings file.
    void ResetParametres();

    // The unit's state files on the card. Each answers whether the file was written.
    // The DHCP configuration, then the settings: both are written whatever the first gave, and `done` hears
    // that the save is done only when both are.
    void SaveSettingsAndDhcp(std::function<void(bool)> done);
    // Queued on the card's worker; `done` hears, under mainMutex, whether the file was written.
    bool SaveExistElements(std::function<void(bool)> done = nullptr);

    uint8_t GoToCooling();
    // Every channel off, then the power module's heater relays off.
    void EmergencyStop();
    // The unit switches itself off; unless the clock chip is in wake-up mode 1 its alarm switches it on again.
    void Reboot();

    // Heater channels 0-11 of the power module: the channel's thermostat takes the kind and number of the
    // heater map, and the vaporizers and single thermostats that kind calls for are made, updated or removed.
    void ConfigureHeaterChannel(uint8_t channel);
    // The map entry of a thermostat's heater channel; 0 without a thermostat or a power module.
    uint8_t GetHeaterThermNumber(CThermostat* thermostat);
    // The first thermostat whose heater channel has this map kind and number; null when none.
    CThermostat* GetThermostatByHeaterKind(uint8_t kind, uint8_t number);

    // Change queues of the PC connections, named by source 1-3 (PC connection + 1).
    void NotifyChanged(uint32_t addrClass, uint32_t number, uint32_t param, uint32_t sub, uint8_t onlyOne,
                       uint8_t source);

    // Configuration signature and PC write permission. Connections are 0-2; sources 1-3.
    uint32_t GetConfigSignature(uint8_t kind) const;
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

    // Commands from the PCs (source 1-3) and the front panel (source 0), addressed like parameters: the
    // parameter number is the command, the sub-index its argument. Echoed to every PC before it runs.
    void RunCommand(uint32_t addrClass, uint32_t number, uint32_t command, uint16_t sub, uint16_t source);
    uint16_t GetHeatersPowerLimitSum() const;
    bool IsPowerBudgetKept() const;

    // Power-off. The button is served once per main-loop pass; the message screens go over the menu's node on
    // display. Answers 1 when not pressed, 0 when ignored (wake-up mode 1), else the state.
    uint8_t PowerButtonProcessing(MenuTree& tree);
    // 1 while a channel analyses, 2 while hot, 0 when the unit may switch off.
    uint8_t GetPowerOffState() const;

    // File transfers with the PCs: one upload (receive buffer) and one download (send buffer).
    static constexpr uint32_t kRecvBufferSize = FileTransfer::kRecvBufferSize;
    static constexpr uint32_t kSendBufferSize = FileTransfer::kSendBufferSize;
    static constexpr uint32_t kSendPartSize = FileTransfer::kSendPartSize;
    using SendFilePart = FileTransfer::SendFilePart;

    // Firmware: the boards' and the unit's own. The bus, the flash partition, the removable media and the
    // clock the copier pauses on are wired by the start-up; what is not wired is refused.
    platform::BusDevice* GetBus() const { return bus; }
    platform::FlashPartition* GetFlash() const { return flash; }
    platform::Mounts* GetMounts() const { return mounts; }
    platform::Clock* GetPlatformClock() const { return platformClock; }
    // The same for a board from a PC command or row of `source`; a power module first switches its heaters' relay
    // off. The mode that writes the upload is refused, the upload left as it is, when the upload is not that PC's.
    void ProgramBoard(CDevice* board, uint8_t mode, uint16_t source);
    // Command 758 for a board (null: none) from `source`: programmed from the upload, which is then ended and
    // freed; refused, the upload left as it is, when the upload is not that PC's.
    void ProgramBoardFromUpload(CDevice* board, uint16_t source);
    // The board-programming node's list of a board's firmware files on the USB stick: asked as the operator
    // enters, the stick is mounted and read on the card's worker; Take hands the version texts over once,
    // when the worker has them for the last board asked.
    void AskUsbFirmwareList(uint16_t position);
    bool TakeUsbFirmwareList(uint16_t position, std::vector<std::string>& titles);

private:
    static bool IsFirmwareCommand(uint32_t command);
    void RunFirmwareCommand(uint32_t command, uint32_t number, uint16_t sub, uint16_t source);
    // A board's firmware from its "/root/" file, or from the USB stick's file for it (found by `sub`); a board
    // without a file there leaves the command result as it was.
    void ProgramBoardFromRootFile(uint32_t number, uint16_t sub);
    void ProgramBoardFromUsb(uint32_t number, uint16_t sub);
    void SwitchPowerModuleOff(CDevice& powerModule);
    void NotifyBoardNumber(const CDevice& board);
    void RunElementCommand(CElement& element, uint32_t command, uint16_t sub, uint16_t source);
    void RunChannelMethod(CChannel& channel, uint16_t source);
    void RunInstrumentCommand(uint32_t command, uint16_t sub, uint16_t source);
    void RunPowerModuleCommand(uint32_t command, CDevice* board, uint16_t source);
    void RequestShutdown();
    // Boards stopped, log closed, counters (and, when flagged, the existing elements) saved.
    void StopAndSaveForPowerOff();
    void SaveForPowerOff();
    // The first board of kind 2 in the device list; null when there is none.
    CPowerModule* GetPowerModule() const;

    PcConnections connections;
    FileTransfer transfers;
    ElementRecords records;
    PowerOffState powerOff;
    ComPorts comPorts;
    MethodNames methods;
    std::unique_ptr<MethodIndex> methodIndex;
    NetworkAddresses addresses;
    UnitSettings settings;
    UnitStatus status;
    struct UsbFirmwareList {
        uint64_t asked = 0;  // which ask a list answers; only the last is shown
        uint16_t position = 0;
        bool ready = false;
        std::vector<std::string> titles;
    } usbFirmwareList;  // before the worker, whose queue may still answer into it as it stops
    // Before the worker, whose queued saves still take their marks as it stops.
    mutable UnreadStateFiles unreadStateFiles;
    // A service the panel hands out, not state of the panel: const readers queue through it too.
    mutable FileWriter fileWriter;
    MethodFileChanged methodFileChanged;
    MethodFileRemoved methodFileRemoved;
};


// The switch-off step: the power-off request to the signals board (sent when the saves queued before it have
// landed), the power-off screen, the PCs told. It saves nothing itself.
void PowerOff(MenuTree& tree, CPanel& panel);
