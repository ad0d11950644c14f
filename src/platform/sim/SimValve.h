// Multi-position valves on the far end of a simulated serial port, for the unit's valve code.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Stop.h"

namespace platform::sim {

class SimSerialPorts;

// What sits on a simulated valve port. Mode 1: one valve of `positions` positions alone on the line. Mode 2:
// two-position valves sharing the line, one per entry of `ids` (an ID 0-9, or kNoId for a valve that has not
// been given one yet). `compact` picks the answer style without the blank after the ID digit.
struct SimValveSetup {
    static constexpr int kNoId = -1;
    uint8_t mode = 1;
    uint8_t positions = 6;
    std::vector<int> ids = {};
    bool compact = false;
    uint64_t travelMicros = 200000;
};

// One "--valve PORT=MODE[,IDS][,STYLE]" of the host program: PORT 0-2 names the unit's valve-capable serial
// device, MODE 1 or 2, IDS (mode 2) one digit per valve with '-' for a valve without an ID, STYLE "spaced"
// (the default) or "compact". False for anything else.
struct SimValvePort {
    uint8_t port = 0;
    SimValveSetup setup;
};
bool ParseSimValvePort(const std::string& value, SimValvePort& out);

// Multi-position valves on the far end of a simulated serial device, speaking CR-ended text lines: "VR"
// (version and date lines), "NP" (mode 1: "NP=n"), "CP" (the current position: "CP=p" in mode 1, A or B in
// mode 2), "GO" (a move that ends after the travel time), "ID" (mode 2: the valves answer; "IDn" gives a
// valve its new ID). A silent valve hears nothing and answers nothing. The thread looks at the line every
// kPollMicros of the injected clock, so tests on a manual clock step it like the unit's threads.
class SimValve {
public:
    static constexpr uint64_t kPollMicros = 10000;
    static constexpr const char* kVersion = "V2.10";
    static constexpr const char* kDate = "14.03.2024";

    SimValve(SimSerialPorts& ports, std::string device, Clock& clock, const SimValveSetup& setup);
    ~SimValve();
    SimValve(const SimValve&) = delete;
    SimValve& operator=(const SimValve&) = delete;

    void Start();
    void Stop();
    // One look at the line: finishes the moves that are due, takes the lines that arrived and answers them.
    void Step();

    const std::string& Device() const { return device_; }
    // Knobs: every valve of the line silent, or the one at `index` (its place in the setup); the travel
    // time of later moves; the answer style.
    void SetSilent(bool silent);
    void SetSilent(size_t index, bool silent);
    void SetTravelMicros(uint64_t micros);
    void SetCompact(bool compact);

    // The valve at `index`: its position (0-based; mode 2: 0 is A, 1 is B) and its ID (kNoId for none).
    int Position(size_t index) const;
    int Id(size_t index) const;
    size_t ValveCount() const;
    // The lines heard so far, without their CR.
    std::vector<std::string> Lines() const;

private:
    struct Valve {
        int id = SimValveSetup::kNoId;
        int position = 0;
        int target = -1;
        uint64_t moveDue = 0;
        bool silent = false;
    };

    void Run();
    void TakeLine(const std::string& line, std::string& out);
    void SingleValveLine(Valve& valve, const std::string& line, std::string& out);
    void BusValveLine(Valve& valve, const std::string& command, std::string& out);
    void Move(Valve& valve, int target);
    std::string Answer(const Valve& valve, const std::string& text) const;

    SimSerialPorts& ports_;
    std::string device_;
    Clock& clock_;
    StopToken stop_;
    std::thread thread_;

    mutable std::mutex mutex_;
    SimValveSetup setup_;
    std::vector<Valve> valves_;
    std::string partial_;
    std::vector<std::string> lines_;
};

}  // namespace platform::sim
