// Thermostat and regulator frames on the whole simulated unit, as a PC sees them over TCP: the upload carries
// both frames of every thermostat and regulator of the default instrument, and a thermostat setting a PC writes
// under a tap comes back under every enabled element that thermostat heats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "link/ExtPanel.h"
#include "model/Tap.h"
#include "pcclient/PcClient.h"
#include "protocol/CadrCollect.h"
#include "protocol/RegulatorCadrs.h"
#include "protocol/TextCadr.h"
#include "protocol/ThermostatCadrs.h"
#include "regulation/Regulator.h"
#include "regulation/Thermostat.h"

namespace {

using Frame = std::vector<pcclient::Entry>;

constexpr uint8_t kThermRegTcpPort = 4;  // the first TCP client's port
constexpr uint64_t kThermRegUploadSeconds = 120;
// The reading thread takes a new client into its wait only when its current wait ends, up to a second of the
// unit's time.
constexpr uint64_t kThermRegChangeSeconds = 120;

// The entries of a built table as the PC parses them.
Frame ThermRegFrameOf(const TextCadrTable& table) {
    Frame frame;
    for (uint16_t i = 0; i < table.CadrCount(); ++i) {
        const TextCadr& cadr = table.Cadr(i);
        pcclient::Entry entry{cadr.DevName, cadr.DevNumber, cadr.ParamName, cadr.TypeLetter.at(0), {}};
        for (uint32_t v = 0; v < cadr.ValuesCount; ++v) {
            entry.values.push_back(cadr.Values[v]);
        }
        frame.push_back(entry);
    }
    return frame;
}

bool SameEntry(const pcclient::Entry& a, const pcclient::Entry& b) {
    return a.device == b.device && a.number == b.number && a.param == b.param && a.type == b.type &&
           a.values == b.values;
}

bool SameFrame(const Frame& a, const Frame& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameEntry(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

class ThermRegFramesScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        pc.emplace(rig.ConnectTcpPc(120));
        ASSERT_TRUE(pc->Connected());
        rig.SetStepHook([this] { pc->Drain(); });
    }
    void TearDown() override {
        rig.SetStepHook({});
        if (!rig.Ended()) {
            rig.Routine().RequestStop();
            EXPECT_TRUE(rig.RunUntilEnded(10));
        }
    }

    // Steps the unit until `done` holds for the frames received so far, at most `limitSeconds` of unit time.
    template <typename Done>
    bool ReceiveUntil(Done done, uint64_t limitSeconds) {
        const uint64_t end = rig.Clock().Now() + limitSeconds * 1000000;
        while (true) {
            while (const auto body = pc->ReceiveBody(0)) {
                const auto entries = pcclient::ParseEntries(*body);
                EXPECT_TRUE(entries.has_value()) << "a frame that does not parse";
                if (entries) {
                    frames.push_back(*entries);
                }
            }
            if (done()) {
                return true;
            }
            if (rig.Clock().Now() >= end || rig.Ended()) {
                return false;
            }
            rig.Step(simunit::SimUnitRig::kStepMicros);
        }
    }
    // Position of the first frame from `from` on holding that entry; frames.size() when none.
    size_t FindFrame(const std::string& device, const std::string& param, size_t from = 0) const {
        for (size_t i = from; i < frames.size(); ++i) {
            if (pcclient::FindEntry(frames[i], device, param) != nullptr) {
                return i;
            }
        }
        return frames.size();
    }

    simunit::SimUnitRig rig;
    std::optional<pcclient::StreamClient> pc;
    std::vector<Frame> frames;
};

}  // namespace

