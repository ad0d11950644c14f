// The instrument model: the chromatograph as the element that owns every other element, with its lookups,
// registers and whole-instrument operations.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "base/CheckedIndex.h"
#include "model/AmbientStore.h"
#include "model/Channel.h"
#include "model/Element.h"
#include "model/TimeValue.h"

class CClapan;
class CDetector;
class EventQueue;
class CDoor;
class CExtDev;
class CGasChannel;
class CGasIndicator;
class CInjector;
class CInPort;
class CMultiPosValve;
class CRegulator;
class CSingleTherm;
class CTap;
class CThermostat;
class CVaporizer;

// Which regulators a regulator lookup chooses: one subtype (0-2), detector or gas-module ones (3), injector or
// gas-module ones (4), or all of them (5). A selector numbers what it chooses from 0 without gaps, in the
// chromatograph's order, a selector of two subtypes its own subtype's regulators first, then the gas module's.
enum RegSelector : uint8_t {
    REG_SELECT_DET = 0,
    REG_SELECT_INJ = 1,
    REG_SELECT_GM = 2,
    REG_SELECT_DET_OR_GM = 3,
    REG_SELECT_INJ_OR_GM = 4,
    REG_SELECT_ALL = 5,
};

// An element and the gas index through which it reaches a gas channel.
struct ElementGasPair {
    CElement* element = nullptr;
    uint8_t gasIndex = 0;
};

// The instrument model: itself an element (unique number 0), it owns every other element in one queue per
// kind, numbers and names them, finds them by position, number and relation, and keeps the instrument-wide
// settings. Callers hold mainMutex. An element handed to an Add operation belongs to the chromatograph; a
// Remove operation takes it out of the model, clears the links other elements hold to it, and hands it back.
class CChromatograph : public CElement {
public:
    static constexpr uint16_t kMaxSingleTherms = 15;
    // The answer of AddSingleTherm when the element was not stored (it stays the caller's).
    static constexpr uint16_t kNotStored = 0xFFFF;
    // The answer of the lowest-free searches when every number is in use.
    static constexpr uint32_t kNoFreeNumber = 65535;

    CChromatograph();
    CChromatograph(const CChromatograph&) = delete;
    CChromatograph& operator=(const CChromatograph&) = delete;
    ~CChromatograph() override;
    void Accept(CElementVisitor& visitor) override { visitor.Visit(*this); }

    // Every element's own CopyMethod, in ascending order of unique numbers.
    void CopyMethod(uint8_t destination, uint8_t source) override;

    // Channels, kept by value.
    uint16_t AddChannel(const CChannel& channel);
    void RemoveLastChannel();
    CChannel& GetChannel(uint16_t position);
    uint16_t GetChannelsCount() const { return static_cast<uint16_t>(Channels.size()); }

    CElement& GetCommonElement(uint16_t position);
    uint16_t GetCommonElementsCount() const { return static_cast<uint16_t>(CommonElements.size()); }

    void AddThermostat(CThermostat* thermostat);
    std::unique_ptr<CThermostat> RemoveThermostat(CThermostat* thermostat);
    CThermostat* GetThermostat(uint16_t position);
    uint16_t GetThermostatsCount() const { return static_cast<uint16_t>(Thermostats.size()); }

    uint16_t AddTap(CTap* tap);
    std::unique_ptr<CTap> RemoveTap(CTap* tap);
    CTap* GetTap(uint16_t position);
    uint16_t GetTapsCount() const { return static_cast<uint16_t>(Taps.size()); }

    uint16_t AddClapan(CClapan* clapan);
    std::unique_ptr<CClapan> RemoveClapan(CClapan* clapan);
    CClapan* GetClapan(uint16_t position);
    uint16_t GetClapansCount() const { return static_cast<uint16_t>(Clapans.size()); }

    uint16_t AddVaporizer(CVaporizer* vaporizer);
    std::unique_ptr<CVaporizer> RemoveVaporizer(CVaporizer* vaporizer);
    // Out of range: prints and answers null.
    CVaporizer* GetVaporizer(uint16_t position);
    uint16_t GetVaporizersCount() const { return static_cast<uint16_t>(Vaporizers.size()); }

