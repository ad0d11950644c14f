// The load program: the full simulated instrument as the host program assembles it (with a liquid sampler, a
// hydrogen sensor and three valves sharing a line), on the host's steady clock, with three PCs on loopback (two
// over TCP, the unit's limit, and one on the serial line) reading what the unit sends while the factory method
// runs: the unit starts on a new card, lays down its factory state, and the first PC loads the factory method and
// runs it. After the run's SECONDS come its phases, a few seconds each, with the PCs still reading: where the
// channel analyses (--stalled-serial), the method's analysis is cut to 3 s, so the analysis under way ends and
// saves the counters, and each that follows within the phase too ("analysis_ends"); the first PC saves its method
// every 2 s ("pc_method_save"); the operator rests on "Load method" ("panel_load_method"); the first PC saves the
// configuration every 2 s ("pc_config_save"); the operator enters a board's firmware on the USB stick again and
// again ("usb_firmware_list"). Prints one line of figures for the run (its speed figures the run's SECONDS only,
// its counts the whole), one line for each phase with the same figures over the phase's window and what the phase
// counted, and a line of counts; fails only on what cannot depend on the machine's speed: a received frame with a
// bad FCS or escape or not made of entries, a detector point dropped for a PC that keeps reading, a PC whose stage
// frames stopped (no new one after the run, however long it is waited for), a panel that does not follow its keys
// to a phase's menu, or a unit that does not end and join its threads on a stop. The figures (the share of a
// processor, the bus passes' lateness, the longest hold of mainMutex, which every other thread waits on, the
// longest pause of the stage frames, the start-up and heating times) depend on the machine and are only printed;
// the time limits only end a hung run. Each line goes out as it is written; a run killed by a fatal signal
// writes the signal's name and the stack of the thread that took it before it dies.
//
//   load_unit SECONDS [--flood | --stalled-serial]
// --flood: the second TCP PC sends fixed-seed random bytes, cut frames and badly escaped ones as fast as
// loopback takes them (and drains what it gets); the other two keep reading.
// --stalled-serial: the serial PC stops reading once it is identified (DSR stays up), as a hung PC program
// does, while the detectors' data are saved to the card; the two TCP PCs keep reading. The SECONDS are counted
// from the start of the first analysis, when saving begins. So that the analysis comes after a minute or two
// instead of minutes of heating, the simulated room is warm and the method's zones start near it (WarmMethod).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/FatalSignalReport.h"
#include "bus/BusSheduler.h"
#include "control/CommandFiles.h"
#include "control/FactoryState.h"
#include "control/TestMethod.h"
#include "control/UnitRig.h"
#include "services/MethodIndex.h"
#include "pcclient/PcClient.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimPowerBoard.h"
#include "protocol/InstrumentCadrs.h"
#include "protocol/TextCadr.h"
#include "regulation/Thermostat.h"
#include "ui/KeyBoard.h"
#include "ui/KeyDispatch.h"
#include "ui/Menu2.h"
#include "ui/MenuBuilder.h"
#include "ui/MenuNodeTables.h"
#include "ui/MenuRedraw.h"
#include "ui/MenuTree.h"

namespace {

constexpr uint8_t kLoadValvePort = 1;

// The card as a lab's card is after years: 200 methods beside the factory one, on a card as slow as an SD
// card on the board may be (20 ms a write, 100 ms a sync). The methods take the numbers above those a save
// chooses, so the factory method still lands in file 1.
constexpr int kCardMethods = 200;
constexpr int kFirstCardMethod = 20;
constexpr const char* kCardLatency = "20,100";

void WriteCardMethods(const std::string& root) {
    for (int n = kFirstCardMethod; n < kFirstCardMethod + kCardMethods; ++n) {
        std::ofstream(root + "/mnt/mmc/Methods/" + std::to_string(n))
            << "[METHOD]\nName=Lab method " << n << "\n\n[CHANNEL]\nAnalysisTime=10\n\n";
    }
}

// The longest of `passes` runs of `step` under mainMutex, in microseconds of the steady clock.
template <typename Step>
uint64_t LongestUnderLock(platform::Mutex& mainMutex, int passes, Step step) {
    uint64_t longest = 0;
    for (int i = 0; i < passes; ++i) {
        std::unique_lock<platform::Mutex> model(mainMutex);
        const auto begin = std::chrono::steady_clock::now();
        step();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        longest = std::max<uint64_t>(longest, static_cast<uint64_t>(took.count()));
    }
    return longest;
}

using SteadyTime = std::chrono::steady_clock;

// Limits that only end a hung run: each is many times what a loaded two-core machine needs under a sanitizer
// (the start-up includes the unit's 20 s search for its boards; the warm zones are ready in about two minutes;
// a stage frame comes every second or so).
constexpr std::chrono::seconds kStartUpLimit{300};
constexpr std::chrono::seconds kHeatingLimit{480};
constexpr std::chrono::seconds kStageFrameLimit{120};
constexpr std::chrono::seconds kStopLimit{120};
// How long a PC tries to reach the unit's PC port before the run fails.
constexpr std::chrono::seconds kConnectLimit{120};

// The simulated room at 148 degrees, just below the 150 that a flame detector's block must reach before its
// flame may be lit (the unit keeps that block no cooler); each zone's first step a few degrees above it: the
// blocks at 152 or their highest temperature (the taps' ovens stop at 150), the column at 160 (at least 4 above
// the room, as the unit asks; its ramp and holds stay).
constexpr double kWarmRoom = 148.0;
constexpr float kWarmBlock = 152.0f;
constexpr float kWarmColumn = 160.0f;

void WarmMethod(CChromatograph& chrom, uint8_t slot) {
    for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
        CThermostat* thermostat = chrom.GetThermostat(i);
        if (IsoTherm* first = thermostat->FindIsoTherm(slot, 0)) {
            const bool column = thermostat->GetSubType() == CThermostat::kSubTypeColumn;
            first->SetValue(column ? kWarmColumn : std::min(kWarmBlock, thermostat->GetMaxTemp()));
        }
    }
}