TEST_F(ThermRegFramesScenarioTest, UploadCarriesEveryThermostatAndRegulatorFrameAndAWrittenSettingComesBack) {
    ASSERT_TRUE(ReceiveUntil([&] { return FindFrame("N", "CF") < frames.size(); }, kThermRegUploadSeconds));
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
    const size_t uploadEnd = FindFrame("N", "CF");

    // What the unit's builders make of its thermostats and regulators now, frame by frame in upload order.
    std::vector<Frame> expected;
    size_t thermostats = 0;
    size_t regulators = 0;
    struct Heated {
        std::string device;
        int number;
    };
    std::vector<Heated> heated;
    std::string tapName;
    CThermostat* thermostat = nullptr;
    int tapNumber = 0;
    float maxTemp = 0.0f;
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CPanel& panel = rig.Unit().panel;
        CChromatograph& chrom = rig.Unit().chrom;
        const uint16_t connection = rig.Unit().link.GetPortCompSlot(kThermRegTcpPort);
        TextCadrTable table;
        table.SetDictionaries(rig.Unit().devNames, rig.Unit().paramNames);
        const auto take = [&] {
            if (table.CadrCount() != 0) {
                expected.push_back(ThermRegFrameOf(table));
            }
            ClearTextCadr(table);
        };
        thermostats = chrom.GetThermostatsCount();
        regulators = chrom.GetRegulatorsCount();
        for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
            CollectThermostatConfigCadr(panel, table, *chrom.GetThermostat(i), connection);
            take();
            CollectThermostatMethodCadr(panel, table, *chrom.GetThermostat(i), connection, METHOD_SLOT_WORK);
            take();
        }
        for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
            CollectRegulatorConfigCadr(panel, table, *chrom.GetRegulator(i), connection);
            take();
            CollectRegulatorMethodCadr(panel, table, *chrom.GetRegulator(i), connection, METHOD_SLOT_WORK);
            take();
        }

        // A tap heated by the thermostat that heats most already (the default instrument's taps have none of
        // their own), and every enabled element that thermostat then heats.
        size_t most = 0;
        for (uint16_t i = 0; i < chrom.GetThermostatsCount(); ++i) {
            const size_t count = chrom.GetElementsByThermostat(chrom.GetThermostat(i)->GetUniqueNumber()).size();
            if (thermostat == nullptr || count > most) {
                thermostat = chrom.GetThermostat(i);
                most = count;
            }
        }
        ASSERT_NE(thermostat, nullptr);
        ASSERT_GT(chrom.GetTapsCount(), 0);
        CTap* tap = chrom.GetTap(0);
        tap->SetThermostat(thermostat);
        tapName = GetElementTextName(rig.Unit().devNames, *tap);
        tapNumber = tap->GetCompNumber();
        maxTemp = thermostat->GetMaxTemp();
        for (CElement* element : chrom.GetElementsByThermostat(thermostat->GetUniqueNumber())) {
            if (element->IsEnabled() != 0) {
                heated.push_back({GetElementTextName(rig.Unit().devNames, *element), element->GetCompNumber()});
            }
        }
    }
    EXPECT_GT(thermostats, 0u);
    EXPECT_GT(regulators, 0u);
    ASSERT_FALSE(expected.empty());

    // Each in order, before the end marker.
    size_t at = 0;
    for (const Frame& frame : expected) {
        while (at < uploadEnd && !SameFrame(frames[at], frame)) {
            ++at;
        }
        ASSERT_LT(at, uploadEnd) << "missing in the upload: " << frame.front().device << " " << frame.front().param;
        ++at;
    }

    // A new maximum written under the tap comes back under every enabled element its thermostat heats.
    ASSERT_GT(heated.size(), 1u);
    // Below every heater's limit, and no heater's default.
    const char* text = "123.5";
    const float written = 123.5f;
    ASSERT_NE(maxTemp, written);
    const size_t before = frames.size();
    ASSERT_TRUE(pc->SendEntries({{tapName, tapNumber, "THRMaxTemp=", 'f', {text}}}));
    const auto carriesNewValue = [&](const Heated& h) {
        for (size_t i = before; i < frames.size(); ++i) {
            for (const pcclient::Entry& entry : frames[i]) {
                if (entry.device == h.device && entry.number == h.number && entry.param == "THRMaxTemp=" &&
                    !entry.values.empty() &&
                    std::fabs(std::strtof(entry.values[0].c_str(), nullptr) - written) < 0.05f) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(ReceiveUntil(
        [&] {
            for (const Heated& h : heated) {
                if (!carriesNewValue(h)) {
                    return false;
                }
            }
            return true;
        },
        kThermRegChangeSeconds));
    for (const Heated& h : heated) {
        EXPECT_TRUE(carriesNewValue(h)) << h.device << " " << h.number;
    }
    const auto model = rig.TakeModel();
    ASSERT_TRUE(model.owns_lock());
    EXPECT_EQ(thermostat->GetMaxTemp(), written);
}
