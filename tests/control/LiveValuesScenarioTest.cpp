// The live values on the whole simulated unit, seen by two PCs at once (TCP and the serial line): every third
// pass the heater zones' temperatures arrive under the elements each zone heats, and the gas channels'
// settings and readings under the elements they feed, each queued value once to each PC.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/SimUnitRig.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "pcclient/PcClient.h"
#include "platform/sim/SimPowerBoard.h"
#include "protocol/CadrCollect.h"
#include "regulation/Detector.h"
#include "regulation/GasChannel.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

constexpr uint32_t kLivePowerModule = 0x200;
constexpr uint64_t kLiveStep = 100000;  // one pass of the PC senders
constexpr uint64_t kLiveUploadSeconds = 120;
constexpr int kLiveWatchedPasses = 45;

// Each heater zone held at a temperature of its own: its heater is cut, and it sits at its ambient.
double ZoneDegrees(uint8_t heater) { return 31.25 + 7.5 * heater; }

using Frame = std::vector<pcclient::Entry>;
using Key = std::pair<std::string, int>;  // device name and number

// What one PC received since the log was last cleared.
struct PcLog {
    explicit PcLog(pcclient::StreamClient client) : pc(std::move(client)) {}
    void Take() {
        while (auto body = pc.ReceiveBody(0)) {
            auto entries = pcclient::ParseEntries(*body);
            ASSERT_TRUE(entries.has_value());
            for (const pcclient::Entry& entry : *entries) {
                uploaded = uploaded || (entry.device == "N" && entry.param == "CF");
            }
            frames.push_back(std::move(*entries));
        }
    }
    pcclient::StreamClient pc;
    std::vector<Frame> frames;
    bool uploaded = false;
};

class LiveValuesScenario : public ::testing::Test {
protected:
    static simunit::SimUnitOptions Options() {
        simunit::SimUnitOptions options;
        options.beforeRun = [](platform::sim::SimPlatform& platform) {
            auto* board = dynamic_cast<platform::sim::SimPowerBoard*>(
                platform.SimulatedBus().FindBoard(kLivePowerModule));
            ASSERT_NE(board, nullptr);
            for (uint8_t h = 0; h < platform::sim::SimPowerBoard::kHeaters; ++h) {
                board->SetHeaterDisconnected(h, true);
                board->Zone(h).SetAmbient(ZoneDegrees(h));
                board->Zone(h).SetTemperature(ZoneDegrees(h));
            }
        };
        return options;
    }
    // Steps the unit a pass at a time until `done`, reading both PCs after every step.
    template <typename Done>
    bool StepUntil(Done done, uint64_t limitSeconds) {
        const uint64_t end = unit.Clock().Now() + limitSeconds * 1000000;
        while (!done()) {
            if (unit.Clock().Now() >= end || unit.Ended()) {
                return false;
            }
            unit.Step(kLiveStep);
        }
        return true;
    }
    void TearDown() override {
        unit.SetStepHook({});
        if (unit.Ended()) {
            return;
        }
        unit.Routine().RequestStop();
        unit.RunUntilEnded(10);
    }

    simunit::SimUnitRig unit{Options()};
};

// Every "THRT" value under an element, frame by frame, with the frame's "THRT+" count (-1 when missing).
struct TempFrame {
    std::vector<double> values;
    long count = -1;
};
std::vector<TempFrame> TemperatureFrames(const std::vector<Frame>& frames, const Key& key) {
    std::vector<TempFrame> out;
    for (const Frame& frame : frames) {
        TempFrame seen;
        bool found = false;
        for (const pcclient::Entry& entry : frame) {
            if (entry.device != key.first || entry.number != key.second) {
                continue;
            }
            if (entry.param == "THRT") {
                found = true;
                for (const std::string& value : entry.values) {
                    seen.values.push_back(std::strtod(value.c_str(), nullptr));
                }
            } else if (entry.param == "THRT+" && !entry.values.empty()) {
                seen.count = std::strtol(entry.values[0].c_str(), nullptr, 10);
            }
        }
        if (found) {
            out.push_back(seen);
        }
    }
    return out;
}

}  // namespace

