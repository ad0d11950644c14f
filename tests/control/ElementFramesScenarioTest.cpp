// The full upload of the whole simulated unit to a PC over TCP, read by the test PC client: the channel
// frames follow the identification, and every valve, detector, vaporizer, heated zone, gas indicator,
// injector, in-port and accessory of the default instrument sends its configuration and method frame in the
// upload's order, each a frame of its own that parses.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "control/SimUnitRig.h"
#include "instrument/Panel.h"
#include "model/Chromatograph.h"
#include "accessories/ExtDev.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "regulation/Detector.h"
#include "regulation/SingleTherm.h"
#include "pcclient/PcClient.h"
#include "protocol/CadrCollect.h"

namespace {

// One body as the PC read it.
struct UploadBody {
    bool parsed = false;
    std::vector<pcclient::Entry> entries;
};

// A header as the PC sees it: device, number and "CC" or "CM".
struct HeaderSeen {
    std::string device;
    int number;
    std::string param;
    bool operator==(const HeaderSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HeaderSeen& h) {
    return out << h.device << "/" << h.number << "/" << h.param;
}

class ElementFramesScenarioTest : public ::testing::Test {
protected:
    void TearDown() override {
        unit.SetStepHook({});
        unit.Stop();
    }
    // Every body the PC has received, read after each step of the unit's clock.
    void ReadAll() {
        while (const std::optional<pcclient::Bytes> body = pc->ReceiveBody(0)) {
            UploadBody read;
            if (auto entries = pcclient::ParseEntries(*body)) {
                read.parsed = true;
                read.entries = std::move(*entries);
            }
            bodies.push_back(std::move(read));
        }
    }
    // The position of the first body holding that entry; -1 when none does.
    int BodyWith(const std::string& device, const std::string& param) const {
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (pcclient::FindEntry(bodies[i].entries, device, param) != nullptr) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    simunit::SimUnitRig unit;
    std::optional<pcclient::StreamClient> pc;
    std::vector<UploadBody> bodies;
};

TEST_F(ElementFramesScenarioTest, TheFullUploadCarriesTheFramesOfEveryChannelAndElementInOrder) {
    ASSERT_TRUE(unit.Start());
    // The elements are settled once the boards were searched and the missing ones removed.
    ASSERT_TRUE(unit.DriveUntil("RUN: RemoveElements() ", 300)) << unit.Console().Text();
    pc.emplace(unit.ConnectTcpPc(120));
    ASSERT_TRUE(pc->Connected());
    unit.SetStepHook([this] { ReadAll(); });
    ASSERT_TRUE(unit.RunUntil([&] { return BodyWith("N", "CF") >= 0; }, 120));

    // What the upload should hold, read from the model the unit built.
    std::vector<HeaderSeen> expected;
    std::vector<int> channelNumbers;
    // Kinds whose frames are followed by the frames of their regulators (and thermostat) in the same body.
    std::vector<std::string> nesting;
    {
        const auto model = unit.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        const NameDictionary& devNames = unit.Unit().devNames;
        CChromatograph& chrom = unit.Unit().chrom;
        for (uint16_t i = 0; i < chrom.GetChannelsCount(); ++i) {
            channelNumbers.push_back(chrom.GetChannel(i).GetCompNumber());
        }
        auto expect = [&](CElement* element) {
            const std::string name = GetElementTextName(devNames, *element);
            expected.push_back({name, element->GetCompNumber(), "CC"});
            expected.push_back({name, element->GetCompNumber(), "CM"});
        };
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            expect(chrom.GetTap(i));
        }
        for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
            expect(chrom.GetClapan(i));
        }
        for (uint16_t i = 0; i < chrom.GetDetectorsCount(); ++i) {
            expect(chrom.GetDetector(i));
        }
        for (uint16_t i = 0; i < chrom.GetVaporizersCount(); ++i) {
            expect(chrom.GetVaporizer(i));
        }
        for (uint16_t i = 0; i < chrom.GetSingleThermsCount(); ++i) {
            expect(chrom.GetSingleTherm(i));
        }
        for (uint16_t i = 0; i < chrom.GetGasIndicatorsCount(); ++i) {
            expect(chrom.GetGasIndicator(i));
        }
        for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
            expect(chrom.GetInjector(i));
        }
        for (uint16_t i = 0; i < chrom.GetInPortsCount(); ++i) {
            expect(chrom.GetInPort(i));
            nesting.push_back(GetElementTextName(devNames, *chrom.GetInPort(i)));
        }
        for (uint16_t i = 0; i < chrom.GetInjectorsCount(); ++i) {
            nesting.push_back(GetElementTextName(devNames, *chrom.GetInjector(i)));
        }
        for (uint16_t i = 0; i < chrom.GetGasIndicatorsCount(); ++i) {
            nesting.push_back(GetElementTextName(devNames, *chrom.GetGasIndicator(i)));
        }
        for (uint16_t i = 0; i < chrom.GetExtDevsCount(); ++i) {
            expect(chrom.GetExtDev(i));
        }
        // The default instrument has each kind: a test of nothing would pass.
        ASSERT_GT(chrom.GetTapsCount(), 0);
        ASSERT_GT(chrom.GetClapansCount(), 0);
        ASSERT_GT(chrom.GetVaporizersCount(), 0);
        ASSERT_GT(chrom.GetSingleThermsCount(), 0);
        ASSERT_FALSE(channelNumbers.empty());
    }

