// The front panel's I2C bus with its devices simulated, so the panel's code runs and tests press keys and
// read the display.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/I2CBus.h"

namespace platform::sim {

// The front panel's I2C bus with its three devices as their controllers answer:
//  - the display and keyboard controller (0x10): a 4 x 20 buffer of CP866 bytes written as
//    [0x10, row * 32 + column, text, 0xD1, 0xD1] with the text inside its row, and a 3-byte key read whose
//    first byte is the next key of a bounded queue (119 when it is empty);
//  - the LED driver (0x60): the 9-byte write 0x12, 0x2B, 0xB0, 0x2B, 0xF0 and four selector bytes sets 16
//    two-bit outputs (output 15 the beeper);
//  - the start-button expander (0x20): direction (register 6), output port (register 2: the two start
//    lamps) and input port (register 0: external start 1 on bit 3, 2 on bit 2).
// A write that breaks a layout is counted, and the first one is said on the console. Tests and the panel
// view type keys, work the external starts and read back what the unit drove.
class SimI2CBus : public I2CBus {
public:
    static constexpr uint8_t kDisplaySlave = 0x10;
    static constexpr uint8_t kLedSlave = 0x60;
    static constexpr uint8_t kExpanderSlave = 0x20;
    static constexpr int kRows = 4;
    static constexpr int kColumns = 20;
    static constexpr uint8_t kNoKey = 119;
    static constexpr size_t kKeyQueueSize = 32;
    static constexpr size_t kTransferLogSize = 256;

    struct Transfer {
        uint8_t slave = 0;
        std::vector<uint8_t> bytes;
    };
    // What the panel shows; `version` changes with every change of it.
    struct State {
        std::array<std::array<uint8_t, kColumns>, kRows> rows{};
        std::array<uint8_t, 4> ledSelectors{0x55, 0x55, 0x55, 0x55};
        bool ledsWritten = false;
        uint8_t expanderDirection = 0xFF;
        uint8_t expanderOutput = 0;
        uint8_t expanderInput = 0;
        uint32_t layoutFaults = 0;
        uint64_t version = 0;
    };

    SimI2CBus();

    // The two-bit code of LED driver output 0-15 (0 lit, 1 dark, 2 and 3 blinking).
    static uint8_t OutputCode(const std::array<uint8_t, 4>& selectors, int output);

    State Snapshot() const;
    uint64_t Version() const;
    // A key pressed on the panel; false when the queue is full (the key is lost, as on a busy controller).
    bool PushKey(uint8_t code);
    // External start input 1 or 2 of the expander.
    void SetExternalStart(int input, bool active);
    // Faults: the bus node is missing (nothing opens); a key read answers only `bytes` bytes (-1: whole).
    void SetMissing(bool missing);
    void SetShortKeyRead(int bytes);
    // Every write, oldest first (the last kTransferLogSize).
    std::vector<Transfer> Transfers() const;
    void ClearTransfers();

protected:
    int DoOpen() override;
    bool DoIsOpen() const override;
    bool DoSelect(uint8_t slave) override;
    int DoWrite(const uint8_t* data, size_t size) override;
    int DoRead(uint8_t* buffer, size_t size) override;

private:
    bool DisplayWrite(const uint8_t* data, size_t size);
    bool LedWrite(const uint8_t* data, size_t size);
    void ExpanderWrite(const uint8_t* data, size_t size);
    void LayoutFault(const char* device, size_t size);

    mutable std::mutex mutex_;
    bool missing_ = false;
    bool open_ = false;
    int shortKeyRead_ = -1;
    uint8_t selected_ = 0;
    uint8_t expanderPointer_ = 0;
    State state_;
    std::deque<uint8_t> keys_;
    std::deque<Transfer> transfers_;
};

}  // namespace platform::sim
