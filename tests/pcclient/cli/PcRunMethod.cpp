// A PC program in a few lines, on the test client: connects to a running unit over TCP on 127.0.0.1, waits
// for the upload, loads a method of the unit's list into its own copy, optionally sends a shorter column
// programme and analysis time, runs the method on the first channel, starts the analysis when the channel
// waits for it, and prints each stage with the time it came and a few detector points. The analysis ends by
// itself (the channel then goes back to preparation); with --analysis-seconds the program stops it earlier
// ("Stop~"). It exits 0 when it saw the analysis end, 1 when it did not (no unit, no upload, the unit gone,
// the time-out), 2 on a wrong command line. Like the unit's own program it says what it waits for, and its
// lines reach a file or pipe one by one.
//
//   pc_run_method --port PORT [--method INDEX] [--short] [--analysis-seconds S] [--timeout S]
// --short: the column 40 degrees for 6 s, at 60 degrees a minute to 50, held 6 s; the analysis 30 s.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pcclient/PcClient.h"

namespace pc_run_method {

using Clock = std::chrono::steady_clock;

constexpr int kStageAnalysis = 9;
constexpr int kStageBlowing = 6;
constexpr int kStageWaitStart = 2;
constexpr int kStageReady = 4;
constexpr size_t kPointsShown = 5;
constexpr auto kConnectRetry = std::chrono::milliseconds(200);
// A connection that brings nothing for this long waits in the unit's queue: another PC holds its slots.
constexpr auto kSilentConnection = std::chrono::seconds(5);

const char* StageName(int stage) {
    static const std::map<int, const char*> names = {
        {0, "off"},      {1, "preparation"}, {2, "waiting for start"}, {3, "burning"}, {4, "ready"},
        {6, "blowing"},  {7, "economy"},     {8, "cooling"},           {9, "analysis"},
    };
    const auto found = names.find(stage);
    return found != names.end() ? found->second : "?";
}

// A sample of an "S" entry: its 4 bytes, most significant first, are a float's bit pattern.
float SampleValue(const std::string& bytes) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        bits = (bits << 8) | static_cast<uint8_t>(bytes[i]);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct Options {
    int port = 0;
    int method = 0;
    bool shortRun = false;
    int analysisSeconds = 0;  // 0: until the analysis ends by itself
    int timeoutSeconds = 900;
};

// What the command line asks for: the options to run with, or the status to end with at once.
struct CommandLine {
    std::optional<Options> options;
    int exitStatus = 0;
};

void Usage(const char* program) {
    std::printf("usage: %s --port PORT [--method INDEX] [--short] [--analysis-seconds S] [--timeout S]\n"
                "  --port PORT: the unit's TCP port on 127.0.0.1 (2010 unless it was started with --link-ports).\n"
                "  --method INDEX: the method of the unit's list to load (0, the first, by default).\n"
                "  --short: a short column programme (40 degrees, 60 degrees a minute to 50) and a 30 s analysis.\n"
                "  --analysis-seconds S: stops the analysis after S seconds instead of letting it end.\n"
                "  --timeout S: gives up after S seconds in all (900 by default).\n"
                "  --help prints this text.\n",
                program);
}

// A whole number from `min` up.
bool ReadNumber(const char* text, int min, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < min || number > 0x7FFFFFFF) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

CommandLine ReadCommandLine(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "pc_run_method";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(program);
            return {std::nullopt, 0};
        }
    }
    const auto wrong = [program](const std::string& why) {
        std::printf("%s: %s\n", program, why.c_str());
        Usage(program);
        return CommandLine{std::nullopt, 2};
    };
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short") {
            o.shortRun = true;
            continue;
        }
        int* target = arg == "--port"               ? &o.port
                      : arg == "--method"           ? &o.method
                      : arg == "--analysis-seconds" ? &o.analysisSeconds
                      : arg == "--timeout"          ? &o.timeoutSeconds
                                                    : nullptr;
        if (target == nullptr) {
            return wrong("unknown option: " + arg);
        }
        if (i + 1 >= argc) {
            return wrong(arg + ": needs a value");
        }
        const int min = target == &o.port || target == &o.timeoutSeconds ? 1 : 0;
        if (!ReadNumber(argv[++i], min, *target) || (target == &o.port && o.port > 65535)) {
            return wrong(arg + ": bad value: " + argv[i]);
        }
    }
    if (o.port == 0) {
        return wrong("--port PORT is required");
    }
    return {o, 0};
}

