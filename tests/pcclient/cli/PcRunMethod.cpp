// A PC program in a few lines, on the test client: connects to a running unit over TCP on 127.0.0.1, waits
// for the upload, loads a method of the unit's list into its own copy, optionally sends a shorter column
// programme and analysis time, runs the method on the first channel, starts the analysis when the channel
// waits for it, and prints each stage with the time it came and a few detector points. It stops the channel
// ("Stop~") at the end of the analysis or after the seconds asked for, and exits 0 when it saw the analysis.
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
constexpr int kStageWaitStart = 2;
constexpr int kStageReady = 4;
constexpr size_t kPointsShown = 5;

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

std::optional<Options> ReadOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            o.port = std::atoi(argv[++i]);
        } else if (arg == "--method" && hasValue) {
            o.method = std::atoi(argv[++i]);
        } else if (arg == "--analysis-seconds" && hasValue) {
            o.analysisSeconds = std::atoi(argv[++i]);
        } else if (arg == "--timeout" && hasValue) {
            o.timeoutSeconds = std::atoi(argv[++i]);
        } else if (arg == "--short") {
            o.shortRun = true;
        } else {
            return std::nullopt;
        }
    }
    if (o.port <= 0 || o.port > 65535 || o.method < 0 || o.timeoutSeconds <= 0 || o.analysisSeconds < 0) {
        return std::nullopt;
    }
    return o;
}

int Run(const Options& o) {
    const Clock::time_point begin = Clock::now();
    auto seconds = [&begin] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    const Clock::time_point deadline = begin + std::chrono::seconds(o.timeoutSeconds);

    // The unit greets just before it listens: a refused connection is tried again for a while.
    std::optional<pcclient::StreamClient> pc;
    while (Clock::now() < deadline) {
        pc.emplace(pcclient::StreamClient::ConnectTcp(static_cast<uint16_t>(o.port)));
        if (pc->Connected()) {
            break;
        }
        pc.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!pc) {
        std::printf("no connection to 127.0.0.1:%d\n", o.port);
        return 1;
    }
    // The upload ends with the end-of-configuration marker; the channel and column numbers come with it.
    int channel = -1;
    int column = -1;
    bool uploaded = false;
    while (!uploaded && Clock::now() < deadline) {
        const std::optional<pcclient::Bytes> body = pc->ReceiveBody(1000);
        if (!body) {
            continue;
        }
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
        std::printf("no upload from the unit\n");
        return 1;
    }
    std::printf("%7.1f s  connected, upload received (channel H%d)\n", seconds(), channel);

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

    int stage = -1;
    bool analysed = false;
    bool stopped = false;
    size_t points = 0;
    std::string shown;
    Clock::time_point analysisStart{};
    while (Clock::now() < deadline && !stopped) {
        const std::optional<pcclient::Bytes> body = pc->ReceiveBody(500);
        if (!body) {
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
                if (stage == kStageWaitStart || stage == kStageReady) {
                    pc->SendEntries({{"H", channel, "Start~", 'i', {"0"}}});
                    std::printf("%7.1f s  start sent\n", seconds());
                } else if (stage == kStageAnalysis) {
                    analysed = true;
                    analysisStart = Clock::now();
                } else if (analysed) {
                    pc->SendEntries({{"H", channel, "Stop~", 'i', {"0"}}});
                    std::printf("%7.1f s  stop sent\n", seconds());
                    stopped = true;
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
            stopped = true;
        }
    }
    if (!analysed) {
        std::printf("%7.1f s  no analysis within %d s\n", seconds(), o.timeoutSeconds);
        return 1;
    }
    std::printf("%7.1f s  done\n", seconds());
    return 0;
}

}  // namespace pc_run_method

int main(int argc, char** argv) {
    const std::optional<pc_run_method::Options> options = pc_run_method::ReadOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s --port PORT [--method INDEX] [--short] [--analysis-seconds S] [--timeout S]\n",
                     argv[0]);
        return 2;
    }
    return pc_run_method::Run(*options);
}
