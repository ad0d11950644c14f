// The analysis channel: its stages, start sources, method times and the elements it runs, the unit around
// which analyses are run.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/BoundedQueue.h"
#include "base/CheckedIndex.h"
#include "model/Element.h"
#include "model/TimeValue.h"
#include "platform/Mutex.h"

class ClockThread;
class CClapan;
class CDetector;
class CExtDev;
class CGasIndicator;
class CInjector;
class CSingleTherm;
class CTap;
class CVaporizer;
struct RestoreReading;

// Stages of a channel. 3 is only shown while a flame ignites; 5 and 7 are never stored.
enum ChannelStage : uint8_t {
    STAGE_OFF = 0,
    STAGE_PREPARATION = 1,
    STAGE_WAIT_START = 2,
    STAGE_BURNING = 3,
    STAGE_READY = 4,
    STAGE_BLOWING = 6,
    STAGE_ECONOMY = 7,
    STAGE_COOLING = 8,
    STAGE_ANALYSIS = 9,
};

// What requests (or requested) the start of an analysis. An accessory starts with the number of its link
// port (0-6), which shares codes 3-6.
enum StartSource : uint8_t {
    START_SOURCE_EXT_1 = 3,
    START_SOURCE_EXT_2 = 4,
    START_SOURCE_PANEL = 5,
    START_SOURCE_PANEL_EXT_1 = 6,
    START_SOURCE_PANEL_EXT_2 = 7,
    START_SOURCE_SOFT = 8,
};

// The method times of a channel for one method slot.
class ChannelMethod {
public:
    static constexpr uint32_t kDefaultAnalysisTime = 360000;  // one hour

    TimeValue& GetAnalysisTime() { return AnalysisTime; }
    const TimeValue& GetAnalysisTime() const { return AnalysisTime; }
    TimeValue& GetWaitingTime() { return WaitingTime; }
    const TimeValue& GetWaitingTime() const { return WaitingTime; }
    TimeValue& GetBlowingTime() { return BlowingTime; }
    const TimeValue& GetBlowingTime() const { return BlowingTime; }
    TimeValue& GetEquilibrTime() { return EquilibrTime; }
    const TimeValue& GetEquilibrTime() const { return EquilibrTime; }
    uint8_t GetPrelaunch() const { return Prelaunch; }
    void SetPrelaunch(uint8_t v) { Prelaunch = v; }
    uint8_t GetBlowing() const { return Blowing; }
    void SetBlowing(uint8_t v) { Blowing = v; }

private:
    TimeValue AnalysisTime{kDefaultAnalysisTime};
    TimeValue WaitingTime;
    TimeValue BlowingTime;
    TimeValue EquilibrTime;
    uint8_t Prelaunch = 0;
    uint8_t Blowing = 0;
};

// An analysis channel: the elements it runs (owned by the chromatograph), its stage record, six method copies,
// its start number and source, the runtime cycle's flags, and the detector data waiting for its data file.
// Channels are kept by value, so a channel is copyable; a copy gets a lock of its own.
class CChannel : public CElement {
public:
    // A position in the element list is remembered in a byte, and kinds are counted with one.
    static constexpr uint16_t kMaxElements = 255;
    static constexpr size_t kDetSaveDataCapacity = 1024;

    explicit CChannel(ClockThread* clock);
    CChannel(const CChannel&) = default;
    CChannel& operator=(const CChannel&) = default;
    ~CChannel() override = default;

    // EqualNumber + 1, wrapping at 16 bits.
    uint16_t GetCompNumber() override;
    void CopyMethod(uint8_t destination, uint8_t source) override;

    // Method copies; a slot above 5 reads slot 0 and is never written.
    void SetMethod(uint8_t slot, const ChannelMethod& method);
    ChannelMethod& GetMethod(uint8_t slot);
    // Empties the slot of the channel and of every element it runs. Callers pass slots 0-5; others do nothing.
    void ResetMethod(uint8_t slot);
    TimeValue& GetEconomyTime() { return EconomyTime; }

