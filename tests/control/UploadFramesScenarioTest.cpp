// The whole upload and the re-sent element frames on the whole simulated unit, as PCs see them over TCP: the
// upload from identification to "CF" in its five parts, the method frames of every element after a PC runs
// a method while another PC is connected, the frames a tap's new thermostat brings, and the date and
// time frame on every third pass of the port.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "link/ExtPanel.h"
#include "params/ParamAccess.h"
#include "pcclient/PcClient.h"
#include "protocol/CadrCollect.h"
#include "protocol/ElementCadrsDispatch.h"
#include "protocol/TextCadr.h"
#include "model/Tap.h"
#include "regulation/Detector.h"
#include "regulation/Thermostat.h"

namespace upload_frames_scenario {

using Frame = std::vector<pcclient::Entry>;

constexpr uint8_t kFirstTcpPort = 4;
constexpr uint64_t kUploadSeconds = 120;
constexpr uint64_t kChangeSeconds = 120;

// Device, number and name of an entry: what identifies it whatever its values.
struct Key {
    std::string device;
    int number;
    std::string param;
    bool operator==(const Key&) const = default;
};

Key KeyOf(const pcclient::Entry& entry) { return {entry.device, entry.number, entry.param}; }

// Whether `frame` holds `keys` in that order (other entries may come between).
bool HoldsInOrder(const Frame& frame, const std::vector<Key>& keys) {
    size_t at = 0;
    for (const pcclient::Entry& entry : frame) {
        if (at < keys.size() && KeyOf(entry) == keys[at]) {
            ++at;
        }
    }
    return at == keys.size();
}

class UploadFramesScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        pc.emplace(rig.ConnectTcpPc(120));
        ASSERT_TRUE(pc->Connected());
        rig.SetStepHook([this] {
            pc->Drain();
            if (second) {
                second->Drain();
            }
        });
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
    size_t FindFrame(const std::string& device, const std::string& param, size_t from = 0) const {
        for (size_t i = from; i < frames.size(); ++i) {
            if (pcclient::FindEntry(frames[i], device, param) != nullptr) {
                return i;
            }
        }
        return frames.size();
    }
    bool ReceiveUpload() {
        return ReceiveUntil([&] { return FindFrame("N", "CF") < frames.size(); }, kUploadSeconds);
    }
    // The keys of what `build` appends for the first PC, built under the model.
    template <typename Build>
    std::vector<Key> Expected(Build build) {
        std::vector<Key> keys;
        const auto model = rig.TakeModel();
        EXPECT_TRUE(model.owns_lock());
        if (!model.owns_lock()) {
            return keys;
        }
        TextCadrTable table;
        table.SetDictionaries(rig.Unit().devNames, rig.Unit().paramNames);
        build(rig.Unit().panel, table, rig.Unit().link.GetPortCompSlot(kFirstTcpPort));
        for (uint16_t i = 0; i < table.CadrCount(); ++i) {
            keys.push_back({table.Cadr(i).DevName, table.Cadr(i).DevNumber, table.Cadr(i).ParamName});
        }
        return keys;
    }

    simunit::SimUnitRig rig;
    std::optional<pcclient::StreamClient> pc;
    std::optional<pcclient::StreamClient> second;
    std::vector<Frame> frames;
};

