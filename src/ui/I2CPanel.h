// The front panel's I2C devices as the panel code reaches them: display, keyboard, LEDs and start buttons.
#pragma once

#include <cstdint>

namespace platform {
class I2CBus;
}

// The front panel's I2C devices: the display and keyboard controller (0x10), the LED driver (0x60) and the
// start-button expander (0x20). Each function but OpenI2CDevice opens the bus first when it is not open yet
// and gives up with -1 when that fails; the next call tries again. Failures are said on the console.

// The bus these functions reach (the platform's, handed over by the start-up); null: none.
void SetPanelI2CBus(platform::I2CBus* bus);

// 1 when the bus was opened, -1 (said) when it could not be.
int OpenI2CDevice();
// Writes `length` display bytes at `address` (row * 32 + column): the bytes written, 1 when the slave could
// not be selected.
int ShowDisplay(const char* text, int length, uint8_t address);
// The key code of the controller's next key; 119 when fewer than 3 bytes came back.
int ReadKeyBoard();
// Sends the four LED selector bytes: 2 when all 9 bytes went out, 0 on a short write, 1 when the slave could
// not be selected.
int LEDControl(uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3);
// Sets the expander's output port (the start lamps): the bytes written, -1 on failure.
int LEDControlStartButtons(uint8_t value);
// Lines 2 and 3 of the expander inputs, the others outputs: 1 when both bytes went out, 0 on a short write.
int WriteDirectionStartButtons();
// Reads `count` bytes of the expander's input port into `buffer`: the bytes read (the pointer write's
// result when that failed).
int ReadI2CStartButtons(uint8_t* buffer, int count);
