#include "platform/sim/SimPlatform.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/CaptureConsole.h"
#include "platform/sim/ManualClock.h"

TEST(SimPlatformTest, OptionsFromTheCommandLine) {
    struct Case {
        std::vector<const char*> args;
        const char* dataDir;  // null: refused with the usage
    };
    const Case cases[] = {
        {{"chromunit", "--data-dir", "/tmp/unit"}, "/tmp/unit"},
        {{"chromunit"}, nullptr},
        {{"chromunit", "--data-dir"}, nullptr},
        {{"chromunit", "--data-dir", ""}, nullptr},
        {{"chromunit", "--data-dir", "/tmp/unit", "--verbose"}, nullptr},
        {{"chromunit", "--data-dir", "/tmp/unit", "--instrument", "full"}, "/tmp/unit"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--instrument", "default"}, "/tmp/unit"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--instrument", "huge"}, nullptr},
        {{"chromunit", "--data-dir", "/tmp/unit", "--instrument"}, nullptr},
    };
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        std::optional<platform::sim::SimOptions> options =
            platform::sim::ParseSimOptions(static_cast<int>(c.args.size()), c.args.data());
        ASSERT_EQ(options.has_value(), c.dataDir != nullptr) << c.args.size();
        if (options) {
            EXPECT_EQ(options->dataDir, c.dataDir);
            EXPECT_EQ(console.Text(), "");
        } else {
            EXPECT_TRUE(console.Contains("usage: chromunit --data-dir DIR\n"));
        }
    }
}

// "--help" prints the usage and nothing else, and ends well; a wrong command line names what is wrong in one
// line, then the usage, and ends with status 2.
TEST(SimPlatformTest, HelpAndWrongOptionsAsTheHostProgramEndsOnThem) {
    struct Case {
        std::vector<const char*> args;
        int status;
        const char* firstLine;  // the usage's first line, or the error line before it
    };
    const Case cases[] = {
        {{"chromunit", "--help"}, 0, "usage: chromunit --data-dir DIR"},
        {{"chromunit", "-h"}, 0, "usage: chromunit --data-dir DIR"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--board", "bad", "--help"}, 0, "usage: chromunit --data-dir DIR"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--verbose"}, 2, "chromunit: unknown option: --verbose"},
        {{"chromunit", "/tmp/unit"}, 2, "chromunit: unknown option: /tmp/unit"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--board", "0x200:2"}, 2, "chromunit: --board: bad value: 0x200:2"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--link-ports", "1:2"}, 2,
         "chromunit: --link-ports: bad value: 1:2"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--instrument", "huge"}, 2,
         "chromunit: --instrument: bad value: huge"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--rtc-start"}, 2, "chromunit: --rtc-start: needs a value"},
        {{"chromunit", "--usb-stick"}, 2, "chromunit: --data-dir DIR is required"},
        {{"chromunit", "--data-dir", "/tmp/unit", "--i2c-fault", "slow"}, 2, "chromunit: --i2c-fault: bad value: slow"},
    };
    for (const Case& c : cases) {
        platform::sim::CaptureConsole console;
        const platform::sim::SimCommandLine line =
            platform::sim::ReadSimCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_FALSE(line.options.has_value()) << c.firstLine;
        EXPECT_EQ(line.exitStatus, c.status) << c.firstLine;
        const std::vector<std::string> lines = console.Lines();
        ASSERT_GE(lines.size(), 2u) << c.firstLine;
        EXPECT_EQ(lines[0], c.firstLine);
        EXPECT_EQ(lines[c.status == 0 ? 0 : 1], "usage: chromunit --data-dir DIR") << c.firstLine;
        // The usage once, and nothing after it.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "usage: chromunit --data-dir DIR"), 1) << c.firstLine;
        EXPECT_TRUE(console.Text().ends_with("the bus and put it back.\n")) << c.firstLine;
    }
}

