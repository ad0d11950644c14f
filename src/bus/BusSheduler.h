// The one thread that talks to the boards while the unit runs, on a plan that spreads the bus load.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/CycleStats.h"
#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/Stop.h"
#include "platform/Threads.h"

class CAdapter;
class CAmplifier;
class CDetector;
class CFuncRegulator;
class CPanel;
class CPowerModule;
class NameDictionary;

// The one thread that talks to the boards while the unit runs. Every 90 ms it takes mainMutex and serves
// the boards due in this cycle (0-9, a super-cycle of 900 ms; each kind has its own plan so the bus load is
// spread), counts their read errors and removes a board that stopped answering; cycle 0 ends with the search
// for a board plugged in meanwhile. busMutex is held only inside one board step.
class CBusSheduler {
public:
    static constexpr uint64_t kPeriodMicros = 90000;
    static constexpr uint8_t kCycles = 10;
    // A pass that starts more than this many hundredths after the previous one serves every amplifier.
    static constexpr uint32_t kLateHundredths = 30;
    // Consecutive failed reads a board survives.
    static constexpr uint8_t kMaxReadErrors = 10;
    static constexpr int kPriority = 99;
    static constexpr uint8_t kThreadMark = 8;
    // The event of a board removed after its failed reads, and its source.
    static constexpr uint32_t kEventLost = 1401;
    static constexpr uint32_t kLostSource = 17;

    CBusSheduler(platform::BusDevice& bus, platform::Mutex& busMutex, CAdapter& adapter, CPanel& panel,
                 platform::Mutex& mainMutex);
    CBusSheduler(const CBusSheduler&) = delete;
    CBusSheduler& operator=(const CBusSheduler&) = delete;
    ~CBusSheduler() { Stop(); }

    platform::BusDevice& GetBus() const { return bus; }
    platform::Mutex& GetBusMutex() const { return busMutex; }
    CAdapter& GetAdapter() const { return adapter; }
    CPanel& GetPanel() const { return panel; }
    platform::Mutex& GetMainMutex() const { return mainMutex; }

    // Wiring, before Start: the clock the period runs on and the threads to start it with.
    void SetPlatform(platform::Clock& clock, platform::Threads& threads) {
        platformClock = &clock;
        threads_ = &threads;
    }
    // Starts the bus thread at FIFO priority 99. A failed start is said on the console; the unit then runs
    // without bus traffic.
    void Start();
    // Ends the bus thread and waits for it (tests and the host program's exit).
    void Stop();

    // What the thread does before its first pass: the amplifiers' log names, cycle 0, the poll slots and the
    // time of the "previous" pass.
    void Prepare();
    // One pass for the current cycle; the cycle advances after it. Answers the deadline of the next pass.
    // An exception leaves both locks released and the cycle where it was.
    uint64_t Pass();
    uint8_t GetCycle() const { return cycle; }

    void AssignChannelNumbers();
    // While AssignChannelNumbers runs: the next poll slot of the frequency code's numbering.
    uint8_t NextPollSlot(uint8_t frequencyCode);
    void AmpProcessing(CAmplifier& board);

    // The steps the boards' turns (CDevice::ServeCycle) take in the pass under way.
    // Serves the amplifier at `position` and removes it when its reads kept failing; true when it was removed.
    bool AmplifierStep(CAmplifier& board, size_t position);
    // The power module's control step, in its cycles or when the panel asked for one.
    void PowerModuleStep(CPowerModule& board);
    // The first functional-regulator board of the pass serves them all when its gas-board slot is due.
    void FuncRegulatorsStep(const CFuncRegulator& first);

    void FuncRegulatorsProcessing();
    CFuncRegulator* GetFuncRegulator(uint8_t n);
    uint8_t GetFuncRegulatorsCount() const;
    // Takes the board at that position out of the device list, with the elements it carries, onto the
    // removal list.
    void RemoveDevice(CDevice& board, size_t position);
    // One hot-plug search at the lowest free address.
    void SearchProc();

    static bool IsAmpSlot(uint8_t frequencyCode, uint8_t slot, uint8_t cycle);
    static bool IsModuleSlot(uint8_t gasBoardNumber, uint8_t cycle);
    static bool IsPowerModuleSlot(uint8_t cycle);

    // Wiring: the device short names a board's lost entry is named by; a board removed before (or without)
    // them is named by the fallback.
    void SetDevNames(const NameDictionary& names) { devNames = &names; }

    // The power module's control step; tests put a recorder in its place.
    void SetPowerModuleStep(std::function<void(CPowerModule&)> step) { powerModuleStep = std::move(step); }

    // Timing of the passes (planned by the previous pass's deadline) and of the power module's steps (planned
    // by the plan of their pass; they come every other cycle), on the platform clock. Nothing is recorded
    // without one.
    const CycleStats& GetPassStats() const { return passStats; }
    const CycleStats& GetPowerStepStats() const { return powerStepStats; }
    CycleStats& GetPassStats() { return passStats; }
    CycleStats& GetPowerStepStats() { return powerStepStats; }

private:
    void ThreadBody();
    void ServeBoards(bool late);
    void WriteDac(CAmplifier& board);
    // The steps of AmpProcessing, under the bus lock.
    void FollowSourceState(CAmplifier& board, CDetector* detector, uint32_t element);
    void ServeBridgeBoard(CAmplifier& board, CDetector* detector, uint32_t element);
    void ReadBridgeStatus(CAmplifier& board, CDetector* detector, uint32_t element, uint8_t status);
    void ReadAmpCount(CAmplifier& board, const std::string& name);
    // Removes the board at `position` when its reads kept failing, with the event, the lost entry and cooling.
    void RemoveAfterReadErrors(CDevice& board, size_t position);
    uint32_t ClockHundredths() const;
    uint32_t ClockSeconds() const;

    platform::BusDevice& bus;
    platform::Mutex& busMutex;
    CAdapter& adapter;
    CPanel& panel;
    platform::Mutex& mainMutex;

    platform::Clock* platformClock = nullptr;
    platform::Threads* threads_ = nullptr;
    platform::Thread thread_;
    platform::StopToken stop_;
    std::function<void(CPowerModule&)> powerModuleStep;
    const NameDictionary* devNames = nullptr;

    // Kept by the thread from pass to pass.
    uint8_t cycle = 0;
    // The next poll slot of each numbered frequency code (0-6) while AssignChannelNumbers runs.
    std::array<uint8_t, 7> pollSlots{};
    // The pass under way: it started late (every amplifier is served), and the functional regulators still
    // wait for their turn.
    bool passLate = false;
    bool funcRegulatorsPending = false;
    uint32_t previousTime = 0;
    uint64_t deadline = 0;
    // The plan of the pass under way (its start when the previous pass left none).
    uint64_t passPlanned = 0;
    CycleStats passStats{kPeriodMicros};
    CycleStats powerStepStats{2 * kPeriodMicros};
};