TEST_F(LiveValuesScenario, TwoPcsGetTheZoneTemperaturesAndGasReadingsUnderTheirElementsOnce) {
    ASSERT_TRUE(unit.Start());
    std::deque<PcLog> pcs;
    pcs.emplace_back(unit.ConnectTcpPc(kLiveUploadSeconds));
    ASSERT_TRUE(pcs.back().pc.Connected());
    platform::sim::SimSerialPorts& serial = unit.Platform().SimulatedSerialPorts();
    serial.SetDsr(CExtPanel::kPortNames[CExtPanel::kRsPort], true);
    pcs.emplace_back(pcclient::StreamClient(serial.FarEnd(CExtPanel::kPortNames[CExtPanel::kRsPort])));
    unit.SetStepHook([&] {
        for (PcLog& log : pcs) {
            log.Take();
        }
    });
    ASSERT_TRUE(StepUntil([&] { return pcs[0].uploaded && pcs[1].uploaded; }, kLiveUploadSeconds));
    {
        // The gas module's first regulator feeds the first detector, as a configuration would have it.
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = unit.Unit().chrom;
        ASSERT_GT(chrom.GetRegulatorsCount(), 0);
        ASSERT_GT(chrom.GetDetectorsCount(), 0);
        chrom.GetDetector(0)->SetRegulator(0, chrom.GetRegulator(0));
        for (PcLog& log : pcs) {
            log.frames.clear();
        }
    }
    unit.Step(kLiveWatchedPasses * kLiveStep);
    unit.SetStepHook({});

    // Where each zone's temperature belongs, and where each gas channel's values go, from the model.
    std::map<Key, double> heated;
    std::set<Key> thermostatViews;  // the first enabled element of each thermostat
    std::set<std::pair<Key, std::string>> gasViews;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = unit.Unit().chrom;
        const NameDictionary& devNames = unit.Unit().devNames;
        for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
            CThermostat& thermostat = *chrom.GetThermostat(i);
            bool first = true;
            for (CElement* element : chrom.GetElementsByThermostat(thermostat.GetUniqueNumber())) {
                if (element->IsEnabled() == 0) {
                    continue;
                }
                const Key key{GetElementTextName(devNames, *element), element->GetCompNumber()};
                heated[key] = ZoneDegrees(thermostat.GetHeaterNumber());
                if (first) {
                    thermostatViews.insert(key);
                    first = false;
                }
            }
        }
        for (uint16_t r = 0; r < chrom.GetRegulatorsCount(); ++r) {
            CRegulator& regulator = *chrom.GetRegulator(r);
            if (chrom.GetElementByRegulator(static_cast<CElement&>(regulator).GetUniqueNumber(), nullptr, 0) == nullptr) {
                continue;
            }
            for (uint8_t k = 0; k < regulator.GetChannelCount(); ++k) {
                for (const ElementGasPair& pair :
                     chrom.GetElementsByGasChannel(static_cast<CElement&>(regulator.GetGasChannel(k)).GetUniqueNumber())) {
                    gasViews.insert({{GetElementTextName(devNames, *pair.element), pair.element->GetCompNumber()},
                                     std::string(1, static_cast<char>('A' + pair.gasIndex))});
                }
            }
        }
    }
    ASSERT_FALSE(heated.empty());
    ASSERT_FALSE(gasViews.empty());

    for (size_t p = 0; p < pcs.size(); ++p) {
        SCOPED_TRACE(p == 0 ? "TCP PC" : "serial PC");
        const std::vector<Frame>& frames = pcs[p].frames;
        // Temperatures under every heated element, each the zone's within 0.01 degrees.
        for (const auto& [key, degrees] : heated) {
            const std::vector<TempFrame> seen = TemperatureFrames(frames, key);
            ASSERT_FALSE(seen.empty()) << key.first << " " << key.second;
            for (const TempFrame& frame : seen) {
                for (double value : frame.values) {
                    EXPECT_NEAR(value, degrees, 0.01) << key.first << " " << key.second;
                }
            }
        }
        // Every third pass: about a third of the watched passes bring temperatures.
        const std::vector<TempFrame> rhythm = TemperatureFrames(frames, *thermostatViews.begin());
        EXPECT_GE(rhythm.size(), 5u);
        EXPECT_LE(rhythm.size(), static_cast<size_t>(kLiveWatchedPasses / 3 + 2));
        // Once the backlog of the upload is drained, each frame holds exactly the readings added since the
        // frame before: none lost, none twice.
        for (const Key& key : thermostatViews) {
            const std::vector<TempFrame> seen = TemperatureFrames(frames, key);
            size_t drained = 0;
            while (drained < seen.size() && seen[drained].values.size() >= 20) {
                ++drained;
            }
            ASSERT_LT(drained + 2, seen.size()) << key.first;
            long added = 0;
            for (size_t f = drained + 1; f < seen.size(); ++f) {
                ASSERT_GE(seen[f].count, 0);
                EXPECT_EQ(static_cast<long>(seen[f].values.size()), seen[f].count - seen[f - 1].count)
                    << key.first << " frame " << f;
                added += seen[f].count - seen[f - 1].count;
            }
            EXPECT_GT(added, 0) << key.first;
        }
        // The gas channels' settings and readings under the elements they feed, with their gas prefix.
        std::set<std::pair<Key, std::string>> calibrated;
        size_t readings = 0;
        for (const Frame& frame : frames) {
            for (const pcclient::Entry& entry : frame) {
                if (entry.param.rfind("GC", 0) != 0 || entry.param.size() < 4) {
                    continue;
                }
                const std::pair<Key, std::string> view{{entry.device, entry.number}, entry.param.substr(2, 1)};
                EXPECT_TRUE(gasViews.count(view)) << entry.device << " " << entry.param;
                const std::string name = entry.param.substr(3);
                if (name == "Calibration=") {
                    calibrated.insert(view);
                }
                if (name == "FC" || name == "FK" || name == "FV" || name == "FP") {
                    readings += entry.values.size();
                }
            }
        }
        EXPECT_EQ(calibrated, gasViews);
        EXPECT_GT(readings, 0u);
    }
}
