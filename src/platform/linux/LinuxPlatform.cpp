// Composition root of the instrument: the board's own clock, real-time threads, the serial console in the
// display's code page and the real file system.
#include <pthread.h>
#include <sched.h>
#include <sys/times.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/TextUtils.h"
#include "platform/Platform.h"

namespace platform {

namespace {

// The process tick counter of the kernel (times()), converted to hundredths where the tick rate differs.
class LinuxClock : public SteadyClock {
protected:
    bool DoReadTicks(uint32_t& hundredths) override {
        struct tms buf;
        clock_t ticks = ::times(&buf);
        if (ticks == static_cast<clock_t>(-1)) {
            return false;
        }
        static const long rate = ::sysconf(_SC_CLK_TCK);
        uint64_t t = static_cast<uint64_t>(static_cast<unsigned long>(ticks));
        hundredths = static_cast<uint32_t>(rate == 100 || rate <= 0 ? t : t * 100 / static_cast<uint64_t>(rate));
        return true;
    }
};

class LinuxThreads : public Threads {
protected:
    bool ApplyScheduling(pthread_t thread, Scheduling scheduling) override {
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

// The instrument does not end on signals: it runs until power is cut.
class NoStopSignals : public StopSignals {
public:
    void Watch(std::function<void()>) override {}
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

private:
    LinuxClock clock_;
    LinuxThreads threads_;
    DisplayCodeConsole console_;
    RootFileSystem files_;
    NoStopSignals stopSignals_;
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform(int, char**) { return std::make_unique<LinuxPlatform>(); }

}  // namespace platform
