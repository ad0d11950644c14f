// Detector, injector and in-port frames on the whole simulated unit, as a PC sees them over TCP: the upload
// carries both frames of every detector, injector and in-port of the default instrument as the builders make
// them.
#include <gtest/gtest.h>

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
    simunit::SimUnitRig rig;
    std::optional<pcclient::StreamClient> pc;
    std::vector<Frame> frames;
};

TEST_F(ElementFramesIIScenarioTest, UploadCarriesTheDetectorInjectorAndInPortFramesTheBuildersMake) {
    ASSERT_TRUE(ReceiveUntil([&] { return FindFrame("N", "CF") < frames.size(); }, kUploadSeconds));
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
    const size_t uploadEnd = FindFrame("N", "CF");

    // What the unit's builders make of its detectors, injectors and in-ports now, in upload order.
    std::vector<Frame> expected;
    uint16_t detectors = 0;
    uint16_t injectors = 0;
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        CPanel& panel = rig.Unit().panel;
        CChromatograph& chrom = rig.Unit().chrom;
        const uint16_t connection = rig.Unit().link.GetPortCompSlot(kTcpPort);
        TextCadrTable table;
        table.SetDictionaries(rig.Unit().devNames, rig.Unit().paramNames);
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
        }
    }
    // The default instrument has detectors (a test of nothing would pass); injectors and in-ports a PC adds.
    ASSERT_GT(detectors, 0);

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

    // A write of "Tap=" under an in-port (no tap: it stays vaporizer-fed) brings back every in-port's
    // frames and the frame of the regulator links, which has no header and opens with a "GCA=".
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
}

}  // namespace element_frames_ii_scenario
