// The simulated unit: its command-line options, the boards and devices it builds, the data directory's lock
// and lay-out, and the operator's commands.
#include "platform/sim/SimPlatform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <sstream>
#include <utility>

#include "base/Ipv4Text.h"
#include "platform/sim/SimLanguageFile.h"
#include "platform/sim/SimPowerIgnition.h"

namespace platform::sim {

namespace {

// Folders the instrument's own card and root file system carry, which the unit reads and writes without
// creating them: methods, data files of the runs, logs, the scheme, saved configurations, board images.
constexpr const char* kCardFolders[] = {
    "/mnt/mmc/Methods", "/mnt/mmc/Data", "/mnt/mmc/Logs", "/mnt/mmc/Scheme", "/mnt/mmc/CONFIGS", "/root",
};

// When the data directory lacks this file, Open writes the copy from ShippedLanguageFile.
constexpr const char* kLanguageFile = "/root/Langs/rus.ini";

// Where the unit writes: the data directory's own files (the panel's console log, the signals board's
// EEPROM), the card's root and folders, the root file system.
constexpr const char* kWrittenFolders[] = {
    "/", "/mnt/mmc", "/mnt/mmc/Methods", "/mnt/mmc/Data", "/mnt/mmc/Logs", "/mnt/mmc/Scheme", "/mnt/mmc/CONFIGS",
    "/root",
};

void Usage(const char* program) {
    Con().Printf("usage: %s --data-dir DIR\n  DIR holds the simulated SD card, USB stick and root folders.\n"
                 "  --help prints this text.\n"
                 "  --board UNIQUE:KIND:SUBTYPE:ADDRESS[:FAULT] puts a board on the internal bus at power-on\n"
                 "  (repeatable); FAULT is silent, busy (never finishes a command) or cutN (replies cut to N bytes);\n"
                 "  a power board (KIND 2) also takes door, fan, lockout, noreports (its version and configuration\n"
                 "  reports never come), taplostN, valvelostN, heateroffN or errorS.K; --ambient UNIQUE:DEGREES sets the ambient temperature of its heated zones.\n"
                 "  amplifier boards (kinds 1, 5, 6) also take nosource, unbalanced or overheat.\n"
                 "  --peak UNIQUE:SECONDS:HEIGHT:WIDTH adds a peak to an amplifier board (repeatable).\n"
                 "  --flame UNIQUE:OUTPUT names the ignition output that lights an amplifier board's flame.\n"
                 "  --tto UNIQUE:VALUE sets what an auxiliary board (kind 8) measures.\n"
                 "  --gas-module UNIQUE:ADDRESS[:FAULT] and --func-regulator UNIQUE:SUBTYPE:POSITION:ADDRESS[:FAULT]\n"
                 "  put gas boards with their pneumatics on the bus; FAULT is stuckN, leakN or slowN for line N.\n"
                 "  --rtc-start SECONDS sets the clock chip of the signals board at power-on (seconds since 1970).\n"
                 "  --no-signals-board leaves the signals board's driver missing.\n"
                 "  --net-fault KNOB sets a network fault: notrunning, halfduplex, nolinksettings or noroutes.\n"
                 "  --eth0-address A.B.C.D and --eth0-netmask A.B.C.D set eth0; --eth0-down leaves it down.\n"
                 "  --link-ports TCP:UDP:ANSWER gives the loopback ports that stand for 2010, 2011 and 2012.\n"
                 "  --no-serial DEVICE leaves a serial device missing (repeatable).\n"
                 "  --usb-stick puts the USB stick in (its files: DIR/mnt/usb); --usb-stick-device DEVICE names\n"
                 "  the one device node it mounts from (default /dev/sda1).\n"
                 "  --i2c-fault missing|shortread: the front panel's I2C bus is missing, or key reads come short.\n"
                 "  --panel draws the front panel in the terminal and takes its keys there.\n"
                 "  --sd-card-fault makes the SD card refuse to mount (its files stay in DIR/mnt/mmc).\n"
                 "  --card-latency WRITE_MS,SYNC_MS makes each write to the SD card and each sync take that many\n"
                 "  milliseconds, as a slow card does (a state file's save: one write and two syncs); 0,0 by default.\n"
                 "  --valve PORT=MODE[,IDS][,STYLE] places simulated multi-position valves on serial port 0-2\n"
                 "  (repeatable): MODE 1 one valve alone, MODE 2 valves sharing the line, IDS one digit per valve\n"
                 "  ('-' for a valve without an ID), STYLE spaced or compact answers; \"valve PORT silent on|off\"\n"
                 "  on stdin silences them.\n"
                 "  --instrument NAME puts a named set of boards on the bus: \"default\" or \"full\" (a power\n"
                 "  module with every heater, valve and tap output fitted, FID, TCD and ECD amplifiers, two gas\n"
                 "  modules, a functional regulator and an auxiliary board); board options add to it.\n"
                 "  --accessory PORT=KIND places a simulated accessory on serial port 0-3 (repeatable); KIND is\n"
                 "  a type code (0, 1, 10, 14, 19, 20, 21) or a short name (AS, GAS, TDS, DES, HS).\n"
                 "  --accessories adds a liquid sampler on port 0 and a hydrogen sensor on port 3.\n"
                 "  Without a board option the unit has a power module (0x200), FID (0x0F1D) and TCD (0x0ACD)\n"
                 "  amplifiers, a gas module (0x300) and an auxiliary board (0x800); --peak, --flame, --tto and\n"
                 "  --ambient name these boards by those numbers, e.g. --peak 0x0F1D:20:400:1 (a peak 20 s into\n"
                 "  each analysis on the flame detector's board). Lines on stdin: \"power\" presses the power button, \"start N\"\n"
                 "  pulses start input N (1, 2); \"accessory PORT error N\" (the state code it reports),\n"
                 "  \"accessory PORT silent on|off\", \"accessory PORT alarm on|off\" (hydrogen sensor),\n"
                 "  \"accessory PORT code N\" (another type code) and \"accessory PORT loader\" (it waits for\n"
                 "  firmware at 19200 baud and stores it as accessory-DEVICE-firmware.bin in the data directory)\n"
                 "  turn a simulated accessory's knobs; \"unplug UNIQUE\" and \"plug UNIQUE\" take a board off\n"
                 "  the bus and put it back.\n",
                 program);
}

// A whole unsigned number up to `max` in decimal or 0x hexadecimal.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    // strtoul runs in base 0, so "0x3F" reads as hexadecimal and a leading 0 makes octal ("010" is
    // 8). The text must be numeric to its end ("12a" fails), a leading '-' is refused although
    // strtoul would wrap it, and a value above `max` fails. Example: "64" with max 63 is false.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && text[0] != '-' && value <= max;
}

// Each fault text sets one field of the row. `rfind(prefix, 0) == 0` is a prefix test, and the
// number after the prefix must name an existing tap, valve or heater. "heateroff3" sets bit 3 of
// the disconnected mask. "error3.7" gives source 3 and kind 7, both 0-255. Unknown text returns
// false.
bool ParsePowerFault(const std::string& fault, SimOptions::BusBoard& board) {
    unsigned long n = 0;
    unsigned long kind = 0;
    if (fault == "door") {
        board.doorOpen = true;
    } else if (fault == "fan") {
        board.fanStopped = true;
    } else if (fault == "lockout") {
        board.lockOut = true;
    } else if (fault == "noreports") {
        board.reportsLost = true;
    } else if (fault.rfind("taplost", 0) == 0 && ParseNumber(fault.substr(7), SimPowerBoard::kTaps - 1, n)) {
        board.tapLost = static_cast<int>(n);
    } else if (fault.rfind("valvelost", 0) == 0 &&
               ParseNumber(fault.substr(9), SimPowerBoard::kValves - 1, n)) {
        board.valveLost = static_cast<int>(n);
    } else if (fault.rfind("heateroff", 0) == 0 &&
               ParseNumber(fault.substr(9), SimPowerBoard::kHeaters - 1, n)) {
        board.power.disconnected = static_cast<uint16_t>(board.power.disconnected | 1u << n);
    } else if (fault.rfind("error", 0) == 0 && fault.find('.') != std::string::npos &&
               ParseNumber(fault.substr(5, fault.find('.') - 5), 255, n) &&
               ParseNumber(fault.substr(fault.find('.') + 1), 255, kind)) {
        board.errorSource = static_cast<int>(n);
        board.errorKind = static_cast<uint8_t>(kind);
    } else {
        return false;
    }
    return true;
}

// std::getline splits on ':'. "a::b" gives an empty middle field, but a trailing ':' adds no empty
// field and an empty row gives none, so field counts come from what is written.
std::vector<std::string> SplitFields(const std::string& row) {
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, ':');) {
        fields.push_back(field);
    }
    return fields;
}