// A platform that names only the core services answers "absent" for every device kind.
TEST(SimPlatformTest, APlatformAnswersAbsentDevicesByDefault) {
    struct Minimal : platform::Platform {
        platform::Clock& GetClock() override { return clock; }
        platform::Threads& GetThreads() override { return *threads; }
        platform::Console& GetConsole() override { return platform::Con(); }
        platform::FileSystem& GetFiles() override { return files; }
        platform::SteadyClock clock;
        platform::Threads* threads = nullptr;
        platform::RootFileSystem files;
    } minimal;
    platform::StopSignals& signals = minimal.GetStopSignals();
    bool called = false;
    signals.Watch([&] { called = true; });
    signals.Unwatch();
    EXPECT_FALSE(called);
    EXPECT_NE(minimal.GetBus().Open(), 0);
    EXPECT_NE(minimal.GetI2C().Open(), 0);
    EXPECT_FALSE(minimal.GetI2C().Write(0x10, nullptr, 0).selected);
    EXPECT_EQ(minimal.GetSerialPorts().Open("/dev/ttyS2"), -1);
    EXPECT_EQ(minimal.GetSockets().BindTcp(2010), -1);
}

// The I2C fault row reaches the simulated bus the unit opens.
TEST(SimPlatformTest, I2CFaultRowsReachTheSimulatedBus) {
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    const std::string root = ::testing::TempDir() + "i2c_fault_rows";
    for (const char* fault : {"missing", "shortread"}) {
        SCOPED_TRACE(fault);
        const char* args[] = {"chromunit", "--data-dir", root.c_str(), "--i2c-fault", fault};
        const std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(5, args);
        ASSERT_TRUE(options.has_value());
        platform::sim::SimPlatform sim(*options, clock, console);
        platform::I2CBus& bus = sim.GetI2C();
        EXPECT_EQ(&bus, &sim.SimulatedI2C());
        if (std::string(fault) == "missing") {
            EXPECT_NE(bus.Open(), 0);
            continue;
        }
        ASSERT_EQ(bus.Open(), 0);
        sim.SimulatedI2C().PushKey(5);
        uint8_t key[3] = {};
        EXPECT_EQ(bus.WriteRead(0x10, nullptr, 0, key, 3).read, 2);
    }
}

// The link's rows: the ports that stand for 2010-2012, all bound on loopback only, and missing serial devices.
TEST(SimPlatformTest, LinkRowsBindLoopbackOnlyAndLeaveDevicesMissing) {
    platform::sim::CaptureConsole console;
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--link-ports", "0:0:0", "--no-serial", "/dev/ttyS4"};
    std::optional<platform::sim::SimOptions> options =
        platform::sim::ParseSimOptions(static_cast<int>(std::size(args)), args);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->link.listenPort, 0);
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    EXPECT_EQ(unit.GetSerialPorts().Open("/dev/ttyS4"), -1);
    const int serial = unit.GetSerialPorts().Open("/dev/ttyS3");
    EXPECT_GE(serial, 0);
    unit.GetSerialPorts().Close(serial);

    platform::Sockets& sockets = unit.GetSockets();
    for (int handle : {sockets.BindTcp(2010), sockets.BindUdp(2011), sockets.BindUdp(2012)}) {
        ASSERT_GE(handle, 0);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ASSERT_EQ(::getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length), 0);
        EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
        EXPECT_NE(ntohs(bound.sin_port), 0);  // an ephemeral port, not the unit's own
        EXPECT_NE(ntohs(bound.sin_port), 2010);
        sockets.Close(handle);
    }
    for (const char* bad : {"1:2", "1:2:x", "70000:1:2"}) {
        const char* badArgs[] = {"chromunit", "--data-dir", "/tmp/unit", "--link-ports", bad};
        EXPECT_FALSE(platform::sim::ParseSimOptions(5, badArgs).has_value()) << bad;
    }
}

// "--card-latency WRITE_MS,SYNC_MS": both in milliseconds, both needed; without it the card takes no time.
TEST(SimPlatformTest, CardLatencyTakesAWriteAndASyncTime) {
    platform::sim::CaptureConsole console;
    struct Case {
        const char* value;  // null: the option left out
        bool taken;
        uint64_t writeMicros;
        uint64_t syncMicros;
    };
    const Case cases[] = {
        {nullptr, true, 0, 0}, {"20,100", true, 20000, 100000}, {"0,0", true, 0, 0},
        {"20", false, 0, 0},   {"20,", false, 0, 0},            {",100", false, 0, 0},
        {"-1,5", false, 0, 0}, {"20,100,5", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "none" : c.value);
        std::vector<const char*> args = {"chromunit", "--data-dir", "/tmp/unit"};
        if (c.value != nullptr) {
            args.insert(args.end(), {"--card-latency", c.value});
        }
        const std::optional<platform::sim::SimOptions> options =
            platform::sim::ParseSimOptions(static_cast<int>(args.size()), args.data());
        ASSERT_EQ(options.has_value(), c.taken);
        if (options) {
            EXPECT_EQ(options->cardWriteMicros, c.writeMicros);
            EXPECT_EQ(options->cardSyncMicros, c.syncMicros);
        }
    }
}

