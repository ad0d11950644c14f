// The simulated multi-position valves: their text commands, positions and faults.
#include "platform/sim/SimValve.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

#include "platform/Lockstep.h"
#include "platform/sim/SimSerialPorts.h"

namespace platform::sim {

namespace {
constexpr char kSimValveCR = '\r';
constexpr int kSimValveIdCount = 10;
}  // namespace


// For "1=2,3-5,compact": '=' is at index 1, the fields are "2", "3-5" and "compact", so the result
// is port 1, mode 2, IDs {3, kNoId, 5} and compact answers.
bool ParseSimValvePort(const std::string& value, SimValvePort& out) {
    std::vector<std::string> fields;
    const size_t equals = value.find('=');
    // PORT must be one digit from 0 to 2 directly before the first '='; "12=1" is rejected.
    if (equals != 1 || value[0] < '0' || value[0] > '2') {
        return false;
    }
    // Each comma starts a new field, so a trailing comma yields an empty field, which fails the
    // checks below.
    for (size_t at = equals + 1;;) {
        const size_t comma = value.find(',', at);
        fields.push_back(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    SimValvePort parsed;
    parsed.port = static_cast<uint8_t>(value[0] - '0');
    if (fields[0] != "1" && fields[0] != "2") {
        return false;
    }
    parsed.setup.mode = static_cast<uint8_t>(fields[0][0] - '0');
    size_t next = 1;
    if (parsed.setup.mode == 2) {
        if (fields.size() < 2 || fields[1].empty() || fields[1].size() > static_cast<size_t>(kSimValveIdCount)) {
            return false;
        }
        for (char c : fields[1]) {
            if (c == '-') {
                parsed.setup.ids.push_back(SimValveSetup::kNoId);
            } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                parsed.setup.ids.push_back(c - '0');
            } else {
                return false;
            }
        }
        next = 2;
    }
    // After MODE and, in mode 2, IDS, at most one field (the style) may follow.
    if (fields.size() > next + 1) {
        return false;
    }
    if (fields.size() == next + 1) {
        if (fields[next] != "spaced" && fields[next] != "compact") {
            return false;
        }
        parsed.setup.compact = fields[next] == "compact";
    }
    // `out` is written only when the whole value has been accepted.
    out = parsed;
    return true;
}

SimValve::SimValve(SimSerialPorts& ports, std::string device, Clock& clock, const SimValveSetup& setup)
    : ports_(ports), device_(std::move(device)), clock_(clock), setup_(setup) {
    // Mode 1 has a single valve without an ID. Any other mode gets one valve per setup entry, and
    // an ID outside 0-9 becomes kNoId.
    if (setup_.mode == 1) {
        valves_.resize(1);
    } else {
        for (int id : setup_.ids) {
            Valve valve;
            valve.id = id >= 0 && id < kSimValveIdCount ? id : SimValveSetup::kNoId;
            valves_.push_back(valve);
        }
    }
}

SimValve::~SimValve() { Stop(); }

void SimValve::Start() {
    if (!thread_.joinable()) {
        thread_ = Lockstep::Start(clock_.InStep(), "SimValve", [this] { Run(); });
    }
}

void SimValve::Stop() {
    if (thread_.joinable()) {
        clock_.RequestStop(stop_);
        thread_.join();
    }
}

void SimValve::Run() {
    uint64_t next = clock_.Now();
    // If the loop falls behind, polling restarts from now instead of catching up in a burst; with
    // next at 20000 and now at 55000, the next poll is at 65000.
    while (clock_.SleepUntil(next, stop_)) {
        next += kPollMicros;
        if (next <= clock_.Now()) {
            next = clock_.Now() + kPollMicros;
        }
        Step();
    }
}

void SimValve::Step() {
    // While the port has no far end, nothing happens, and moves that are due finish on a later
    // step.
    const int fd = ports_.FarEnd(device_);
    if (fd < 0) {
        return;
    }
    std::string out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t now = clock_.Now();
        for (Valve& valve : valves_) {
            // The unsigned difference stays below 2^63 only when now is at or past moveDue; with
            // now 1000 and due 1200 it wraps close to 2^64, so the move keeps waiting.
            if (valve.target >= 0 && now - valve.moveDue < (uint64_t{1} << 63)) {
                valve.position = valve.target;
                valve.target = -1;
            }
        }
        char bytes[512];
        for (;;) {
            // This drains all waiting bytes without blocking. Bytes after the last CR stay in
            // partial_, so a line split across reads is joined on a later step.
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] != kSimValveCR) {
                    partial_.push_back(bytes[i]);
                    continue;
                }
                // Every line is recorded, including lines that no valve answers or that only
                // silent valves would have heard.
                lines_.push_back(partial_);
                TakeLine(partial_, out);
                partial_.clear();
            }
        }
    }
    // Answers are sent after the lock is released; a short send resumes at the first unsent byte.
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) {
            break;  // the unit reads nothing: the rest is lost, as on a line
        }
        done += static_cast<size_t>(n);
    }
}