// "stuckN", "leakN" or "slowN".
bool ParsePneumaticFault(const std::string& text, PneumaticFault& fault) {
    // The first prefix followed by a line number 0-5 wins. "leak6" or "stuck" with no number
    // fails.
    static const std::pair<const char*, PneumaticFault::Kind> kFaults[] = {
        {"stuck", PneumaticFault::Kind::Stuck},
        {"leak", PneumaticFault::Kind::Leak},
        {"slow", PneumaticFault::Kind::Slow},
    };
    for (const auto& [name, kind] : kFaults) {
        const std::string prefix = name;
        unsigned long line = 0;
        if (text.rfind(prefix, 0) == 0 && ParseNumber(text.substr(prefix.size()), 5, line)) {
            fault.kind = kind;
            fault.line = static_cast<uint8_t>(line);
            return true;
        }
    }
    return false;
}

// The serial is the first eight characters of the unique number as written on the line (for
// example "0x300"), not its value. The callers pass the kind: 3 for a gas module, 4 for a
// functional regulator.
SimBoardRecord GasBoardRecord(const std::string& uniqueText, unsigned long unique, uint8_t kind, uint8_t subType) {
    SimBoardRecord record;
    record.uniqueNumber = static_cast<uint32_t>(unique);
    record.kind = kind;
    record.subType = subType;
    record.serial = uniqueText.substr(0, 8);
    record.name = "Simulated board";
    return record;
}

// A gas module takes UNIQUE:ADDRESS with an optional third field for the pneumatic fault. Like
// every board option, the address is 0-63.
bool ParseGasModule(const std::string& row, SimOptions::GasModuleBoard& board) {
    const std::vector<std::string> fields = SplitFields(row);
    unsigned long unique = 0, address = 0;
    if (fields.size() < 2 || fields.size() > 3 || !ParseNumber(fields[0], 0xFFFFFFFF, unique) ||
        !ParseNumber(fields[1], 63, address)) {
        return false;
    }
    board.record = GasBoardRecord(fields[0], unique, 3, 0);
    board.address = static_cast<uint8_t>(address);
    return fields.size() == 2 || ParsePneumaticFault(fields[2], board.setup.fault);
}

// A functional regulator takes UNIQUE:SUBTYPE:POSITION:ADDRESS with an optional fifth fault field.
// The position is 0-5.
bool ParseFuncRegulator(const std::string& row, SimOptions::FuncRegulatorBoard& board) {
    const std::vector<std::string> fields = SplitFields(row);
    unsigned long unique = 0, subType = 0, position = 0, address = 0;
    if (fields.size() < 4 || fields.size() > 5 || !ParseNumber(fields[0], 0xFFFFFFFF, unique) ||
        !ParseNumber(fields[1], 255, subType) || !ParseNumber(fields[2], 5, position) ||
        !ParseNumber(fields[3], 63, address)) {
        return false;
    }
    board.record = GasBoardRecord(fields[0], unique, 4, static_cast<uint8_t>(subType));
    board.address = static_cast<uint8_t>(address);
    board.setup.position = static_cast<uint8_t>(position);
    return fields.size() == 4 || ParsePneumaticFault(fields[4], board.setup.fault);
}

