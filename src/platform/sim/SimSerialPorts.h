// Serial devices as in-memory byte pipes whose far ends the simulated accessories and valves hold.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialPorts.h"

namespace platform::sim {

// Serial devices as in-memory byte pipes (local socket pairs, with the small buffers of a UART): the unit
// opens the near end by device name, a test holds the far end. Tests drive DSR and CD, read DTR and the
// settings last applied, leave a device missing and make its modem-line requests fail.
class SimSerialPorts : public SerialPorts {
public:
    // The device names that exist; "/dev/ttyS3", "/dev/ttyS4", "/dev/ttyS2" and "/dev/ttyGS1" by default.
    explicit SimSerialPorts(const std::vector<std::string>& devices = {"/dev/ttyS3", "/dev/ttyS4", "/dev/ttyS2",
                                                                      "/dev/ttyGS1"});
    ~SimSerialPorts() override;

    // The descriptor of the device's far end (-1 for an unknown device); it stays with this object.
    int FarEnd(const std::string& device) const;
    // A missing device does not open; one open already stays open.
    void SetMissing(const std::string& device, bool missing);
    void SetDsr(const std::string& device, bool on) { SetLine(device, modem_line::kDsr, on); }
    void SetCd(const std::string& device, bool on) { SetLine(device, modem_line::kCd, on); }
    void SetModemFails(const std::string& device, bool fails);
    // Every write to the device fails with this error number (0: writes work again).
    void SetWriteFails(const std::string& device, int errnum);
    // Called at every write to any device, before the write, on the writing thread (a test looks at which
    // locks the writer holds); an empty one removes it. Set it while nothing writes.
    void SetWriteProbe(std::function<void(const std::string& device)> probe) { writeProbe_ = std::move(probe); }
    bool IsDtr(const std::string& device) const;
    // The settings last applied to the device, if any.
    std::optional<SerialSettings> Applied(const std::string& device) const;
    // How many times the device was opened.
    int OpenCount(const std::string& device) const;
    // The speed the unit's side was set to when it wrote its `index`-th byte to the device (counted from 0
    // over the device's life; 0 when no settings were applied by then): a far end hears bytes at the speed
    // they were sent at, even when the unit changes speed before the far end reads them.
    uint32_t BaudOfUnitByte(const std::string& device, uint64_t index) const;
    // Takes what waits at the device's far end, keeping the bytes the unit sent at `baud`; `lost` counts the
    // others (noise at that speed).
    std::vector<uint8_t> TakeHeard(const std::string& device, uint32_t baud, size_t& lost);

protected:
    int DoOpen(const std::string& device) override;
    int DoClose(int handle) override;
    int DoConfigure(int handle, const SerialSettings& settings) override;
    ssize_t DoRead(int handle, void* buffer, size_t size) override;
    ssize_t DoWrite(int handle, const void* bytes, size_t size) override;
    int DoGetModemLines(int handle, int& lines) override;
    int DoSetModemLines(int handle, int lines, bool on) override;

private:
    struct Device {
        int nearEnd = -1;
        int farEnd = -1;
        bool missing = false;
        bool modemFails = false;
        int writeError = 0;
        int lines = 0;
        int opens = 0;
        std::optional<SerialSettings> applied;
        // Bytes the unit wrote, and from which of them on each speed applied.
        uint64_t written = 0;
        std::vector<std::pair<uint64_t, uint32_t>> speeds;
    };
    void SetLine(const std::string& device, int line, bool on);
    static uint32_t BaudAt(const Device& device, uint64_t index);
    // The device behind an open handle; null (errno EBADF) when the handle is not one of ours.
    Device* Find(int handle);
    // The same for a modem-line request, which also fails (errno EIO) while the device's requests fail.
    Device* FindModem(int handle);

    mutable std::mutex mutex_;
    std::map<std::string, Device> devices_;
    std::map<int, std::string> open_;
    std::function<void(const std::string&)> writeProbe_;
};

}  // namespace platform::sim