void SimValve::TakeLine(const std::string& line, std::string& out) {
    if (setup_.mode == 1) {
        if (!valves_.empty() && !valves_[0].silent) {
            SingleValveLine(valves_[0], line, out);
        }
        return;
    }
    // A leading digit addresses the valve with that ID; only the first such valve, in setup order,
    // answers.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) != 0) {
        const int id = line[0] - '0';
        for (Valve& valve : valves_) {
            if (valve.id == id && !valve.silent) {
                BusValveLine(valve, line.substr(1), out);
                // Two valves never share an ID for long: the first one heard takes the command.
                break;
            }
        }
        return;
    }
    // Without an ID digit the line is for the valves that have none yet.
    for (Valve& valve : valves_) {
        if (valve.id != SimValveSetup::kNoId || valve.silent) {
            continue;
        }
        if (line == "ID") {
            out += "NOID";
            out += kSimValveCR;
        } else if (line.size() == 3 && line.compare(0, 2, "ID") == 0 &&
                   std::isdigit(static_cast<unsigned char>(line[2])) != 0) {
            valve.id = line[2] - '0';
        }
    }
}

void SimValve::SingleValveLine(Valve& valve, const std::string& line, std::string& out) {
    // Positions are 1-based on the wire: CP answers position + 1, and "GO3" moves to index 2.
    // "GO0", "GO7" with 6 positions, and non-digits (atoi gives 0) are ignored.
    if (line == "VR") {
        out += std::string(kVersion) + kSimValveCR + kDate + kSimValveCR;
    } else if (line == "NP") {
        out += "NP=" + std::to_string(setup_.positions) + kSimValveCR;
    } else if (line == "CP") {
        out += "CP=" + std::to_string(valve.position + 1) + kSimValveCR;
    } else if (line.size() > 2 && line.compare(0, 2, "GO") == 0) {
        const int target = std::atoi(line.c_str() + 2) - 1;
        if (target >= 0 && target < setup_.positions) {
            Move(valve, target);
        }
    }
}

void SimValve::BusValveLine(Valve& valve, const std::string& command, std::string& out) {
    if (command == "ID") {
        out += Answer(valve, "ID=" + std::to_string(valve.id));
    } else if (command == "CP") {
        // Any position other than 0 reads as B.
        const char letter = valve.position == 0 ? 'A' : 'B';
        out += setup_.compact ? Answer(valve, std::string("CP") + letter)
                              : Answer(valve, std::string("CP=\"") + letter + "\"");
    } else if (command == "GOA" || command == "GOB") {
        // A new GO during travel replaces the target and restarts the travel time.
        Move(valve, command[2] == 'A' ? 0 : 1);
    } else if (command == "VR") {
        if (setup_.compact) {
            // Date, a line of no use, then version, each closed by a mark before the CR.
            out += Answer(valve, std::string(kDate) + ";");
            out += Answer(valve, "--;");
            out += Answer(valve, std::string(kVersion) + ";");
        } else {
            out += Answer(valve, kVersion);
            out += Answer(valve, kDate);
        }
    } else if (command.size() == 3 && command.compare(0, 2, "ID") == 0 &&
               std::isdigit(static_cast<unsigned char>(command[2])) != 0) {
        // The new ID applies at once, so later lines carrying the old digit no longer reach this
        // valve.
        valve.id = command[2] - '0';
    }
}

std::string SimValve::Answer(const Valve& valve, const std::string& text) const {
    // Answer is only reached through an ID digit, so the ID is 0-9 here. At ID 3 and position 1,
    // CP gives "3 CP=\"B\"" spaced or "3CPB" compact, each ended by CR.
    std::string line(1, static_cast<char>('0' + valve.id));
    if (!setup_.compact) {
        line += ' ';
    }
    return line + text + kSimValveCR;
}

void SimValve::Move(Valve& valve, int target) {
    valve.target = target;
    // The travel time is read when the move starts, so SetTravelMicros changes only later moves.
    valve.moveDue = clock_.Now() + setup_.travelMicros;
}

void SimValve::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Valve& valve : valves_) {
        valve.silent = silent;
    }
}

void SimValve::SetSilent(size_t index, bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < valves_.size()) {
        valves_[index].silent = silent;
    }
}

void SimValve::SetTravelMicros(uint64_t micros) {
    std::lock_guard<std::mutex> lock(mutex_);
    setup_.travelMicros = micros;
}

void SimValve::SetCompact(bool compact) {
    std::lock_guard<std::mutex> lock(mutex_);
    setup_.compact = compact;
}

int SimValve::Position(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An index past the last valve gives -1.
    return index < valves_.size() ? valves_[index].position : -1;
}

int SimValve::Id(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < valves_.size() ? valves_[index].id : SimValveSetup::kNoId;
}

size_t SimValve::ValveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return valves_.size();
}

std::vector<std::string> SimValve::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

}  // namespace platform::sim