TEST_F(UploadFramesScenarioTest, TheUploadRunsFromIdentificationToTheEndMarkerInItsOrder) {
    ASSERT_TRUE(ReceiveUpload());
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
    const size_t settings = FindFrame("C", "SerialNumber=");
    const size_t lists = FindFrame("N", "RD#");
    const size_t end = FindFrame("N", "CF");
    ASSERT_LT(settings, end);
    ASSERT_LT(lists, end);
    EXPECT_GT(settings, 0u);  // the identification and the channels' frames come first
    EXPECT_EQ(pcclient::FindEntry(frames[settings], "C", "Password=")->values,
              (std::vector<std::string>{"******"}));
    // The boards frame, when the instrument has boards with settings, sits between the settings and the lists.
    EXPECT_LT(settings, lists);
    const size_t boards = FindFrame("PM", "ThermsTypeNum=");
    if (boards < frames.size()) {
        EXPECT_GT(boards, settings);
        EXPECT_LT(boards, lists);
    }
    // Every element's configuration and method frames are in the upload, before the end marker.
    const std::vector<Key> configs = Expected([](CPanel& p, TextCadrTable& t, uint16_t c) {
        CollectAllConfigCadrs(p, t, c);
    });
    ASSERT_FALSE(configs.empty());
    for (const Key& key : configs) {
        bool found = false;
        for (size_t i = 0; i < end && !found; ++i) {
            for (const pcclient::Entry& entry : frames[i]) {
                found = found || KeyOf(entry) == key;
            }
        }
        EXPECT_TRUE(found) << key.device << " " << key.number << " " << key.param;
    }
}

// PC software may ask for everything ("ReSendData") as soon as it has connected, not knowing that the unit
// uploads unasked: the upload that follows the connection serves the request. Asked once the upload is in,
// everything comes again.
TEST_F(UploadFramesScenarioTest, APcAskingForEverythingAsItConnectsGetsTheUploadOnce) {
    const pcclient::Entry askForEverything{"N", 1, "ReSendData", 'i', {"0"}};
    ASSERT_TRUE(pc->SendEntries({askForEverything}));
    ASSERT_TRUE(ReceiveUpload());
    const auto count = [&](const std::string& device, const std::string& param) {
        size_t n = 0;
        for (const Frame& frame : frames) {
            n += pcclient::FindEntry(frame, device, param) != nullptr ? 1 : 0;
        }
        return n;
    };
    ReceiveUntil([] { return false; }, 10);
    EXPECT_EQ(count("N", "CF"), 1u);
    EXPECT_EQ(count("C", "VersionDate"), 1u);
    EXPECT_EQ(count("C", "SerialNumber="), 1u);

    ASSERT_TRUE(pc->SendEntries({askForEverything}));
    EXPECT_TRUE(ReceiveUntil([&] { return count("N", "CF") == 2; }, 10));
    ReceiveUntil([] { return false; }, 10);
    EXPECT_EQ(count("N", "CF"), 2u);
    EXPECT_EQ(count("C", "VersionDate"), 2u);
}

TEST_F(UploadFramesScenarioTest, DateAndTimeGoOutEveryThirdPassAndFollowTheClock) {
    ASSERT_TRUE(ReceiveUpload());
    const size_t from = frames.size();
    ASSERT_TRUE(ReceiveUntil(
        [&] {
            size_t dates = 0;
            for (size_t i = from; i < frames.size(); ++i) {
                dates += pcclient::FindEntry(frames[i], "C", "CurrentTime=") != nullptr ? 1 : 0;
            }
            return dates >= 4;
        },
        30));
    // Between two date frames the port passed three times, each pass sending at least its stage frame.
    std::vector<size_t> dates;
    for (size_t i = from; i < frames.size(); ++i) {
        if (pcclient::FindEntry(frames[i], "C", "CurrentTime=") != nullptr) {
            dates.push_back(i);
        }
    }
    for (size_t d = 1; d < dates.size(); ++d) {
        EXPECT_GE(dates[d] - dates[d - 1], 3u) << "between date frames " << d - 1 << " and " << d;
    }
    // Two minutes on, the unit's clock shows another time.
    const std::string before = pcclient::FindEntry(frames[dates.back()], "C", "CurrentTime=")->values.at(0);
    rig.Step(120u * 1000000u);
    ReceiveUntil([] { return true; }, 0);  // what came during the step
    const size_t later = frames.size();
    ASSERT_TRUE(ReceiveUntil([&] { return FindFrame("C", "CurrentTime=", later) < frames.size(); }, 10));
    EXPECT_NE(pcclient::FindEntry(frames[FindFrame("C", "CurrentTime=", later)], "C", "CurrentTime=")->values.at(0),
              before);
}