// A finite decimal number.
bool ParseReal(const std::string& text, double& value) {
    // strtod sets ERANGE on overflow, and the isfinite check also refuses "inf" and "nan", so only
    // finite decimal values pass.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// The board kinds that simulate amplifiers. Amplifier faults, peaks and the flame output apply
// only to these.
bool IsAmplifierKind(uint8_t kind) { return kind == 1 || kind == 5 || kind == 6; }

// The table maps each knob name to one bool of the network setup through a pointer to member. Each
// --net-fault sets one flag, and repeating the option adds more.
bool ParseNetworkFault(const std::string& knob, SimNetworkSetup& network) {
    const std::pair<const char*, bool SimNetworkSetup::*> kKnobs[] = {
        {"notrunning", &SimNetworkSetup::eth0NotRunning},
        {"halfduplex", &SimNetworkSetup::halfDuplex},
        {"nolinksettings", &SimNetworkSetup::linkSettingsRefused},
        {"noroutes", &SimNetworkSetup::routesRefused},
    };
    for (const auto& [name, member] : kKnobs) {
        if (knob == name) {
            network.*member = true;
            return true;
        }
    }
    return false;
}

// The first four fields are required and range-checked. A fifth field is tried first as a generic
// bus fault, then as an amplifier fault for amplifier kinds, then as a power fault for a power
// board. ParsePowerFault writes into the row itself, so its branch has no body.
bool ParseBoard(const std::string& row, SimOptions::BusBoard& board) {
    const std::vector<std::string> fields = SplitFields(row);
    if (fields.size() < 4 || fields.size() > 5) {
        return false;
    }
    unsigned long unique = 0, kind = 0, subType = 0, address = 0;
    if (!ParseNumber(fields[0], 0xFFFFFFFF, unique) || !ParseNumber(fields[1], 255, kind) ||
        !ParseNumber(fields[2], 255, subType) || !ParseNumber(fields[3], 63, address)) {
        return false;
    }
    board.record.uniqueNumber = static_cast<uint32_t>(unique);
    board.record.kind = static_cast<uint8_t>(kind);
    board.record.subType = static_cast<uint8_t>(subType);
    board.record.serial = fields[0].substr(0, 8);
    board.record.name = "Simulated board";
    board.address = static_cast<uint8_t>(address);
    if (fields.size() == 5) {
        unsigned long cut = 0;
        if (fields[4] == "silent") {
            board.silent = true;
        } else if (fields[4] == "busy") {
            board.stuckBusy = true;
        } else if (fields[4].rfind("cut", 0) == 0 && ParseNumber(fields[4].substr(3), 255, cut)) {
            board.replyCut = static_cast<int>(cut);
        } else if (IsAmplifierKind(board.record.kind) && fields[4] == "nosource") {
            board.noValidSource = true;
        } else if (IsAmplifierKind(board.record.kind) && fields[4] == "unbalanced") {
            board.unbalanced = true;
        } else if (IsAmplifierKind(board.record.kind) && fields[4] == "overheat") {
            board.overheat = true;
        } else if (kind == SimPowerBoard::kKind && ParsePowerFault(fields[4], board)) {
        } else {
            return false;
        }
    }
    return true;
}

// The board row with that unique number, given before the option that refers to it.
SimOptions::BusBoard* RowOf(SimOptions& options, const std::string& unique) {
    // Duplicate unique numbers are not refused here; the first row with the number wins. The
    // pointer aims into `busBoards`, so it is used only after every board row has been added.
    unsigned long number = 0;
    if (!ParseNumber(unique, 0xFFFFFFFF, number)) {
        return nullptr;
    }
    for (SimOptions::BusBoard& board : options.busBoards) {
        if (board.record.uniqueNumber == number) {
            return &board;
        }
    }
    return nullptr;
}

// "--peak UNIQUE:SECONDS:HEIGHT:WIDTH", "--flame UNIQUE:OUTPUT", "--tto UNIQUE:VALUE", "--ambient UNIQUE:DEGREES".
bool ParseBoardOption(const std::string& option, const std::string& row, SimOptions& options) {
    // The option must suit the board's kind and carry the right number of fields, or the answer is
    // false. Example: "--peak 0x0F1D:20:400:1" on the default FID amplifier adds a peak at 20 s
    // with height 400 and width 1. A width of 0 or less is refused, and --flame takes outputs 0-7.
    const std::vector<std::string> fields = SplitFields(row);
    SimOptions::BusBoard* board = fields.empty() ? nullptr : RowOf(options, fields[0]);
    if (board == nullptr) {
        return false;
    }
    const bool amplifier = IsAmplifierKind(board->record.kind);
    if (option == "--peak" && amplifier && fields.size() == 4) {
        SimPeak peak;
        if (!ParseReal(fields[1], peak.retention) || !ParseReal(fields[2], peak.height) ||
            !ParseReal(fields[3], peak.width) || peak.width <= 0.0) {
            return false;
        }
        board->amplifier.peaks.push_back(peak);
        return true;
    }
    unsigned long output = 0;
    if (option == "--flame" && amplifier && fields.size() == 2 && ParseNumber(fields[1], 7, output)) {
        board->amplifier.flameOutput = static_cast<int>(output);
        return true;
    }
    if (option == "--tto" && board->record.kind == SimAuxBoard::kKind && fields.size() == 2) {
        return ParseReal(fields[1], board->aux.tto);
    }
    if (option == "--ambient" && board->record.kind == SimPowerBoard::kKind && fields.size() == 2) {
        return ParseReal(fields[1], board->power.ambient);
    }
    return false;
}

// The boards of the kinds the unit's wiring joins after they are made: an amplifier (its flame lights from a
// power module's output) and a power module.
struct MadeBoard {
    // These pointers do not own the boards; MakeBoard's returned pointer does. They stay valid
    // while the bus holds those boards.
    SimAmplifierBoard* amplifier = nullptr;
    SimPowerBoard* power = nullptr;
};

// The board's class is chosen by kind, and any kind not matched here becomes a ScriptedBoard.
// `made` is filled only for amplifiers and power modules, for the ignition wiring in the
// constructor.
std::unique_ptr<SimBoard> MakeBoard(const SimOptions::BusBoard& row, Clock& clock, MadeBoard* made = nullptr) {
    if (IsAmplifierKind(row.record.kind)) {
        auto board = std::make_unique<SimAmplifierBoard>(row.record, row.address, clock, row.amplifier);
        board->SetNoValidSource(row.noValidSource);
        board->SetUnbalanced(row.unbalanced);
        board->SetOverheat(row.overheat);
        if (made != nullptr) {
            made->amplifier = board.get();
        }
        return board;
    }
    if (row.record.kind == SimAuxBoard::kKind) {
        return std::make_unique<SimAuxBoard>(row.record, row.address, row.aux);
    }
    if (row.record.kind == SimPowerBoard::kKind) {
        auto power = std::make_unique<SimPowerBoard>(row.record, row.address, row.power, &clock);
        power->SetDoorOpen(row.doorOpen);
        power->SetFanStopped(row.fanStopped);
        power->SetLockOut(row.lockOut);
        power->SetReportsLost(row.reportsLost);
        if (row.tapLost >= 0) {
            power->SetTapLost(static_cast<uint8_t>(row.tapLost), true);
        }
        if (row.valveLost >= 0) {
            power->SetValveLost(static_cast<uint8_t>(row.valveLost), true);
        }
        if (row.errorSource >= 0) {
            power->RaiseError(static_cast<uint8_t>(row.errorSource), row.errorKind);
        }
        if (made != nullptr) {
            made->power = power.get();
        }
        return power;
    }
    return std::make_unique<ScriptedBoard>(row.record, row.address);
}

// Rows in the forms of --board, --gas-module and --func-regulator, as a named instrument lists them.
void AddBoardRows(SimOptions& options, std::span<const char* const> boards, std::span<const char* const> gasModules,
                  std::span<const char* const> funcRegulators) {
    // A named instrument's rows are fixed texts read by the same parsers as the options. Each row
    // is appended to the end of its list, and the callers rely on that.
    for (const char* row : boards) {
        SimOptions::BusBoard board;
        ParseBoard(row, board);
        options.busBoards.push_back(board);
    }
    for (const char* row : gasModules) {
        SimOptions::GasModuleBoard gas;
        ParseGasModule(row, gas);
        options.gasModules.push_back(gas);
    }
    for (const char* row : funcRegulators) {
        SimOptions::FuncRegulatorBoard regulator;
        ParseFuncRegulator(row, regulator);
        options.funcRegulators.push_back(regulator);
    }
}

// "PORT=KIND": a serial port 0-3 and a type code or short name of a simulated accessory's profile.
bool ParseAccessory(const std::string& text, SimOptions::Accessory& accessory) {
    // Takes PORT=KIND with a port of 0-3. A KIND that reads as a number looks the profile up by
    // code (so "0x14" counts as numeric); any other text looks it up by short name. A code or name
    // with no profile fails.
    const size_t equals = text.find('=');
    unsigned long port = 0;
    unsigned long code = 0;
    if (equals == std::string::npos || !ParseNumber(text.substr(0, equals), 3, port)) {
        return false;
    }
    const std::string kind = text.substr(equals + 1);
    const SimAccessoryProfile* profile = ParseNumber(kind, 0xFF, code)
                                             ? FindSimAccessoryProfile(static_cast<uint8_t>(code))
                                             : FindSimAccessoryProfile(std::string_view(kind));
    if (profile == nullptr) {
        return false;
    }
    accessory.port = static_cast<uint8_t>(port);
    accessory.code = profile->code;
    return true;
}

// The operator's knobs of simulated devices, one row per command "DEVICE PORT KNOB [VALUE]": its first
// word, the word after the port, whether a value follows, and what it does with the accessory of that port
// (false: the value is wrong, nothing changed).
struct SimKnobRow {
    // The fields name the first word, the knob word after the port, whether a fourth word is
    // expected, and the function the operator's command calls.
    const char* device;
    const char* knob;
    bool takesValue;
    bool (*apply)(SimAccessory& accessory, const std::string& value);
};

// Only the exact lowercase words "on" and "off" are accepted.
bool ReadOnOff(const std::string& value, bool& on) {
    if (value != "on" && value != "off") {
        return false;
    }
    on = value == "on";
    return true;
}

const SimKnobRow kSimKnobRows[] = {
    {"accessory", "error", true,
     [](SimAccessory& accessory, const std::string& value) {
         // The error code may be any byte, 0-255.
         unsigned long code = 0;
         if (!ParseNumber(value, 0xFF, code)) {
             return false;
         }
         accessory.SetErrorCode(static_cast<uint8_t>(code));
         return true;
     }},
    {"accessory", "silent", true,
     [](SimAccessory& accessory, const std::string& value) {
         bool on = false;
         if (!ReadOnOff(value, on)) {
             return false;
         }
         accessory.SetSilent(on);
         return true;
     }},
    {"accessory", "alarm", true,
     [](SimAccessory& accessory, const std::string& value) {
         bool on = false;
         if (!ReadOnOff(value, on)) {
             return false;
         }
         accessory.SetAlarm(on);
         return true;
     }},
    {"accessory", "code", true,
     [](SimAccessory& accessory, const std::string& value) {
         // The type code is limited to 0-0x7F, unlike the error code.
         unsigned long code = 0;
         if (!ParseNumber(value, 0x7F, code)) {
             return false;
         }
         accessory.SetTypeCode(static_cast<uint8_t>(code));
         return true;
     }},
    {"accessory", "loader", false,
     [](SimAccessory& accessory, const std::string&) {
         // Switches the accessory to loader mode with a default-constructed argument.
         accessory.SetLoaderMode({});
         return true;
     }},
};

// The operator's knobs of simulated valves, as the rows above: "valve PORT KNOB VALUE".
struct SimValveKnobRow {
    const char* device;
    const char* knob;
    bool (*apply)(SimValve& valve, const std::string& value);
};

const SimValveKnobRow kSimValveKnobRows[] = {
    {"valve", "silent",
     [](SimValve& valve, const std::string& value) {
         bool on = false;
         if (!ReadOnOff(value, on)) {
             return false;
         }
         valve.SetSilent(on);
         return true;
     }},
};

// The options that stand alone, one row each, and what each sets.
struct SimFlagRow {
    const char* option;
    void (*set)(SimOptions& options);
};

// A flag takes no value and sets options directly. --accessories places two accessories as {port,
// code}: code 0 on port 0 and code 20 on port 3.
const SimFlagRow kSimFlagRows[] = {
    {"--no-signals-board", [](SimOptions& options) { options.signalsBoard.missing = true; }},
    {"--eth0-down", [](SimOptions& options) { options.network.eth0Down = true; }},
    {"--panel", [](SimOptions& options) { options.panel = true; }},
    {"--usb-stick", [](SimOptions& options) { options.usbStick = true; }},
    {"--sd-card-fault", [](SimOptions& options) { options.sdCardFails = true; }},
    {"--accessories",
     [](SimOptions& options) {
         options.accessories.push_back({0, 0});
         options.accessories.push_back({3, 20});
     }},
};

// The options that take a value, one row each: what a wrong value is called on the console, and what a
// value does to the options (false: the value is wrong).
struct SimValueOptionRow {
    const char* option;
    const char* wrongValue;
    bool (*read)(const std::string& option, const std::string& value, SimOptions& options);
};

// A reader may write into the options even when it answers false. A false answer refuses the whole
// command line, so those values are never used.
const SimValueOptionRow kSimValueOptionRows[] = {
    {"--data-dir", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // An empty directory is refused here. ReadSimCommandLine separately requires the option
         // to be present.
         options.dataDir = value;
         return !value.empty();
     }},
    {"--board", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         SimOptions::BusBoard board;
         if (!ParseBoard(value, board)) {
             return false;
         }
         options.busBoards.push_back(board);
         return true;
     }},
    // A board's setting: read once every board of the line is known (no reader here).
    {"--peak", "bad value", nullptr},
    {"--flame", "bad value", nullptr},
    {"--tto", "bad value", nullptr},
    {"--ambient", "bad value", nullptr},
    {"--gas-module", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         SimOptions::GasModuleBoard board;
         if (!ParseGasModule(value, board)) {
             return false;
         }
         options.gasModules.push_back(board);
         return true;
     }},
    {"--func-regulator", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         SimOptions::FuncRegulatorBoard board;
         if (!ParseFuncRegulator(value, board)) {
             return false;
         }
         options.funcRegulators.push_back(board);
         return true;
     }},
    {"--rtc-start", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         unsigned long seconds = 0;
         // Seconds since 1970, up to 0xFFFFFFFF.
         const bool good = ParseNumber(value, 0xFFFFFFFFul, seconds);
         options.signalsBoard.rtcStart = static_cast<int64_t>(seconds);
         return good;
     }},
    {"--net-fault", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         return ParseNetworkFault(value, options.network);
     }},
    {"--eth0-address", "not an IPv4 address",
     [](const std::string&, const std::string& value, SimOptions& options) {
         return ParseDottedQuad(value, options.network.eth0.address);
     }},
    {"--eth0-netmask", "not an IPv4 address",
     [](const std::string&, const std::string& value, SimOptions& options) {
         return ParseDottedQuad(value, options.network.eth0.mask);
     }},
    {"--link-ports", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // Needs exactly three fields, each 0-65535; "2010:2011:2012" sets the listening,
         // discovery and answer ports in that order.
         const std::vector<std::string> fields = SplitFields(value);
         unsigned long ports[3] = {};
         const bool good = fields.size() == 3 && ParseNumber(fields[0], 0xFFFF, ports[0]) &&
                           ParseNumber(fields[1], 0xFFFF, ports[1]) && ParseNumber(fields[2], 0xFFFF, ports[2]);
         options.link.listenPort = static_cast<uint16_t>(ports[0]);
         options.link.discoveryPort = static_cast<uint16_t>(ports[1]);
         options.link.answerPort = static_cast<uint16_t>(ports[2]);
         return good;
     }},
    {"--no-serial", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // Any text is taken as a device name. The option may be repeated, and each device is
         // marked missing by the constructor.
         options.link.missingSerial.push_back(value);
         return true;
     }},
    {"--instrument", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // The named boards are appended to whatever board options came before, so naming an
         // instrument twice adds its boards twice.
         if (value == "full") {
             AddFullInstrument(options);
         } else if (value == "default") {
             AddDefaultInstrument(options);
         } else {
             return false;
         }
         return true;
     }},
    {"--i2c-fault", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // The faults accumulate: "--i2c-fault missing --i2c-fault shortread" sets both.
         options.i2c.missing = options.i2c.missing || value == "missing";
         options.i2c.shortKeyRead = options.i2c.shortKeyRead || value == "shortread";
         return value == "missing" || value == "shortread";
     }},
    {"--card-latency", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // Takes two millisecond counts split by a comma, each at most 60000, stored as
         // microseconds. "5,20" gives 5000 µs per write and 20000 µs per sync.
         const size_t comma = value.find(',');
         unsigned long writeMs = 0;
         unsigned long syncMs = 0;
         const bool good = comma != std::string::npos && ParseNumber(value.substr(0, comma), 60000, writeMs) &&
                           ParseNumber(value.substr(comma + 1), 60000, syncMs);
         options.cardWriteMicros = writeMs * 1000u;
         options.cardSyncMicros = syncMs * 1000u;
         return good;
     }},
    {"--usb-stick-device", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         // Any text is accepted as the USB stick's device node.
         options.usbStickDevice = value;
         return true;
     }},
    {"--accessory", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         SimOptions::Accessory accessory;
         if (!ParseAccessory(value, accessory)) {
             return false;
         }
         options.accessories.push_back(accessory);
         return true;
     }},
    {"--valve", "bad value",
     [](const std::string&, const std::string& value, SimOptions& options) {
         SimValvePort valve;
         if (!ParseSimValvePort(value, valve)) {
             return false;
         }
         options.valves.push_back(valve);
         return true;
     }},
};

