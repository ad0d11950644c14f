// The simulated instrument's platform and its options: every device the unit reaches, simulated on a PC.
#pragma once

#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/SigwaitStopSignals.h"
#include "platform/sim/SimAccessory.h"
#include "platform/sim/SimValve.h"
#include "platform/sim/SimAmplifierBoard.h"
#include "platform/sim/SimAuxBoard.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimFlashPartition.h"
#include "platform/sim/SimFuncRegulator.h"
#include "platform/sim/SimGasModule.h"
#include "platform/sim/SimI2CBus.h"
#include "platform/sim/SimMounts.h"
#include "platform/sim/SimNetwork.h"
#include "platform/sim/SimPowerBoard.h"
#include "platform/sim/SimSerialPorts.h"
#include "platform/sim/SimSignalsBoard.h"
#include "platform/sim/SimSockets.h"
#include "platform/sim/SimSystemClock.h"
#include "platform/sim/SimThreads.h"

namespace platform::sim {

// The simulated unit's network at power-on: the factory settings, but eth0 at 127.0.0.1/8.
inline SimNetworkSetup LoopbackEth0() {
    SimNetworkSetup setup;
    setup.eth0.address = 0x7F000001;
    setup.eth0.mask = 0xFF000000;
    return setup;
}

// Options of the simulation itself, from the host program's command line. Each simulated device adds
// its row here (ports, boards and accessories present, fault knobs) and one option to ParseSimOptions.
struct SimOptions {
    // Holds the simulated SD card, USB stick and root folders.
    std::string dataDir;

    // One board on the internal bus at power-on: "--board UNIQUE:KIND:SUBTYPE:ADDRESS[:FAULT]", FAULT being
    // "silent", "busy" (never finishes a command) or "cutN" (data replies cut to N bytes). A board of kind 2
    // is a simulated power board; its own faults are "door" (door open), "fan" (back-panel fan stopped),
    // "lockout", "taplostN", "valvelostN", "heateroffN" (heater N not connected) and "errorS.K" (one error
    // report of source S and kind K); "--ambient UNIQUE:DEGREES" sets its zones' ambient. A board of kind 1,
    // 5 or 6 is a simulated amplifier board; its own faults are "nosource" (no valid source), "unbalanced" and
    // "overheat" (bridge boards). "--peak UNIQUE:SECONDS:HEIGHT:WIDTH" adds a peak to an amplifier board's
    // chromatogram, "--flame UNIQUE:OUTPUT" names the ignition output that lights its flame (by default the
    // i-th flame board takes output i). A board of kind 8 is a simulated auxiliary board; "--tto UNIQUE:VALUE"
    // sets what it measures.
    struct BusBoard {
        SimBoardRecord record;
        uint8_t address = 63;
        bool silent = false;
        bool stuckBusy = false;
        int replyCut = -1;
        bool doorOpen = false;
        bool fanStopped = false;
        bool lockOut = false;
        bool reportsLost = false;
        int tapLost = -1;
        int valveLost = -1;
        int errorSource = -1;
        uint8_t errorKind = 0;
        bool noValidSource = false;
        bool unbalanced = false;
        bool overheat = false;
        SimPowerOptions power = {};
        SimAmplifierOptions amplifier = {};
        SimAuxOptions aux = {};
    };
    std::vector<BusBoard> busBoards = {};