    void AddDoor(CDoor* door);
    std::unique_ptr<CDoor> RemoveDoor(CDoor* door);
    CDoor* GetDoor(uint16_t position);
    uint16_t GetDoorsCount() const { return static_cast<uint16_t>(Doors.size()); }

    uint16_t AddGasIndicator(CGasIndicator* indicator);
    std::unique_ptr<CGasIndicator> RemoveGasIndicator(CGasIndicator* indicator);
    CGasIndicator* GetGasIndicator(uint16_t position);
    uint16_t GetGasIndicatorsCount() const { return static_cast<uint16_t>(GasIndicators.size()); }

    uint16_t AddInjector(CInjector* injector);
    std::unique_ptr<CInjector> RemoveInjector(CInjector* injector);
    CInjector* GetInjector(uint16_t position);
    uint16_t GetInjectorsCount() const { return static_cast<uint16_t>(Injectors.size()); }

    uint16_t AddInPort(CInPort* inPort);
    std::unique_ptr<CInPort> RemoveInPort(CInPort* inPort);
    CInPort* GetInPort(uint16_t position);
    uint16_t GetInPortsCount() const { return static_cast<uint16_t>(InPorts.size()); }

    uint16_t AddDetector(CDetector* detector);
    std::unique_ptr<CDetector> RemoveDetector(CDetector* detector);
    CDetector* GetDetector(uint16_t position);
    uint16_t GetDetectorsCount() const { return static_cast<uint16_t>(Detectors.size()); }

    uint16_t AddExtDev(CExtDev* device);
    std::unique_ptr<CExtDev> RemoveExtDev(CExtDev* device);
    // Out of range: prints and answers null.
    CExtDev* GetExtDev(uint16_t position);
    uint16_t GetExtDevsCount() const { return static_cast<uint16_t>(ExtDevs.size()); }

    // Lookups over the whole instrument.
    CElement* GetElementByUniqueNumber(uint32_t uniqueNumber);
    CElement* GetElement(uint32_t uniqueNumber);
    CElement* GetElementByType(uint16_t type, uint16_t subType, uint32_t number);
    uint32_t GetElementsCount() const { return ElementsCount; }
    CChannel* GetAnalysisChannel();
    uint16_t GetVirtualTapsCount() const;
    uint8_t GetManualExtDevsCount() const;
    CExtDev* GetLastExtDev();
    CExtDev* GetExtDevByPortNumber(uint8_t port);
    CInjector* GetInjectorByInPort(const CInPort* inPort);
    CInPort* GetInPortByVaporizer(const CVaporizer* vaporizer);
    CInPort* GetInPortByTap(const CTap* tap);
    CInPort* GetInPortByValve(const CClapan* clapan);
    AmbientStore& GetAmbientStore() { return Ambient; }

    // Lowest numbers no element uses.
    uint32_t GetFirstFreeUniqueNumber();
    uint32_t GetFirstFreeExtDevNumber() const;
    uint32_t GetFirstFreeTapNumber() const;
    uint32_t GetFirstFreeVaporizerNumber() const;
    uint32_t GetFirstFreeSingleThermNumber() const;
    uint32_t GetFirstFreeGasIndicatorNumber() const;
    uint32_t GetFirstFreeInjectorNumber() const;
    uint32_t GetFirstFreeInPortNumber() const;
    uint32_t GetFirstFreeGasChannelNumber() const;
    uint32_t GetFirstFreeDetectorSubNumber(uint8_t subType) const;
    uint32_t GetFirstFreeDTPNumber() const;