// Finds a row by exact match of the option text, in table order; nullptr when there is none.
template <typename Row, size_t N>
const Row* FindOptionRow(const Row (&rows)[N], const std::string& option) {
    for (const Row& row : rows) {
        if (option == row.option) {
            return &row;
        }
    }
    return nullptr;
}

// Asked for the usage, the program prints it and nothing else, whatever else the line holds.
bool AsksForUsage(int argc, const char* const* argv) {
    // Checks every argument, including ones that would be another option's value, so "--data-dir
    // --help" prints the usage too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return true;
        }
    }
    return false;
}

// A wrong command line is named in one line before the usage.
SimCommandLine WrongCommandLine(const char* program, const std::string& why) {
    // Exit status 2 with no options means the caller runs nothing.
    Con().Printf("%s: %s\n", program, why.c_str());
    Usage(program);
    return SimCommandLine{std::nullopt, 2};
}

// Reads the option at `i` into the options, and its value after it (`i` then names the value); a board's
// setting is kept in `boardSettings` for later. Answers what is wrong with them, or nothing.
std::string ReadOption(int argc, const char* const* argv, int& i, SimOptions& options,
                       std::vector<std::pair<std::string, std::string>>& boardSettings) {
    // Flags are tried before options that take a value. For a value option, `i` is advanced onto
    // the value, so the caller's loop skips it. Board settings have no reader and are kept with
    // their value for after the loop.
    const std::string option = argv[i];
    if (const SimFlagRow* flag = FindOptionRow(kSimFlagRows, option)) {
        flag->set(options);
        return {};
    }
    const SimValueOptionRow* row = FindOptionRow(kSimValueOptionRows, option);
    if (row == nullptr) {
        return "unknown option: " + option;
    }
    if (i + 1 >= argc) {
        return option + ": needs a value";
    }
    const std::string value = argv[++i];
    if (row->read == nullptr) {
        boardSettings.emplace_back(option, value);
        return {};
    }
    if (!row->read(option, value, options)) {
        return option + ": " + row->wrongValue + ": " + value;
    }
    return {};
}

}  // namespace

