// Accessory firmware loading against the outside XMODEM tools of lrzsz, on the real clock: the unit's sender
// on port 0 feeding `rx`, and the simulated accessory's loader fed by `sx`. The simulated serial device's far
// end is bridged to a pseudo-terminal the tool runs on; every run is bounded and prints its time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "instrument/Panel.h"
#include "link/AccessoryPackageRig.h"
#include "link/ExtPanel.h"
#include "link/LinkTestSupport.h"
#include "model/Chromatograph.h"
#include "model/Element.h"
#include "platform/Clock.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimAccessory.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimSerialPorts.h"
#include "model/MessageQueue.h"

namespace accessory_lrzsz_test {

using Bytes = std::vector<uint8_t>;
using WallClock = std::chrono::steady_clock;

// Only ends a hung transfer: a few seconds' work, slower under a sanitizer or the emulator on a loaded machine.
constexpr auto kRunLimit = std::chrono::seconds(120);
constexpr const char* kPort0 = "/dev/ttyS3";

// The tool's path under its Debian name or the older l-prefixed one; empty when lrzsz is not installed.
std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (const std::string& candidate : {name, "l" + name}) {
        size_t from = 0;
        while (from <= dirs.size()) {
            const size_t to = std::min(dirs.find(':', from), dirs.size());
            const std::string full = dirs.substr(from, to - from) + "/" + candidate;
            if (::access(full.c_str(), X_OK) == 0) {
                return full;
            }
            from = to + 1;
        }
    }
    return {};
}

std::string TempPath(const char* stem) {
    std::string path = std::string("/tmp/") + stem + "-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd >= 0) {
        ::close(fd);
    }
    return path;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tool with its standard input and output on the slave side of a fresh pseudo-terminal.
class PtyTool {
public:
    PtyTool() = default;
    PtyTool(const PtyTool&) = delete;
    PtyTool& operator=(const PtyTool&) = delete;
    ~PtyTool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }

    bool Start(const std::vector<std::string>& argv, const std::string& workDir, const std::string& logPath) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return false;
        }
        const std::string slaveName = ::ptsname(master_);
        const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) {
            return false;
        }
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after a fork of a threaded process.
            ::setsid();
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            if (log >= 0) {
                ::dup2(log, 2);
            }
            if (::chdir(workDir.c_str()) != 0) {
                ::_exit(126);
            }
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(slave);
        if (log >= 0) {
            ::close(log);
        }
        return pid_ > 0;
    }

    int Master() const { return master_; }
    // The exit status once the tool has ended.
    bool Ended(int& status) {
        if (pid_ <= 0) {
            return true;
        }
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
};

// Copies what waits on `from` to `write`; false when nothing was there.
bool Move(int from, const std::function<void(const uint8_t*, size_t)>& write) {
    pollfd entry{from, POLLIN, 0};
    if (::poll(&entry, 1, 0) != 1 || (entry.revents & POLLIN) == 0) {
        return false;
    }
    uint8_t bytes[1024];
    const ssize_t n = ::read(from, bytes, sizeof bytes);
    if (n <= 0) {
        return false;
    }
    write(bytes, static_cast<size_t>(n));
    return true;
}

void WriteAll(int fd, const uint8_t* bytes, size_t n) {
    size_t done = 0;
    const auto until = WallClock::now() + kRunLimit;
    while (done < n && WallClock::now() < until) {
        const ssize_t w = ::write(fd, bytes + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
        } else {
            pollfd entry{fd, POLLOUT, 0};
            ::poll(&entry, 1, 10);
        }
    }
}

class AccessoryLrzszTest : public ::testing::Test {
protected:
    void SetUp() override {
        rx = FindTool("rx");
        sx = FindTool("sx");
        if (rx.empty() || sx.empty()) {
            FAIL() << "the package lrzsz is not installed (no rx/sx): scripts/test.sh installs it";
        }
        work = TempPath("accessory-lrzsz");
        ::unlink(work.c_str());
        ::mkdir(work.c_str(), 0775);
    }
    void TearDown() override {
        if (!work.empty()) {
            if (!::testing::Test::HasFailure()) { std::system(("rm -rf " + work).c_str()); }
        }
    }