    // A gas module with its pneumatics: "--gas-module UNIQUE:ADDRESS[:FAULT]"; a functional-regulator board:
    // "--func-regulator UNIQUE:SUBTYPE:POSITION:ADDRESS[:FAULT]". FAULT is stuckN, leakN or slowN for slot or
    // gas channel N.
    struct GasModuleBoard {
        SimBoardRecord record;
        uint8_t address = 63;
        SimGasModuleSetup setup;
    };
    std::vector<GasModuleBoard> gasModules = {};
    struct FuncRegulatorBoard {
        SimBoardRecord record;
        uint8_t address = 63;
        SimFuncRegulatorSetup setup;
    };
    std::vector<FuncRegulatorBoard> funcRegulators = {};
    // The signals board: "--rtc-start SECONDS" sets its clock chip's calendar at power-on (seconds since
    // 1970, the chip's local time); "--no-signals-board" leaves its driver node missing.
    struct SignalsBoard {
        int64_t rtcStart = 1704067200;  // 2024-01-01 00:00:00
        bool missing = false;
    };
    SignalsBoard signalsBoard = {};
    // The front panel's I2C bus: "--i2c-fault missing" leaves its node missing, "--i2c-fault shortread" cuts
    // every key read to 2 bytes.
    struct I2C {
        bool missing = false;
        bool shortKeyRead = false;
    };
    I2C i2c = {};
    // "--panel": the host program draws the front panel in its terminal and takes the keys there.
    bool panel = false;
    // The network interfaces and routes; "--net-fault KNOB" (repeatable) sets a knob: notrunning (eth0 up
    // but not running), halfduplex, nolinksettings (link-settings requests refused), noroutes (routes refused).
    // "--eth0-address A.B.C.D" and "--eth0-netmask A.B.C.D" set eth0 at power-on; "--eth0-down" leaves it down.
    // eth0 starts at the loopback address the link binds: discovery answers with eth0's address, and a PC
    // that follows the answer must reach the unit.
    SimNetworkSetup network = LoopbackEth0();
    // The link's network, on 127.0.0.1 only: "--link-ports TCP:UDP:ANSWER" gives the ports that stand for
    // 2010, 2011 and 2012 (0: an ephemeral port). "--no-serial DEVICE" leaves a serial device missing.
    struct Link {
        uint16_t listenPort = 2010;
        uint16_t discoveryPort = 2011;
        uint16_t answerPort = 2012;
        std::vector<std::string> missingSerial = {};
    };
    Link link = {};
    // "--usb-stick" puts the USB stick in ("/mnt/usb" under the data directory then mounts).
    bool usbStick = false;
    // The device node the stick answers on ("--usb-stick-device DEVICE"); every other node fails to mount.
    std::string usbStickDevice = "/dev/sda1";
    // "--sd-card-fault": the SD card refuses to mount.
    bool sdCardFails = false;
    // "--card-latency WRITE_MS,SYNC_MS": each write to the SD card and each sync takes that long, in the
    // unit's clock (0,0 by default).
    uint64_t cardWriteMicros = 0;
    uint64_t cardSyncMicros = 0;
    // Simulated accessories that announce themselves on the unit's serial ports 0-3: "--accessory PORT=KIND"
    // (repeatable; KIND the type code or short name of a profile of SimAccessory); "--accessories" adds the
    // usual pair, a liquid sampler on port 0 and a hydrogen sensor on port 3.
    struct Accessory {
        uint8_t port = 0;
        uint8_t code = 0;
    };
    std::vector<Accessory> accessories = {};
    // Simulated multi-position valves: "--valve PORT=MODE[,IDS][,STYLE]" (repeatable; see SimValvePort).
    std::vector<SimValvePort> valves = {};
};

// What the host program's command line asks for: the options to run with, or the status to end with at once
// (0 after "--help" printed the usage; 2 after a wrong option was named in one line before the usage).
struct SimCommandLine {
    std::optional<SimOptions> options;
    int exitStatus = 0;
};

// The host program ends in order on the stop signals and when the simulated unit switches its power off
// (or restarts itself): nothing of the host is switched off.
class SimStopSignals : public StopSignals {
public:
    void Watch(std::function<void()> onStop) override;
    void Unwatch() override;
    // Ends the host program as a stop signal does (the unit cut its own power).
    void Stop();

private:
    SigwaitStopSignals signals_;
    std::mutex mutex_;
    std::function<void()> onStop_;
};

// Reads the command line; "--help" (or "-h") anywhere prints only the usage.
SimCommandLine ReadSimCommandLine(int argc, const char* const* argv);
// The options alone; empty (with the usage on the console) when they are wrong or only the usage was asked.
std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv);
// The instrument the host program simulates when its command line names no board (no --board, --gas-module,
// --func-regulator or --instrument); its boards' options (--peak, ...) alone put it on the bus.
void AddDefaultInstrument(SimOptions& options);
bool NamesNoBoard(const SimOptions& options);
// The whole instrument at its largest ("--instrument full"), for load and soak runs.
void AddFullInstrument(SimOptions& options);

// The simulated instrument, as the host program and the tests assemble it: the clock and the console
// are handed in (the host's steady clock and terminal, or a test's manual clock and captured console);
// every path lives under the data directory; the threads only remember their scheduling. Nothing here
// changes the host. Tests reach each device, and its fault knobs, through the typed getters.
class SimPlatform : public Platform {
public:
    SimPlatform(const SimOptions& options, Clock& clock, Console& console);