uint64_t CpuMicros(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<uint64_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000u +
           static_cast<uint64_t>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// How a PC was told of the saves of one kind ("SMC" a method, "SCC" the configuration): notices, and those
// that said the file was written.
struct SaveNotices {
    const char* param;
    std::atomic<int> told{0};
    std::atomic<int> saved{0};
};

// One PC's side: reads every frame, checks it, times the stage frames, counts the save notices; the flooding
// PC sends noise between its reads; requests queued by Send go out between two reads.
struct Pc {
    std::string name;
    bool floods = false;
    bool stalls = false;
    std::unique_ptr<pcclient::StreamClient> client;
    std::thread thread;
    uint64_t frames = 0;
    uint64_t unparsed = 0;
    std::atomic<uint64_t> stageFrames{0};
    int64_t stageGapMaxMs = 0;
    uint64_t floodBytes = 0;
    bool sendFailed = false;
    // The thread's processor time so far, kept current so that a window of the run can take its share.
    std::atomic<uint64_t> cpuMicros{0};
    int badFrames = 0;
    std::array<SaveNotices, 2> notices{SaveNotices{"SMC"}, SaveNotices{"SCC"}};

    void Send(const std::vector<pcclient::Entry>& entries) {
        std::lock_guard<std::mutex> hold(outMutex);
        outbox.push_back(pcclient::EncodeFrame(pcclient::EncodeEntries(entries)));
    }
    SaveNotices& Notices(const std::string& param) { return param == notices[0].param ? notices[0] : notices[1]; }

    void Run(const std::atomic<bool>& stop) {
        const uint64_t cpuStart = CpuMicros(RUSAGE_THREAD);
        std::mt19937 rng(37);
        const pcclient::Bytes good =
            pcclient::EncodeFrame(pcclient::EncodeEntries({{"C", 1, "Model=", 'i', {"5"}}}));
        SteadyTime::time_point lastStage{};
        if (stalls) {
            // Takes nothing until the run ends.
            stop.wait(false);
        }
        while (!stop.load()) {
            cpuMicros.store(CpuMicros(RUSAGE_THREAD) - cpuStart);
            std::vector<pcclient::Bytes> requests;
            {
                std::lock_guard<std::mutex> hold(outMutex);
                requests.swap(outbox);
            }
            for (const pcclient::Bytes& request : requests) {
                sendFailed = !client->SendBytes(request) || sendFailed;
            }
            if (floods && !sendFailed) {
                pcclient::Bytes noise(std::uniform_int_distribution<size_t>(1, 2000)(rng));
                for (uint8_t& byte : noise) {
                    byte = static_cast<uint8_t>(rng());
                }
                noise.insert(noise.end(), good.begin(), good.begin() + static_cast<long>(good.size() / 2));
                noise.insert(noise.end(), {0xC0, 'C', '1', 0x7D, 'x', 0xC1});
                sendFailed = !client->SendBytes(noise);
                floodBytes += sendFailed ? 0 : noise.size();
            }
            const std::optional<pcclient::Bytes> body = client->ReceiveBody(floods && !sendFailed ? 0 : 100);
            if (!body) {
                continue;
            }
            ++frames;
            const auto entries = pcclient::ParseEntries(*body);
            if (!entries) {
                ++unparsed;
                continue;
            }
            for (const pcclient::Entry& entry : *entries) {
                for (SaveNotices& notice : notices) {
                    if (entry.param == notice.param) {
                        ++notice.told;
                        notice.saved += !entry.values.empty() && entry.values.front() == "1" ? 1 : 0;
                    }
                }
            }
            if (pcclient::FindEntry(*entries, "H", "Stage") != nullptr) {
                const SteadyTime::time_point now = SteadyTime::now();
                if (stageFrames++ != 0) {
                    stageGapMaxMs = std::max<int64_t>(
                        stageGapMaxMs,
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - lastStage).count());
                }
                lastStage = now;
            }
        }
        // Stage frames that stopped before the end count as one long gap up to it.
        if (stageFrames != 0) {
            stageGapMaxMs = std::max<int64_t>(
                stageGapMaxMs,
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::now() - lastStage).count());
        }
        badFrames = client->Decoder().BadFrames();
        cpuMicros.store(CpuMicros(RUSAGE_THREAD) - cpuStart);
    }

private:
    std::mutex outMutex;
    std::vector<pcclient::Bytes> outbox;
};

