// Detector, injector and in-port frames on the whole simulated unit, as a PC sees them over TCP: the upload
// carries both frames of every detector, injector and in-port of the default instrument as the builders make
// them, and a "Tap=" a PC writes under an in-port brings back every in-port's frames and the regulator links.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "link/ExtPanel.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "pcclient/PcClient.h"
#include "protocol/CadrCollect.h"
#include "protocol/ElementCadrs.h"
#include "protocol/TextCadr.h"
#include "regulation/Detector.h"

namespace element_frames_ii_scenario {

using Frame = std::vector<pcclient::Entry>;

constexpr uint8_t kTcpPort = 4;  // the first TCP client's port
constexpr uint64_t kUploadSeconds = 120;
// The reading thread takes a new client into its wait only when its current wait ends, up to a second of real
// time the stepped clock does not shorten; the unit's time runs on meanwhile.
constexpr uint64_t kChangeSeconds = 120;
constexpr std::chrono::seconds kWallLimit{180};

// The entries of a built table as the PC parses them.
Frame FrameOf(const TextCadrTable& table) {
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

bool SameFrame(const Frame& a, const Frame& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].device != b[i].device || a[i].number != b[i].number || a[i].param != b[i].param ||
            a[i].type != b[i].type || a[i].values != b[i].values) {
            return false;
        }
    }
    return true;
}

class ElementFramesIIScenarioTest : public ::testing::Test {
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
        const auto wallEnd = std::chrono::steady_clock::now() + kWallLimit;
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
            if (rig.Clock().Now() >= end || std::chrono::steady_clock::now() >= wallEnd || rig.Ended()) {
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
    // Whether a frame from `from` on opens with that element's header.
    bool HasHeader(const std::string& device, int number, const std::string& header, size_t from) const {
        for (size_t i = from; i < frames.size(); ++i) {
            if (!frames[i].empty() && frames[i][0].device == device && frames[i][0].number == number &&
                frames[i][0].param == header) {
                return true;
            }
        }
        return false;
    }

    simunit::SimUnitRig rig;
    std::optional<pcclient::StreamClient> pc;
    std::vector<Frame> frames;
};

TEST_F(ElementFramesIIScenarioTest, UploadCarriesTheFramesAndATapWriteBringsBackInPortsAndLinks) {
    ASSERT_TRUE(ReceiveUntil([&] { return FindFrame("N", "CF") < frames.size(); }, kUploadSeconds));
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
    const size_t uploadEnd = FindFrame("N", "CF");

    // What the unit's builders make of its detectors, injectors and in-ports now, in upload order.
    std::vector<Frame> expected;
    struct Header {
        std::string device;
        int number;
    };
    std::vector<Header> inPorts;
    uint16_t detectors = 0;
    uint16_t injectors = 0;
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CPanel& panel = rig.Unit().panel;
        CChromatograph& chrom = rig.Unit().chrom;
        const uint16_t connection = rig.Unit().link.GetPortCompSlot(kTcpPort);
        TextCadrTable table;
        const auto take = [&] {
            expected.push_back(FrameOf(table));
            ClearTextCadr(table);
        };
        detectors = chrom.GetDetectorsCount();
        injectors = chrom.GetInjectorsCount();
        for (uint16_t i = 0; i < detectors; ++i) {
            CollectDetectorConfigCadr(panel, table, *chrom.GetDetector(i), connection);
            take();
            CollectDetectorMethodCadr(panel, table, *chrom.GetDetector(i), connection, METHOD_SLOT_WORK);
            take();
        }
        for (uint16_t i = 0; i < injectors; ++i) {
            CollectInjectorConfigCadr(panel, table, *chrom.GetInjector(i), connection);
            take();
            CollectInjectorMethodCadr(panel, table, *chrom.GetInjector(i), connection, METHOD_SLOT_WORK);
            take();
        }
        for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
            CInPort& inPort = *chrom.GetInPort(i);
            CollectInPortConfigCadr(panel, table, inPort, connection);
            take();
            CollectInPortMethodCadr(panel, table, inPort, connection, METHOD_SLOT_WORK);
            take();
            inPorts.push_back({GetElementTextName(panel, inPort), inPort.GetCompNumber()});
        }
    }
    // The default instrument has each kind: a test of nothing would pass.
    ASSERT_GT(detectors, 0);
    ASSERT_GT(injectors, 0);
    ASSERT_FALSE(inPorts.empty());

    size_t at = 0;
    for (const Frame& frame : expected) {
        ASSERT_FALSE(frame.empty());
        while (at < uploadEnd && !SameFrame(frames[at], frame)) {
            ++at;
        }
        ASSERT_LT(at, uploadEnd) << "missing in the upload: " << frame.front().device << " " << frame.front().number
                                 << " " << frame.front().param;
        ++at;
    }

    // A write of "Tap=" under the first in-port (no tap: it stays vaporizer-fed) brings back every in-port's
    // frames and the frame of the regulator links, which opens with the first injector's "GCA=".
    const size_t before = frames.size();
    ASSERT_TRUE(pc->SendEntries({{inPorts[0].device, inPorts[0].number, "Tap=", 'i', {"0"}}}));
    const auto linksFrame = [&]() -> const Frame* {
        for (size_t i = before; i < frames.size(); ++i) {
            if (!frames[i].empty() && frames[i][0].device == "J" && frames[i][0].param == "GCA=") {
                return &frames[i];
            }
        }
        return nullptr;
    };
    const auto allInPorts = [&] {
        for (const Header& h : inPorts) {
            if (!HasHeader(h.device, h.number, "CC", before) || !HasHeader(h.device, h.number, "CM", before)) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(ReceiveUntil([&] { return allInPorts() && linksFrame() != nullptr; }, kChangeSeconds));
    EXPECT_TRUE(allInPorts());
    const Frame* links = linksFrame();
    ASSERT_NE(links, nullptr);
    for (const Header& h : inPorts) {
        bool third = false;
        for (const pcclient::Entry& entry : *links) {
            third = third || (entry.device == h.device && entry.number == h.number && entry.param == "RegulatorThird=");
        }
        EXPECT_TRUE(third) << h.device << " " << h.number;
    }
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
}

}  // namespace element_frames_ii_scenario
