// The internal bus driver as the unit sees it: frames out and in, board time stamps and pauses, so the bus
// code runs alike on the instrument's driver and on the simulated boards.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/Clock.h"

namespace platform {

// One frame as the bus driver takes it: the address byte, Length, up to 255 body bytes and the check byte
// that the driver leaves after the body of a reply.
struct BusFrame {
    static constexpr size_t kSize = 2 + 255 + 1;
    uint8_t bytes[kSize] = {};
};

// The internal bus driver. Every exchange answers the driver's result r: 0 a completed exchange (for a read,
// a reply is in the frame), anything else a failed one (1 no board answered, 2 or more a failed exchange
// after the driver's retries). The pauses between exchanges sleep on the platform clock, so tests step them.
class BusDevice {
public:
    // Pauses sleep on `clock`.
    explicit BusDevice(Clock& clock) : clock_(&clock) {}
    BusDevice(const BusDevice&) = delete;
    BusDevice& operator=(const BusDevice&) = delete;
    virtual ~BusDevice() = default;

    // 0 when the driver is open, else the error number.
    int Open() { return DoOpen(); }
    // Writes [address][Length][body]; the frame ends with the body.
    int Write(const BusFrame& frame) { return DoWrite(frame); }
    // The caller fills the address byte; Length goes to 0xFF here, the driver fills Length, body and check byte.
    int Read(BusFrame& frame) {
        frame.bytes[1] = 0xFF;
        return DoRead(frame);
    }
    // The board's 32-bit time stamp (the driver sends it most significant byte first).
    int ReadTimeStamp(uint8_t address, uint32_t& stamp) { return DoReadTimeStamp(address, stamp); }

    // A pause between exchanges; a stop request cuts it short, so nothing waits on the bus at shutdown.
    void Pause(uint64_t micros) {
        if (clock_ != nullptr) {
            clock_->SleepUntil(clock_->Now() + micros, stop_);
        }
    }
    void RequestStop() {
        if (clock_ != nullptr) {
            clock_->RequestStop(stop_);
        }
    }
    // Pauses wait again (the bus thread starts anew after a stop).
    void ClearStop() { stop_.Reset(); }

protected:
    // A bus without pauses (the absent one: nothing to wait for).
    BusDevice() = default;

    virtual int DoOpen() = 0;
    virtual int DoWrite(const BusFrame& frame) = 0;
    virtual int DoRead(BusFrame& frame) = 0;
    virtual int DoReadTimeStamp(uint8_t address, uint32_t& stamp) = 0;

private:
    Clock* clock_ = nullptr;
    StopToken stop_;
};

// No bus driver: it does not open, and every exchange fails as a request on a closed descriptor does.
class AbsentBusDevice : public BusDevice {
protected:
    int DoOpen() override { return ENODEV; }
    int DoWrite(const BusFrame&) override { return -1; }
    int DoRead(BusFrame&) override { return -1; }
    int DoReadTimeStamp(uint8_t, uint32_t&) override { return -1; }
};

}  // namespace platform