SimCommandLine ReadSimCommandLine(int argc, const char* const* argv) {
    // A fallback program name for the messages when argv is empty.
    const char* program = argc > 0 ? argv[0] : "chromunit";
    if (AsksForUsage(argc, argv)) {
        Usage(program);
        // Status 0 and no options: the usage was wanted, so the program runs nothing.
        return {std::nullopt, 0};
    }
    SimOptions options;
    // Options that name a board by its unique number, taken once every board of the line is known: the
    // default instrument's boards are only known at the end.
    std::vector<std::pair<std::string, std::string>> boardSettings;
    for (int i = 1; i < argc; ++i) {
        const std::string why = ReadOption(argc, argv, i, options, boardSettings);
        if (!why.empty()) {
            return WrongCommandLine(program, why);
        }
    }
    // Board settings with no board option name the default boards. "--peak 0x0F1D:20:400:1" alone
    // therefore first adds the default instrument so that 0x0F1D exists.
    if (!boardSettings.empty() && NamesNoBoard(options)) {
        AddDefaultInstrument(options);
    }
    // Settings are applied in command-line order. One that names no board, or a board of the wrong
    // kind, refuses the whole line.
    for (const auto& [option, value] : boardSettings) {
        if (!ParseBoardOption(option, value, options)) {
            return WrongCommandLine(program, option + ": bad value: " + value);
        }
    }
    // The data directory is checked last, after every option and board setting has been read.
    if (options.dataDir.empty()) {
        return WrongCommandLine(program, "--data-dir DIR is required");
    }
    return {std::move(options), 0};
}