int Run(const Options& o) {
    const Clock::time_point begin = Clock::now();
    auto seconds = [&begin] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    const Clock::time_point deadline = begin + std::chrono::seconds(o.timeoutSeconds);

    // The unit listens only once its start-up is done: a refused connection is tried again, said once.
    std::optional<pcclient::StreamClient> pc;
    bool said = false;
    while (Clock::now() < deadline) {
        pc.emplace(pcclient::StreamClient::ConnectTcp(static_cast<uint16_t>(o.port)));
        if (pc->Connected()) {
            break;
        }
        if (!said) {
            std::printf("%7.1f s  no connection to 127.0.0.1:%d (%s): trying again for up to %d s\n", seconds(),
                        o.port, std::strerror(pc->ConnectError()), o.timeoutSeconds);
            said = true;
        }
        pc.reset();
        std::this_thread::sleep_for(kConnectRetry);
    }
    if (!pc) {
        std::printf("%7.1f s  no connection to 127.0.0.1:%d within %d s\n", seconds(), o.port, o.timeoutSeconds);
        return 1;
    }
    std::printf("%7.1f s  connected to 127.0.0.1:%d\n", seconds(), o.port);
    const Clock::time_point connected = Clock::now();
    // Nothing more comes from a unit that has gone; a wait for it would last until the time-out.
    const auto gone = [&] {
        std::printf("%7.1f s  the unit closed the connection\n", seconds());
        return 1;
    };

    // The upload ends with the end-of-configuration marker; the channel and column numbers come with it.
    int channel = -1;
    int column = -1;
    bool uploaded = false;
    bool anything = false;
    bool silenceSaid = false;
    while (!uploaded && Clock::now() < deadline) {
        const std::optional<pcclient::Bytes> body = pc->ReceiveBody(1000);
        if (!body) {
            if (pc->Ended()) {
                return gone();
            }
            if (!anything && !silenceSaid && Clock::now() - connected >= kSilentConnection) {
                std::printf("%7.1f s  the unit sends nothing yet: another PC may hold its slot (it serves one PC "
                            "at a time, or two as set); waiting\n",
                            seconds());
                silenceSaid = true;
            }
            continue;
        }
        anything = true;
        for (const pcclient::Entry& e : pcclient::ParseEntries(*body).value_or(std::vector<pcclient::Entry>{})) {
            if (e.device == "H" && channel < 0) {
                channel = e.number;
            } else if (e.device == "O" && column < 0) {
                column = e.number;
            } else if (e.device == "N" && e.param == "CF") {
                uploaded = true;
            }
        }
    }
    if (!uploaded || channel < 0) {
        std::printf("%7.1f s  no upload from the unit within %d s\n", seconds(), o.timeoutSeconds);
        return 1;
    }
    std::printf("%7.1f s  upload received (channel H%d)\n", seconds(), channel);

    std::vector<pcclient::Entry> request = {{"N", 0, "LM", 'i', {std::to_string(o.method)}}};
    if (o.shortRun && column >= 0) {
        request.push_back({"O", column, "THRIsoTherm~", 'f', {"40.0", "0.1", "60.0", "50.0", "0.1", "0.0"}});
        request.push_back({"O", column, "THRCountIsoTherm~", 'i', {"2"}});
        request.push_back({"H", channel, "AnalysisTime~", 'f', {"0.5"}});
    }
    request.push_back({"H", channel, "RunMethod~", 'i', {"0"}});
    if (!pc->SendEntries(request)) {
        std::printf("the request was not sent\n");
        return 1;
    }
    std::printf("%7.1f s  method %d loaded and run%s\n", seconds(), o.method, o.shortRun ? " (short programme)" : "");

    // The stage shown is the channel's: after an analysis the unit shows "blowing" while its programmes run on
    // (and while it blows, when the method asks for it), then the channel is back in preparation. That is the
    // analysis's own end: nothing needs stopping.
    int stage = -1;
    bool analysed = false;
    bool ended = false;
    size_t points = 0;
    std::string shown;
    Clock::time_point analysisStart{};
    while (Clock::now() < deadline && !ended) {
        const std::optional<pcclient::Bytes> body = pc->ReceiveBody(500);
        if (!body) {
            if (pc->Ended()) {
                return gone();
            }
            continue;
        }
        for (const pcclient::Entry& e : pcclient::ParseEntries(*body).value_or(std::vector<pcclient::Entry>{})) {
            if (e.device == "H" && e.number == channel && e.param == "Stage" && !e.values.empty()) {
                const int now = std::atoi(e.values[0].c_str());
                if (now == stage) {
                    continue;
                }
                if (stage == kStageAnalysis) {
                    std::printf("%7.1f s  analysis ended after %.1f s, %zu detector points%s\n", seconds(),
                                std::chrono::duration<double>(Clock::now() - analysisStart).count(), points,
                                shown.c_str());
                }
                stage = now;
                std::printf("%7.1f s  stage %d (%s)\n", seconds(), stage, StageName(stage));
                if (analysed) {
                    ended = stage != kStageBlowing && stage != kStageAnalysis;
                } else if (stage == kStageWaitStart || stage == kStageReady) {
                    pc->SendEntries({{"H", channel, "Start~", 'i', {"0"}}});
                    std::printf("%7.1f s  start sent\n", seconds());
                } else if (stage == kStageAnalysis) {
                    analysed = true;
                    analysisStart = Clock::now();
                }
            } else if (stage == kStageAnalysis && e.param == "S" && e.type == 'F') {
                for (const std::string& sample : e.values) {
                    if (points < kPointsShown) {
                        char text[48];
                        std::snprintf(text, sizeof text, "%s %s%d %g", points == 0 ? ":" : ",", e.device.c_str(),
                                      e.number, static_cast<double>(SampleValue(sample)));
                        shown += text;
                    }
                    ++points;
                }
            }
        }
        if (stage == kStageAnalysis && o.analysisSeconds > 0 &&
            Clock::now() - analysisStart >= std::chrono::seconds(o.analysisSeconds)) {
            pc->SendEntries({{"H", channel, "Stop~", 'i', {"0"}}});
            std::printf("%7.1f s  stop sent after %d s of analysis, %zu detector points%s\n", seconds(),
                        o.analysisSeconds, points, shown.c_str());
            ended = true;
        }
    }
    if (!analysed) {
        std::printf("%7.1f s  no analysis within %d s\n", seconds(), o.timeoutSeconds);
        return 1;
    }
    if (!ended) {
        std::printf("%7.1f s  the analysis did not end within %d s\n", seconds(), o.timeoutSeconds);
        return 1;
    }
    std::printf("%7.1f s  done\n", seconds());
    return 0;
}

}  // namespace pc_run_method

int main(int argc, char** argv) {
    // Line by line into a file or pipe too: what was printed is there when the program is interrupted.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const pc_run_method::CommandLine line = pc_run_method::ReadCommandLine(argc, argv);
    if (!line.options) {
        return line.exitStatus;
    }
    return pc_run_method::Run(*line.options);
}
