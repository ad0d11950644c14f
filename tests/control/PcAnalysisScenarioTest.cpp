// A PC runs an analysis on the whole simulated unit, as a lab would: it finds the unit, connects, takes the
// whole upload, loads the factory method into its copy, raises the oven's final temperature, runs it, watches
// the stages, the oven and the FID, stops it, and saves the changed method, which a restarted unit keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "control/FactoryState.h"
#include "pcclient/PcClient.h"

namespace pc_analysis_scenario {

using Frame = std::vector<pcclient::Entry>;

constexpr uint64_t kSecond = 1000000;

struct Timed {
    uint64_t at;  // unit microseconds, to a step
    double value;
};

// A change of the FID's mark: the number of points taken before it, and the new mark.
struct Mark {
    size_t after;
    long long value;
};

// The values of one board's detector blocks in a data file, in the file's order: each block an 8-byte header
// (the board's unique number most significant byte first, subtype, number, frequency code, count) and its
// count of big-endian floats.
std::vector<float> FidValuesOf(const std::string& path, uint32_t board) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values;
    const auto word = [&](size_t at) {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t unique = word(at);
        const size_t count = bytes[at + 7];
        at += 8;
        for (size_t k = 0; k < count && at + 4 <= bytes.size(); ++k, at += 4) {
            if (unique == board) {
                const uint32_t pattern = word(at);
                float value = 0.0f;
                std::memcpy(&value, &pattern, sizeof value);
                values.push_back(value);
            }
        }
    }
    return values;
}

// What the PC program has taken from its connection so far, with the unit's time each frame came at.
class PcProgram {
public:
    explicit PcProgram(pcclient::StreamClient stream) : pc(std::move(stream)) {}

    void Take(uint64_t now) {
        while (const auto body = pc.ReceiveBody(0)) {
            const auto entries = pcclient::ParseEntries(*body);
            if (!entries) {
                ++unparsed;
                continue;
            }
            for (const pcclient::Entry& entry : *entries) {
                Note(entry, now);
            }
            frames.push_back(*entries);
        }
    }

    pcclient::StreamClient pc;
    std::vector<Frame> frames;
    int unparsed = 0;
    std::vector<std::string> faults;
    std::vector<Timed> stages;
    std::vector<Timed> oven;
    std::vector<Timed> ovenSetPoint;
    std::vector<Timed> fid;
    std::vector<Mark> marks;

private:
    void Note(const pcclient::Entry& entry, uint64_t now) {
        if (const std::string fault = pcclient::EntryFault(entry); !fault.empty()) {
            faults.push_back(fault);
        }
        const auto reals = [&](std::vector<Timed>& into) {
            for (size_t k = 0; k < entry.values.size(); ++k) {
                if (const auto value = pcclient::RealValue(entry, k)) {
                    into.push_back({now, *value});
                }
            }
        };
        if (entry.device == "H" && entry.number == 1 && entry.param == "Stage") {
            const auto stage = pcclient::IntValue(entry, 0);
            if (stage && (stages.empty() || stages.back().value != static_cast<double>(*stage))) {
                stages.push_back({now, static_cast<double>(*stage)});
            }
        } else if (entry.device == "O" && entry.number == 1 && entry.param == "THRT") {
            reals(oven);
        } else if (entry.device == "O" && entry.number == 1 && entry.param == "THRT*") {
            reals(ovenSetPoint);
        } else if (entry.device == "FID" && entry.number == 1 && entry.param == "S") {
            reals(fid);
        } else if (entry.device == "FID" && entry.number == 1 && entry.param == "M") {
            if (const auto mark = pcclient::IntValue(entry, 0)) {
                marks.push_back({fid.size(), *mark});
            }
        }
    }
};

// The upload's frame kinds in the order a PC takes them: a step's kinds may repeat and alternate (an element's
// configuration, then its method), and a step may be left out (the boards frame without board settings).
int UploadStep(pcclient::FrameKind kind) {
    using K = pcclient::FrameKind;
    switch (kind) {
        case K::Identification: return 0;
        case K::ChannelConfig: case K::ChannelMethod: return 1;
        case K::Settings: return 2;
        case K::Boards: return 3;
        case K::Lists: return 4;
        case K::ElementConfig: case K::ElementMethod: case K::ThermostatConfig: case K::ThermostatMethod:
        case K::Regulator: return 5;
        case K::Errors: return 6;
        case K::EndMarker: return 7;
        default: return -1;
    }
}

