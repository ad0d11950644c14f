// The serial ports 0-3: the mode each is set to and the programming of an accessory through one.
#pragma once

#include <array>
#include <cstdint>

// The serial ports 0-3: the mode each is set to, and the programming of an accessory through one of them
// (the request per port, the state of the running programming, its baud-rate selector and progress).
class ComPorts {
public:
    static constexpr uint8_t kComPortCount = 4;

    // A bad port changes nothing (the getter answers 0) and is reported on the console.
    void SetComPortMode(uint8_t port, uint8_t mode);
    uint8_t GetComPortMode(uint8_t port) const;
    // A bad port changes nothing (the getter answers 0). Ends the running programming state whatever the port.
    void SetExtDevProgramming(uint8_t port, uint8_t request);
    uint8_t GetExtDevProgramming(uint8_t port) const;
    uint8_t GetExtDevProgState() const { return extDevProgState; }
    void SetExtDevProgState(uint8_t state) { extDevProgState = state; }
    uint8_t GetProgBaudRate() const { return progBaudRate; }
    void SetProgBaudRate(uint8_t selector) { progBaudRate = selector; }
    float GetExtProgProgress() const { return extProgProgress; }
    void SetExtProgProgress(float progress) { extProgProgress = progress; }

private:
    std::array<uint8_t, kComPortCount> comPortModes{};
    std::array<uint8_t, kComPortCount> extDevProgramming{};
    uint8_t extDevProgState = 0;
    uint8_t progBaudRate = 0;
    float extProgProgress = 0.0f;
};