// Keeps only the options and drops the exit status.
std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv) {
    return ReadSimCommandLine(argc, argv).options;
}

// True only when no bus board, gas module or functional regulator was given.
bool NamesNoBoard(const SimOptions& options) {
    return options.busBoards.empty() && options.gasModules.empty() && options.funcRegulators.empty();
}

// Board rows use the --board form UNIQUE:KIND:SUBTYPE:ADDRESS; every board sits at address 63.
void AddDefaultInstrument(SimOptions& options) {
    // A power module (column on heater 13, detector heater, vaporizer, tap ovens, valves 0-3, taps 0-1), FID
    // and TCD amplifiers, a gas module (carrier pressure, hydrogen, air) and an auxiliary board.
    static const char* const kBoards[] = {
        "0x200:2:0:63",
        "0x0F1D:1:0:63",
        "0x0ACD:1:3:63",
        "0x800:8:0:63",
    };
    static const char* const kGasModules[] = {"0x300:63"};
    AddBoardRows(options, kBoards, kGasModules, {});
    // A delivered power board measures at its own pace: the unit's controller counts its ramps in readings.
    options.busBoards[options.busBoards.size() - std::size(kBoards)].power.measureMicros = SimPowerBoard::kMeasureMicros;
}

void AddFullInstrument(SimOptions& options) {
    // Every heater channel a power board fits (the twelve of its heater map, the zone on 12 and the column on
    // 13; 14 and 15 carry no heater), every gas valve and tap output; flame-ionisation,
    // thermal-conductivity and electron-capture amplifiers; two gas modules, a functional regulator and an
    // auxiliary board.
    static const char* const kBoards[] = {
        "0x200:2:0:63",
        "0x0F1D:1:0:63",
        "0x0ACD:1:3:63",
        "0x0ECD:1:2:63",
        "0x800:8:0:63",
    };
    static const char* const kGasModules[] = {"0x300:63", "0x301:63"};
    static const char* const kFuncRegulators[] = {"0x400:0:0:63"};
    AddBoardRows(options, kBoards, kGasModules, kFuncRegulators);
    // `size() - size(kBoards)` is the first row just appended: the power module, listed first in
    // kBoards. Mask 0x3FFF sets bits 0-13, the fourteen heater channels. 0xFF sets all eight valve
    // outputs and all eight tap outputs.
    SimPowerOptions& power = options.busBoards[options.busBoards.size() - std::size(kBoards)].power;
    power.heaterMask = 0x3FFF;
    power.measureMicros = SimPowerBoard::kMeasureMicros;
    power.valveMask = 0xFF;
    power.tapMask = 0xFF;
}