// Samples a second of each sampling-frequency code, as the PC program knows its detectors.
constexpr double kSamplesPerSecond[] = {10, 25, 50, 100, 200, 300, 5};

constexpr uint32_t kFidBoard = 0x0F1D;
// The simulated chromatogram: two peaks, seconds after the analysis starts.
constexpr double kFirstPeak = 20.0;
constexpr double kSecondPeak = 45.0;
// The PC raises the oven's final temperature from the factory's 200 to 70 degrees: a ramp of 1 min at 20
// degrees a minute after the 1 min start hold, kept short on the unit's clock.
constexpr double kNewEnd = 70.0;
constexpr double kRunSeconds = 150.0;
// The column's readiness band. From the ramp on the regulation steers to its own ramp: it runs a degree or
// two ahead of the programme, hands over to a gentle approach that reaches the end a little after the
// programme does, and overshoots the end by about a degree before it settles.
constexpr double kColumnBand = 0.5;
constexpr double kRampBand = 3.5;

// The column programme the PC changed: degrees at a second of the analysis.
double Programme(double t) {
    if (t <= 60.0) {
        return 50.0;
    }
    return std::min(kNewEnd, 50.0 + (t - 60.0) * 20.0 / 60.0);
}

class PcAnalysisScenario : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pcanalysis-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        card = made;
    }
    void TearDown() override {
        StopUnit();
        std::filesystem::remove_all(card);
    }
    void StartUnit() {
        rig = std::make_unique<simunit::SimUnitRig>(simunit::SimUnitOptions{
            .args = {"--instrument", "default", "--eth0-address", "10.20.30.40", "--eth0-netmask", "255.255.0.0",
                     "--peak", "0x0F1D:20:400:1", "--peak", "0x0F1D:45:250:2"},
            .defaultInstrument = false,
            .factoryState = true,
            .dataDir = card});
        ASSERT_TRUE(rig->Start());
    }
    void StopUnit() {
        if (rig) {
            rig->SetStepHook({});
            if (!rig->Ended()) {
                rig->Routine().RequestStop();
                EXPECT_TRUE(rig->RunUntilEnded(10));
            }
            rig.reset();
        }
        pc.reset();
    }
    void ConnectPc() {
        pc = std::make_unique<PcProgram>(rig->ConnectTcpPc(120));
        ASSERT_TRUE(pc->pc.Connected());
        rig->SetStepHook([this] { pc->Take(rig->Clock().Now()); });
    }
    // Steps until `done` holds for what the PC took, at most `limitSeconds` of unit time.
    template <typename Done>
    bool StepUntil(Done done, uint64_t limitSeconds) {
        const uint64_t end = rig->Clock().Now() + limitSeconds * kSecond;
        while (!done()) {
            if (rig->Clock().Now() >= end || rig->Ended()) {
                return false;
            }
            rig->Step(simunit::SimUnitRig::kStepMicros);
        }
        return true;
    }
    size_t FindFrame(const std::string& device, const std::string& param) const {
        for (size_t i = 0; i < pc->frames.size(); ++i) {
            if (pcclient::FindEntry(pc->frames[i], device, param) != nullptr) {
                return i;
            }
        }
        return pc->frames.size();
    }
    const pcclient::Entry* Find(const std::string& device, const std::string& param) const {
        const size_t at = FindFrame(device, param);
        return at < pc->frames.size() ? pcclient::FindEntry(pc->frames[at], device, param) : nullptr;
    }
    bool ReceiveUpload() {
        return StepUntil([&] { return FindFrame("N", "CF") < pc->frames.size(); }, 120);
    }
    bool StageIs(double stage) const { return !pc->stages.empty() && pc->stages.back().value == stage; }

    std::string card;
    std::unique_ptr<simunit::SimUnitRig> rig;
    std::unique_ptr<PcProgram> pc;
};

