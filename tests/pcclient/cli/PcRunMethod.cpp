// A PC program in a few lines, on the test client: connects to a running unit over TCP on 127.0.0.1, waits
// for the upload, loads a method of the unit's list into its own copy, optionally sends a shorter column
// programme and analysis time, runs the method on the first channel, starts the analysis when the channel
// waits for it, and prints each stage with the time it came and a few detector points, and every 30 s the
// stage and the heated zones. The analysis ends by itself (the channel then goes back to preparation); with
// --analysis-seconds the program stops it earlier ("Stop~"). It exits 0 when it saw the analysis end, 1 when
// it did not (no unit, no upload, a method the unit does not list, the unit gone, the time-out), 2 on a wrong
// command line. Like the unit's own program it says what it waits for, and its
// lines reach a file or pipe one by one. The dialogue itself is pcclient::MethodRun; this file connects, feeds
// it on the real clock and gives up at the time-out.
//
//   pc_run_method --port PORT [--method INDEX] [--short] [--analysis-seconds S] [--timeout S]
// --short: the column 40 degrees for 6 s, at 60 degrees a minute to 50, held 6 s; the analysis 30 s.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pcclient/MethodRun.h"
#include "pcclient/PcClient.h"

namespace pc_run_method {

using Clock = std::chrono::steady_clock;

constexpr auto kConnectRetry = std::chrono::milliseconds(200);
constexpr int kReceiveMillis = 500;

struct Options {
    int port = 0;
    pcclient::MethodRunOptions run;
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
            o.run.shortRun = true;
            continue;
        }
        int* target = arg == "--port"               ? &o.port
                      : arg == "--method"           ? &o.run.method
                      : arg == "--analysis-seconds" ? &o.run.analysisSeconds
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

    pcclient::MethodRun run(
        o.run, [](const std::string& line) { std::printf("%s\n", line.c_str()); },
        [&pc](const std::vector<pcclient::Entry>& entries) { return pc->SendEntries(entries); }, seconds());
    while (!run.Finished() && Clock::now() < deadline) {
        if (const std::optional<pcclient::Bytes> body = pc->ReceiveBody(kReceiveMillis)) {
            run.Take(pcclient::ParseEntries(*body).value_or(std::vector<pcclient::Entry>{}), seconds());
        } else if (pc->Ended()) {
            // Nothing more comes from a unit that has gone; a wait for it would last until the time-out.
            return run.Gone(seconds());
        }
        run.Tick(seconds());
    }
    return run.Finished() ? run.ExitStatus() : run.TimedOut(seconds(), o.timeoutSeconds);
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