    // Single thermostats (at most 15) and the column.
    uint16_t AddSingleTherm(CSingleTherm* single);
    std::unique_ptr<CSingleTherm> RemoveSingleTherm(CSingleTherm* single);
    CSingleTherm* GetSingleTherm(uint16_t position);
    uint16_t GetSingleThermsCount() const { return static_cast<uint16_t>(SingleTherms.size()); }
    CSingleTherm* GetColumnSingleTherm();
    // The column's measured temperature x 10000 and set point x 10; `asking` only names the caller in the
    // warning when there is no column.
    int32_t GetColumnTemp(uint16_t asking);
    int32_t GetColumnDesiredTemp(uint16_t asking);

    // Regulators.
    uint16_t AddRegulator(CRegulator* regulator);
    std::unique_ptr<CRegulator> RemoveRegulator(CRegulator* regulator);
    CRegulator* GetRegulator(uint16_t position);
    uint16_t GetRegulatorsCount() const { return static_cast<uint16_t>(Regulators.size()); }
    uint8_t GetRegCountByTypes(uint8_t selector) const;
    uint8_t GetRegCountByTypesAndCC(uint8_t selector, uint8_t channelCount) const;
    // Regulator `number` of the selector's numbering; null when the selector chooses fewer.
    CRegulator* GetRegByTypes(uint8_t selector, uint8_t number);
    // The regulator's number in the selector's numbering; the selector's count when it does not choose it.
    uint8_t GetRegNumberByTypes(uint8_t selector, const CRegulator* regulator) const;
    CRegulator* GetRegByPhysNumberWithBoard(uint16_t boardAndNumber);
    CRegulator* GetRegByPhysNumberWithBoard(uint8_t board, uint8_t numberOnBoard);

    // Start numbers and channels.
    int16_t GetAllChannelsNumber() const;
    int16_t GetNoChannelNumber() const;
    int16_t GetElementStartNumber(uint32_t uniqueNumber) const;
    uint8_t GetElementStage(uint32_t uniqueNumber);
    CChannel* GetChannelByElement(uint32_t uniqueNumber);
    CChannel* GetChannelByStartNumber(uint8_t startNumber);
    CChannel* GetStartChannel(uint8_t startNumber);

    // Lookups by a number.
    CTap* GetTapByPhysNumber(uint8_t number);
    CClapan* GetClapanByPhysNumber(uint8_t number);
    CDetector* GetDetectorByBoardUniqueNumber(uint32_t boardUniqueNumber);
    CThermostat* GetThermostatByPhysNumber(uint8_t heater);
    CThermostat* GetThermByPhysNumberWithBoard(uint16_t boardAndHeater);
    CVaporizer* GetVaporizerByThermPhysNumber(uint8_t heater);
    CSingleTherm* GetSingleThermByThermPhysNumber(uint8_t heater);
    CVaporizer* GetVaporizerByEqualNumber(uint16_t number);
    CTap* GetTapByEqualNumber(uint16_t number);
    CVaporizer* GetVaporizerByCompNumber(uint16_t number);
    CTap* GetTapByCompNumber(uint16_t number);
    CSingleTherm* GetSingleThermByCompNumber(uint16_t subType, uint16_t number);
    CMultiPosValve* GetMultiPosValveByPort(uint8_t index);
    CMultiPosValve* GetMultiPosValveByPortAndID(uint8_t index, uint8_t id);
    uint8_t GetThermostatsCountByType(uint8_t subType) const;
    CThermostat* GetThermostatByTypes(uint8_t subType, uint8_t number);

    // Which elements a thermostat heats (its unique number).
    uint16_t GetTapsCountByThermostat(uint32_t thermostat) const;
    uint16_t GetDetectorsCountByThermostat(uint32_t thermostat) const;
    uint16_t GetVaporizersCountByThermostat(uint32_t thermostat) const;
    uint16_t GetSingleThermsCountByThermostat(uint32_t thermostat) const;
    CTap* GetTapByThermostat(uint32_t thermostat, uint16_t n);
    CDetector* GetDetectorByThermostat(uint32_t thermostat, uint16_t n);
    CVaporizer* GetVaporizerByThermostat(uint32_t thermostat, uint16_t n);
    CSingleTherm* GetSingleThermByThermostat(uint32_t thermostat, uint16_t n);
    CExtDev* GetExtDevByThermostat(uint32_t thermostat);
    CElement* GetElementByThermostat(uint32_t thermostat);
    std::deque<CElement*> GetElementsByThermostat(uint32_t thermostat);

