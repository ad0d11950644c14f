// The heater frame of a power module's control step, and the step that fills it.
#pragma once

#include <cstdint>

class CPowerModule;

// The records of one heater frame: every heater output and the door flap of a control step go to the
// board together.
class HeaterFrame {
public:
    static constexpr uint8_t kCapacity = 250;

    // Heater channel and output 0-4095: [4][7][channel][high][low]. False when the frame is full.
    bool AddHeater(uint8_t channel, uint16_t output);
    // The flap position: [3][8][high][low].
    bool AddDoor(uint16_t position);
    const uint8_t* Bytes() const { return bytes_; }
    uint8_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    bool Add(const uint8_t* record, uint8_t length);

    uint8_t bytes_[kCapacity] = {};
    uint8_t size_ = 0;
};

// The heater, ignition and cryo part of a power module's control step: an output for every thermostat with
// a new temperature, written to the board in one data frame.
void ControlHeaters(CPowerModule& board);