    const int ident = BodyWith("C", "VersionDate");
    const int end = BodyWith("N", "CF");
    ASSERT_GE(ident, 0);
    std::vector<HeaderSeen> seen;
    int firstHeader = -1;
    for (int i = ident; i <= end; ++i) {
        EXPECT_TRUE(bodies[i].parsed) << "body " << i;
        const std::vector<pcclient::Entry>& entries = bodies[i].entries;
        if (!entries.empty() && (entries[0].param == "CC" || entries[0].param == "CM")) {
            // A frame of its own: opened by its header, every entry under the one element.
            seen.push_back({entries[0].device, entries[0].number, entries[0].param});
            firstHeader = firstHeader < 0 ? i : firstHeader;
            const bool nests = std::find(nesting.begin(), nesting.end(), entries[0].device) != nesting.end();
            for (const pcclient::Entry& entry : entries) {
                if (nests && (entry.device != entries[0].device || entry.number != entries[0].number)) {
                    break;  // the nested frames follow the element's own entries
                }
                EXPECT_EQ(entry.device, entries[0].device) << "body " << i << " " << entry.param;
                EXPECT_EQ(entry.number, entries[0].number) << "body " << i << " " << entry.param;
            }
            EXPECT_EQ(entries[0].values, std::vector<std::string>{"1"});
        }
    }
    EXPECT_EQ(seen, expected);

    // After the identification, each channel's configuration frame and then its method frame (the periodic
    // frames of the connection may come between two frames of the upload), all before the element frames.
    std::vector<HeaderSeen> channelFrames;
    int lastChannelFrame = -1;
    for (int i = ident; i <= end; ++i) {
        const std::vector<pcclient::Entry>& entries = bodies[i].entries;
        if (entries.empty() || entries[0].device != "H" ||
            (entries[0].param != "Economy=" && entries[0].param != "AnalysisTime~")) {
            continue;
        }
        channelFrames.push_back({entries[0].device, entries[0].number, entries[0].param});
        lastChannelFrame = i;
        if (entries[0].param == "Economy=") {
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[1].param, "PassportPermit=");
        } else {
            ASSERT_EQ(entries.size(), 5u);
            EXPECT_EQ(entries[4].param, "EquilibrTime~");
        }
    }
    std::vector<HeaderSeen> expectedChannelFrames;
    for (int number : channelNumbers) {
        expectedChannelFrames.push_back({"H", number, "Economy="});
        expectedChannelFrames.push_back({"H", number, "AnalysisTime~"});
    }
    EXPECT_EQ(channelFrames, expectedChannelFrames);
    EXPECT_LT(lastChannelFrame, firstHeader);
    EXPECT_EQ(pc->Decoder().BadFrames(), 0);
}

}  // namespace