    // Which elements use a regulator or a gas channel (their unique numbers).
    CElement* GetElementByRegulator(uint32_t regulator, uint8_t* slot, uint8_t trace);
    CElement* GetChannelElementByRegulator(uint32_t regulator, uint8_t* slot);
    CElement* GetElementByGasChannel(uint32_t gasChannel, uint8_t* gasIndex);
    std::deque<ElementGasPair> GetElementsByGasChannel(uint32_t gasChannel);
    static void AddElementPair(std::deque<ElementGasPair>& list, CElement* element, uint8_t gasIndex);
    CGasChannel* GetGasChannelOfElement(CElement* element, uint8_t gasIndex);
    CThermostat* GetThermostatOfElement(CElement* element);

    // Clearing the links other elements hold to an element.
    void UnlinkRegulator(CRegulator* regulator, uint8_t keep, uint8_t keptSlot);
    void UnlinkVaporizer(CVaporizer* vaporizer);
    void UnlinkTap(CTap* tap);
    void UnlinkValve(CClapan* clapan);

    // Settings.
    uint8_t GetDataSaveEnable() const { return DataSaveEnable; }
    void SetDataSaveEnable(uint8_t v) { DataSaveEnable = v; }
    uint8_t GetWorkMode() const { return WorkMode; }
    void SetWorkMode(uint8_t v) { WorkMode = v; }
    TimeValue& GetTimeFailWait() { return TimeFailWait; }
    uint8_t GetSoundKeyboard() const { return SoundKeyboard; }
    void SetSoundKeyboard(uint8_t v) { SoundKeyboard = v; }
    uint8_t GetSoundStageReady() const { return SoundStageReady; }
    void SetSoundStageReady(uint8_t v) { SoundStageReady = v; }
    uint8_t GetSoundAtPowerOn() const { return SoundAtPowerOn; }
    void SetSoundAtPowerOn(uint8_t v) { SoundAtPowerOn = v; }
    uint8_t GetSoundStopAnalysis() const { return SoundStopAnalysis; }
    void SetSoundStopAnalysis(uint8_t v) { SoundStopAnalysis = v; }
    std::string GetAutoLoadMethodName() const { return AutoLoadMethodName; }
    void SetAutoLoadMethodName(const std::string& name) { AutoLoadMethodName = name; }
    std::string GetBlowingMethodName() const { return BlowingMethodName; }
    void SetBlowingMethodName(const std::string& name) { BlowingMethodName = name; }
    // A slot above 5 reads slot 0 and is never written.
    std::string GetMethodName(uint8_t slot) const;
    void SetMethodName(uint8_t slot, const std::string& name) { WriteAt(MethodSlotName, slot, name); }
    // Lines 0 and 1; another index reads 0 and is never written.
    uint8_t GetExtReadyInput(uint8_t index) const { return ReadAt(ExtReadyInput, index); }
    void SetExtReadyInput(uint8_t index, uint8_t state) { WriteAt(ExtReadyInput, index, state); }
    uint16_t GetTransPower() const { return TransPower; }
    void SetTransPower(uint32_t v) { TransPower = static_cast<uint16_t>(v); }
    uint8_t GetBurningRequest() const { return BurningRequest; }
    void SetBurningRequest(uint8_t v) { BurningRequest = v; }
    uint8_t IsBurning() const { return Burning; }
    void SetBurning(uint8_t v) { Burning = v; }
    uint8_t GetNotifyClass() const { return NotifyClass; }
    void SetNotifyClass(uint8_t v) { NotifyClass = v; }
    uint32_t GetCarrierGasTime() const { return CarrierGasTime; }
    void SetCarrierGasTime(uint32_t seconds) { CarrierGasTime = seconds; }
    float GetTTO() const { return TTO; }
    void SetTTO(float v) { TTO = v; }
    uint8_t IsAuxPresent() const { return AuxPresent; }
    void SetAuxPresent(uint8_t v) { AuxPresent = v; }
    uint8_t GetDACChecking() const { return DACChecking; }
    void SetDACChecking(uint8_t v) { DACChecking = v; }
    float GetDACValue() const { return DACValue; }
    void SetDACValue(float v) { DACValue = v; }
    uint8_t GetAdjustTime() const { return AdjustTime; }
    // Kept within 1-30.
    void SetAdjustTime(uint8_t v) { AdjustTime = ClampRegulationTime(v); }
    uint8_t GetErrorTime() const { return ErrorTime; }
    void SetErrorTime(uint8_t v) { ErrorTime = ClampRegulationTime(v); }
    uint8_t GetModel() const { return Model; }
    void SetModel(uint8_t v) { Model = v; }
    uint8_t IsBusEnabled() const { return BusEnabled; }
    void SetBusEnabled(uint8_t v) { BusEnabled = v; }

