// Composition root of the instrument: the board's monotonic clock, real-time threads, the serial console in the
// display's code page, the real file system, the bus and signals-board drivers, the system's wall clock, the
// network settings, the link's serial devices and its sockets.
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>

#include <memory>
#include <string>

#include "base/TextUtils.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxBusDevice.h"
#include "platform/linux/LinuxFlashPartition.h"
#include "platform/linux/LinuxI2CBus.h"
#include "platform/linux/LinuxMounts.h"
#include "platform/linux/LinuxNetworkSettings.h"
#include "platform/linux/LinuxSerialPorts.h"
#include "platform/linux/LinuxSignalsDevice.h"
#include "platform/linux/LinuxStopSignals.h"
#include "platform/linux/LinuxSystemClock.h"

namespace platform {

namespace {

class LinuxThreads : public Threads {
protected:
    bool ApplyScheduling(pthread_t thread, const std::string&, Scheduling scheduling) override {
        sched_param param{};
        param.sched_priority = scheduling.fifoPriority;
        int policy = scheduling.fifoPriority > 0 ? SCHED_FIFO : SCHED_OTHER;
        return pthread_setschedparam(thread, policy, &param) == 0;
    }
};

// The instrument's serial console shows the display's code page, so the unit's UTF-8 texts are converted.
class DisplayCodeConsole : public StdioConsole {
protected:
    void Write(Stream stream, std::string_view text) override {
        std::string utf8(text);
        std::string converted;
        Utf8ToDisplayString(converted, utf8.c_str());
        if (!converted.empty() && converted.back() == '\0') {
            converted.pop_back();
        }
        StdioConsole::Write(stream, converted);
    }
};

class LinuxPlatform : public Platform {
public:
    LinuxPlatform() { Console::Install(&console_); }
    ~LinuxPlatform() override { Console::Install(nullptr); }

    Clock& GetClock() override { return clock_; }
    Threads& GetThreads() override { return threads_; }
    Console& GetConsole() override { return console_; }
    FileSystem& GetFiles() override { return files_; }
    StopSignals& GetStopSignals() override { return stopSignals_; }
    BusDevice& GetBus() override { return bus_; }
    SignalsDevice& GetSignals() override { return signals_; }
    I2CBus& GetI2C() override { return i2c_; }
    SystemClock& GetSystemClock() override { return systemClock_; }
    NetworkSettings& GetNetwork() override { return network_; }
    SerialPorts& GetSerialPorts() override { return serialPorts_; }
    Sockets& GetSockets() override { return sockets_; }
    FlashPartition& GetFlash() override { return flash_; }
    Mounts& GetMounts() override { return mounts_; }

private:
    SteadyClock clock_;
    LinuxThreads threads_;
    DisplayCodeConsole console_;
    RootFileSystem files_;
    LinuxStopSignals stopSignals_;
    LinuxBusDevice bus_{clock_};
    LinuxSignalsDevice signals_;
    LinuxI2CBus i2c_;
    LinuxSystemClock systemClock_;
    LinuxNetworkSettings network_;
    LinuxSerialPorts serialPorts_;
    // The instrument serves PCs on every interface.
    BsdSockets sockets_{INADDR_ANY};
    LinuxFlashPartition flash_;
    LinuxMounts mounts_;
};

}  // namespace

// The instrument keeps the default signal actions: it runs until its power is cut.
void PrepareProcess() {}

std::unique_ptr<Platform> CreatePlatform(int, char**, int&) { return std::make_unique<LinuxPlatform>(); }

}  // namespace platform