TEST(SimPlatformTest, BoardRowsPlaceBoardsOnTheBus) {
    platform::sim::CaptureConsole console;
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--board", "5:3:0:17", "--board",
                          "0x80000000:2:1:63:silent", "--board", "3:1:4:0:cut10"};
    std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(9, args);
    ASSERT_TRUE(options.has_value());
    ASSERT_EQ(options->busBoards.size(), 3u);
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    platform::sim::SimBus& bus = unit.SimulatedBus();
    EXPECT_EQ(&unit.GetBus(), &bus);
    ASSERT_NE(bus.FindBoard(5), nullptr);
    EXPECT_EQ(bus.FindBoard(5)->Address(), 17);
    EXPECT_EQ(bus.FindBoard(5)->Record().kind, 3);
    EXPECT_EQ(bus.FindBoard(0x80000000)->Address(), 63);
    EXPECT_EQ(bus.FindBoard(3)->Record().subType, 4);
    // The silent one does not answer; the one at 17 does.
    platform::BusFrame poll;
    poll.bytes[0] = 0x40 | 63;
    EXPECT_EQ(bus.Read(poll), 1);
    poll.bytes[0] = 0x40 | 17;
    EXPECT_EQ(bus.Read(poll), 0);

    for (const char* bad : {"5:3:0", "5:3:0:64", "5:256:0:1", "5:3:0:1:loud", "x:3:0:1", "-1:3:0:1"}) {
        const char* badArgs[] = {"chromunit", "--data-dir", "/tmp/unit", "--board", bad};
        EXPECT_FALSE(platform::sim::ParseSimOptions(5, badArgs).has_value()) << bad;
    }
}

TEST(SimPlatformTest, AmplifierAndAuxRowsWithTheirOptions) {
    platform::sim::CaptureConsole console;
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--board", "11:1:0:3", "--board", "12:1:1:4:nosource",
                          "--board", "13:5:1:5:overheat", "--board", "14:8:0:6", "--peak", "11:30:500:1.5",
                          "--peak", "11:45.5:80:2", "--flame", "12:0", "--tto", "14:204"};
    std::optional<platform::sim::SimOptions> options =
        platform::sim::ParseSimOptions(static_cast<int>(std::size(args)), args);
    ASSERT_TRUE(options.has_value());
    const auto& rows = options->busBoards;
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].amplifier.peaks.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].amplifier.peaks[1].retention, 45.5);
    EXPECT_DOUBLE_EQ(rows[0].amplifier.peaks[1].height, 80.0);
    EXPECT_TRUE(rows[1].noValidSource);
    EXPECT_EQ(rows[1].amplifier.flameOutput, 0);
    EXPECT_TRUE(rows[2].overheat);
    EXPECT_DOUBLE_EQ(rows[3].aux.tto, 204.0);

    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    ASSERT_NE(unit.AmplifierBoard(11), nullptr);
    ASSERT_NE(unit.AmplifierBoard(12), nullptr);
    ASSERT_NE(unit.AuxBoard(14), nullptr);
    EXPECT_EQ(unit.AuxBoard(11), nullptr);
    // The first flame board takes output 0 unless told otherwise; the second asked for output 0 itself.
    EXPECT_EQ(unit.AmplifierBoard(11)->FlameOutput(), 0);
    EXPECT_EQ(unit.AmplifierBoard(12)->FlameOutput(), 0);
    EXPECT_EQ(unit.AmplifierBoard(13)->FlameOutput(), -1);

    const std::vector<std::vector<const char*>> bad = {
        {"--peak", "99:1:1:1"},        // no such board
        {"--peak", "14:1:1:1"},        // not an amplifier
        {"--peak", "11:1:1:0"},        // no width
        {"--peak", "11:1:x:1"},
        {"--flame", "11:8"},
        {"--tto", "11:5"},
        {"--tto", "14:nan"},
    };
    for (const auto& extra : bad) {
        const char* badArgs[] = {"chromunit", "--data-dir", "/tmp/unit", "--board", "11:1:0:3", "--board",
                                 "14:8:0:6", extra[0], extra[1]};
        EXPECT_FALSE(platform::sim::ParseSimOptions(9, badArgs).has_value()) << extra[1];
    }
    const char* wrongKind[] = {"chromunit", "--data-dir", "/tmp/unit", "--board", "14:8:0:6:nosource"};
    EXPECT_FALSE(platform::sim::ParseSimOptions(5, wrongKind).has_value());
}

