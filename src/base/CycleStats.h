// Timing figures of a periodic thread: lateness, duration and overruns of its passes, for the console and
// the benchmarks to show how the cycles keep their period.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

// Timing of a periodic pass, in microseconds: how late each pass started against its plan and how long it
// ran, and how many passes started a whole period late or more (overruns). Plain counters that tests and
// measurements read; nothing of the unit acts on them. One thread records, any thread may read (every
// counter is atomic). A fixed histogram, eight buckets per power of two, estimates the 99th percentile
// without keeping the passes: the estimate is the upper edge of its bucket, at most 1/8 above the truth.
class CycleStats {
public:
    static constexpr unsigned kSubBits = 3;
    static constexpr uint64_t kSubBuckets = uint64_t{1} << kSubBits;
    // Values from 2^36 µs (about 19 hours) up share the last bucket.
    static constexpr unsigned kTopBit = 36;
    static constexpr size_t kBuckets = (kTopBit - kSubBits + 1) * kSubBuckets;

    explicit CycleStats(uint64_t periodMicros) : period_(periodMicros) {}
    CycleStats(const CycleStats&) = delete;
    CycleStats& operator=(const CycleStats&) = delete;

    // One pass planned for `planned` that started at `start` and ended at `end`. A pass that started
    // early counts as on time.
    void Record(uint64_t planned, uint64_t start, uint64_t end) {
        const uint64_t lateness = start > planned ? start - planned : 0;
        const uint64_t duration = end > start ? end - start : 0;
        Bump(count_);
        if (lateness >= period_) {
            Bump(overruns_);
        }
        Raise(maxLateness_, lateness);
        Raise(maxDuration_, duration);
        Bump(lateness_[BucketOf(lateness)]);
        Bump(duration_[BucketOf(duration)]);
    }
    // Forgets every pass (a measurement that skips the start-up).
    void Reset() {
        for (std::atomic<uint64_t>* counter : {&count_, &overruns_, &maxLateness_, &maxDuration_}) {
            counter->store(0, std::memory_order_relaxed);
        }
        for (size_t i = 0; i < kBuckets; ++i) {
            lateness_[i].store(0, std::memory_order_relaxed);
            duration_[i].store(0, std::memory_order_relaxed);
        }
    }

    uint64_t Period() const { return period_; }
    uint64_t Count() const { return count_.load(std::memory_order_relaxed); }
    uint64_t Overruns() const { return overruns_.load(std::memory_order_relaxed); }
    uint64_t MaxLateness() const { return maxLateness_.load(std::memory_order_relaxed); }
    uint64_t MaxDuration() const { return maxDuration_.load(std::memory_order_relaxed); }
    // No more than this in 99 passes of 100 (0 before the first pass).
    uint64_t LatenessP99() const { return Percentile99(lateness_, MaxLateness()); }
    uint64_t DurationP99() const { return Percentile99(duration_, MaxDuration()); }

    static size_t BucketOf(uint64_t value) {
        if (value < kSubBuckets) {
            return static_cast<size_t>(value);
        }
        const unsigned top = static_cast<unsigned>(std::bit_width(value)) - 1;
        if (top >= kTopBit) {
            return kBuckets - 1;
        }
        const uint64_t sub = (value >> (top - kSubBits)) - kSubBuckets;
        return static_cast<size_t>((top - kSubBits + 1) * kSubBuckets + sub);
    }
    // The largest value that falls into the bucket.
    static uint64_t BucketTop(size_t bucket) {
        if (bucket < kSubBuckets) {
            return bucket;
        }
        const unsigned top = static_cast<unsigned>(bucket / kSubBuckets) + kSubBits - 1;
        const uint64_t sub = bucket % kSubBuckets;
        const uint64_t width = uint64_t{1} << (top - kSubBits);
        return (kSubBuckets + sub) * width + width - 1;
    }

private:
    using Histogram = std::array<std::atomic<uint64_t>, kBuckets>;

    // Only the recording thread writes, so a load and a store make an increment.
    static void Bump(std::atomic<uint64_t>& counter) {
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    static void Raise(std::atomic<uint64_t>& counter, uint64_t value) {
        if (value > counter.load(std::memory_order_relaxed)) {
            counter.store(value, std::memory_order_relaxed);
        }
    }
    uint64_t Percentile99(const Histogram& histogram, uint64_t max) const {
        const uint64_t count = Count();
        const uint64_t wanted = count - count / 100;  // the passes at or below the 99th percentile
        uint64_t seen = 0;
        for (size_t i = 0; i < kBuckets && wanted > 0; ++i) {
            seen += histogram[i].load(std::memory_order_relaxed);
            if (seen >= wanted) {
                return std::min(BucketTop(i), max);
            }
        }
        return max;
    }

    uint64_t period_;
    std::atomic<uint64_t> count_{0};
    std::atomic<uint64_t> overruns_{0};
    std::atomic<uint64_t> maxLateness_{0};
    std::atomic<uint64_t> maxDuration_{0};
    Histogram lateness_{};
    Histogram duration_{};
};
