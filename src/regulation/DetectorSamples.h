// The raw and filtered sample streams of a detector, in fixed rings, so a stalled reader loses old points
// instead of memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/BoundedQueue.h"
#include "base/CheckedIndex.h"
#include "model/Element.h"
#include "regulation/SmoothingWindow.h"

// One sample of a detector's raw or filtered stream.
struct SampleRecord {
    uint32_t code = 0;      // data word with bits 24-31 and 0-3 cleared
    float value = 0.0f;
    uint8_t RunFlag = 0;    // bit 0 of the data word: the board's view of a running analysis
    uint8_t StartMark = 0;  // set by TimeCheat from the analysis start on
    uint8_t sequence = 0;   // the board's message sequence byte (counts modulo 128)
    uint32_t time = 0;      // time stamp of the reply; wraps at 65536
};

// Fixed ring of N records, oldest first. A push into a full ring drops the oldest, so a reader that stalls
// costs no more than N records and always finds the newest ones.
template <typename T, size_t N>
class SampleRing {
    static_assert((N & (N - 1)) == 0, "the ring size must be a power of two");

public:
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() { head = count = 0; }
    T& operator[](size_t i) { return items[(head + i) & (N - 1)]; }
    const T& operator[](size_t i) const { return items[(head + i) & (N - 1)]; }

    // True when the oldest record made room.
    bool PushKeepNewest(const T& item) {
        const bool full = count == N;
        if (full) {
            head = (head + 1) & (N - 1);
            --count;
        }
        items[(head + count) & (N - 1)] = item;
        ++count;
        return full;
    }
    // Takes the oldest; the ring must not be empty.
    T PopFront() {
        T item = items[head];
        head = (head + 1) & (N - 1);
        --count;
        return item;
    }

private:
    std::array<T, N> items{};
    size_t head = 0;
    size_t count = 0;
};

// The signal path of one detector after conversion: three raw and three filtered queues, one per PC connection,
// the smoothing window that feeds the filtered ones, the run-flag bytes each stream reports, and the queue of
// values waiting for the data saver. The sample lock guards the raw and filtered queues between the bus
// thread that adds and the sending threads that pop; everything else runs under the model lock.
class DetectorSamples {
public:
    static constexpr size_t kQueueCapacity = 1024;
    static constexpr size_t kSaveCapacity = 1024;

    // Queues `missed` straight-line fill-ins from `previous` towards `value`, then the point itself. Every
    // record shares the code, flags, sequence and time of `record`; the window sees `value` every time.
    void AddPoint(SampleRecord record, float previous, float value, uint8_t missed, bool useFilter);
    // Appends one record to the three raw queues and, with the filter on, the window's output for input u
    // to the three filtered queues.
    void AddSample(SampleRecord record, double u, bool useFilter);

    void SpreadSampleTimes(uint8_t n);
    bool TimeCheat(uint8_t connection, uint32_t startTime, uint16_t window);

    float PopRawSample(uint8_t connection);
    float PopFilteredSample(uint8_t connection);
    uint32_t GetRawSampleCount(uint8_t connection) const;
    uint32_t GetFilteredSampleCount(uint8_t connection) const;
    // The raw record i of a connection, oldest first; null out of range.
    const SampleRecord* PeekRaw(uint8_t connection, size_t i) const;

    uint8_t GetRawFlagChange(uint8_t c) const { return ReadAt(rawFlagChange, c); }
    void ClearRawFlagChange(uint8_t c) { WriteAt(rawFlagChange, c, 0); }
    uint8_t GetFilteredFlagChange(uint8_t c) const { return ReadAt(filteredFlagChange, c); }
    void ClearFilteredFlagChange(uint8_t c) { WriteAt(filteredFlagChange, c, 0); }
    uint8_t GetRawFlag(uint8_t c) const { return ReadAt(rawFlag, c); }
    uint8_t GetFilteredFlag(uint8_t c) const { return ReadAt(filteredFlag, c); }

    void ClearSamples(uint8_t connection);

    // Points of a connection's raw and filtered queues since power-on: put in, taken out for the PC, and
    // lost in the queue (pushed out by newer ones or cleared).
    struct PointCounts {
        uint64_t queued = 0;
        uint64_t taken = 0;
        uint64_t dropped = 0;
    };
    PointCounts GetPointCounts(uint8_t connection) const;

    // Appends unless the save queue is full; answers whether the value was stored. A refused value is
    // counted.
    bool PushSaveValue(float value);
    // The oldest waiting value; 0.0 when none waits.
    float PopSaveValue() { return saveQueue.Pop(); }
    uint32_t GetSaveQueueSize() const { return static_cast<uint32_t>(saveQueue.Size()); }
    uint32_t GetSaveDropCount() const { return saveDrops; }

    const SmoothingWindow& GetWindow() const { return window; }

private:
    using Queue = SampleRing<SampleRecord, kQueueCapacity>;

    static void TakeFlag(uint8_t f, uint8_t& flag, uint8_t& change);
    // Takes the oldest record of a connection's queue under the sample lock; false when there is none.
    bool TakeOldest(std::array<Queue, kComputerCount>& queues, uint8_t connection, SampleRecord& record);

    SmoothingWindow window;
    std::array<Queue, kComputerCount> raw;
    std::array<Queue, kComputerCount> filtered;
    std::array<uint8_t, kComputerCount> rawFlagChange{};
    std::array<uint8_t, kComputerCount> rawFlag{};
    std::array<uint8_t, kComputerCount> filteredFlagChange{};
    std::array<uint8_t, kComputerCount> filteredFlag{};
    BoundedQueue<float, kSaveCapacity> saveQueue;
    uint32_t saveDrops = 0;
    std::array<PointCounts, kComputerCount> pointCounts{};
    mutable std::mutex sampleLock;
};

// The signal value of a data code for a detector subtype, with the board's hardware version and the ADC
// polarity and AAD range settings.
float ConvertDetectorCode(uint16_t subtype, uint32_t code, uint16_t hwVersion, uint8_t polarity, uint8_t range);