SimPlatform::SimPlatform(const SimOptions& options, Clock& clock, Console& console)
    : clock_(clock),
      console_(console),
      files_(options.dataDir),
      bus_(clock),
      signals_(clock, files_, options.signalsBoard.rtcStart),
      systemClock_(clock),
      network_(options.network),
      sockets_(options.link.listenPort, options.link.discoveryPort, options.link.answerPort),
      flash_(files_),
      mounts_(files_) {
    // On a stepped clock every thread of the unit moves with it.
    threads_.KeepInStep(clock.InStep());
    // A latency is set only when either value is nonzero; by default card writes and syncs take no
    // simulated time.
    if (options.cardWriteMicros != 0 || options.cardSyncMicros != 0) {
        files_.SetLatency(clock, options.cardWriteMicros, options.cardSyncMicros);
    }
    // The rows are kept so that PlugBoard can rebuild a board the bus no longer knows.
    boardRows_ = options.busBoards;
    mounts_.SetUsbStickPresent(options.usbStick);
    mounts_.SetUsbStickDevice(options.usbStickDevice);
    mounts_.SetSdCardFails(options.sdCardFails);
    signals_.SetOpenFails(options.signalsBoard.missing);
    i2c_.SetMissing(options.i2c.missing);
    i2c_.SetShortKeyRead(options.i2c.shortKeyRead ? 2 : -1);
    for (const std::string& device : options.link.missingSerial) {
        serialPorts_.SetMissing(device, true);
    }
    // Both a restart and a power-off end the simulation, through the same stop signal.
    signals_.SetPowerOffHandler([this](bool reboot) {
        Con().Print(reboot ? "SimSignalsBoard: restart requested, the simulated unit ends\n"
                           : "SimSignalsBoard: power-off requested, the simulated unit ends\n");
        stopSignals_.Stop();
    });
    std::vector<SimAmplifierBoard*> flameBoards;
    const SimIgnitionOutputs* ignition = nullptr;
    // Bus boards are added in option order, and the row's bus faults are set on each board after
    // it is made.
    for (const SimOptions::BusBoard& row : options.busBoards) {
        MadeBoard made;
        SimBoard& board = bus_.AddBoard(MakeBoard(row, clock, &made));
        board.SetSilent(row.silent);
        board.SetStuckBusy(row.stuckBusy);
        board.SetReplyCut(row.replyCut);
        if (made.amplifier != nullptr && made.amplifier->IsFlameBoard()) {
            flameBoards.push_back(made.amplifier);
        }
        // The flames light from the outputs of the first power module.
        if (ignition == nullptr && made.power != nullptr) {
            // The ignition is owned by the platform. Only the first power module drives the
            // flames.
            ignition_ = std::make_unique<SimPowerIgnition>(*made.power, clock);
            ignition = ignition_.get();
        }
    }
    for (const SimOptions::GasModuleBoard& row : options.gasModules) {
        bus_.AddBoard(std::make_unique<SimGasModule>(row.record, row.address, clock, row.setup));
    }
    for (const SimOptions::FuncRegulatorBoard& row : options.funcRegulators) {
        bus_.AddBoard(std::make_unique<SimFuncRegulator>(row.record, row.address, clock, row.setup));
    }
    // A flame board's ignition output is its --flame value, or else its index among the flame
    // boards: the first gets output 0, the second output 1. With no power module, `ignition` stays
    // null.
    for (size_t i = 0; i < flameBoards.size(); ++i) {
        const int chosen = flameBoards[i]->FlameOutput();
        flameBoards[i]->ConnectIgnition(ignition, chosen >= 0 ? chosen : static_cast<int>(i));
    }
    for (const SimOptions::Accessory& row : options.accessories) {
        // Each accessory is placed on the device of its port and then given its type code.
        PlaceAccessory(SimAccessoryDevice(row.port)).SetTypeCode(row.code);
    }
    for (const SimValvePort& row : options.valves) {
        PlaceValve(SimAccessoryDevice(row.port), row.setup);
    }
}

SimAmplifierBoard* SimPlatform::AmplifierBoard(uint32_t uniqueNumber) {
    // Null when no board has that number or when the board is of another kind.
    return dynamic_cast<SimAmplifierBoard*>(bus_.FindBoard(uniqueNumber));
}

SimAuxBoard* SimPlatform::AuxBoard(uint32_t uniqueNumber) {
    return dynamic_cast<SimAuxBoard*>(bus_.FindBoard(uniqueNumber));
}

// The routine is stored under the lock before the signals are watched, so a signal that arrives at
// once finds it in place.
void SimStopSignals::Watch(std::function<void()> onStop) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        onStop_ = onStop;
    }
    signals_.Watch([this] { Stop(); });
}

// The signals are unwatched first, then the routine is cleared under the lock that Stop also
// takes.
void SimStopSignals::Unwatch() {
    signals_.Unwatch();
    std::lock_guard<std::mutex> lock(mutex_);
    onStop_ = nullptr;
}

void SimStopSignals::Stop() {
    // Under the lock, so that once Unwatch returns the routine is never called again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (onStop_) {
        onStop_();
    }
}

// Closing the descriptor releases the flock lock held on the directory.
SimPlatform::DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SimPlatform::DataDirectoryLock::Take(const std::string& directory) {
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs started by exec.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. errno is saved
    // across close so Open can tell "in use" from other failures.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // An earlier descriptor is replaced only once the new lock is taken.
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    return true;
}

bool SimPlatform::Open() {
    // Checked before any folder is created: `newCard_` is true when the card's first folder does
    // not exist yet, as in a fresh data directory.
    const auto card = files_.Resolve(kCardFolders[0]);
    newCard_ = card && ::access(card->c_str(), F_OK) != 0;
    // Locked before the unit writes anything in it: two units on one card would overwrite each other's files.
    if (!files_.MakeDirectories("/")) {
        Con().Printf("Cannot create the data directory %s: %s\n", files_.Root().c_str(), std::strerror(errno));
        return false;
    }
    if (!lock_.Take(files_.Root())) {
        if (errno == EWOULDBLOCK) {
            Con().Printf("The data directory %s is in use: another unit runs on it\n", files_.Root().c_str());
        } else {
            Con().Printf("Cannot lock the data directory %s: %s\n", files_.Root().c_str(), std::strerror(errno));
        }
        return false;
    }
    // The card folders are created after the lock is taken; any failure stops Open.
    for (const char* folder : kCardFolders) {
        if (!files_.MakeDirectories(folder)) {
            Con().Printf("Cannot create the data directory %s%s\n", files_.Root().c_str(), folder);
            return false;
        }
    }
    // The language file comes with the program; a data directory that lacks it gets the shipped one.
    if (const auto lang = files_.Resolve(kLanguageFile); lang && ::access(lang->c_str(), F_OK) != 0 &&
        (!files_.MakeDirectories("/root/Langs") || !files_.ReplaceFile(kLanguageFile, ShippedLanguageFile()))) {
        Con().Printf("Cannot create %s%s\n", files_.Root().c_str(), kLanguageFile);
        return false;
    }
    // The unit's own lines name only the file that failed, at each save: the cause is said once, here.
    for (const std::string folder : kWrittenFolders) {
        const std::string path = files_.Root() + folder;
        // AT_EACCESS checks with the effective user and group. Only the first folder that cannot
        // be written is reported, shown as, for example, "mnt/mmc/Data: ". Open still answers
        // true.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            const std::string where = folder == "/" ? std::string() : folder.substr(1) + ": ";
            Con().Printf("The data directory %s cannot be written (%s%s): the unit runs, but keeps nothing it saves\n",
                         files_.Root().c_str(), where.c_str(), std::strerror(errno));
            break;
        }
    }
    return true;
}