// A board's options name it by its unique number wherever they stand on the line; on a line that names no
// board they name the default instrument's boards (the README's example), which they then put on the bus.
TEST(SimPlatformTest, BoardOptionsNameTheDefaultInstrumentsBoardsWhenTheLineNamesNone) {
    struct Case {
        std::vector<const char*> args;
        size_t boards;       // 0: refused
        size_t flamePeaks;   // on the row of 0x0F1D
        double ambient;      // of the row of 0x200
    };
    const Case cases[] = {
        {{"--peak", "0x0F1D:20:400:1"}, 4, 1, 25.0},
        {{"--peak", "0x0F1D:20:400:1", "--peak", "0x0F1D:45:250:2", "--ambient", "0x200:148"}, 4, 2, 148.0},
        {{"--peak", "0x0F1D:20:400:1", "--instrument", "default"}, 4, 1, 25.0},
        {{"--peak", "11:30:500:1.5", "--board", "11:1:0:3"}, 1, 0, 0.0},
        {{"--board", "11:1:0:3", "--peak", "0x0F1D:20:400:1"}, 0, 0, 0.0},  // not on this line's bus
        {{"--peak", "0x0ACD:20:400:0"}, 0, 0, 0.0},                         // no width
        {{"--tto", "0x0F1D:5"}, 0, 0, 0.0},                                 // not an auxiliary board
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = {"chromunit", "--data-dir", "/tmp/unit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + std::string(" ") + c.args[1] + (c.args.size() > 2 ? " ..." : ""));
        platform::sim::CaptureConsole console;
        const platform::sim::SimCommandLine line =
            platform::sim::ReadSimCommandLine(static_cast<int>(args.size()), args.data());
        if (c.boards == 0) {
            EXPECT_FALSE(line.options.has_value());
            EXPECT_EQ(line.exitStatus, 2);
            ASSERT_FALSE(console.Lines().empty());
            EXPECT_NE(console.Lines()[0].find(": bad value: "), std::string::npos) << console.Lines()[0];
            continue;
        }
        ASSERT_TRUE(line.options.has_value()) << console.Text();
        const auto& rows = line.options->busBoards;
        ASSERT_EQ(rows.size(), c.boards);
        for (const auto& row : rows) {
            if (row.record.uniqueNumber == 0x0F1D) {
                EXPECT_EQ(row.amplifier.peaks.size(), c.flamePeaks);
            }
            if (row.record.uniqueNumber == 0x200) {
                EXPECT_DOUBLE_EQ(row.power.ambient, c.ambient);
            }
        }
        EXPECT_FALSE(platform::sim::NamesNoBoard(*line.options));
    }
    // The usage names the numbers.
    platform::sim::CaptureConsole console;
    const char* help[] = {"chromunit", "--help"};
    platform::sim::ReadSimCommandLine(2, help);
    EXPECT_TRUE(console.Contains("FID (0x0F1D)")) << console.Text();
}

// The full instrument: every heater channel a board fits (0-13) and every valve and tap output, the three
// detector amplifiers, two gas modules, a functional regulator and an auxiliary board; a board option adds
// to it.
TEST(SimPlatformTest, TheFullInstrument) {
    platform::sim::CaptureConsole console;
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--instrument", "full", "--board", "9:8:0:63"};
    std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(7, args);
    ASSERT_TRUE(options.has_value());
    ASSERT_EQ(options->busBoards.size(), 6u);
    const platform::sim::SimPowerOptions& power = options->busBoards[0].power;
    EXPECT_EQ(power.heaterMask, 0x3FFF);
    EXPECT_EQ(power.valveMask, 0xFF);
    EXPECT_EQ(power.tapMask, 0xFF);
    EXPECT_EQ(options->gasModules.size(), 2u);
    EXPECT_EQ(options->funcRegulators.size(), 1u);
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    // Flame-ionisation, thermal-conductivity and electron-capture boards.
    for (uint32_t unique : {0x0F1Du, 0x0ACDu, 0x0ECDu}) {
        ASSERT_NE(unit.AmplifierBoard(unique), nullptr) << unique;
    }
    EXPECT_EQ(unit.SimulatedBus().FindBoard(0x0F1D)->Record().subType, 0);
    EXPECT_EQ(unit.SimulatedBus().FindBoard(0x0ACD)->Record().subType, 3);
    EXPECT_EQ(unit.SimulatedBus().FindBoard(0x0ECD)->Record().subType, 2);
    EXPECT_NE(unit.AuxBoard(0x800), nullptr);
    EXPECT_NE(unit.AuxBoard(9), nullptr);
}

// A fresh data directory starts as a fresh instrument: the folders the unit reads and writes without creating
// them are there, and the simulated eth0 is the loopback address the link binds, so that a PC that follows
// the discovery answer reaches the unit; --eth0-address still sets another.
TEST(SimPlatformTest, AFreshDataDirectoryIsLaidOutAsTheInstrumentsCard) {
    char pattern[] = "/tmp/simlayout-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dataDir = std::string(pattern) + "/data";
    platform::sim::CaptureConsole console;
    const char* args[] = {"chromunit", "--data-dir", dataDir.c_str()};
    std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(3, args);
    ASSERT_TRUE(options.has_value());
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    ASSERT_TRUE(unit.Open());
    for (const char* folder : {"/mnt/mmc/Methods", "/mnt/mmc/Data", "/mnt/mmc/Logs", "/mnt/mmc/Scheme",
                               "/mnt/mmc/CONFIGS", "/root"}) {
        EXPECT_TRUE(std::filesystem::is_directory(dataDir + folder)) << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(dataDir + "/mnt/usb"));  // the stick is not in
    uint32_t address = 0;
    ASSERT_EQ(unit.GetNetwork().GetAddress("eth0", address), 0);
    EXPECT_EQ(address, INADDR_LOOPBACK);
    EXPECT_EQ(console.Text(), "");

    const char* elsewhere[] = {"chromunit", "--data-dir", dataDir.c_str(), "--eth0-address", "10.20.30.40"};
    options = platform::sim::ParseSimOptions(5, elsewhere);
    ASSERT_TRUE(options.has_value());
    platform::sim::SimPlatform moved(*options, clock, console);
    ASSERT_EQ(moved.GetNetwork().GetAddress("eth0", address), 0);
    EXPECT_EQ(address, 0x0A141E28u);
    std::filesystem::remove_all(pattern);
}

namespace {

// A data directory of a test's own under /tmp, removed with everything in it.
class TempDataDir {
public:
    TempDataDir() {
        char pattern[] = "/tmp/simdata-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        parent_ = made != nullptr ? made : "";
    }
    ~TempDataDir() {
        if (parent_.empty()) {
            return;
        }
        std::error_code ignored;
        std::filesystem::permissions(parent_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(parent_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(parent_, ignored);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;
    std::string Path() const { return parent_ + "/data"; }
    const std::string& Parent() const { return parent_; }

private:
    std::string parent_;
};

std::optional<platform::sim::SimOptions> OptionsOn(const std::string& dataDir) {
    const char* args[] = {"chromunit", "--data-dir", dataDir.c_str()};
    return platform::sim::ParseSimOptions(3, args);
}

}  // namespace

// One unit at a time on a data directory: a second is refused in one line while the first runs, and a unit
// after the first has ended opens it again.
TEST(SimPlatformTest, ADataDirectoryTakesOneUnitAtATime) {
    TempDataDir dir;
    ASSERT_FALSE(dir.Parent().empty());
    const std::optional<platform::sim::SimOptions> options = OptionsOn(dir.Path());
    ASSERT_TRUE(options.has_value());
    platform::sim::ManualClock clock;
    platform::sim::CaptureConsole console;
    auto first = std::make_unique<platform::sim::SimPlatform>(*options, clock, console);
    ASSERT_TRUE(first->Open());
    {
        platform::sim::SimPlatform second(*options, clock, console);
        EXPECT_FALSE(second.Open());
        EXPECT_EQ(console.Lines(),
                  std::vector<std::string>{"The data directory " + dir.Path() + " is in use: another unit runs on it"});
    }
    // The same directory by another path is the same directory.
    {
        const std::optional<platform::sim::SimOptions> other = OptionsOn(dir.Parent() + "/./data/");
        ASSERT_TRUE(other.has_value());
        platform::sim::SimPlatform second(*other, clock, console);
        EXPECT_FALSE(second.Open());
    }
    first.reset();
    console.Clear();
    platform::sim::SimPlatform after(*options, clock, console);
    EXPECT_TRUE(after.Open());
    EXPECT_EQ(console.Text(), "");
}

// A data directory laid out before but now read-only: the unit still opens it (it runs, as the instrument runs
// with a write-protected card) and says once, at the start, that nothing it saves is kept. The check runs as a
// user without root's right to write anywhere (a child process as "nobody" when the tests run as root).
TEST(SimPlatformTest, AReadOnlyDataDirectoryIsSaidOnceAndStillOpens) {
    TempDataDir dir;
    ASSERT_FALSE(dir.Parent().empty());
    const std::optional<platform::sim::SimOptions> options = OptionsOn(dir.Path());
    ASSERT_TRUE(options.has_value());
    platform::sim::ManualClock clock;
    {
        platform::sim::CaptureConsole console;
        platform::sim::SimPlatform laid(*options, clock, console);
        ASSERT_TRUE(laid.Open());
    }
    namespace fs = std::filesystem;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.Parent(), readOnly);
    fs::permissions(dir.Path(), readOnly);
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), readOnly);
        }
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        platform::sim::CaptureConsole console;
        platform::sim::SimPlatform unit(*options, clock, console);
        const bool opened = unit.Open();
        const std::vector<std::string> lines = console.Lines();
        const std::string expected = "The data directory " + dir.Path() +
                                     " cannot be written (Permission denied): the unit runs, but keeps nothing it saves";
        ::_exit(!opened ? 4 : lines != std::vector<std::string>{expected} ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 3: the privileges could not be dropped; 4: not opened; 5: not said once, plainly.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The ports a PC reaches that cannot be bound are kept for the panel view until they work: the link's TCP
// port until it listens, the discovery port until it binds.
TEST(SimPlatformTest, PortsThatCannotBeBoundAreKeptUntilTheyWork) {
    // Two loopback ports held by another program: a listening TCP one and a UDP one.
    const int tcpHolder = ::socket(AF_INET, SOCK_STREAM, 0);
    const int udpHolder = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(tcpHolder, 0);
    ASSERT_GE(udpHolder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint16_t ports[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int holder = i == 0 ? tcpHolder : udpHolder;
        ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&bound), &length), 0);
        ports[i] = ntohs(bound.sin_port);
    }
    ASSERT_EQ(::listen(tcpHolder, 1), 0);
    const std::string linkPorts = std::to_string(ports[0]) + ":" + std::to_string(ports[1]) + ":0";
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--link-ports", linkPorts.c_str()};
    const std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(5, args);
    ASSERT_TRUE(options.has_value());
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    platform::Sockets& sockets = unit.GetSockets();

    EXPECT_EQ(sockets.BindTcp(2010), -1);
    EXPECT_EQ(errno, EADDRINUSE);  // the caller still reads why
    EXPECT_EQ(sockets.BindUdp(2011), -1);
    const std::string inUse = std::string(" cannot be bound (") + std::strerror(EADDRINUSE) + ")";
    EXPECT_EQ(unit.SimulatedSockets().UnboundPorts(),
              (std::vector<std::string>{"PC TCP port " + std::to_string(ports[0]) + inUse,
                                        "Discovery UDP port " + std::to_string(ports[1]) + inUse}));

    ::close(tcpHolder);
    ::close(udpHolder);
    const int link = sockets.BindTcp(2010);
    ASSERT_GE(link, 0);
    EXPECT_EQ(unit.SimulatedSockets().UnboundPorts().size(), 2u);  // bound, not yet listening
    EXPECT_EQ(unit.SimulatedSockets().ListeningPort(), 0);  // a PC connecting now would be refused
    ASSERT_EQ(sockets.Listen(link), 0);
    EXPECT_EQ(unit.SimulatedSockets().ListeningPort(), ports[0]);
    EXPECT_EQ(unit.SimulatedSockets().WaitListeningPort(0, std::chrono::milliseconds{0}), ports[0]);
    EXPECT_EQ(unit.SimulatedSockets().WaitListeningPort(ports[0], std::chrono::milliseconds{0}), 0);  // none other
    const int discovery = sockets.BindUdp(2011);
    ASSERT_GE(discovery, 0);
    EXPECT_EQ(unit.SimulatedSockets().UnboundPorts(), std::vector<std::string>{});
    sockets.Close(discovery);
    EXPECT_EQ(unit.SimulatedSockets().ListeningPort(), ports[0]);
    sockets.Close(link);
    EXPECT_EQ(unit.SimulatedSockets().ListeningPort(), 0);
}

