#include "platform/sim/SimPlatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace platform::sim {

namespace {

// Folders a fresh SD card of the instrument carries.
constexpr const char* kCardFolders[] = {
    "/mnt/mmc/Logs",
};

void Usage(const char* program) {
    Con().Printf("usage: %s --data-dir DIR\n  DIR holds the simulated SD card, USB stick and root folders.\n"
                 "  --board UNIQUE:KIND:SUBTYPE:ADDRESS[:FAULT] puts a board on the internal bus at power-on\n"
                 "  (repeatable); FAULT is silent, busy (never finishes a command) or cutN (replies cut to N bytes);\n"
                 "  a power board (KIND 2) also takes door, fan, lockout, taplostN, valvelostN or errorS.K.\n"
                 "  --rtc-start SECONDS sets the clock chip of the signals board at power-on (seconds since 1970).\n"
                 "  --no-signals-board leaves the signals board's driver missing.\n",
                 program);
}

// A whole unsigned number up to `max` in decimal or 0x hexadecimal.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && text[0] != '-' && value <= max;
}

bool ParsePowerFault(const std::string& fault, SimOptions::BusBoard& board) {
    unsigned long n = 0;
    unsigned long kind = 0;
    if (fault == "door") {
        board.doorOpen = true;
    } else if (fault == "fan") {
        board.fanStopped = true;
    } else if (fault == "lockout") {
        board.lockOut = true;
    } else if (fault.rfind("taplost", 0) == 0 && ParseNumber(fault.substr(7), SimPowerBoard::kTaps - 1, n)) {
        board.tapLost = static_cast<int>(n);
    } else if (fault.rfind("valvelost", 0) == 0 &&
               ParseNumber(fault.substr(9), SimPowerBoard::kValves - 1, n)) {
        board.valveLost = static_cast<int>(n);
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

bool ParseBoard(const std::string& row, SimOptions::BusBoard& board) {
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, ':');) {
        fields.push_back(field);
    }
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
        } else if (kind == SimPowerBoard::kKind && ParsePowerFault(fields[4], board)) {
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv) {
    SimOptions options;
    const char* program = argc > 0 ? argv[0] : "chromunit";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (std::strcmp(argv[i], "--board") == 0 && i + 1 < argc) {
            SimOptions::BusBoard board;
            if (!ParseBoard(argv[++i], board)) {
                Usage(program);
                return std::nullopt;
            }
            options.busBoards.push_back(board);
        } else if (std::strcmp(argv[i], "--rtc-start") == 0 && i + 1 < argc) {
            unsigned long seconds = 0;
            if (!ParseNumber(argv[++i], 0xFFFFFFFFul, seconds)) {
                Usage(program);
                return std::nullopt;
            }
            options.signalsBoard.rtcStart = static_cast<int64_t>(seconds);
        } else if (std::strcmp(argv[i], "--no-signals-board") == 0) {
            options.signalsBoard.missing = true;
        } else {
            Usage(program);
            return std::nullopt;
        }
    }
    if (options.dataDir.empty()) {
        Usage(program);
        return std::nullopt;
    }
    return options;
}

SimPlatform::SimPlatform(const SimOptions& options, Clock& clock, Console& console)
    : clock_(clock),
      console_(console),
      files_(options.dataDir),
      bus_(clock),
      signals_(clock, files_, options.signalsBoard.rtcStart),
      systemClock_(clock) {
    signals_.SetOpenFails(options.signalsBoard.missing);
    signals_.SetPowerOffHandler([this](bool reboot) {
        Con().Print(reboot ? "SimSignalsBoard: restart requested, the simulated unit ends\n"
                           : "SimSignalsBoard: power-off requested, the simulated unit ends\n");
        stopSignals_.Stop();
    });
    for (const SimOptions::BusBoard& row : options.busBoards) {
        std::unique_ptr<SimBoard> placed;
        if (row.record.kind == SimPowerBoard::kKind) {
            auto power = std::make_unique<SimPowerBoard>(row.record, row.address);
            power->SetDoorOpen(row.doorOpen);
            power->SetFanStopped(row.fanStopped);
            power->SetLockOut(row.lockOut);
            if (row.tapLost >= 0) {
                power->SetTapLost(static_cast<uint8_t>(row.tapLost), true);
            }
            if (row.valveLost >= 0) {
                power->SetValveLost(static_cast<uint8_t>(row.valveLost), true);
            }
            if (row.errorSource >= 0) {
                power->RaiseError(static_cast<uint8_t>(row.errorSource), row.errorKind);
            }
            placed = std::move(power);
        } else {
            placed = std::make_unique<ScriptedBoard>(row.record, row.address);
        }
        SimBoard& board = bus_.AddBoard(std::move(placed));
        board.SetSilent(row.silent);
        board.SetStuckBusy(row.stuckBusy);
        board.SetReplyCut(row.replyCut);
    }
}

void SimStopSignals::Watch(std::function<void()> onStop) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        onStop_ = onStop;
    }
    signals_.Watch([this] { Stop(); });
}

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

bool SimPlatform::Open() {
    for (const char* folder : kCardFolders) {
        if (!files_.MakeDirectories(folder)) {
            Con().Printf("Cannot create the data directory %s%s\n", files_.Root().c_str(), folder);
            return false;
        }
    }
    return true;
}

}  // namespace platform::sim