TEST_F(PcAnalysisScenario, APcRunsTheFactoryMethodWithAChangedOvenAndKeepsTheChangeAfterARestart) {
    StartUnit();

    // Discovery: the unit answers a PC's datagram with its info frame.
    ASSERT_TRUE(rig->DriveUntil("BroadCastThreadProc: HELLO pid = ", 120));
    {
        const uint16_t discovery = rig->Platform().GetSockets().LocalPort(rig->Unit().link.GetBroadCastSocket());
        pcclient::UdpClient finder;
        ASSERT_TRUE(finder.SendTo(discovery, {}));
        std::optional<std::vector<pcclient::Entry>> info;
        for (int tries = 0; !info && tries < 400; ++tries) {
            uint16_t port = 0;
            rig->Settle();
            if (const auto datagram = finder.Receive(port, 0)) {
                info = pcclient::DecodeDatagram(*datagram);
                ASSERT_TRUE(info.has_value());
            } else {
                rig->Step(simunit::SimUnitRig::kStepMicros);
            }
        }
        ASSERT_TRUE(info.has_value()) << "no answer to discovery";
        EXPECT_EQ(pcclient::InfoFrameFault(*info, "10.20.30.40", "255.255.0.0"), "");
    }

    // The whole upload, every frame of a kind the PC knows, in the upload's order, every entry read by its type.
    ConnectPc();
    ASSERT_TRUE(ReceiveUpload());
    EXPECT_EQ(pc->pc.Decoder().BadFrames(), 0);
    EXPECT_EQ(pc->unparsed, 0);
    EXPECT_TRUE(pc->faults.empty()) << pc->faults.front();
    {
        int step = 0;
        const size_t end = FindFrame("N", "CF");
        for (size_t i = 0; i <= end; ++i) {
            const pcclient::FrameKind kind = pcclient::KindOfFrame(pc->frames[i]);
            ASSERT_GE(UploadStep(kind), step) << "frame " << i << " of kind " << pcclient::FrameKindName(kind)
                                              << " out of the upload's order, first entry " << pc->frames[i].front().device
                                              << pc->frames[i].front().number << " " << pc->frames[i].front().param;
            step = UploadStep(kind);
        }
        EXPECT_EQ(step, UploadStep(pcclient::FrameKind::EndMarker));
    }
    const pcclient::Entry* methods = Find("N", "LM#");
    ASSERT_NE(methods, nullptr) << "no method list";
    ASSERT_FALSE(methods->values.empty());
    EXPECT_EQ(methods->values[factory::kMethodIndex], factory::kMethodName);
    const pcclient::Entry* frequency = Find("FID", "Frequency=");
    ASSERT_NE(frequency, nullptr);
    const auto code = pcclient::IntValue(*frequency, 0);
    ASSERT_TRUE(code && *code >= 0 && *code < static_cast<long long>(std::size(kSamplesPerSecond)));
    const double rate = kSamplesPerSecond[*code];
    // The oven's programme as the upload shows the working method: value, hold, rate per step.
    const pcclient::Entry* oven = Find("O", "THRIsoTherm~");
    ASSERT_NE(oven, nullptr);
    // Per step its degrees and minutes held, and between steps the rate: 3 x steps - 1 values.
    ASSERT_EQ(oven->values.size(), 5u) << ::testing::PrintToString(oven->values);
    EXPECT_EQ(pcclient::RealValue(*oven, 3), factory::kColumnEnd);

    // The PC loads the factory method into its copy, raises nothing but the final temperature, and runs it.
    ASSERT_TRUE(pc->pc.SendEntries({{"N", 1, "LM", 'i', {std::to_string(factory::kMethodIndex)}}}));
    std::vector<std::string> changed = oven->values;
    changed[3] = "70.0";
    ASSERT_TRUE(pc->pc.SendEntries({{"O", 1, "THRIsoTherm~", 'f', changed}}));
    const uint64_t runAt = rig->Clock().Now();
    const size_t ovenBefore = pc->oven.size();
    ASSERT_TRUE(pc->pc.SendEntries({{"H", 1, "RunMethod~", 'i', {"0"}}}));
    const auto stageNow = [&] { return pc->stages.empty() ? -1.0 : pc->stages.back().value; };
    // Ready, a method with programmes waits for a start, which prelaunches it: back in preparation, then ready
    // for the start of the analysis.
    ASSERT_TRUE(StepUntil([&] { return StageIs(2); }, 900)) << "never waits for a start; stage " << stageNow();
    ASSERT_TRUE(pc->pc.SendEntries({{"H", 1, "Start~", 'i', {"0"}}}));
    ASSERT_TRUE(StepUntil([&] { return StageIs(4); }, 600)) << "never ready; stage " << stageNow();
    ASSERT_TRUE(pc->pc.SendEntries({{"H", 1, "Start~", 'i', {"0"}}}));
    ASSERT_TRUE(StepUntil([&] { return StageIs(9); }, 10));
    const uint64_t startAt = pc->stages.back().at;
    const size_t fidAtStart = pc->fid.size();
    rig->Step(static_cast<uint64_t>(kRunSeconds * kSecond));
    ASSERT_TRUE(StageIs(9));
    ASSERT_TRUE(pc->pc.SendEntries({{"H", 1, "Stop~", 'i', {"0"}}}));
    ASSERT_TRUE(StepUntil([&] { return !StageIs(9); }, 10));
    const uint64_t stopAt = pc->stages.back().at;
    const size_t fidAtStop = pc->fid.size();
    // The analysis's points: a mark entry follows the first point of the new mark, so they run from the last
    // point before the mark 1 to the one before the last point before the mark 0 (which may come later).
    const auto marked = [&](size_t& from, size_t& to) {
        from = pc->fid.size();
        to = pc->fid.size();
        for (const Mark& mark : pc->marks) {
            if (mark.value == 1 && from == pc->fid.size() && mark.after > 0) {
                from = mark.after - 1;
            } else if (mark.value == 0 && from < pc->fid.size() && mark.after > 0) {
                to = mark.after - 1;
            }
        }
    };
    size_t markedFrom = 0;
    size_t markedTo = 0;
    marked(markedFrom, markedTo);
    ASSERT_LT(markedFrom, markedTo) << "no marked analysis in the FID's points";

    // The stages: preparation, waiting for the start, preparation again, ready, analysis and back.
    {
        std::vector<double> seen;
        for (const Timed& stage : pc->stages) {
            if (stage.at >= runAt) {
                seen.push_back(stage.value);
            }
        }
        // The first stage frame after the command may still show the channel off.
        if (!seen.empty() && seen.front() == 0.0) {
            seen.erase(seen.begin());
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen, (std::vector<double>{1, 2, 1, 4, 9, seen.back()}));
        EXPECT_NE(seen.back(), 9.0);
    }
    // The oven rises from the room to the start hold on the thermal model, then follows the programme.
    {
        ASSERT_GT(pc->oven.size(), ovenBefore + 10);
        EXPECT_LT(pc->oven[ovenBefore].value, 40.0);
        double highest = 0.0;
        double last = 0.0;
        double worst = 0.0;
        int checked = 0;
        for (size_t i = ovenBefore; i < pc->oven.size(); ++i) {
            const Timed& reading = pc->oven[i];
            if (reading.at < startAt) {
                highest = std::max(highest, reading.value);
                continue;
            }
            if (reading.at > stopAt) {
                break;
            }
            const double t = static_cast<double>(reading.at - startAt) / kSecond;
            // The start hold within the readiness band; from the ramp on the programme at its rate, as the
            // regulation follows it (figures printed below).
            // A frame carries the readings of the last second or so: the last of the hold are read on the ramp.
            EXPECT_NEAR(reading.value, Programme(t), t < 55.0 ? kColumnBand : kRampBand) << "at " << t << " s";
            worst = std::max(worst, std::abs(reading.value - Programme(t)));
            last = reading.value;
            ++checked;
        }
        // Heated from the room, it reached the start hold, with the heat-up's overshoot.
        EXPECT_GE(highest, 50.0 - kColumnBand);
        EXPECT_LE(highest, 50.0 + kRampBand + kColumnBand);
        EXPECT_NEAR(last, kNewEnd, kRampBand);
        std::printf("oven: worst distance from the programme %.2f degrees\n", worst);
        // The set point in force the PC is shown: the start hold's, then the raised end's, nothing else.
        for (const Timed& setPoint : pc->ovenSetPoint) {
            if (setPoint.at >= startAt && setPoint.at <= stopAt) {
                EXPECT_TRUE(setPoint.value == 50.0 || setPoint.value == kNewEnd) << setPoint.value;
            }
        }
        EXPECT_GT(checked, 100);
    }
    // The FID's points come at the method's rate, the peaks at their times.
    {
        const double seconds = static_cast<double>(stopAt - startAt) / kSecond;
        const double points = static_cast<double>(fidAtStop - fidAtStart);
        EXPECT_NEAR(points / seconds, rate, rate * 0.1);
        for (const double peak : {kFirstPeak, kSecondPeak}) {
            // The highest point within 8 s of the peak, counted in points from the analysis's first.
            size_t best = markedFrom;
            const size_t from = markedFrom + static_cast<size_t>((peak - 8.0) * rate);
            const size_t to = markedFrom + static_cast<size_t>((peak + 8.0) * rate);
            for (size_t i = from; i < to && i < pc->fid.size(); ++i) {
                if (pc->fid[i].value > pc->fid[best].value) {
                    best = i;
                }
            }
            EXPECT_NEAR(static_cast<double>(best - markedFrom) / rate, peak, 2.0 / rate) << "peak at " << peak;
        }
    }
    // The run's data file, once written, holds every point of the analysis the PC was sent, and no other.
    rig->Step(35 * kSecond);
    marked(markedFrom, markedTo);
    {
        std::vector<float> saved;
        for (const auto& file : std::filesystem::directory_iterator(card + "/mnt/mmc/Data")) {
            for (const float value : FidValuesOf(file.path().string(), kFidBoard)) {
                saved.push_back(value);
            }
        }
        ASSERT_FALSE(saved.empty()) << "no data file of the run";
        std::vector<float> sent;
        for (size_t i = markedFrom; i < markedTo; ++i) {
            sent.push_back(static_cast<float>(pc->fid[i].value));
        }
        EXPECT_EQ(saved, sent) << "the data file holds " << saved.size() << " points, the PC was sent " << sent.size();
    }

    // The PC saves its changed method under a name of its own; a restarted unit lists it, and loaded back it
    // holds the raised final temperature.
    ASSERT_TRUE(pc->pc.SendEntries({{"C", 1, "MethodName~", 's', {"Short run"}}}));
    ASSERT_TRUE(pc->pc.SendEntries({{"N", 1, "SM", 'i', {"0"}}}));
    rig->Step(2 * kSecond);
    StopUnit();
    StartUnit();
    ConnectPc();
    ASSERT_TRUE(ReceiveUpload());
    const pcclient::Entry* listed = Find("N", "LM#");
    ASSERT_NE(listed, nullptr);
    const auto named = std::find(listed->values.begin(), listed->values.end(), "Short run");
    ASSERT_NE(named, listed->values.end()) << "the saved method is not listed";
    const size_t index = static_cast<size_t>(named - listed->values.begin());
    ASSERT_TRUE(pc->pc.SendEntries({{"N", 1, "LM", 'i', {std::to_string(index)}}}));
    ASSERT_TRUE(pc->pc.SendEntries({{"H", 1, "RunMethod~", 'i', {"0"}}}));
    // The link reads a newly connected PC after a wait of its own, which the unit's clock does not shorten.
    ASSERT_TRUE(rig->DriveUntil("Command Channel RunMethod ", 300));
    // The method that runs now is the working method, which a PC that connects takes in its upload.
    rig->SetStepHook({});
    pc.reset();
    rig->Step(3 * kSecond);
    ConnectPc();
    const size_t before = pc->frames.size();
    ASSERT_TRUE(ReceiveUpload());
    const pcclient::Entry* reread = nullptr;
    for (size_t i = before; i < pc->frames.size(); ++i) {
        if (const pcclient::Entry* entry = pcclient::FindEntry(pc->frames[i], "O", "THRIsoTherm~")) {
            reread = entry;
        }
    }
    ASSERT_NE(reread, nullptr);
    ASSERT_EQ(reread->values.size(), changed.size()) << ::testing::PrintToString(reread->values);
    for (size_t k = 0; k < changed.size(); ++k) {
        EXPECT_EQ(pcclient::RealValue(*reread, k), pcclient::RealValue({"O", 1, "", 'f', changed}, k)) << k;
    }
}

}  // namespace pc_analysis_scenario
