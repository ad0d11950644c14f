// A PC that begins an upload (a firmware image or a scheme, sent in numbered parts) and then leaves or falls
// silent. While the unit receives, every PC gets nothing but acknowledgements; the upload is broken off when its
// connection ends, or after 30 s without a part, so a second PC gets its stage frames again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "UploadParts.h"
#include "link/ExtPanel.h"
#include "pcclient/PcClient.h"

namespace {

constexpr uint64_t kStep = simunit::SimUnitRig::kStepMicros;
constexpr uint64_t kSecond = 1000000;

enum class Leaving {
    ClosesTcp,     // the uploader closes its TCP connection
    DropsSerial,   // the uploader on the serial line drops DSR
    FallsSilent,   // the uploader stays connected and sends no more parts
};

struct BrokenUploadCase {
    const char* what;
    Leaving leaving;
};
void PrintTo(const BrokenUploadCase& c, std::ostream* out) { *out << c.what; }

pcclient::Entry Part(uint16_t number) {
    return uploadparts::Part(number, std::string(200, static_cast<char>('a' + number % 26)));
}

class BrokenUploadScenarioTest : public ::testing::TestWithParam<BrokenUploadCase> {
protected:
    bool ReceiveUpload(pcclient::StreamClient& pc, pcclient::StreamClient* other) {
        return uploadparts::ReceiveFullUpload(rig, pc, other);
    }
    // The stage frames that have come to `pc` since the last look.
    static size_t StageFrames(pcclient::StreamClient& pc) { return uploadparts::BodiesWith(pc, "H", "Stage"); }
    bool Receiving() {
        const auto model = rig.TakeModel();
        return model.owns_lock() && rig.Unit().panel.Transfer().IsReceiving() != 0;
    }

    simunit::SimUnitRig rig;
};

}  // namespace

TEST_P(BrokenUploadScenarioTest, TheUploadIsBrokenOffAndTheOtherPcIsServedAgain) {
    const BrokenUploadCase& c = GetParam();
    ASSERT_TRUE(rig.Start());
    std::optional<pcclient::StreamClient> watcher = rig.ConnectTcpPc(120);
    ASSERT_TRUE(watcher->Connected());
    ASSERT_TRUE(ReceiveUpload(*watcher, nullptr));

    std::optional<pcclient::StreamClient> uploader;
    platform::sim::SimSerialPorts& serial = rig.Platform().SimulatedSerialPorts();
    const char* serialLine = CExtPanel::kPortNames[CExtPanel::kRsPort];
    if (c.leaving == Leaving::DropsSerial) {
        serial.SetDsr(serialLine, true);
        uploader.emplace(serial.FarEnd(serialLine));
    } else {
        const uint16_t port = rig.AllowSecondTcpPc();
        ASSERT_NE(port, 0);
        uploader.emplace(pcclient::StreamClient::ConnectTcp(port));
    }
    ASSERT_TRUE(uploader->Connected());
    ASSERT_TRUE(ReceiveUpload(*uploader, &*watcher));

    ASSERT_TRUE(uploader->SendEntries({{"N", 1, "PRGST", 'i', {"0"}}, Part(0), Part(1), Part(2)}));
    rig.SetStepHook([&] { uploader->Drain(); });
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Unit().panel.Transfer().IsReceiving() != 0; }, 5));
    StageFrames(*watcher);
    rig.Step(2 * kSecond);
    EXPECT_EQ(StageFrames(*watcher), 0u) << "while the unit receives, the other PC gets no stage frame";
    const std::string quiet = "has had no part for 30 s, broken off\n";

    switch (c.leaving) {
        case Leaving::ClosesTcp:
            rig.SetStepHook({});
            uploader.reset();
            break;
        case Leaving::DropsSerial:
            serial.SetDsr(serialLine, false);
            break;
        case Leaving::FallsSilent: {
            // A part now and then keeps the upload open: the quiet time runs from the last part.
            rig.Step(18 * kSecond);
            ASSERT_TRUE(uploader->SendEntries({Part(3)}));
            rig.Step(29 * kSecond);
            EXPECT_TRUE(Receiving()) << "29 s after the last part";
            EXPECT_EQ(StageFrames(*watcher), 0u);
            EXPECT_FALSE(rig.Console().Contains(quiet));
            break;
        }
    }
    rig.Step(2 * kSecond);
    EXPECT_FALSE(Receiving()) << c.what;
    EXPECT_TRUE(rig.Console().Contains(c.leaving == Leaving::FallsSilent
                                           ? "CExtPanel: the upload from PC connection 1 " + quiet
                                           : std::string("CExtPanel: the upload from PC connection 1 is broken off: ")))
        << c.what;
    StageFrames(*watcher);
    rig.Step(kSecond);
    EXPECT_GE(StageFrames(*watcher), 5u) << c.what;
    rig.SetStepHook({});
}

INSTANTIATE_TEST_SUITE_P(Uploaders, BrokenUploadScenarioTest,
                         ::testing::Values(BrokenUploadCase{"closes its TCP connection", Leaving::ClosesTcp},
                                           BrokenUploadCase{"drops its serial line", Leaving::DropsSerial},
                                           BrokenUploadCase{"falls silent", Leaving::FallsSilent}),
                         [](const ::testing::TestParamInfo<BrokenUploadCase>& info) {
                             switch (info.param.leaving) {
                                 case Leaving::ClosesTcp:
                                     return std::string("ClosesTcp");
                                 case Leaving::DropsSerial:
                                     return std::string("DropsSerial");
                                 case Leaving::FallsSilent:
                                     return std::string("FallsSilent");
                             }
                             return std::string("Unknown");
                         });