    // Element list. A full list refuses the element (false).
    bool AddElement(CElement* element);
    void RemoveElement(CElement* element);
    void RemoveElementAt(uint16_t position);
    bool HasElement(const CElement* element) const;
    bool HasElement(uint32_t uniqueNumber) const;
    CElement* GetElement(uint16_t position);
    uint16_t GetElementsCount() const { return static_cast<uint16_t>(elements.size()); }

    // The n-th listed element of a kind; none throws (the vaporizer lookup too, unlike the chromatograph's).
    CTap* GetTap(uint16_t n);
    CClapan* GetClapan(uint16_t n);
    CVaporizer* GetVaporizer(uint16_t n);
    CDetector* GetDetector(uint16_t n);
    CExtDev* GetExtDev(uint16_t n);
    CGasIndicator* GetGasIndicator(uint16_t n);
    CInjector* GetInjector(uint16_t n);
    CSingleTherm* GetSingleTherm(uint16_t n);
    uint16_t GetTapsCount() const { return CountOfType(TYPE_TAP); }
    uint16_t GetClapansCount() const { return CountOfType(TYPE_CLAPAN); }
    uint16_t GetVaporizersCount() const { return CountOfType(TYPE_VAP); }
    uint16_t GetDetectorsCount() const { return CountOfType(TYPE_DET); }
    uint16_t GetExtDevsCount() const { return CountOfType(TYPE_ED); }
    uint16_t GetGasIndicatorsCount() const { return CountOfType(TYPE_GI); }
    uint16_t GetInjectorsCount() const { return CountOfType(TYPE_INJ); }
    uint16_t GetSingleThermsCount() const { return CountOfType(TYPE_ST); }

    uint16_t GetFlameDetectorsCount();
    // Null when the channel has fewer flame detectors.
    CDetector* GetFlameDetector(uint16_t n);
    // Position among the flame detectors of the one carried by that board; 0 when none is.
    uint16_t GetFlameDetectorIndex(uint32_t boardUniqueNumber);
    bool HasDetectorWithoutThermostat();
    bool HasNPD();
    bool HasConnectedExtDev();
    CExtDev* GetConnectedExtDev();
    bool HasBoardTapOrExtDev();

    // Start, counter and series.
    void SetStartNumber(uint8_t n) { StartNumber = n; }
    uint8_t GetStartNumber() const { return StartNumber; }
    void SetStartSource(uint8_t s) { StartSourceValue = s; }
    uint8_t GetStartSource() const { return StartSourceValue; }
    void SetCounter(uint32_t n) { Counter = n; }
    uint32_t GetCounter() const { return Counter; }
    void IncCounter() { ++Counter; }
    // A new start time stamp makes an older tap start time invalid.
    void SetStartTime(uint32_t t) {
        StartTime = t;
        TapStartTimeValid = 0;
    }
    uint32_t GetStartTime() const { return StartTime; }
    void SetTapStartTime(uint32_t t) { TapStartTime = t; }
    uint32_t GetTapStartTime() const { return TapStartTime; }
    void SetTapStartTimeFlag(uint8_t v) { TapStartTimeValid = v; }
    uint8_t IsTapStartTime() const { return TapStartTimeValid; }
    void SetSeries(uint8_t v) { Series = v; }
    uint8_t GetSeries() const { return Series; }

    // Stage record.
    void SetStage(uint8_t stage) { Stage = stage; }
    uint8_t GetStage() const { return Stage; }
    void SetSubStage(uint8_t subStage) { SubStage = subStage; }
    uint8_t GetSubStage() const { return SubStage; }
    void MarkStageStart();
    void MarkAnalysisStart();
    uint32_t GetStageSeconds() const { return GetStageHundredths() / 100; }
    uint32_t GetStageHundredths() const;
    // From the analysis start while an analysis runs past its time, else from the stage start.
    TimeValue GetStageTime() const;
    uint8_t GetBurningMode() const { return BurningMode; }