    // Locks the data directory for this unit and lays out the folders of the instrument's card and root file
    // system that the unit expects (a fresh data directory starts as a fresh instrument). False (said on the
    // console in one line) when another unit runs on the directory or it cannot be laid out. A directory the
    // unit cannot write in is said once and still opened: the unit runs, but keeps nothing it saves.
    bool Open();
    // Open found no card in the data directory and made it.
    bool IsNewCard() const override { return newCard_; }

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

    SimFlashPartition& SimulatedFlash() { return flash_; }
    SimMounts& SimulatedMounts() { return mounts_; }
    SimThreads& SimulatedThreads() { return threads_; }
    SimBus& SimulatedBus() { return bus_; }
    // The simulated board with that unique number, when it is of that model; else null.
    SimAmplifierBoard* AmplifierBoard(uint32_t uniqueNumber);
    SimAuxBoard* AuxBoard(uint32_t uniqueNumber);
    SimSignalsBoard& SimulatedSignals() { return signals_; }
    SimI2CBus& SimulatedI2C() { return i2c_; }
    SimSystemClock& SimulatedSystemClock() { return systemClock_; }
    SimNetwork& SimulatedNetwork() { return network_; }
    SimSerialPorts& SimulatedSerialPorts() { return serialPorts_; }
    SimSockets& SimulatedSockets() { return sockets_; }
    const DirectoryFileSystem& DataDirectory() const { return files_; }
    SimFileSystem& SimulatedFiles() { return files_; }
    // Hot plug: an unplugged board stops answering; plugged, it comes back fresh at the waiting address (a
    // board of the options not yet on the bus is put on). False when no board has that unique number.
    bool UnplugBoard(uint32_t uniqueNumber);
    bool PlugBoard(uint32_t uniqueNumber);
    // A simulated accessory on the far end of a serial device, its thread running on the platform's clock
    // until the platform ends.
    SimAccessory& PlaceAccessory(const std::string& device);
    // The accessory placed on unit port 0-3; null when none.
    SimAccessory* AccessoryOnPort(unsigned port);
    // The valves placed on unit port 0-2; null when none.
    SimValve* ValveOnPort(unsigned port);
    // Simulated multi-position valves on the far end of a serial device, likewise.
    SimValve& PlaceValve(const std::string& device, const SimValveSetup& setup);

private:
    // One unit at a time on a data directory: an advisory lock on the directory itself, taken by Open and
    // held until the platform ends (the kernel lets it go when the process dies). It touches nothing.
    class DataDirectoryLock {
    public:
        DataDirectoryLock() = default;
        DataDirectoryLock(const DataDirectoryLock&) = delete;
        DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
        ~DataDirectoryLock();
        // False with errno (EWOULDBLOCK: another holds it) when the directory cannot be locked.
        bool Take(const std::string& directory);

    private:
        int fd_ = -1;
    };

    Clock& clock_;
    Console& console_;
    // Before the devices, so it is let go after every one of them has ended.
    DataDirectoryLock lock_;
    SimThreads threads_;
    SimFileSystem files_;
    SimStopSignals stopSignals_;
    SimBus bus_;
    // What the flames see of the power module's ignition outputs.
    std::unique_ptr<SimIgnitionOutputs> ignition_;
    SimSignalsBoard signals_;
    SimI2CBus i2c_;
    SimSystemClock systemClock_;
    SimNetwork network_;
    SimSerialPorts serialPorts_;
    SimSockets sockets_;
    SimFlashPartition flash_;
    SimMounts mounts_;
    std::vector<SimOptions::BusBoard> boardRows_;
    bool newCard_ = false;
    // Last: they stop before the serial devices they listen on go.
    std::vector<std::unique_ptr<SimAccessory>> accessories_;
    std::vector<std::unique_ptr<SimValve>> valves_;
};

// An operator's commands to the simulated instrument, one a line: "power" presses the power button for a
// second, "start N" pulses start input N (1 or 2) for half a second (typed while the unit starts, either
// waits until the unit reads it, and says so), "unplug UNIQUE" and "plug UNIQUE" take a board off the bus and
// put it back (said once done); the rows of the command table turn the knobs of simulated devices ("accessory
// PORT error N", ...). Unknown or malformed lines are said and change nothing; the end of the input ends only
// the reading.
class SimOperator {
public:
    explicit SimOperator(SimPlatform& platform) : platform_(platform) {}
    // Runs one command line; false (said on the console) when it is not one.
    bool Execute(const std::string& line);

private:
    SimPlatform& platform_;
};

}  // namespace platform::sim
