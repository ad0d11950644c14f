// An auxiliary board on the simulated bus, with a measurement a test can set.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/SimBus.h"

namespace platform::sim {

// What a simulated auxiliary board measures.
struct SimAuxOptions {
    std::string version = "AuxBoard01 v1.03.008";
    double tto = 0.0;  // the quantity as the unit shows it ("TTO"), whole units
};

// An auxiliary board on the simulated bus (kind 8). It answers its version text after a version request and
// one measurement (type 3, the raw reading least significant byte first) with every data read.
class SimAuxBoard : public SimBoard {
public:
    static constexpr uint8_t kKind = 8;

    SimAuxBoard(SimBoardRecord record, uint8_t address, SimAuxOptions options = {});

    // The quantity the board measures now.
    void SetTTO(double value);
    // The board's raw reading for a quantity: what the unit's conversion takes back to that value.
    static uint32_t RawFor(double tto);

    std::vector<std::vector<uint8_t>> Commands() const;

protected:
    void OnCommand(uint8_t code, const uint8_t* args, uint8_t length) override;
    uint8_t OnDataRead(uint8_t* body) override;
    void OnReset() override;

private:
    const std::string version_;
    mutable std::mutex mutex_;
    double tto_;
    bool versionPending_ = false;
    uint8_t sequence_ = 0;
    std::vector<std::vector<uint8_t>> commands_;
};

}  // namespace platform::sim