    // Whole-instrument operations. Times are whole seconds of the running clock; the run operations answer 1.
    uint8_t RunMethod(uint32_t t, uint8_t keepBlowingRun);
    // Reruns every channel that is neither off nor cooling, keeping its blowing run.
    uint8_t ReRunMethod(uint32_t t);
    uint8_t RunCooling(uint32_t t);
    // Every channel to STAGE_OFF without touching a programme.
    void ResetChannelStages();
    // 1 while some thermostat is 20 degrees or more above its maximum; posts event 1530 once per episode.
    uint8_t CheckTemp(EventQueue& events);
    bool IsMainSupplyVoltageOk();
    bool IsCarrierGasPresent();
    bool HasFlameDetector();
    // The lowest temperature of the channels' detectors (vaporizers) with thermostats; 1000.0 without any.
    float GetMinDetectorTemp();
    float GetMinVaporizerTemp();
    // The first channel holding a manual external device wired to external input 1 or 2.
    CChannel* GetChannelByExtPort(uint8_t input);
    bool IsExtPortChannelReady(uint8_t input);
    void PrintElements();

    // Column-head gas values: pressure (kPa), linear speed (cm/s) and column flow (ml/min) of a gas channel
    // that feeds a column, turned into one another (GasQuantity codes). Absolute pressures in tenths of a
    // pascal.
    uint32_t GetColumnOutletPressure(const CInjector& injector);
    uint32_t GetAtmosphericPressure();
    float CalcColumnGasForStep(const CGasChannel& gas, uint8_t methodSlot, float value, uint8_t source,
                               uint8_t target);
    float CalcColumnGasCurrent(const CGasChannel& gas, uint8_t target);
    float CalcColumnGasValue(const CGasChannel& gas, float value, uint8_t target);
    float CalcColumnGasCooling(const CGasChannel& gas, uint8_t source, uint8_t target);
    float CalcColumnGasEconomy(const CGasChannel& gas, uint8_t source, uint8_t target);
    float CalcColumnGasFrom(const CGasChannel& gas, float value, uint8_t source, uint8_t target);
    float CalcColumnGasMeasured(CElement* element, const CGasChannel& gas, uint8_t target, uint8_t regulatorSlot);

private:
    // The column of the element that uses `gas`, with the oven at its measured temperature or at step 0 of its
    // programme of `methodSlot`; 0.0 without an element.
    float CalcColumnGas(CElement* element, uint8_t gasSelector, const CGasChannel& gas, float value, uint8_t source,
                        uint8_t target, uint8_t methodSlot, bool programmeStart);

    template <typename T>
    using Queue = std::deque<std::unique_ptr<T>>;

    static uint8_t ClampRegulationTime(uint8_t v);
    // The element of a type (by its subtype where the type has several) with a component number; null when
    // there is none or the type has no elements of its own.
    CElement* FindElementOfType(uint16_t type, uint16_t subType, uint32_t number);
    // The links to a thermostat or an in-port that is leaving the model.
    void UnlinkThermostat(CThermostat* thermostat);
    void UnlinkInPort(CInPort* inPort);