// Waits until `done` holds, looking again every 20 ms of the unit's own clock; false at the limit.
template <typename Done>
bool WaitFor(platform::Clock& clock, Done done, std::chrono::seconds limit) {
    const platform::StopToken never;
    const uint64_t end = clock.Now() + static_cast<uint64_t>(limit.count()) * 1000000;
    while (!done()) {
        if (clock.Now() >= end) {
            return false;
        }
        clock.SleepUntil(clock.Now() + 20000, never);
    }
    return true;
}

// The figures of one window of the run: the bus passes' lateness and overruns, and the longest hold of
// mainMutex, each since the window began.
struct WindowFigures {
    uint64_t busLateP99 = 0;
    uint64_t busLateMax = 0;
    uint64_t overruns = 0;
    uint64_t busPasses = 0;
    double lockHoldMaxMs = 0.0;
};

void BeginWindow(CBusSheduler& sheduler, platform::Mutex& mainMutex) {
    sheduler.GetPassStats().Reset();
    mainMutex.ResetHoldStatistic();
}

WindowFigures EndWindow(CBusSheduler& sheduler, const platform::Mutex& mainMutex) {
    const CycleStats& bus = sheduler.GetPassStats();
    return {bus.LatenessP99(), bus.MaxLateness(), bus.Overruns(), bus.Count(),
            static_cast<double>(mainMutex.MaxHoldMicros()) / 1000.0};
}

// A board's firmware file as the stick holds it: the version line at the start, and the trailer (the line's
// position, the board's kind, subtype and hardware version) in the last 8 bytes.
void WriteFirmwareFile(const std::string& path, uint8_t type, uint8_t subType, uint16_t hardVersion,
                       const std::string& version) {
    std::string image(32 * 1024, '\xA5');
    image.replace(0, version.size(), version);
    const char trailer[8] = {0, 0, static_cast<char>(type), static_cast<char>(subType),
                             static_cast<char>(hardVersion & 0xFF), static_cast<char>(hardVersion >> 8), 0, 0};
    image.replace(image.size() - sizeof trailer, sizeof trailer, trailer, sizeof trailer);
    std::ofstream(path, std::ios::binary) << image;
}

int Fail(const char* what) {
    std::fprintf(stderr, "load: %s\n", what);
    return 1;
}

// The phases after the main window: each loads the unit in one way through a window of its own, on the real
// clock, while the PCs keep reading and the channel is served; each prints its window's figures and what it
// counted. They are driven as an operator and a PC drive them: the panel by its keys, a PC by its frames.
struct PhaseLine {
    std::string name;
    WindowFigures figures;
    std::string measured;
};

struct Phases {
    UnitRig& unit;
    MainRoutine& routine;
    platform::sim::SimPlatform& platform;
    platform::Clock& clock;
    std::vector<std::unique_ptr<Pc>>& pcs;
    CBusSheduler& sheduler;
    std::function<uint8_t()> serveChannel;
    const int& analysisEnds;
    std::string root;
    // The channel analyses (the room is warm): the analyses' ends can be counted.
    bool analyses;
};

// A PC's saves, one every 2 s, through 6 s; a panel phase's rest, 4 s; the analyses' ends, 15 s.
constexpr std::chrono::milliseconds kPcPhase{6000};
constexpr std::chrono::milliseconds kSaveEvery{2000};
constexpr std::chrono::milliseconds kPanelPhase{4000};
constexpr std::chrono::milliseconds kAnalysesPhase{15000};
constexpr uint32_t kShortAnalysis = 300;  // hundredths of a second
// Each is many times what a pass of the keyboard or a save on the slow card takes; they only end a hung run.
constexpr std::chrono::seconds kKeyLimit{20};
constexpr int kKeyTries = 3;
constexpr std::chrono::seconds kNoticeLimit{60};
// Firmware files on the stick for the listed board, and as many for another board, which the list leaves out.
constexpr int kStickFiles = 8;