// A method run from a PC while another PC is connected queues "methods modified" for every PC. Two clients on
// loopback share one address, which the link takes for one PC reconnecting, so the notice is queued here as
// the run queues it.
TEST_F(UploadFramesScenarioTest, MethodsModifiedResendsEveryMethodFrame) {
    ASSERT_TRUE(ReceiveUpload());
    const std::vector<Key> methods = Expected([](CPanel& p, TextCadrTable& t, uint16_t c) {
        CollectAllMethodCadrs(p, t, c, METHOD_SLOT_WORK);
    });
    ASSERT_FALSE(methods.empty());
    const size_t before = frames.size();
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        rig.Unit().panel.NotifyChanged(TYPE_NULL, 0, 31, 0, 0, 0);
    }
    EXPECT_TRUE(ReceiveUntil(
        [&] {
            for (size_t i = before; i < frames.size(); ++i) {
                if (HoldsInOrder(frames[i], methods)) {
                    return true;
                }
            }
            return false;
        },
        kChangeSeconds));
    EXPECT_TRUE(rig.TakeConsole().find("2 TYPE_NULL_METHOD_MODIFEID ") != std::string::npos);
}

TEST_F(UploadFramesScenarioTest, ATapsNewThermostatBringsItsFramesAndTheLinkedOnes) {
    ASSERT_TRUE(ReceiveUpload());
    std::string detectorName;
    int detectorNumber = 0;
    std::string thermostat;
    uint32_t detectorUid = 0;
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CChromatograph& chrom = rig.Unit().chrom;
        ASSERT_GT(chrom.GetTapsCount(), 0);
        CTap& detector = *chrom.GetTap(0);
        detectorName = GetElementTextName(rig.Unit().devNames, detector);
        detectorNumber = detector.GetCompNumber();
        detectorUid = detector.GetUniqueNumber();
        ASSERT_EQ(detector.GetType(), TYPE_TAP);
        ASSERT_EQ(chrom.GetElementByUniqueNumber(detectorUid), &detector);
        GetParametr(rig.Unit().panel, METHOD_SLOT_WORK, detectorUid, 123, 0, thermostat,
                                     rig.Unit().link.GetPortCompSlot(kFirstTcpPort));
    }
    const std::vector<Key> detectorFrames = Expected([&](CPanel& p, TextCadrTable& t, uint16_t c) {
        CollectElementCadrs(p, t, METHOD_SLOT_WORK, detectorUid, c);
    });
    ASSERT_FALSE(detectorFrames.empty());
    EXPECT_EQ(detectorFrames.front().param, "CC");
    // Written back as it is: the links are told again all the same.
    const size_t before = frames.size();
    ASSERT_TRUE(pc->SendEntries({{detectorName, detectorNumber, "Thermostat=", 'i', {thermostat}}}));
    const auto sentAfter = [&](const std::vector<Key>& keys) {
        for (size_t i = before; i < frames.size(); ++i) {
            if (HoldsInOrder(frames[i], keys)) {
                return true;
            }
        }
        return false;
    };
    // The detector's frames (163), the regulator links (40) and a regulator's and a thermostat's frames (41,
    // 42, 45).
    const std::vector<Key> linked = {{detectorName, detectorNumber, "RegulatorFirst="}};
    bool regulators = false;
    bool thermostats = false;
    EXPECT_TRUE(ReceiveUntil(
        [&] {
            for (size_t i = before; i < frames.size(); ++i) {
                for (const pcclient::Entry& entry : frames[i]) {
                    regulators = regulators || entry.device == "R";
                    thermostats = thermostats || entry.device == "T";
                }
            }
            return sentAfter(detectorFrames) && sentAfter(linked) && regulators && thermostats;
        },
        kChangeSeconds));
    EXPECT_TRUE(sentAfter(detectorFrames));
    EXPECT_TRUE(sentAfter(linked));
    EXPECT_TRUE(regulators);
    EXPECT_TRUE(thermostats);
}

}  // namespace upload_frames_scenario