    std::string rx;
    std::string sx;
    std::string work;
};

// The unit's link with its steps taken by the test on the real clock: reading each 10 ms, sending at the
// loading pace of 100 ms.
TEST_F(AccessoryLrzszTest, UnitSendsTheImageToRx) {
    platform::sim::CaptureConsole console;
    platform::SteadyClock clock;
    platform::sim::SimPlatform unit(linktest::LoopbackOptions(work), clock, console);
    CChromatograph chrom;
    CPanel panel;
    EventQueue events;
    panel.Wiring().chrom = &chrom;
    panel.Wiring().eventQueue = &events;
    panel.Ports().SetProgBaudRate(1);
    CExtPanel link;
    link.SetPlatform(unit);
    unit.SimulatedThreads().FailNextStarts(3);
    link.Init(&panel, nullptr);

    const std::vector<accessory_package::Record> records = accessory_package::DataRecords(1500, 9);
    const Bytes package = accessory_package::Package("4A 01 FF", records);
    panel.RunCommand(TYPE_NULL, 0, 759, 0, 1);
    Bytes part{0, 0};
    part.insert(part.end(), package.begin(), package.end());
    panel.Transfer().ReceiveFile(part.data(), static_cast<uint32_t>(part.size()));
    panel.RunCommand(TYPE_NULL, 0, 760, 0, 1);
    panel.RunCommand(TYPE_NULL, 0, 768, 0, 1);

    const int far = unit.SimulatedSerialPorts().FarEnd(kPort0);
    auto nextPass = WallClock::now();
    // A pass waits up to `waitMillis` for bytes on the unit's lines.
    const auto pass = [&](int waitMillis = 0) {
        link.ExtReadPass(waitMillis);
        if (WallClock::now() >= nextPass) {
            link.StageCadrPeriferySendingPass();
            nextPass += std::chrono::milliseconds(100);
        }
    };
    const auto start = WallClock::now();
    const auto deadline = start + kRunLimit;
    // The loader's preamble: its ident text once the port runs at 19200, then its ident bytes come back.
    while (panel.Ports().GetExtDevProgState() < 2 && WallClock::now() < deadline) {
        pass(10);
    }
    const std::string ident = "\"4A 01 FF|";
    WriteAll(far, reinterpret_cast<const uint8_t*>(ident.data()), ident.size());
    Bytes heard;
    const Bytes identBytes = {0x4A, 0x01, 0xFF};
    while (std::search(heard.begin(), heard.end(), identBytes.begin(), identBytes.end()) == heard.end() &&
           WallClock::now() < deadline) {
        pass(10);
        Move(far, [&](const uint8_t* b, size_t n) { heard.insert(heard.end(), b, b + n); });
    }
    ASSERT_EQ(panel.Ports().GetExtDevProgState(), 3);
    const uint8_t c = 'C';
    WriteAll(far, &c, 1);

    const std::string out = work + "/image.bin";
    PtyTool tool;
    // rx writes only below its own directory.
    ASSERT_TRUE(tool.Start({rx, "-X", "-c", "-b", "image.bin"}, work, work + "/rx.log"));
    // The unit repeats its ident bytes until the second 'C' (rx's own): rx hears the line from block 1 on.
    Bytes pending;
    bool transfer = false;
    int status = -1;
    bool ended = false;
    while (!(ended = tool.Ended(status)) && WallClock::now() < deadline) {
        pass();
        pollfd entries[2] = {{far, POLLIN, 0}, {tool.Master(), POLLIN, 0}};
        ::poll(entries, 2, 10);
        Move(far, [&](const uint8_t* b, size_t n) {
            pending.insert(pending.end(), b, b + n);
            if (!transfer) {
                const uint8_t header[] = {0x01, 0x01, 0xFE};
                const auto at = std::search(pending.begin(), pending.end(), std::begin(header), std::end(header));
                if (at == pending.end()) {
                    return;
                }
                pending.erase(pending.begin(), at);
                transfer = true;
            }
            WriteAll(tool.Master(), pending.data(), pending.size());
            pending.clear();
        });
        Move(tool.Master(), [&](const uint8_t* b, size_t n) { WriteAll(far, b, n); });
    }
    const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
    std::printf("rx run: %.2f s\n", seconds);
    ASSERT_TRUE(ended) << "rx did not finish in time\n" << ReadFile(work + "/rx.log").size();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(out), accessory_package::Image(records));
    // Passes until the EOT went out and port 0 is back at its speed.
    const auto settled = WallClock::now() + kRunLimit;
    while (panel.Ports().GetExtDevProgramming(0) != 0 && WallClock::now() < settled) {
        pass(10);
    }
    EXPECT_EQ(panel.Ports().GetExtDevProgramming(0), 0);
    EXPECT_EQ(unit.SimulatedSerialPorts().Applied(kPort0)->baud, 9600u);
    EXPECT_EQ(GetMessageCount(events), 0u);
}

