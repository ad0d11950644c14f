// The front panel's I2C bus (display, keyboard, LEDs, clock chip) behind an interface, with its own lock.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/Mutex.h"

namespace platform {

// The front panel's I2C bus "/dev/i2c-0": the display and keyboard controller, the LED driver and the
// start-button expander. A transfer is the pair of slave selection and read or write; each public call is
// one such pair under the bus's own lock, so a thread's pair never interleaves with another's and a write
// never reaches the slave another thread just selected.
class I2CBus {
public:
    // What one transfer did: whether the slave could be selected, then the results of the write and the
    // read as the system calls give them (bytes moved, or -1).
    struct Result {
        bool selected = false;
        int written = -1;
        int read = -1;
    };

    I2CBus() = default;
    I2CBus(const I2CBus&) = delete;
    I2CBus& operator=(const I2CBus&) = delete;
    virtual ~I2CBus() = default;

    // 0 when the bus is open (or already was), else the error number.
    int Open() {
        std::lock_guard<Mutex> hold(lock_);
        return DoOpen();
    }
    bool IsOpen() {
        std::lock_guard<Mutex> hold(lock_);
        return DoIsOpen();
    }
    // Selects `slave` and writes `size` bytes to it.
    Result Write(uint8_t slave, const uint8_t* data, size_t size) {
        std::lock_guard<Mutex> hold(lock_);
        Result result;
        result.selected = DoSelect(slave);
        if (result.selected) {
            result.written = DoWrite(data, size);
        }
        return result;
    }
    // Selects `slave`, writes the register pointer (none when `pointerSize` is 0) and, when that went out
    // whole, reads `size` bytes into `buffer`.
    Result WriteRead(uint8_t slave, const uint8_t* pointer, size_t pointerSize, uint8_t* buffer, size_t size) {
        std::lock_guard<Mutex> hold(lock_);
        Result result;
        result.selected = DoSelect(slave);
        if (!result.selected) {
            return result;
        }
        if (pointerSize > 0) {
            result.written = DoWrite(pointer, pointerSize);
            if (result.written != static_cast<int>(pointerSize)) {
                return result;
            }
        } else {
            result.written = 0;
        }
        result.read = DoRead(buffer, size);
        return result;
    }

protected:
    virtual int DoOpen() = 0;
    virtual bool DoIsOpen() const = 0;
    virtual bool DoSelect(uint8_t slave) = 0;
    virtual int DoWrite(const uint8_t* data, size_t size) = 0;
    virtual int DoRead(uint8_t* buffer, size_t size) = 0;

private:
    // A leaf: nothing else is taken while it is held.
    Mutex lock_{Mutex::Rank::Other, "i2cMutex"};
};

// No I2C bus: it does not open, and every transfer fails.
class AbsentI2CBus : public I2CBus {
protected:
    int DoOpen() override { return ENODEV; }
    bool DoIsOpen() const override { return false; }
    bool DoSelect(uint8_t) override { return false; }
    int DoWrite(const uint8_t*, size_t) override { return -1; }
    int DoRead(uint8_t*, size_t) override { return -1; }
};

}  // namespace platform