// The operator's lines are answered: a board taken off the bus or put back is said, and so is one that does
// not exist; a press of the power button or a start pulse typed while the unit starts is said to wait. A
// command for an input, accessory or valve that is not there names what is missing; only a line that is no
// command at all is called so.
TEST(SimPlatformTest, TheOperatorSaysWhatItDidAndWhatWaits) {
    const char* args[] = {"chromunit", "--data-dir", "/tmp/unit", "--board", "0x200:2:0:63"};
    const std::optional<platform::sim::SimOptions> options = platform::sim::ParseSimOptions(5, args);
    ASSERT_TRUE(options.has_value());
    platform::sim::CaptureConsole console;
    platform::sim::ManualClock clock;
    platform::sim::SimPlatform unit(*options, clock, console);
    platform::sim::SimOperator op(unit);
    struct Case {
        const char* line;
        bool done;
        const char* said;
    };
    const Case cases[] = {
        {"unplug 0x200", true, "SimOperator: board 0x200 off the bus"},
        {"plug 512", true, "SimOperator: board 0x200 on the bus"},
        {"unplug 0x999", false, "SimOperator: no board 0x999 on the bus or among the options"},
        {"power", true, "SimOperator: the unit is still starting; the power button is pressed once it reads it"},
        {"start 2", true, "SimOperator: the unit is still starting; start input 2 is pulsed once it reads it"},
        {"start 3", false, "SimOperator: no start input 3 (1 or 2)"},
        {"start 0", false, "SimOperator: no start input 0 (1 or 2)"},
        {"accessory 2 error 1", false, "SimOperator: no accessory on port 2"},
        {"accessory 7 silent on", false, "SimOperator: no accessory on port 7"},
        {"valve 0 silent on", false, "SimOperator: no valves on port 0"},
        {"valve 5 silent off", false, "SimOperator: no valves on port 5"},
        {"start x", false, "SimOperator: not a command: start x"},
        {"accessory 2 volume 1", false, "SimOperator: not a command: accessory 2 volume 1"},
        {"valve 0 silent", false, "SimOperator: not a command: valve 0 silent"},
        {"x12", false, "SimOperator: not a command: x12"},
    };
    for (const Case& c : cases) {
        console.Clear();
        EXPECT_EQ(op.Execute(c.line), c.done) << c.line;
        EXPECT_EQ(console.Lines(), std::vector<std::string>{c.said}) << c.line;
    }
    EXPECT_NE(unit.SimulatedBus().FindBoard(0x200), nullptr);
    // Once the unit reads its button and inputs, a press and a pulse begin at once, without a word.
    ASSERT_EQ(unit.GetSignals().Open(), 0);
    unit.GetSignals().Request(0x11);
    unit.GetSignals().Request(0x0F);
    console.Clear();
    EXPECT_TRUE(op.Execute("power"));
    EXPECT_TRUE(op.Execute("start 1"));
    EXPECT_EQ(console.Text(), "");
}