    // Stage moves. Times are whole seconds of the running clock. RunMethod, RunCooling and RunBlowing answer 1.
    uint8_t RunMethod(uint32_t t, uint8_t keepBlowingRun);
    void SwitchOff();
    uint8_t RunCooling(uint32_t t);
    uint8_t RunBlowing(uint32_t t);
    // Puts the regulators of every kind but the detectors into or out of their burning mode, once per change.
    void SetBurningMode(uint8_t on);
    void GoToReady();
    void GoToWaitStart();
    void GoToPreparation();
    // Releases the programmes held at their end; the valves follow at once, or once the column is near its set
    // point when the channel has one (valve prelaunch pending).
    void Prelaunch(uint32_t t);
    void PrelaunchValves(uint32_t t);
    // The stage the panel, the LEDs, the accessories and the PCs are shown.
    uint8_t GetDisplayStage();

    // Readiness tests. IsNotReady writes through `blocking` whether a blocking reason held.
    uint8_t IsNotReady(uint8_t extInput1, uint8_t extInput2, uint8_t supplyGood, uint8_t pcConnected,
                       uint8_t* blocking);
    uint8_t IsGasReady();
    uint8_t HasPrelaunch();
    // Some element of the channel has a time programme in the working method (slot 0).
    bool HasPrograms();
    // Renews the ignition times of burning flames.
    uint8_t IsIgnitionAllowed(uint32_t t);
    uint8_t AreFlameDetectorsHot(float limit);
    uint8_t IsBurning();

    // The analysis run.
    uint8_t StartAnalysis(uint32_t t);
    uint8_t ProcessPrograms(uint32_t t);
    uint8_t AreProgramsFinished();
    uint8_t StopAnalysis(uint32_t t);

    // Readiness and run flags.
    void SetReady(uint8_t v) { Ready = v; }
    uint8_t IsReady() const { return Ready; }
    void SetLastReadyTime(uint32_t t) { LastReadyTime = t; }
    uint32_t GetLastReadyTime() const { return LastReadyTime; }
    void SetNotReadyTime(uint32_t t) { NotReadyTime = t; }
    uint32_t GetNotReadyTime() const { return NotReadyTime; }
    void SetPrelaunched() { Prelaunched = 1; }
    void ClearPrelaunched() { Prelaunched = 0; }
    uint8_t IsPrelaunched() const { return Prelaunched; }
    void SetValvePrelaunchPending(uint8_t v) { ValvePrelaunchPending = v; }
    uint8_t IsValvePrelaunchPending() const { return ValvePrelaunchPending; }
    void SetBlowingRun() { BlowingRun = 1; }
    void ClearBlowingRun() { BlowingRun = 0; }
    uint8_t IsBlowingRun() const { return BlowingRun; }
    void SetExtReadyRequest(uint8_t v) { ExtReadyRequest = v; }
    uint8_t IsExtReadyRequest() const { return ExtReadyRequest; }
    void SetPassportPermit(uint8_t v) { PassportPermit = v; }
    uint8_t GetPassportPermit() const { return PassportPermit; }
    // Per PC connection 0-2; another index is ignored and reads 0.
    void SetReportedPassportPermit(uint8_t connection, uint8_t v) { WriteAt(ReportedPassportPermit, connection, v); }
    uint8_t GetReportedPassportPermit(uint8_t connection) const { return ReadAt(ReportedPassportPermit, connection); }
    void SetEndSignal() { EndSignal = 1; }
    void ClearEndSignal() { EndSignal = 0; }
    uint8_t IsEndSignal() const { return EndSignal; }

