// The external-signals board driver (start and ready lines, power button, analogue output, EEPROM, clock)
// behind an interface, with its request numbers.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// The driver's requests: the NN of 0xC00465NN.
namespace signals_request {
constexpr uint8_t kPowerOff = 0x06;
constexpr uint8_t kOutput = 0x07;
constexpr uint8_t kRtc = 0x08;
constexpr uint8_t kEepromWrite = 0x09;
constexpr uint8_t kEepromRead = 0x0A;
constexpr uint8_t kEepromWriteEnable = 0x0B;
constexpr uint8_t kDac = 0x0D;
constexpr uint8_t kInputs = 0x0F;
constexpr uint8_t kStartButtons = 0x10;
constexpr uint8_t kPowerButton = 0x11;
constexpr uint8_t kStartTime = 0x12;
constexpr uint8_t kTapStartTime = 0x13;
constexpr uint8_t kPortStartTime = 0x15;
constexpr uint8_t kKeepAlive = 0x16;
}  // namespace signals_request

// The external-signals board driver "buttons_dev": start and ready lines, power button and power switch,
// the analogue output, start time stamps, the serial EEPROM and the real-time clock. Every request is the
// driver's request 0xC00465NN with no argument, a 32-bit value or a small byte buffer, and answers the
// request's int result (-1 for a failed request, as on a closed descriptor).
class SignalsDevice {
public:
    static constexpr uint32_t kRequestBase = 0xC0046500;

    SignalsDevice() = default;
    SignalsDevice(const SignalsDevice&) = delete;
    SignalsDevice& operator=(const SignalsDevice&) = delete;
    virtual ~SignalsDevice() = default;

    // 0 when the driver is open, else the error number.
    int Open() { return DoOpen(); }
    // A request without argument (the driver ignores it; 0 is passed).
    int Request(uint8_t nn) { return DoRequestValue(nn, 0); }
    // A request with a 32-bit value passed as the argument itself.
    int Request(uint8_t nn, uint32_t value) { return DoRequestValue(nn, value); }
    // A request with a buffer the driver reads and may fill.
    int Request(uint8_t nn, uint8_t* buffer, size_t size) {
        if (buffer == nullptr || size == 0) {
            return -1;
        }
        return DoRequestBuffer(nn, buffer, size);
    }

protected:
    virtual int DoOpen() = 0;
    virtual int DoRequestValue(uint8_t nn, uint32_t value) = 0;
    virtual int DoRequestBuffer(uint8_t nn, uint8_t* buffer, size_t size) = 0;
};

// No signals board: it does not open, and every request fails.
class AbsentSignalsDevice : public SignalsDevice {
protected:
    int DoOpen() override { return ENODEV; }
    int DoRequestValue(uint8_t, uint32_t) override { return -1; }
    int DoRequestBuffer(uint8_t, uint8_t*, size_t) override { return -1; }
};

}  // namespace platform
