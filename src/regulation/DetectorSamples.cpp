// The detector's sample streams: raw and filtered points, their times and the queues each PC reads.
#include "regulation/DetectorSamples.h"

#include "platform/Console.h"

// Record i of the fill-ins lies (i+1)/(missed+1) of the way from previous to value: previous 10,
// value 20 and missed 1 queue one record of 15, then one of 20.
void DetectorSamples::AddPoint(SampleRecord record, float previous, float value, uint8_t missed, bool useFilter) {
    for (uint8_t i = 0; i < missed; ++i) {
        record.value = previous + (value - previous) / static_cast<float>(missed + 1) * static_cast<float>(i + 1);
        AddSample(record, value, useFilter);
    }
    record.value = value;
    AddSample(record, value, useFilter);
}

void DetectorSamples::AddSample(SampleRecord record, double u, bool useFilter) {
    // The lock is held across every connection's push, so a pop never sees a point in one queue
    // and not yet in another. Each record pushed adds to that connection's queued count, so with
    // the filter on one sample adds 2.
    std::lock_guard<std::mutex> lock(sampleLock);
    for (uint8_t c = 0; c < kComputerCount; ++c) {
        ++pointCounts[c].queued;
        pointCounts[c].dropped += raw[c].PushKeepNewest(record) ? 1 : 0;
    }
    if (useFilter) {
        // The window steps once per sample, not once per connection, so all three filtered queues
        // get the same value.
        record.value = static_cast<float>(window.Step(u));
        for (uint8_t c = 0; c < kComputerCount; ++c) {
            ++pointCounts[c].queued;
            pointCounts[c].dropped += filtered[c].PushKeepNewest(record) ? 1 : 0;
        }
    }
}

// For each raw queue longer than n, the n-1 records after record a get times evenly spread between
// a's time and the newest record's time. With 10 records and n 3, a is record 6. If a has time
// 1000 and sequence 5, and the newest has 1030 and 8, then dq is 3 and step 10, so records 7 and 8
// get 1010 and 1020.
void DetectorSamples::SpreadSampleTimes(uint8_t n) {
    for (Queue& queue : raw) {
        const size_t s = queue.size();
        if (s <= n) {
            continue;
        }
        const size_t a = s - n - 1;
        const size_t f = s - n;
        const size_t e = s - 1;
        // The board counts its messages modulo 128 and the reader its time modulo 65536. Equal values
        // leave nothing to spread (and would divide by zero). A stamp wider than 16 bits counts on to its
        // 32-bit wrap: taking 65536 off it would set the samples a minute back.
        const bool narrow = queue[a].time <= 0xFFFF && queue[e].time <= 0xFFFF;
        const uint32_t dq = static_cast<uint32_t>(queue[e].sequence - queue[a].sequence) & 0x7F;
        const uint32_t span = queue[e].time - queue[a].time;
        // Masking keeps a wrapped span short. From 65530 to 4, the unsigned difference masks to
        // 10.
        const uint32_t dt = narrow ? span & 0xFFFF : span;
        if (dq == 0 || dt == 0) {
            continue;
        }
        // Integer division drops the remainder, so the last spread time can fall short of the
        // newest record's time.
        const uint32_t step = dt / dq;
        const uint32_t base = queue[a].time;
        for (size_t i = f; i < e; ++i) {
            uint32_t t = base + step * static_cast<uint32_t>(i - f + 1);
            if (narrow && t > 65535) {
                t -= 65536;
            }
            queue[i].time = t;
        }
    }
}

bool DetectorSamples::TimeCheat(uint8_t connection, uint32_t startTime, uint16_t windowSize) {
    if (connection >= kComputerCount) {
        return false;
    }
    Queue& queue = raw[connection];
    const size_t s = queue.size();
    const size_t n = windowSize < s ? windowSize : s;
    // before tells whether the window's oldest record precedes the start. If it does, records from
    // the start on are marked until a wrap. If it does not, the start lies past a wrap: with times
    // 65500, 65520, 10, 30 and start 20, only 30 is marked.
    const uint8_t before = s > 0 && queue[s - n].time < startTime ? 1 : 0;
    uint8_t wrapped = 0;
    uint8_t result = 0;
    for (size_t i = s - n; i < s; ++i) {
        // Record 0 of the queue has no predecessor, so it is neither marked nor checked for a run
        // flag.
        if (i == 0) {
            continue;
        }
        SampleRecord& record = queue[i];
        const SampleRecord& previous = queue[i - 1];
        if (record.time < previous.time) {
            wrapped = 1;
        }
        if (record.time >= startTime && ((wrapped == 0 && before == 1) || (wrapped == 1 && before == 0))) {
            record.StartMark = 1;
        }
        // A mark spreads to every later record of the window, even across a wrap.
        if (previous.StartMark != 0) {
            record.StartMark = 1;
        }
        if (record.RunFlag == 1) {
            result = 1;
        }
    }
    // The console line gives the connection, the start time, the window length used, before and
    // the result.
    platform::Con().Printf("RUN: CDetector: TimeCheat %u %u %u %u %u\n", static_cast<unsigned>(connection),
                           static_cast<unsigned>(startTime), static_cast<unsigned>(n), static_cast<unsigned>(before),
                           static_cast<unsigned>(result));
    return result != 0;
}

