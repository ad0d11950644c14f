// The instrument's running clock in hundredths of a second, kept by its own thread, that every "how long"
// of the model is measured on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Threads.h"

class ActivityMark;

// Whole seconds from `then` to `now`, both read from ClockThread::GetValueInSecondsOnly. Every "how long
// since" in whole seconds goes through here, so all of them survive the wrap of the count alike.
constexpr uint32_t SecondsElapsed(uint32_t then, uint32_t now) { return now - then; }

// The running clock of the instrument in hundredths of a second, kept by the TimeProc thread from the
// process tick counter. Written only by TimeProc, read by every thread without a lock.
// The count is kept in 64 bits: 32 bits of hundredths wrap after about 497 days, and whole seconds taken
// from them would then fall back to 0 from 42,949,672 instead of wrapping at 2^32 as a difference needs.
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

    // Hundredths, wrapping at 32 bits: fit for differences of hundredths only.
    uint32_t GetTime() const { return static_cast<uint32_t>(Hundredths()); }
    // Whole seconds; they wrap at 2^32 like any counter, so take differences through SecondsElapsed.
    uint32_t GetValueInSecondsOnly() const { return static_cast<uint32_t>(Hundredths() / 100); }
    uint32_t SecondsSince(uint32_t then) const { return SecondsElapsed(then, GetValueInSecondsOnly()); }
    // The same with the hundredths of the current second, from one reading of the clock.
    double SecondsSinceWithHundredths(uint32_t then) const {
        const uint64_t now = Hundredths();
        return SecondsElapsed(then, static_cast<uint32_t>(now / 100)) + static_cast<double>(now % 100) / 100.0;
    }
    uint32_t GetHours() const { return static_cast<uint32_t>(Hundredths() / 360000); }
    uint32_t GetMinutesOfHour() const { return static_cast<uint32_t>((Hundredths() % 360000) / 6000); }
    uint32_t GetSecondsOfMinute() const { return static_cast<uint32_t>((Hundredths() % 6000) / 100); }
    uint32_t GetTenths() const { return static_cast<uint32_t>((Hundredths() % 100) / 10); }

    void ReportStage(const std::string& text);

private:
    void TimeProc();
    uint64_t Hundredths() const { return clock.load(std::memory_order_relaxed); }

    // Lock-free on the instrument's 32-bit ARM too (a doubleword exclusive load).
    std::atomic<uint64_t> clock{0};
    uint32_t base_ = 0;
    std::atomic<uint8_t> started{0};
    std::string name_;
    ActivityMark* log_ = nullptr;
    platform::Clock* platformClock_ = nullptr;
    platform::Threads* threads_ = nullptr;
    platform::Thread thread_;
    platform::StopToken stop_;
};
