#include "base/CycleStats.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint64_t kPeriod = 90000;

TEST(CycleStatsTest, LatenessDurationAndOverruns) {
    CycleStats stats(kPeriod);
    EXPECT_EQ(stats.LatenessP99(), 0u);
    // {planned, start, end}: on time, early, late, a whole period late, more than a period late.
    struct Pass {
        uint64_t planned, start, end;
    };
    const Pass passes[] = {
        {1000, 1000, 1500},
        {2000, 1900, 2000},
        {3000, 3700, 3800},
        {100000, 100000 + kPeriod, 100000 + kPeriod + 20},
        {300000, 300000 + 3 * kPeriod, 300000 + 3 * kPeriod},
    };
    for (const Pass& p : passes) {
        stats.Record(p.planned, p.start, p.end);
    }
    EXPECT_EQ(stats.Count(), 5u);
    EXPECT_EQ(stats.Overruns(), 2u);
    EXPECT_EQ(stats.MaxLateness(), 3 * kPeriod);
    EXPECT_EQ(stats.MaxDuration(), 500u);
    stats.Reset();
    EXPECT_EQ(stats.Count(), 0u);
    EXPECT_EQ(stats.Overruns(), 0u);
    EXPECT_EQ(stats.MaxLateness(), 0u);
    EXPECT_EQ(stats.LatenessP99(), 0u);
}

// Every value falls into a bucket whose top is at or above it and less than 1/8 above; the buckets run on
// without gaps.
TEST(CycleStatsTest, BucketsCoverEveryValue) {
    for (uint64_t v : {0ull, 1ull, 7ull, 8ull, 9ull, 15ull, 16ull, 17ull, 1000ull, 90000ull, 4999999ull,
                       (1ull << 35) + 12345}) {
        const size_t b = CycleStats::BucketOf(v);
        EXPECT_LE(v, CycleStats::BucketTop(b)) << v;
        EXPECT_LE(CycleStats::BucketTop(b) - v, v / 8) << v;
        if (b > 0) {
            EXPECT_LT(CycleStats::BucketTop(b - 1), v) << v;
        }
    }
    for (size_t b = 1; b + 1 < CycleStats::kBuckets; ++b) {
        EXPECT_EQ(CycleStats::BucketOf(CycleStats::BucketTop(b)), b);
        EXPECT_EQ(CycleStats::BucketOf(CycleStats::BucketTop(b) + 1), b + 1);
    }
    EXPECT_EQ(CycleStats::BucketOf(UINT64_MAX), CycleStats::kBuckets - 1);
}

TEST(CycleStatsTest, NinetyNinthPercentile) {
    CycleStats stats(kPeriod);
    // 990 passes 100 µs late, 10 passes 50 ms late: 99 in 100 were no later than about 100 µs.
    for (int i = 0; i < 990; ++i) {
        stats.Record(0, 100, 100);
    }
    for (int i = 0; i < 10; ++i) {
        stats.Record(0, 50000, 50000);
    }
    EXPECT_GE(stats.LatenessP99(), 100u);
    EXPECT_LE(stats.LatenessP99(), 100u + 100u / 8);
    EXPECT_EQ(stats.MaxLateness(), 50000u);
    // One more late pass tips the 99th percentile over.
    for (int i = 0; i < 2; ++i) {
        stats.Record(0, 50000, 50000);
    }
    EXPECT_GE(stats.LatenessP99(), 50000u - 50000u / 8);
    EXPECT_LE(stats.LatenessP99(), 50000u);
    // A single pass is its own percentile.
    CycleStats one(kPeriod);
    one.Record(0, 0, 1234);
    EXPECT_EQ(one.DurationP99(), 1234u);
}

}  // namespace