// A change is kept as the new flag plus one, so a change to 0 still reads 1 and 0 means none. It
// stays until the caller clears it.
void DetectorSamples::TakeFlag(uint8_t f, uint8_t& flag, uint8_t& change) {
    if (f != flag) {
        change = static_cast<uint8_t>(f + 1);
    }
    flag = f;
}

bool DetectorSamples::TakeOldest(std::array<Queue, kComputerCount>& queues, uint8_t connection,
                                 SampleRecord& record) {
    std::lock_guard<std::mutex> lock(sampleLock);
    if (connection >= kComputerCount || queues[connection].empty()) {
        return false;
    }
    record = queues[connection].PopFront();
    ++pointCounts[connection].taken;
    return true;
}

float DetectorSamples::PopRawSample(uint8_t connection) {
    SampleRecord record;
    // An empty queue answers 0.0 and must not look like a run-flag change to the stream.
    if (!TakeOldest(raw, connection, record)) {
        return 0.0f;
    }
    // The raw stream reads as running from a marked start on, even where the board's run bit is
    // still 0. The filtered stream reports the run bit only.
    TakeFlag(static_cast<uint8_t>(record.RunFlag | record.StartMark), rawFlag[connection], rawFlagChange[connection]);
    return record.value;
}

float DetectorSamples::PopFilteredSample(uint8_t connection) {
    SampleRecord record;
    if (!TakeOldest(filtered, connection, record)) {
        return 0.0f;
    }
    TakeFlag(record.RunFlag, filteredFlag[connection], filteredFlagChange[connection]);
    return record.value;
}

uint32_t DetectorSamples::GetRawSampleCount(uint8_t connection) const {
    return connection < kComputerCount ? static_cast<uint32_t>(raw[connection].size()) : 0;
}

uint32_t DetectorSamples::GetFilteredSampleCount(uint8_t connection) const {
    return connection < kComputerCount ? static_cast<uint32_t>(filtered[connection].size()) : 0;
}

const SampleRecord* DetectorSamples::PeekRaw(uint8_t connection, size_t i) const {
    if (connection >= kComputerCount || i >= raw[connection].size()) {
        return nullptr;
    }
    return &raw[connection][i];
}

void DetectorSamples::ClearSamples(uint8_t connection) {
    if (connection < kComputerCount) {
        std::lock_guard<std::mutex> lock(sampleLock);
        // Cleared records count as dropped. This keeps queued equal to taken plus dropped plus
        // what both queues still hold, for every connection.
        pointCounts[connection].dropped += raw[connection].size() + filtered[connection].size();
        raw[connection].clear();
        filtered[connection].clear();
    }
}

DetectorSamples::PointCounts DetectorSamples::GetPointCounts(uint8_t connection) const {
    std::lock_guard<std::mutex> lock(sampleLock);
    return connection < kComputerCount ? pointCounts[connection] : PointCounts{};
}

bool DetectorSamples::PushSaveValue(float value) {
    if (!saveQueue.Push(value)) {
        ++saveDrops;
        return false;
    }
    return true;
}

// f is the code as a fraction of the full code range and h is half that range. With code 8388600,
// f is 0.5, so case 7 gives 5000, and case 6 with polarity set gives 0. A subtype outside 0-10
// gives 0.
float ConvertDetectorCode(uint16_t subtype, uint32_t code, uint16_t hwVersion, uint8_t polarity, uint8_t range) {
    const double c = code;
    const double f = c / 16777200.0;
    const double h = 8388600.0;
    double value = 0.0;
    switch (subtype) {
        case 0:
        case 1:
        case 2:
            // The value grows with the square of the code: at f 0.5 it is 243750.
            value = 975.0 * f * f * 1000.0;
            break;
        case 3:
            value = 1000.0 * f * f * 1000.0;
            break;
        case 4:
            value = c / 1677.72;
            if (hwVersion == 2) {
                value *= 2;
            }
            break;
        case 5:
        case 9: {
            // The product is formed in a 32-bit word, as the board's codes always fit it.
            const double g = static_cast<uint32_t>(5u * code) / 16777200.0;
            value = 4.0 * g * g * 1000.0;
            break;
        }
        case 6:
            value = polarity == 0 ? f * 5.0 * 1000.0 : (c - h) / h * 5.0 * 1000.0;
            break;
        case 7:
        case 8:
            value = f * 10.0 * 1000.0;
            break;
        case 10:
            value = range == 0 ? f * 10.0 * 1000.0 : f * 1.25 * 1000.0;
            break;
        default:
            break;
    }
    return static_cast<float>(value);
}