// False when the bus has no board with that number.
bool SimPlatform::UnplugBoard(uint32_t uniqueNumber) { return bus_.Unplug(uniqueNumber); }

// A board the bus still knows (unplugged before) is plugged back as it was. Otherwise the board is
// rebuilt from its option row, and only --board rows are kept for that. The rebuilt board comes
// from MakeBoard without the bus faults or ignition wiring the constructor adds.
bool SimPlatform::PlugBoard(uint32_t uniqueNumber) {
    if (bus_.FindBoard(uniqueNumber) != nullptr) {
        return bus_.PlugBack(uniqueNumber);
    }
    for (const SimOptions::BusBoard& row : boardRows_) {
        if (row.record.uniqueNumber == uniqueNumber) {
            bus_.PlugIn(MakeBoard(row, clock_));
            return true;
        }
    }
    return false;
}

namespace {
// The power button is held for 1 s and a start input is pulsed for 0.5 s.
constexpr uint64_t kPowerPressMicros = 1000000;
constexpr uint64_t kStartPulseMicros = 500000;
}  // namespace

bool SimOperator::Execute(const std::string& line) {
    // Splits on spaces, tabs and carriage returns, so "start  2\r" gives the words "start" and
    // "2".
    const std::vector<std::string> words = [&line] {
        std::vector<std::string> out;
        size_t at = 0;
        while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
            const size_t end = line.find_first_of(" \t\r", at);
            out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
        return out;
    }();
    unsigned long number = 0;
    // The unit reads its power button and start inputs only once its start-up is done: until then the press
    // waits for it, and the operator is told.
    if (words.size() == 1 && words[0] == "power") {
        if (!platform_.SimulatedSignals().PressPowerButton(kPowerPressMicros)) {
            Con().Print("SimOperator: the unit is still starting; the power button is pressed once it reads it\n");
        }
        return true;
    }
    // The number is read up to 0xFFFFFFFF so that "start 3" gets the range message rather than
    // "not a command".
    if (words.size() == 2 && words[0] == "start" && ParseNumber(words[1], 0xFFFFFFFF, number)) {
        if (number < 1 || number > 2) {
            Con().Printf("SimOperator: no start input %lu (1 or 2)\n", number);
            return false;
        }
        if (!platform_.SimulatedSignals().PulseStartInput(static_cast<int>(number), kStartPulseMicros)) {
            Con().Printf("SimOperator: the unit is still starting; start input %lu is pulsed once it reads it\n",
                         number);
        }
        return true;
    }
    if (words.size() == 2 && (words[0] == "unplug" || words[0] == "plug") &&
        ParseNumber(words[1], 0xFFFFFFFF, number)) {
        const uint32_t unique = static_cast<uint32_t>(number);
        const bool unplug = words[0] == "unplug";
        // Board numbers are printed in hexadecimal, as the options write them.
        if (unplug ? platform_.UnplugBoard(unique) : platform_.PlugBoard(unique)) {
            Con().Printf("SimOperator: board 0x%X %s the bus\n", unique, unplug ? "off" : "on");
            return true;
        }
        Con().Printf("SimOperator: no board 0x%X on the bus or among the options\n", unique);
        return false;
    }
    // A knob of a port that holds nothing names what is missing; a bad value is no command.
    if ((words.size() == 3 || words.size() == 4) && ParseNumber(words[1], 0xFFFFFFFF, number)) {
        for (const SimKnobRow& row : kSimKnobRows) {
            if (words[0] != row.device || words[2] != row.knob || (words.size() == 4) != row.takesValue) {
                continue;
            }
            SimAccessory* accessory = platform_.AccessoryOnPort(static_cast<unsigned>(number));
            if (accessory == nullptr) {
                Con().Printf("SimOperator: no accessory on port %lu\n", number);
                return false;
            }
            if (row.apply(*accessory, words.size() == 4 ? words[3] : std::string())) {
                return true;
            }
            break;
        }
    }
    // Works like the accessory knobs, but every valve knob takes a value, so only four-word lines
    // are tried.
    if (words.size() == 4 && ParseNumber(words[1], 0xFFFFFFFF, number)) {
        for (const SimValveKnobRow& row : kSimValveKnobRows) {
            if (words[0] != row.device || words[2] != row.knob) {
                continue;
            }
            SimValve* valve = platform_.ValveOnPort(static_cast<unsigned>(number));
            if (valve == nullptr) {
                Con().Printf("SimOperator: no valves on port %lu\n", number);
                return false;
            }
            if (row.apply(*valve, words[3])) {
                return true;
            }
            break;
        }
    }
    // An empty or blank line answers false without a message.
    if (!words.empty()) {
        Con().Printf("SimOperator: not a command: %s\n", line.c_str());
    }
    return false;
}

SimAccessory& SimPlatform::PlaceAccessory(const std::string& device) {
    accessories_.push_back(std::make_unique<SimAccessory>(serialPorts_, device, clock_));
    // The firmware image is named after the last path component of the device: a device "/dev/X"
    // gives "accessory-X-firmware.bin" in the data directory. A name with no '/' is used whole,
    // since npos + 1 is 0.
    accessories_.back()->Loader().SetImagePath(files_.Root() + "/accessory-" + device.substr(device.rfind('/') + 1) +
                                              "-firmware.bin");
    // Started only after the image path is set.
    accessories_.back()->Start();
    return *accessories_.back();
}

SimValve& SimPlatform::PlaceValve(const std::string& device, const SimValveSetup& setup) {
    valves_.push_back(std::make_unique<SimValve>(serialPorts_, device, clock_, setup));
    valves_.back()->Start();
    return *valves_.back();
}

}  // namespace platform::sim

namespace platform::sim {

SimValve* SimPlatform::ValveOnPort(unsigned port) {
    const char* device = SimAccessoryDevice(port);
    for (const auto& valve : valves_) {
        // A port with no device name matches no valve.
        if (device != nullptr && valve->Device() == device) {
            return valve.get();
        }
    }
    return nullptr;
}

SimAccessory* SimPlatform::AccessoryOnPort(unsigned port) {
    const char* device = SimAccessoryDevice(port);
    for (const auto& accessory : accessories_) {
        // A port with no device name matches no accessory.
        if (device != nullptr && accessory->Device() == device) {
            return accessory.get();
        }
    }
    return nullptr;
}

}  // namespace platform::sim
