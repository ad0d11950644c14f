// The smoothing window's kernels per band and its step.
#include "regulation/SmoothingWindow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Cut-off fractions of the sinc kernel per band.
constexpr double kCutOff[SmoothingWindow::kBands] = {0.05, 0.08, 0.15, 0.2, 0.25, 0.28, 0.31,
                                                     0.34, 0.37, 0.4,  0.45, 0.5,  1.0};

// Upper bounds of the steepness ratio per band; 10.0 and above is band 12.
constexpr double kBandBound[SmoothingWindow::kBands - 1] = {1.005, 1.01, 1.02, 1.03, 1.04, 1.05,
                                                            1.1,   1.2,  1.5,  2.0,  5.0,  10.0};

// w[i] x h[j][i] for every band: the products the step sums over, computed once for the whole process.
struct KernelTables {
    double kernel[SmoothingWindow::kBands][SmoothingWindow::kLength];

    KernelTables() {
        constexpr double pi = std::numbers::pi;
        double hamming[SmoothingWindow::kLength];
        for (int i = 0; i < SmoothingWindow::kLength; ++i) {
            hamming[i] = 0.54 - 0.46 * std::cos(2.0 * pi * i / 32.0);
        }
        for (int j = 0; j < SmoothingWindow::kBands; ++j) {
            for (int i = 0; i < SmoothingWindow::kLength; ++i) {
                const int k = i - 16;
                const double sinc = k == 0 ? kCutOff[j] : std::sin(pi * k * kCutOff[j]) / (pi * k);
                kernel[j][i] = hamming[i] * sinc;
            }
        }
    }
};

const KernelTables& Tables() {
    static const KernelTables tables;
    return tables;
}

// |e / d|, or 10.0 when the divisor is (nearly) zero or below.
double Ratio(double e, double d) {
    return d < 0.001 ? 10.0 : std::fabs(e / d);
}

}  // namespace

int SmoothingWindow::BandOf(double s) {
    for (int j = 0; j < kBands - 1; ++j) {
        if (s < kBandBound[j]) {
            return j;
        }
    }
    return kBands - 1;
}

double SmoothingWindow::Kernel(int j, int i) {
    return Tables().kernel[j][i];
}

double SmoothingWindow::Step(double v) {
    const KernelTables& tables = Tables();
    double* x = history.data();
    if (started == 0.0) {
        started = 1.0;
        history.fill(v);
        meanA = meanB = meanC = v;
    }
    meanA += (x[8] - x[0]) / 11.0;
    meanB += (x[20] - x[13]) / 11.0;
    meanC += (v - x[25]) / 11.0;
    const double mean = (meanA + meanB + meanC) / 3;

    std::copy(x + 1, x + kLength, x);
    x[kLength - 1] = v;
    const auto [lo, hi] = std::minmax_element(x, x + kLength);

    const double d1 = *hi - meanA + 10.0;
    const double d2 = *hi - meanB + 10.0;
    const double d3 = *hi - meanC + 10.0;
    const double e1 = meanA - *lo + 10.0;
    const double e2 = meanB - *lo + 10.0;
    const double e3 = meanC - *lo + 10.0;

    double r1 = Ratio(e1, e2);
    double r2 = Ratio(e2, e3);
    double r3 = Ratio(d1, d2);
    double r4 = Ratio(d2, d3);
    if (r1 < 1.0) {
        r1 = 1 / r1;
    } else {
        r3 = 1 / r3;
    }
    if (r2 < 1.0) {
        r2 = 1 / r2;
    } else {
        r4 = 1 / r4;
    }
    r1 = std::max(r1, r3);
    r2 = std::max(r2, r4);
    const double s = std::max(r1, r2);

    const double* kernel = tables.kernel[BandOf(s)];
    double sum = 0.0;
    for (int i = 0; i < kLength; ++i) {
        sum += kernel[i] * (x[i] - mean);
    }
    output = mean + sum;
    return output;
}
