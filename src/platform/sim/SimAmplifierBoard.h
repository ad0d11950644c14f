// A detector amplifier board on the simulated bus, sampling a chromatogram of simulated peaks.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimIgnition.h"

namespace platform::sim {

// One peak of the simulated chromatogram: it elutes `retention` seconds after the analysis flag rises.
struct SimPeak {
    double retention = 0.0;  // seconds
    double height = 0.0;     // detector units
    double width = 1.0;      // seconds, the Gaussian's standard deviation
};

// What a simulated amplifier board measures.
struct SimAmplifierOptions {
    std::string version;       // empty: the board's own text for its kind
    double baseline = 20.0;    // detector units
    double noise = 0.02;       // standard deviation of the baseline noise
    double drift = 0.5;        // detector units per hour
    uint32_t seed = 1;
    std::vector<SimPeak> peaks = {};
    double flameSignal = 30.0; // what a lit flame adds (flame boards only)
    int flameOutput = -1;      // the ignition output that lights the flame; -1: none yet (the host assigns one)
};

// What an amplifier board of one kind and subtype is; the table lives with the board.
struct SimAmplifierModel;

// One sample as the board sent it.
struct SimSample {
    uint8_t sequence = 0;
    uint32_t word = 0;   // data word: code in bits 4-23, the save mark in bit 0
    uint64_t time = 0;   // clock microseconds at which it was taken
    double value = 0.0;  // the simulated signal
};

// A detector amplifier board on the simulated bus (kinds 1, 5 and 6). It samples its signal at the rate of
// the frequency code it was sent and keeps the samples in a small buffer that the data reads empty; a
// buffer that overflows loses its oldest samples, which the unit sees as a gap in the 7-bit sequence. Each
// data read brings, type first, the version text after a version request, a source status report about once
// a second, and the waiting samples as compact 4-byte items. The signal is a baseline with seeded noise and a
// slow drift, the Gaussian peaks of its options once the analysis flag rises, and on a flame board the
// flame's signal once the ignition output that serves it has been on for a second.
class SimAmplifierBoard : public SimBoard {
public:
    static constexpr size_t kBufferSamples = 60;
    static constexpr uint64_t kIgnitionDelayMicros = 1000000;
    static constexpr uint64_t kStatusPeriodMicros = 1000000;

    SimAmplifierBoard(SimBoardRecord record, uint8_t address, Clock& clock, SimAmplifierOptions options = {});

    // Connects the flame to an ignition output of the power module; null leaves the flame unlit.
    void ConnectIgnition(const SimIgnitionOutputs* outputs, int output);
    // The ignition output that lights the flame; -1 when none was chosen.
    int FlameOutput() const;
    bool IsFlameBoard() const;
    bool IsThermalConductivityBoard() const;

    // Fault knobs: the next data reply is built but lost on the way (its samples are gone); the board reports
    // no valid source; the flame goes out (it lights again only from a new ignition); the bridge is out of
    // balance; the filament overheats.
    void LoseNextReply();
    void SetNoValidSource(bool none);
    void PutOutFlame();
    // The flame's gases shut off by hand: no ignition lights it, and a lit flame goes out.
    void SetFlameGasOff(bool off);
    void SetUnbalanced(bool unbalanced);
    void SetOverheat(bool overheat);

    bool FlameLit() const;
    uint8_t AnalysisFlag() const;
    uint8_t FrequencyCode() const;
    uint32_t SourceState() const;
    // Samples per second at a frequency code; 0 for a code the board does not know.
    static uint32_t SampleRate(uint8_t code);

    // What the board was sent (each command as {code, arguments...}) and every sample it sent, oldest first.
    std::vector<std::vector<uint8_t>> Commands() const;
    std::vector<SimSample> SentSamples() const;

protected:
    void OnCommand(uint8_t code, const uint8_t* args, uint8_t length) override;
    uint8_t OnDataRead(uint8_t* body) override;
    uint8_t SpecificStatus() override;
    void OnReset() override;
    bool ReplyLost() override;

private:
    // Takes the samples that fall due up to now, with the flags as they were.
    void Advance(uint64_t now);
    double SignalAt(uint64_t t, bool lit) const;
    bool FlameLitAt(uint64_t t);
    double Noise();
    uint32_t Word(double value, uint8_t mark) const;
    void RestartRate(uint64_t now);

    Clock& clock_;
    const SimAmplifierOptions options_;
    const SimAmplifierModel& model_;
    mutable std::mutex mutex_;
    const SimIgnitionOutputs* ignition_ = nullptr;
    int flameOutput_ = -1;
    const uint64_t powerOn_;

    std::mt19937 noise_;
    std::deque<SimSample> buffer_;
    std::deque<SimSample> sent_;
    std::vector<std::vector<uint8_t>> commands_;
    uint8_t sequence_ = 0;
    uint8_t frequency_ = 1;
    uint64_t rateStart_ = 0;
    uint64_t taken_ = 0;  // samples taken since rateStart_
    uint8_t analysis_ = 0;
    bool analysisSeen_ = false;
    uint64_t analysisStart_ = 0;
    uint32_t sourceState_ = 0;
    bool versionPending_ = false;
    uint64_t nextStatus_ = 0;
    bool noValidSource_ = false;
    bool loseNext_ = false;
    bool lost_ = false;
    bool lit_ = false;
    bool ignitionSeen_ = false;
    uint64_t ignitionSince_ = 0;
    uint64_t putOutAt_ = 0;
    bool putOut_ = false;
    bool flameGasOff_ = false;
    bool unbalanced_ = false;
    bool overheat_ = false;
};

}  // namespace platform::sim
