// The adaptive smoothing window that filters a detector's stream.
#pragma once

#include <array>

// The adaptive 33-point smoothing window of a detector's filtered stream. Three running means over parts of
// the history measure how steep the signal is; the steeper it is, the higher the cut-off of the Hamming-
// windowed sinc kernel, so peaks keep their shape while a flat baseline is smoothed hard. The output lags the
// input by 16 samples. All arithmetic is in double precision.
class SmoothingWindow {
public:
    static constexpr int kLength = 33;
    static constexpr int kBands = 13;

    // One step with input v; answers the new output.
    double Step(double v);

    double GetOutput() const { return output; }
    bool IsStarted() const { return started != 0.0; }

    // The band row chosen for the steepness ratio s (0-12).
    static int BandOf(double s);
    // Hamming weight times sinc tap of band j at position i, from the tables shared by every window.
    static double Kernel(int j, int i);

private:
    double output = 0.0;
    std::array<double, kLength> history{};  // oldest first
    double started = 0.0;
    double meanA = 0.0;
    double meanB = 0.0;
    double meanC = 0.0;
};