// The simulated accessory's loader on its own thread on the real clock; the test plays the unit's part of the
// handshake, then `sx` sends the file.
TEST_F(AccessoryLrzszTest, SimulatedLoaderReceivesAFileFromSx) {
    platform::SteadyClock clock;
    platform::sim::SimSerialPorts ports;
    platform::sim::SimAccessory accessory(ports, kPort0, clock);
    platform::sim::SimLoaderOptions options;
    options.imagePath = work + "/stored.bin";
    accessory.SetLoaderMode(options);
    accessory.Start();
    const int near = ports.Open(kPort0);
    ASSERT_GE(near, 0);
    ASSERT_EQ(ports.Configure(near, {19200, false}), 0);

    const auto start = WallClock::now();
    const auto deadline = start + kRunLimit;
    Bytes heard;
    const std::string announce = "\"4A 01 FF|";
    while (std::search(heard.begin(), heard.end(), announce.begin(), announce.end()) == heard.end() &&
           WallClock::now() < deadline) {
        pollfd entry{near, POLLIN, 0};
        ::poll(&entry, 1, 10);
        uint8_t bytes[256];
        const ssize_t n = ports.Read(near, bytes, sizeof bytes);
        if (n > 0) {
            heard.insert(heard.end(), bytes, bytes + n);
        }
    }
    const uint8_t identBytes[] = {0x4A, 0x01, 0xFF};
    ASSERT_EQ(ports.Write(near, identBytes, sizeof identBytes), 3);

    Bytes file(1000);
    for (size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    const std::string in = work + "/firmware.bin";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    PtyTool tool;
    ASSERT_TRUE(tool.Start({sx, "-X", "-b", in}, work, work + "/sx.log"));
    int status = -1;
    bool ended = false;
    while (!(ended = tool.Ended(status)) && WallClock::now() < deadline) {
        pollfd entries[2] = {{near, POLLIN, 0}, {tool.Master(), POLLIN, 0}};
        ::poll(entries, 2, 10);
        uint8_t bytes[1024];
        const ssize_t n = ports.Read(near, bytes, sizeof bytes);
        if (n > 0) {
            WriteAll(tool.Master(), bytes, static_cast<size_t>(n));
        }
        Move(tool.Master(), [&](const uint8_t* b, size_t count) {
            size_t done = 0;
            while (done < count && WallClock::now() < deadline) {
                const ssize_t w = ports.Write(near, b + done, count - done);
                done += w > 0 ? static_cast<size_t>(w) : 0;
            }
        });
    }
    accessory.Loader().WaitEnded(
        std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WallClock::now()),
                 std::chrono::milliseconds{0}));
    const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
    std::printf("sx run: %.2f s\n", seconds);
    accessory.Stop();
    ports.Close(near);
    ASSERT_TRUE(ended) << "sx did not finish in time";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // sx fills the last block with its end-of-file byte.
    Bytes expected = file;
    expected.resize((file.size() + 127) / 128 * 128, 0x1A);
    EXPECT_EQ(accessory.Loader().StoredImage(), expected);
    EXPECT_EQ(ReadFile(options.imagePath), expected);
}

}  // namespace accessory_lrzsz_test