    // Common steps of adding and removing an element of a pointer kind.
    template <typename T>
    uint16_t Append(Queue<T>& queue, T* element);
    void PlaceInChannelZero(CElement* element);
    void RemoveFromChannels(CElement* element);
    template <typename T>
    std::unique_ptr<T> EraseAt(Queue<T>& queue, uint16_t position);
    template <typename T>
    static int32_t PositionOf(const Queue<T>& queue, const T* element);
    template <typename T>
    static void RenumberByPosition(Queue<T>& queue);
    // Takes a stored element out of its queue, after `beforeErase` has cut its ties; null when not stored.
    template <typename T, typename BeforeErase>
    std::unique_ptr<T> TakeOut(Queue<T>& queue, T* element, BeforeErase beforeErase);

    std::unique_ptr<CGasIndicator> RemoveGasIndicatorAt(uint16_t position);
    std::unique_ptr<CInjector> RemoveInjectorAt(uint16_t position);
    std::unique_ptr<CInPort> RemoveInPortAt(uint16_t position);
    std::unique_ptr<CExtDev> RemoveExtDevAt(uint16_t position);
    std::unique_ptr<CDetector> RemoveDetectorAt(uint16_t position);

    // Visits the chromatograph and every element, gas channels included, in the order of the lookup by
    // unique number; stops when `visit` answers true (and answers true).
    template <typename Visit>
    bool ForEachElement(Visit visit);

    // Walks, in the order of the regulator and gas-channel queries, every element slot that can hold a
    // regulator (with the slot the queries report) or every gas channel an element reaches; stops when
    // `visit` answers true. `kindDone` hears the name of each kind as the walk leaves it.
    using RegulatorVisit = std::function<bool(CElement*, uint8_t slot, CRegulator*)>;
    bool ForEachRegulatorSlot(const RegulatorVisit& visit, const std::function<void(const char*)>& kindDone);
    using GasChannelVisit = std::function<bool(CElement*, uint8_t gasIndex, CGasChannel*)>;
    bool ForEachGasChannel(const GasChannelVisit& visit, uint8_t indicatorIndices);

    std::deque<CChannel> Channels;
    std::deque<CElement> CommonElements;
    Queue<CThermostat> Thermostats;
    Queue<CTap> Taps;
    Queue<CClapan> Clapans;
    Queue<CVaporizer> Vaporizers;
    Queue<CDoor> Doors;
    AmbientStore Ambient;
    Queue<CGasIndicator> GasIndicators;
    Queue<CInjector> Injectors;
    Queue<CInPort> InPorts;
    Queue<CDetector> Detectors;
    uint32_t ElementsCount = 1;
    Queue<CSingleTherm> SingleTherms;
    Queue<CRegulator> Regulators;
    Queue<CExtDev> ExtDevs;

    uint8_t DataSaveEnable = 0;
    uint8_t WorkMode = 0;
    TimeValue TimeFailWait{2000};
    uint8_t SoundKeyboard = 0;
    uint8_t SoundStageReady = 0;
    uint8_t SoundAtPowerOn = 0;
    uint8_t SoundStopAnalysis = 0;
    std::string AutoLoadMethodName;
    std::string BlowingMethodName;
    std::array<std::string, kMethodSlotCount> MethodSlotName{"1", "1", "1", "1", "1", "1"};
    std::array<uint8_t, 2> ExtReadyInput{};
    uint16_t TransPower = 600;
    uint8_t BurningRequest = 0;
    uint8_t Burning = 0;
    uint8_t NotifyClass = 0;
    uint32_t CarrierGasTime = 0;
    float TTO = 0.0f;
    uint8_t AuxPresent = 0;
    uint8_t DACChecking = 0;
    float DACValue = 0.0f;
    uint8_t AdjustTime = 10;
    uint8_t ErrorTime = 5;
    uint8_t Model = 0;
    uint8_t BusEnabled = 1;
};
