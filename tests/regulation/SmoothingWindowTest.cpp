/*
 * Tests of SmoothingWindow, a filter over the last kLength samples. For each step it picks one of
 * thirteen kernels, bands 0 to 12, through BandOf. Band 0 is a Hamming-windowed sinc with cut-off
 * 0.05 centred on index 16. Band 12 passes only the centre sample, so the output lags the input by
 * 16 samples.
 */
#include "regulation/SmoothingWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The output equals a constant input from the very first step, for zero, negative and large values
// alike.
TEST(SmoothingWindowTest, ConstantInputGivesTheConstant) {
    for (double v : {0.0, 12.5, -5000.0, 975000.0, 0.1}) {
        SmoothingWindow window;
        for (int i = 0; i < 100; ++i) {
            ASSERT_DOUBLE_EQ(window.Step(v), v) << "input " << v << " step " << i;
        }
    }
}

// Each band's lower bound belongs to that band, not the one below: 1.005 is band 1, 5.0 is band
// 11, and 10.0 and above, up to infinity, are band 12.
TEST(SmoothingWindowTest, BandBoundsBelongToTheNextBand) {
    struct Case {
        double s;
        int band;
    };
    const Case cases[] = {{1.0, 0},   {1.00499, 0}, {1.005, 1}, {1.01, 2},  {1.02, 3},   {1.03, 4},
                          {1.04, 5},  {1.05, 6},    {1.1, 7},   {1.2, 8},   {1.5, 9},    {2.0, 10},
                          {4.999, 10}, {5.0, 11},   {9.999, 11}, {10.0, 12}, {INFINITY, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(SmoothingWindow::BandOf(c.s), c.band) << c.s;
    }
}

TEST(SmoothingWindowTest, KernelOfTheHighestBandIsTheCentreSample) {
    EXPECT_DOUBLE_EQ(SmoothingWindow::Kernel(12, 16), 1.0);
    for (int i = 0; i < SmoothingWindow::kLength; ++i) {
        if (i != 16) {
            EXPECT_NEAR(SmoothingWindow::Kernel(12, i), 0.0, 1e-15) << i;
        }
    }
    // Hamming ends (0.08) times the lowest cut-off's sinc at k = -16.
    EXPECT_NEAR(SmoothingWindow::Kernel(0, 0), 0.08 * std::sin(-16 * M_PI * 0.05) / (-16 * M_PI), 1e-15);
    // At the centre the sinc tends to its cut-off, and the Hamming weight there is 1, so the value
    // is 0.05.
    EXPECT_DOUBLE_EQ(SmoothingWindow::Kernel(0, 16), 0.05);
}

// A step in the signal selects the highest band, whose output is the middle of the history: the filtered
// stream follows the step 16 samples late.
TEST(SmoothingWindowTest, StepAppearsSixteenSamplesLate) {
    SmoothingWindow window;
    std::vector<double> out;
    for (int i = 0; i < 60; ++i) {
        out.push_back(window.Step(i < 40 ? 100.0 : 1100.0));
    }
    // The input jumps from 100 to 1100 at sample 40; outputs 0 to 55 stay at 100 and sample 56
    // shows 1100.
    for (int i = 0; i < 40 + 16; ++i) {
        EXPECT_NEAR(out[i], 100.0, 1e-6) << i;
    }
    EXPECT_NEAR(out[40 + 16], 1100.0, 1e-6);
}

TEST(SmoothingWindowTest, FlatNoisyBaselineIsSmoothed) {
    SmoothingWindow window;
    double worst = 0.0;
    for (int i = 0; i < 400; ++i) {
        const double in = 50.0 + ((i % 2) != 0 ? 0.05 : -0.05);
        const double out = window.Step(in);
        // The first 41 outputs are skipped while the window fills; after that a ±0.05 alternation
        // around 50 must stay within 0.01.
        if (i > 40) {
            worst = std::max(worst, std::fabs(out - 50.0));
        }
    }
    EXPECT_LT(worst, 0.01);
}