    // Detector data file and queue.
    void SetDetSaveFileName(const std::string& name) { DetSaveFileName = name; }
    std::string GetDetSaveFileName() const { return DetSaveFileName; }
    void SetDetSaveFileHandle(int32_t fd) { DetSaveFileHandle = fd; }
    int32_t GetDetSaveFileHandle() const { return DetSaveFileHandle; }
    void ClearDetSaveFileHandle() { DetSaveFileHandle = kNoFile; }
    void SetDetSaveFileOpened(uint8_t v) { DetSaveFileOpened = v; }
    uint8_t IsDetSaveFileOpened() const { return DetSaveFileOpened; }
    void SetSavingDetCount(uint16_t n) { SavingDetCount = n; }
    uint16_t GetSavingDetCount() const { return SavingDetCount; }
    void DecSavingDetCount() { --SavingDetCount; }
    void SetLastDetSaveFileName(const std::string& name) { LastDetSaveFileName = name; }
    std::string GetLastDetSaveFileName() const { return LastDetSaveFileName; }
    // Closes the data file when it is open and keeps its name for a later restore.
    void CloseDetSaveFile();
    // Appends a copy unless 1024 records wait; a full queue drops the record.
    void PushDetSaveData(const std::string& record);
    size_t GetDetSaveDataCount() const;
    // The oldest record, which leaves the queue; nothing when the queue is empty.
    std::optional<std::string> PopDetSaveData();

    // Restore of saved data to a PC.
    void SetRestoreRequest() { RestoreRequest = 1; }
    void ClearRestoreRequest() { RestoreRequest = 0; }
    uint8_t IsRestoreRequest() const { return RestoreRequest; }
    // The restore's file as read so far (the restore's own type); none while no restore reads.
    const std::shared_ptr<RestoreReading>& GetRestoreReading() const { return restoreReading; }
    void SetRestoreReading(std::shared_ptr<RestoreReading> reading) { restoreReading = std::move(reading); }
    uint8_t IsRestoreFileOpened() const { return restoreReading != nullptr ? 1 : 0; }

    ClockThread* GetClock() const { return Clock; }

private:
    static constexpr int32_t kNoFile = -1;

    // A lock that a copied channel does not share: the copy starts with a fresh, unlocked one.
    struct DataLock {
        DataLock() = default;
        DataLock(const DataLock&) {}
        DataLock& operator=(const DataLock&) { return *this; }
        platform::Mutex mutex{platform::Mutex::Rank::Other, "channelDataMutex"};
    };

    uint16_t CountOfType(uint16_t type) const;
    // The n-th listed element of the type, or null.
    CElement* FindOfType(uint16_t type, uint16_t n) const;
    template <typename Kind>
    Kind* Lookup(uint16_t type, uint16_t n, const char* line, const char* thrown) const;
    uint32_t Now() const;
    // The carrier and split set points of capillary split inlets are held after a run that ended hot.
    void FreezeSplitFlows();

    TimeValue EconomyTime;
    uint8_t Series = 0;
    uint32_t LastReadyTime = 0;
    uint32_t NotReadyTime = 0;
    uint8_t Ready = 1;
    uint8_t Stage = STAGE_OFF;
    uint8_t SubStage = 0;
    std::array<ChannelMethod, kMethodSlotCount> Methods{};
    ClockThread* Clock = nullptr;
    uint32_t StageStart = 0;
    uint32_t AnalysisStart = 0;
    uint8_t StartNumber = 0;
    std::deque<CElement*> elements;
    std::string DetSaveFileName;
    int32_t DetSaveFileHandle = kNoFile;
    uint8_t DetSaveFileOpened = 0;
    uint16_t SavingDetCount = 0;
    BoundedQueue<std::string, kDetSaveDataCapacity> DetSaveData;
    mutable DataLock DetSaveDataLock;
    std::string LastDetSaveFileName;
    std::shared_ptr<RestoreReading> restoreReading;
    uint8_t RestoreRequest = 0;
    uint8_t Prelaunched = 0;
    uint8_t ValvePrelaunchPending = 0;
    uint32_t Counter = 0;
    uint8_t BlowingRun = 0;
    uint8_t BurningMode = 0;
    uint32_t StartTime = 0;
    uint8_t StartSourceValue = START_SOURCE_SOFT;
    uint32_t TapStartTime = 0;
    uint8_t TapStartTimeValid = 0;
    uint8_t ExtReadyRequest = 0;
    uint8_t EndSignal = 0;
    uint8_t PassportPermit = 0;
    std::array<uint8_t, kComputerCount> ReportedPassportPermit{};
};
