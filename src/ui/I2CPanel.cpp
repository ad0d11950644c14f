// The front panel's I2C exchanges: display rows, key reads, LED words and the start-button expander.
#include "ui/I2CPanel.h"

#include <algorithm>
#include <vector>

#include "platform/Console.h"
#include "platform/I2CBus.h"

namespace {

constexpr uint8_t kPanelDisplaySlave = 0x10;
constexpr uint8_t kPanelLedSlave = 0x60;
constexpr uint8_t kPanelExpanderSlave = 0x20;
// Returned by ReadKeyBoard when the controller sent back fewer than three bytes.
constexpr int kPanelKeyNone = 119;

platform::I2CBus* panelBus = nullptr;

// Falls back to a static absent bus when none was handed over, so every function can call the bus
// without a null check.
platform::I2CBus& PanelBus() {
    static platform::AbsentI2CBus absent;
    return panelBus != nullptr ? *panelBus : absent;
}

// Opens the bus only when it is not open yet; a failed open yields false, and the next call tries
// again.
bool PanelBusReady() { return PanelBus().IsOpen() || OpenI2CDevice() == 1; }

}  // namespace

// Passing null sends later calls back to the absent bus.
void SetPanelI2CBus(platform::I2CBus* bus) { panelBus = bus; }

int OpenI2CDevice() {
    if (PanelBus().Open() != 0) {
        platform::Con().Print("ShowDisplay: Error opening /dev/i2c\n");
        return -1;
    }
    return 1;
}

int ShowDisplay(const char* text, int length, uint8_t address) {
    if (!PanelBusReady()) {
        return -1;
    }
    // A null text or a negative length sends no text bytes. The frame is 0x10, the address, the
    // text and two 0xD1 bytes, so a 5-byte text goes out as 9 bytes.
    const size_t count = text == nullptr ? 0 : static_cast<size_t>(std::max(length, 0));
    std::vector<uint8_t> bytes;
    bytes.reserve(count + 4);
    bytes.push_back(0x10);
    bytes.push_back(address);
    bytes.insert(bytes.end(), text, text + count);
    bytes.push_back(0xD1);
    bytes.push_back(0xD1);
    const platform::I2CBus::Result result = PanelBus().Write(kPanelDisplaySlave, bytes.data(), bytes.size());
    if (!result.selected) {
        platform::Con().Print("ShowDisplay: Error ioctl /dev/i2c\n");
        return 1;
    }
    // The count includes the four framing bytes around the text.
    return result.written;
}

int ReadKeyBoard() {
    if (!PanelBusReady()) {
        return -1;
    }
    uint8_t key[3] = {};
    // A plain 3-byte read with no register write first; only the first byte is used as the key.
    const platform::I2CBus::Result result = PanelBus().WriteRead(kPanelDisplaySlave, nullptr, 0, key, sizeof key);
    if (!result.selected) {
        platform::Con().Print("ReadKeyBoard: Error ioctl /dev/i2c\n");
        return -1;
    }
    // For example, two bytes back give 119 even if the first one held a key.
    return result.read < 3 ? kPanelKeyNone : key[0];
}

int LEDControl(uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3) {
    if (!PanelBusReady()) {
        return -1;
    }
    // Register pointer 2 with auto-increment, both blink prescalers and duties 0, then the selectors.
    const uint8_t bytes[9] = {0x12, 0x2B, 0xB0, 0x2B, 0xF0, byte0, byte1, byte2, byte3};
    const platform::I2CBus::Result result = PanelBus().Write(kPanelLedSlave, bytes, sizeof bytes);
    if (!result.selected) {
        platform::Con().Print("LEDControl: Error ioctl /dev/i2c\n");
        return 1;
    }
    // A partial write returns 0, so only 2 means every selector byte reached the driver.
    return result.written == static_cast<int>(sizeof bytes) ? 2 : 0;
}

int LEDControlStartButtons(uint8_t value) {
    if (!PanelBusReady()) {
        return -1;
    }
    const uint8_t bytes[2] = {0x02, value};
    const platform::I2CBus::Result result = PanelBus().Write(kPanelExpanderSlave, bytes, sizeof bytes);
    if (!result.selected) {
        platform::Con().Print("LEDControlStartButtons: Error ioctl /dev/i2c\n");
        return -1;
    }
    return result.written;
}

int WriteDirectionStartButtons() {
    if (!PanelBusReady()) {
        return -1;
    }
    // 0x0C sets bits 2 and 3 of the direction register, the lines PassLocked later reads as
    // external starts.
    const uint8_t bytes[2] = {0x06, 0x0C};
    const platform::I2CBus::Result result = PanelBus().Write(kPanelExpanderSlave, bytes, sizeof bytes);
    if (!result.selected) {
        platform::Con().Print("WriteDirectionStartButtons: Error ioctl /dev/i2c\n");
        return -1;
    }
    return result.written == static_cast<int>(sizeof bytes) ? 1 : 0;
}

int ReadI2CStartButtons(uint8_t* buffer, int count) {
    if (!PanelBusReady()) {
        return -1;
    }
    const uint8_t pointer = 0x00;
    // A null buffer or a negative count asks for zero bytes.
    const size_t size = buffer == nullptr ? 0 : static_cast<size_t>(std::max(count, 0));
    const platform::I2CBus::Result result = PanelBus().WriteRead(kPanelExpanderSlave, &pointer, 1, buffer, size);
    if (!result.selected) {
        platform::Con().Print("ReadI2CStartButtons: Error ioctl /dev/i2c\n");
        return -1;
    }
    // When the pointer write did not send exactly one byte, its count is returned instead of the
    // read count, so a caller testing for 1 rejects both a failed write and a short read.
    return result.written != 1 ? result.written : result.read;
}