// Runs the phases and adds a line for each; what went wrong, or nothing.
std::string RunPhases(const Phases& run, std::vector<PhaseLine>& lines) {
    using Model = std::unique_lock<platform::Mutex>;
    platform::Mutex& mainMutex = run.unit.locks.mainMutex;
    CKeyBoard* keyboard = run.routine.GetKeyBoard();
    if (keyboard == nullptr) {
        return "the unit has no keyboard";
    }
    MenuTree& tree = keyboard->Menu();
    // A window of `length` in which the channel is served and `tick` runs between its turns.
    auto window = [&](std::chrono::milliseconds length, const std::function<void()>& tick) {
        BeginWindow(run.sheduler, mainMutex);
        const SteadyTime::time_point begin = SteadyTime::now();
        while (SteadyTime::now() - begin < length) {
            tick();
            run.serveChannel();
        }
        return EndWindow(run.sheduler, mainMutex);
    };

    // The panel: a key pushed on the simulated keyboard, then a wait until `done` holds under mainMutex; the
    // key again when it does not (a message screen takes a key to close), a few times.
    auto press = [&](uint8_t key, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < kKeyTries; ++attempt) {
            if (run.platform.SimulatedI2C().PushKey(key) && WaitFor(run.clock, [&] {
                    Model model(mainMutex);
                    return done();
                }, kKeyLimit)) {
                return true;
            }
        }
        return false;
    };
    auto at = [&](CMenu2* const& menu) { return [&] { return keyboard->GetCurrMenu() == menu; }; };
    // The cursor moved down onto the child `target` names, looked up again after each key: a menu rebuilt on
    // every pass has new nodes.
    auto seek = [&](const std::function<CMenu2*()>& target) {
        for (int key = 0; key < 2 * UINT8_MAX; ++key) {
            CMenu2* menu = nullptr;
            uint8_t top = 0;
            uint8_t row = 0;
            {
                Model model(mainMutex);
                menu = keyboard->GetCurrMenu();
                if (menu == nullptr || menu->GetChildCount() == 0) {
                    return false;
                }
                CMenu2* wanted = target();
                if (wanted != nullptr && menu->CurrentChild() == wanted) {
                    return true;
                }
                top = menu->GetTop();
                row = menu->GetCursorRow();
            }
            if (!press(KB_KEY_DOWN, [&] {
                    CMenu2* now = keyboard->GetCurrMenu();
                    return now != menu || now->GetTop() != top || now->GetCursorRow() != row;
                })) {
                return false;
            }
        }
        return false;
    };

    // A PC sends `command` every 2 s; each save is told to it by a `notice`, which the phase waits for.
    auto pcSaves = [&](const char* name, const char* command, const char* notice) {
        Pc& pc = *run.pcs.front();
        SaveNotices& told = pc.Notices(notice);
        const int toldBefore = told.told.load();
        const int savedBefore = told.saved.load();
        int sent = 0;
        SteadyTime::time_point last{};
        const WindowFigures figures = window(kPcPhase, [&] {
            if (sent == 0 || SteadyTime::now() - last >= kSaveEvery) {
                pc.Send({{"N", 1, command, 'i', {"0"}}});
                last = SteadyTime::now();
                ++sent;
            }
        });
        WaitFor(run.clock, [&] { return told.told.load() - toldBefore >= sent; }, kNoticeLimit);
        lines.push_back({name, figures,
                         "requests=" + std::to_string(sent) + " told=" + std::to_string(told.told.load() - toldBefore) +
                             " saved=" + std::to_string(told.saved.load() - savedBefore)});
    };

    // (c) The analysis time cut to 3 s: the analysis under way ends with the counters saved, and so does each
    // that the channel starts again within the window once it is ready. First, while the column still holds
    // its first temperature (after the ramp the oven would cool first); the method's times come back after
    // it, so the phases after it see no analysis end.
    if (run.analyses) {
        TimeValue kept[3];
        auto times = [&](ChannelMethod& method) {
            return std::array<TimeValue*, 3>{&method.GetEquilibrTime(), &method.GetWaitingTime(),
                                             &method.GetAnalysisTime()};
        };
        {
            Model model(mainMutex);
            const std::array<TimeValue*, 3> now = times(run.unit.chrom.GetChannel(0).GetMethod(METHOD_SLOT_WORK));
            const uint32_t shortTimes[3] = {0, 0, kShortAnalysis};
            for (size_t k = 0; k < now.size(); ++k) {
                kept[k] = *now[k];
                now[k]->Set(shortTimes[k]);
            }
        }
        const int before = run.analysisEnds;
        const WindowFigures figures = window(kAnalysesPhase, [] {});
        lines.push_back({"analysis_ends", figures, "ends=" + std::to_string(run.analysisEnds - before)});
        Model model(mainMutex);
        const std::array<TimeValue*, 3> now = times(run.unit.chrom.GetChannel(0).GetMethod(METHOD_SLOT_WORK));
        for (size_t k = 0; k < now.size(); ++k) {
            *now[k] = kept[k];
        }
    }

    // (a) The first PC saves its method under a name of its own every 2 s: the first save finds a free file,
    // the others rewrite it.
    run.pcs.front()->Send({{"C", 1, "MethodName~", 's', {"Load PC method"}}});
    pcSaves("pc_method_save", "SM", "SMC");

    // (b) The operator rests on "Load method", the list of every method.
    if (!press(KB_KEY_METHOD, at(tree.menuMethods)) || !seek([&] { return tree.menuLoadMethod; }) ||
        !press(KB_KEY_ENTER,
               [&] { return keyboard->GetCurrMenu() == tree.menuLoadMethod && tree.menuLoadMethod->GetChildCount() > 0; })) {
        return "the panel did not reach \"Load method\"";
    }
    {
        const WindowFigures figures = window(kPanelPhase, [] {});
        Model model(mainMutex);
        lines.push_back({"panel_load_method", figures, "rows=" + std::to_string(tree.menuLoadMethod->GetChildCount())});
    }
    if (!press(KB_KEY_CONTROL, at(tree.menuRoot))) {
        return "the panel did not leave \"Load method\"";
    }

    // (d) The first PC saves the configuration every 2 s.
    pcSaves("pc_config_save", "SC", "SCC");

    // (e) The operator enters a board's firmware node on the USB stick, which holds firmware files, and
    // leaves it again, over and over: each entry lists the stick. The time is from the key to the list shown.
    int position = -1;
    if (!seek([&] { return tree.menuBoards; }) || !press(KB_KEY_ENTER, [&] {
            for (size_t p = 0; keyboard->GetCurrMenu() == tree.menuBoards && p < kMenuBoardNodes; ++p) {
                if (tree.usbProgrammingNodes.Get(static_cast<uint32_t>(p)) != nullptr) {
                    position = static_cast<int>(p);
                    return true;
                }
            }
            return false;
        })) {
        return "the panel did not reach the boards' programming";
    }
    {
        uint8_t type = 0;
        uint8_t subType = 0;
        uint16_t hardVersion = 0;
        {
            Model model(mainMutex);
            const CDevice& board = *run.unit.panel.GetDevice(static_cast<uint8_t>(position));
            type = board.GetType();
            subType = board.GetSubType();
            hardVersion = board.GetHardVersion();
        }
        const std::string stick = run.root + "/mnt/usb/";
        std::filesystem::create_directories(stick);
        for (int k = 0; k < kStickFiles; ++k) {
            WriteFirmwareFile(stick + "board" + std::to_string(k) + ".prg", type, subType, hardVersion,
                              "Load firmware " + std::to_string(k) + "\n");
            WriteFirmwareFile(stick + "other" + std::to_string(k) + ".prg", type,
                              static_cast<uint8_t>(subType + 1), hardVersion, "Other firmware\n");
        }
    }
    CMenu2* entry = nullptr;
    CMenu2* usb = nullptr;
    if (!seek([&] {
            CMenu2* node = tree.usbProgrammingNodes.Get(static_cast<uint32_t>(position));
            return node != nullptr ? node->GetParent() : nullptr;
        }) ||
        !press(KB_KEY_ENTER, [&] {
            usb = tree.usbProgrammingNodes.Get(static_cast<uint32_t>(position));
            entry = usb != nullptr ? usb->GetParent() : nullptr;
            return entry != nullptr && keyboard->GetCurrMenu() == entry;
        }) ||
        !seek([&] { return usb; })) {
        return "the panel did not reach the board's firmware on the stick";
    }
    {
        int lists = 0;
        int64_t listMaxMs = 0;
        size_t listed = 0;
        bool shown = true;
        const WindowFigures figures = window(kPanelPhase, [&] {
            const SteadyTime::time_point pressed = SteadyTime::now();
            shown = shown && press(KB_KEY_ENTER, [&] {
                listed = usb->GetChildCount();
                return keyboard->GetCurrMenu() == usb && listed >= kStickFiles;
            });
            listMaxMs = std::max<int64_t>(
                listMaxMs,
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::now() - pressed).count());
            ++lists;
            shown = shown && press(KB_KEY_BACK, at(entry));
        });
        if (!shown) {
            return "the board's firmware on the stick was not listed";
        }
        lines.push_back({"usb_firmware_list", figures,
                         "lists=" + std::to_string(lists) + " listed=" + std::to_string(listed) +
                             " list_max_ms=" + std::to_string(listMaxMs)});
    }
    if (!press(KB_KEY_CONTROL, at(tree.menuRoot))) {
        return "the panel did not leave the board's firmware";
    }

    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const bool flood = argc == 3 && std::strcmp(argv[2], "--flood") == 0;
    const bool stalledSerial = argc == 3 && std::strcmp(argv[2], "--stalled-serial") == 0;
    if (argc < 2 || std::atoi(argv[1]) <= 0 || (argc == 3 && !flood && !stalledSerial) || argc > 3) {
        std::fprintf(stderr, "usage: %s SECONDS [--flood | --stalled-serial]\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    // Its output is a file when the test command runs it: each line goes out as written, so a run that dies
    // still shows what it had printed, and the signal report after it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    load_report::InstallFatalSignalReport();
    const load_report::AlternateSignalStack mainSignalStack;
    platform::PrepareProcess();

    char tmpl[] = "/tmp/loadunit-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        return Fail("no data directory");
    }
    const std::string root = tmpl;
    struct RemoveRoot {
        std::string path;
        ~RemoveRoot() { std::filesystem::remove_all(path); }
    } removeRoot{root};

    // With the usual accessories and three valves sharing port 1, so the figures include the accessory
    // sender, the waiting thread and the valves' answers.
    const char* const unitArgs[] = {"load_unit", "--data-dir", root.c_str(), "--link-ports", "0:0:0",
                                    "--instrument", "full", "--accessories", "--valve", "1=2,123",
                                    "--card-latency", kCardLatency, "--usb-stick"};
    std::optional<platform::sim::SimOptions> options =
        platform::sim::ParseSimOptions(static_cast<int>(std::size(unitArgs)), unitArgs);
    if (!options) {
        return Fail("options refused");
    }
    if (stalledSerial) {
        for (platform::sim::SimOptions::BusBoard& board : options->busBoards) {
            if (board.record.kind == platform::sim::SimPowerBoard::kKind) {
                board.power.ambient = kWarmRoom;
            }
        }
    }
    platform::SteadyClock clock;
    platform::SilentConsole console;
    platform::sim::SimPlatform platform(*options, clock, console);
    if (!platform.Open()) {
        return Fail("platform did not open");
    }
    WriteCardMethods(root);
    UnitRig unit;
    MainRoutine routine(platform, unit.Objects(), unit.locks);
    routine.SetLayFactoryState(platform.IsNewCard());
    std::promise<int> ended;
    std::future<int> result = ended.get_future();
    std::thread mainThread([&] {
        const load_report::AlternateSignalStack signalStack;
        ended.set_value(routine.Run());
    });
    // Ends the unit as SIGTERM does, then joins; false when it did not end in time (the thread is left).
    auto stopUnit = [&] {
        dynamic_cast<platform::sim::SimStopSignals&>(platform.GetStopSignals()).Stop();
        if (result.wait_for(kStopLimit) != std::future_status::ready) {
            return false;
        }
        mainThread.join();
        return true;
    };

    const SteadyTime::time_point startUp = SteadyTime::now();
    if (!WaitFor(clock, [&] { return routine.IsStartedUp() && unit.link.GetListenSocket() >= 0; }, kStartUpLimit)) {
        stopUnit();
        return Fail("the unit did not start up");
    }
    const double startUpSeconds = std::chrono::duration<double>(SteadyTime::now() - startUp).count();
    // What a method list costs the keyboard's pass once the operator rests on it, and what the lists frame
    // with every method costs a PC, each under mainMutex: the longest of many.
    size_t listedMethods = 0;
    uint64_t methodListPassUs = 0;
    uint64_t listsFrameUs = 0;
    {
        std::unique_lock<platform::Mutex> model(unit.locks.mainMutex);
        listedMethods = unit.panel.GetMethodIndex().Count();
    }
    if (CKeyBoard* keyboard = routine.GetKeyBoard()) {
        // The keyboard's pass on the list: entered once (the list built), then passes that stay on it. The
        // operator's place is taken and put back within each hold of the lock: between two holds the keyboard's
        // own pass may free the node shown (a list screen that closes), so no node is kept across them.
        MenuTree& tree = keyboard->Menu();
        const auto onLoadList = [&](bool entering) {
            // A node shown inside the list would be freed by its rebuild.
            if (tree.menuLoadMethod == nullptr || IsUnder(tree.current, tree.menuLoadMethod)) {
                return;
            }
            CMenu2* const shown = tree.current;
            tree.current = tree.menuLoadMethod;
            MenuRefreshCurrent(tree, entering ? tree.menuMethods : tree.menuLoadMethod, unit.chrom, unit.panel);
            tree.current = shown;
        };
        {
            std::unique_lock<platform::Mutex> model(unit.locks.mainMutex);
            onLoadList(true);
        }
        methodListPassUs = LongestUnderLock(unit.locks.mainMutex, 50, [&] { onLoadList(false); });
    }
    listsFrameUs = LongestUnderLock(unit.locks.mainMutex, 20, [&] {
        TextCadrTable table;
        table.SetDictionaries(unit.devNames, unit.paramNames);
        CollectListsCadr(unit.panel, table, 0);
    });
    {
        std::unique_lock<platform::Mutex> model(unit.locks.mainMutex);
        // The first PC loads the factory method into its copy, as its "load method" does, and runs it.
        if (MethodNameOfIndex(unit.panel.GetMethodIndex(), factory::kMethodIndex) != factory::kMethodName) {
            model.unlock();
            stopUnit();
            return Fail("no factory method on the card");
        }
        LoadMethodOfIndex(&platform.GetFiles(), unit.panel, factory::kMethodIndex, test_method::kFromFirstPc);
        if (stalledSerial) {
            WarmMethod(unit.chrom, test_method::kFromFirstPc);
        }
        // The setting "MaxCompConnections=" at 2: the unit takes two TCP PCs.
        unit.panel.Connections().SetMaxCompConnections(2);
        unit.panel.Ports().SetComPortMode(kLoadValvePort, 2);
        unit.panel.RunCommand(0, unit.chrom.GetChannel(0).GetUniqueNumber(), test_method::kRunMethod, 0,
                              test_method::kFromFirstPc);
    }
    // The liquid sampler on port 0 is the channel's: a start of the channel begins a series that the sampler
    // runs, so its operator loads a long one, as a lab does before leaving the instrument to it.
    if (platform::sim::SimAccessory* sampler = platform.AccessoryOnPort(0)) {
        sampler->StartSeries(255);
    }

    // The PCs connect one after the other, so they take connection numbers 0, 1 and 2 in this order.
    // A busy host may give the unit's listening socket a port another program's socket holds; the unit then
    // binds afresh after a while. The PCs connect, as a PC program does, once it listens, and try again until then.
    const auto connectTcp = [&platform] {
        const SteadyTime::time_point end = SteadyTime::now() + kConnectLimit;
        uint16_t refused = 0;
        while (true) {
            const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyTime::now()),
                                       std::chrono::milliseconds{0});
            const uint16_t port = platform.SimulatedSockets().WaitListeningPort(refused, left);
            auto client = std::make_unique<pcclient::StreamClient>(pcclient::StreamClient::ConnectTcp(port));
            if (client->Connected() || SteadyTime::now() >= end) {
                return client;
            }
            refused = port;  // that socket is going: the next one the unit listens on
        }
    };
    std::vector<std::unique_ptr<Pc>> pcs;
    auto connect = [&](const std::string& name, std::unique_ptr<pcclient::StreamClient> client, bool floods,
                       bool stalls = false) {
        auto pc = std::make_unique<Pc>();
        pc->name = name;
        pc->floods = floods;
        pc->stalls = stalls;
        pc->client = std::move(client);
        const bool identified = pc->client->Connected() && pc->client->ReceiveUntil("C", "VersionDate", 30000);
        pcs.push_back(std::move(pc));
        return identified;
    };
    // The unit takes a second TCP PC only while the serial line is free: the TCP PCs come first.
    bool connected = connect("tcp1", connectTcp(), false);
    connected = connect("tcp2", connectTcp(), flood) && connected;
    platform::sim::SimSerialPorts& serial = platform.SimulatedSerialPorts();
    serial.SetDsr(CExtPanel::kPortNames[CExtPanel::kRsPort], true);
    connected = connect("serial",
                        std::make_unique<pcclient::StreamClient>(serial.FarEnd(CExtPanel::kPortNames[CExtPanel::kRsPort])),
                        false, stalledSerial) && connected;

    // Points the unit queued for a connection before its PC came count against no PC: counted from here.
    std::array<CExtPanel::CompSignalCounters, 3> before{};
    {
        std::unique_lock<platform::Mutex> model(unit.locks.mainMutex);
        for (uint8_t n = 0; n < 3; ++n) {
            before[n] = unit.link.GetSignalCounters(n);
        }
    }
    std::atomic<bool> stopPcs{false};
    const platform::StopToken never;
    CBusSheduler* sheduler = routine.GetSheduler();
    // The unit's share of the processor counts from here, with the PCs' threads, whose time is taken off it.
    const uint64_t cpuStart = CpuMicros(RUSAGE_SELF);
    const SteadyTime::time_point cpuWallStart = SteadyTime::now();
    for (auto& pc : pcs) {
        Pc* raw = pc.get();
        pc->thread = std::thread([raw, &stopPcs] {
            const load_report::AlternateSignalStack signalStack;
            raw->Run(stopPcs);
        });
    }
    // The channel is started whenever it waits for a start, as the PC's operator would; the stage it is in.
    // The analyses seen to end.
    std::string stages;
    int analysisEnds = 0;
    auto serveChannel = [&] {
        clock.SleepUntil(clock.Now() + 500000, never);
        std::unique_lock<platform::Mutex> model(unit.locks.mainMutex);
        CChannel& channel = unit.chrom.GetChannel(0);
        const uint8_t stage = channel.GetStage();
        if (stage == STAGE_WAIT_START || stage == STAGE_READY) {
            unit.panel.RunCommand(0, channel.GetUniqueNumber(), test_method::kStart, 0, test_method::kFromFirstPc);
        }
        if (stages.empty() || stages.back() != static_cast<char>('0' + stage)) {
            analysisEnds += !stages.empty() && stages.back() == static_cast<char>('0' + STAGE_ANALYSIS) ? 1 : 0;
            stages.push_back(static_cast<char>('0' + stage));
        }
        return stage;
    };
    double heatingSeconds = 0.0;
    if (stalledSerial) {
        // The detectors' data are saved only while the channel analyses: the heated zones first reach their
        // set points, and the measured run starts with the analysis.
        const SteadyTime::time_point heating = SteadyTime::now();
        while (serveChannel() != STAGE_ANALYSIS) {
            if (SteadyTime::now() - heating > kHeatingLimit) {
                stopPcs.store(true);
                stopPcs.notify_all();
                for (auto& pc : pcs) {
                    pc->thread.join();
                }
                stopUnit();
                return Fail(("the channel did not start an analysis (stages " + stages + ")").c_str());
            }
        }
        heatingSeconds = std::chrono::duration<double>(SteadyTime::now() - heating).count();
    }
    BeginWindow(*sheduler, unit.locks.mainMutex);
    const SteadyTime::time_point start = SteadyTime::now();
    while (SteadyTime::now() - start < std::chrono::seconds(seconds)) {
        serveChannel();
    }
    // The figures line's speed figures are the main window's; each phase after it has a window of its own.
    const WindowFigures mainWindow = EndWindow(*sheduler, unit.locks.mainMutex);
    uint64_t pcCpu = 0;
    for (const auto& pc : pcs) {
        pcCpu += pc->cpuMicros.load();
    }
    const uint64_t unitCpu = CpuMicros(RUSAGE_SELF) - cpuStart - pcCpu;
    const double wallMicros = static_cast<double>(
        std::chrono::duration_cast<std::chrono::microseconds>(SteadyTime::now() - cpuWallStart).count());

    std::vector<PhaseLine> phaseLines;
    const std::string phaseFault = RunPhases(
        Phases{unit, routine, platform, clock, pcs, *sheduler, serveChannel, analysisEnds, root, stalledSerial},
        phaseLines);
    // Every PC that reads still gets stage frames: one more after the run, however long it takes to come.
    std::vector<uint64_t> stageFramesAtEnd;
    for (const auto& pc : pcs) {
        stageFramesAtEnd.push_back(pc->stageFrames.load());
    }
    auto stageFramesFlow = [&](size_t n) {
        return pcs[n]->floods || pcs[n]->stalls || pcs[n]->stageFrames.load() > stageFramesAtEnd[n];
    };
    WaitFor(clock, [&] {
        for (size_t n = 0; n < pcs.size(); ++n) {
            if (!stageFramesFlow(n)) {
                return false;
            }
        }
        return true;
    }, kStageFrameLimit);
    stopPcs.store(true);
    stopPcs.notify_all();
    for (auto& pc : pcs) {
        pc->thread.join();
    }
    const long rss = ResidentKib();

    uint64_t pointsLost = 0;
    uint64_t readersLost = 0;
    uint64_t pointsSent = 0;
    {
        std::unique_lock<platform::Mutex> model(unit.locks.mainMutex);
        for (uint8_t n = 0; n < 3; ++n) {
            CExtPanel::CompSignalCounters counters = unit.link.GetSignalCounters(n);
            counters.queued -= before[n].queued;
            counters.sent -= before[n].sent;
            counters.dropped -= before[n].dropped;
            pointsLost += counters.dropped;
            pointsSent += counters.sent;
            readersLost += pcs[n]->floods || pcs[n]->stalls ? 0 : counters.dropped;
            std::fprintf(stderr, "load: connection %u queued=%llu sent=%llu dropped=%llu\n", n,
                         static_cast<unsigned long long>(counters.queued), static_cast<unsigned long long>(counters.sent),
                         static_cast<unsigned long long>(counters.dropped));
        }
    }
    int64_t gapMax = 0;
    for (const auto& pc : pcs) {
        gapMax = pc->floods || pc->stalls ? gapMax : std::max(gapMax, pc->stageGapMaxMs);
    }
    std::printf("load cpu_pct=%.2f rss_kib=%ld bus_late_p99_us=%llu bus_late_max_us=%llu overruns=%llu "
                "stage_gap_max_ms=%lld points_lost=%llu lock_hold_max_ms=%.1f methods=%zu method_list_pass_us=%llu "
                "lists_frame_us=%llu\n",
                100.0 * static_cast<double>(unitCpu) / wallMicros, rss,
                static_cast<unsigned long long>(mainWindow.busLateP99),
                static_cast<unsigned long long>(mainWindow.busLateMax),
                static_cast<unsigned long long>(mainWindow.overruns), static_cast<long long>(gapMax),
                static_cast<unsigned long long>(pointsLost), mainWindow.lockHoldMaxMs, listedMethods,
                static_cast<unsigned long long>(methodListPassUs), static_cast<unsigned long long>(listsFrameUs));
    for (const PhaseLine& phase : phaseLines) {
        std::printf("load phase=%s lock_hold_max_ms=%.1f bus_late_p99_us=%llu bus_late_max_us=%llu overruns=%llu %s\n",
                    phase.name.c_str(), phase.figures.lockHoldMaxMs,
                    static_cast<unsigned long long>(phase.figures.busLateP99),
                    static_cast<unsigned long long>(phase.figures.busLateMax),
                    static_cast<unsigned long long>(phase.figures.overruns), phase.measured.c_str());
    }
    // What the detectors' data left on the card, so a run shows that saving was under way.
    uintmax_t dataBytes = 0;
    std::error_code noThrow;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/mnt/mmc/Data", noThrow)) {
        dataBytes += entry.is_regular_file(noThrow) ? entry.file_size(noThrow) : 0;
    }
    std::fprintf(stderr,
                 "load: start_up_s=%.1f heating_s=%.1f bus_passes=%llu points_sent=%llu data_bytes=%llu stages=%s",
                 startUpSeconds, heatingSeconds, static_cast<unsigned long long>(mainWindow.busPasses),
                 static_cast<unsigned long long>(pointsSent), static_cast<unsigned long long>(dataBytes),
                 stages.c_str());
    for (const auto& pc : pcs) {
        std::fprintf(stderr, " %s: frames=%llu unparsed=%llu stage_frames=%llu stage_gap_max_ms=%lld bad=%d flood_bytes=%llu",
                     pc->name.c_str(), static_cast<unsigned long long>(pc->frames),
                     static_cast<unsigned long long>(pc->unparsed),
                     static_cast<unsigned long long>(pc->stageFrames.load()),
                     static_cast<long long>(pc->stageGapMaxMs), pc->badFrames,
                     static_cast<unsigned long long>(pc->floodBytes));
    }
    std::fprintf(stderr, "\n");

    int failures = 0;
    if (!connected) {
        failures += Fail("a PC was not identified on connecting");
    }
    if (!phaseFault.empty()) {
        failures += Fail(phaseFault.c_str());
    }
    for (size_t n = 0; n < pcs.size(); ++n) {
        const auto& pc = pcs[n];
        if (pc->badFrames != 0) {
            failures += Fail((pc->name + " received frames with a bad FCS or escape").c_str());
        }
        // Every frame the unit sends is made of entries, signal words included.
        if (pc->unparsed != 0) {
            failures += Fail((pc->name + " received frames that are not entries").c_str());
        }
        if (!stageFramesFlow(n)) {
            failures += Fail((pc->name + ": its stage frames stopped").c_str());
        }
    }
    if (readersLost != 0) {
        failures += Fail("detector points dropped for a PC that keeps reading");
    }
    pcs.clear();
    if (!stopUnit()) {
        std::fprintf(stderr, "load: the unit did not end on the stop signal\n");
        std::_Exit(1);
    }
    if (result.get() != 0) {
        failures += Fail("the unit ended with a failure");
    }
    return failures == 0 ? 0 : 1;
}
