#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Threads.h"

class ActivityMark;

// The running clock of the instrument in hundredths of a second, kept by the TimeProc thread from the
// process tick counter. Written only by TimeProc, read by every thread without a lock.
class ClockThread {
public:
    static constexpr uint64_t kPassMicros = 100000;
    static constexpr uint8_t kActivityCode = 7;

    ClockThread() = default;
    ClockThread(const ClockThread&) = delete;
    ClockThread& operator=(const ClockThread&) = delete;
    ~ClockThread() { Stop(); }

    // Wiring, before Start.
    void SetPlatform(platform::Clock& clock, platform::Threads& threads) {
        platformClock_ = &clock;
        threads_ = &threads;
    }
    void SetName(const std::string& name) { name_ = name; }
    // The log's activity mark.
    void SetLog(ActivityMark& log) { log_ = &log; }
    void SetBase(uint32_t base) { base_ = base; }

    // Starts TimeProc once. A failed start is reported and may be tried again.
    void Start();
    // Ends TimeProc and waits for it; the clock keeps its value. Afterwards it holds nothing of the
    // platform, which may end; wire it again before another Start.
    void Stop();

    uint32_t GetTime() const { return clock.load(std::memory_order_relaxed); }
    uint32_t GetValueInSecondsOnly() const { return GetTime() / 100; }
    uint32_t GetHours() const { return GetTime() / 360000; }
    uint32_t GetMinutesOfHour() const { return (GetTime() % 360000) / 6000; }
    uint32_t GetSecondsOfMinute() const { return (GetTime() % 6000) / 100; }
    uint32_t GetTenths() const { return (GetTime() % 100) / 10; }

    void ReportStage(const std::string& text);

private:
    void TimeProc();

    std::atomic<uint32_t> clock{0};
    uint32_t base_ = 0;
    std::atomic<uint8_t> started{0};
    std::string name_;
    ActivityMark* log_ = nullptr;
    platform::Clock* platformClock_ = nullptr;
    platform::Threads* threads_ = nullptr;
    platform::Thread thread_;
    platform::StopToken stop_;
};
