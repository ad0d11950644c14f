// A PC asks the whole simulated unit to switch off ("SD"). The simulated signals board ends the program as soon
// as the power-off is sent; the PC must still get the notice that the unit switches off ("SDC" 1), queued just
// before, so that it can tell a power-off from a crash. Cool, the unit switches off at once; hot, it cools first.
// A second PC that takes nothing holds up the end only for a bounded while.
#include <gtest/gtest.h>

#include "control/HungPc.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "link/ExtPanel.h"
#include "pcclient/PcClient.h"
#include "platform/sim/SimPowerBoard.h"

namespace {

constexpr uint32_t kPowerModule = 0x200;
constexpr uint64_t kSecond = 1000000;

struct PowerOffCase {
    const char* what;
    bool hot;
    bool hungPcBeside;  // a second PC, connected with a small receive buffer, that never reads
};
void PrintTo(const PowerOffCase& c, std::ostream* out) { *out << c.what; }


class PowerOffPcScenarioTest : public ::testing::TestWithParam<PowerOffCase> {
protected:
    platform::sim::SimPowerBoard* Oven() {
        return dynamic_cast<platform::sim::SimPowerBoard*>(rig.Platform().SimulatedBus().FindBoard(kPowerModule));
    }
    // Every entry `pc` has received so far.
    static std::vector<pcclient::Entry> Entries(pcclient::StreamClient& pc) {
        std::vector<pcclient::Entry> all;
        pc.Drain();
        while (const auto body = pc.ReceiveBody(0)) {
            if (const auto entries = pcclient::ParseEntries(*body)) {
                all.insert(all.end(), entries->begin(), entries->end());
            }
        }
        return all;
    }

    simunit::SimUnitRig rig;
};

}  // namespace

TEST_P(PowerOffPcScenarioTest, ThePcGetsThePowerOffNoticeBeforeTheLinkCloses) {
    const PowerOffCase& c = GetParam();
    ASSERT_TRUE(rig.Start());
    std::optional<pcclient::StreamClient> pc = rig.ConnectTcpPc(120);
    ASSERT_TRUE(pc->Connected());
    bool uploaded = false;
    for (uint64_t waited = 0; !uploaded && waited < 120 * kSecond; waited += simunit::SimUnitRig::kStepMicros) {
        rig.Step(simunit::SimUnitRig::kStepMicros);
        uploaded = pc->ReceiveUntil("N", "CF", 0).has_value();
    }
    ASSERT_TRUE(uploaded);
    int hung = -1;
    if (c.hungPcBeside) {
        const uint16_t port = rig.AllowSecondTcpPc();
        ASSERT_NE(port, 0);
        hung = ConnectHungPc(port);
        ASSERT_GE(hung, 0);
        // Its upload fills what it never reads.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Unit().link.GetCompPending(5) != 0; }, 30));
    }
    if (c.hot) {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        ASSERT_NE(Oven(), nullptr);
        Oven()->Zone(platform::sim::SimPowerOptions::kColumnZone).SetTemperature(120.0);
    }
    rig.Step(2 * kSecond);
    rig.SetStepHook([&] { pc->Drain(); });
    ASSERT_TRUE(pc->SendEntries({{"N", 1, "SD", 'i', {"1"}}}));
    if (c.hot) {
        rig.Step(3 * kSecond);
        ASSERT_FALSE(rig.Ended()) << "a hot unit cools before it switches off";
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        Oven()->Zone(platform::sim::SimPowerOptions::kColumnZone).SetTemperature(30.0);
    }
    ASSERT_TRUE(rig.RunUntilEnded(60)) << c.what;
    rig.SetStepHook({});
    const uint64_t ended = rig.Clock().Now();
    ASSERT_EQ(rig.Platform().SimulatedSignals().PowerOffs().size(), 1u) << c.what;
    if (c.hungPcBeside) {
        EXPECT_LE(ended - rig.Platform().SimulatedSignals().PowerOffs().front().micros,
                  CExtPanel::kLastFramesMicros + 1000000);
        EXPECT_TRUE(rig.Console().Contains(" bytes for the PC on 5 not taken, the link closes\n"));
        ::close(hung);
    }

    const std::vector<pcclient::Entry> entries = Entries(*pc);
    const pcclient::Entry* notice = pcclient::FindEntry(entries, "N", "SDC");
    ASSERT_NE(notice, nullptr) << c.what;
    EXPECT_EQ(notice->values, (std::vector<std::string>{"1"})) << c.what;
    EXPECT_TRUE(rig.Console().Contains("SimSignalsBoard: power-off requested, the simulated unit ends\n"));
    EXPECT_EQ(rig.Console().Contains("RUNNING COOLING\n"), c.hot) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Units, PowerOffPcScenarioTest,
                         ::testing::Values(PowerOffCase{"a cool unit switches off at once", false, false},
                                           PowerOffCase{"a hot unit cools, then switches off", true, false},
                                           PowerOffCase{"a PC beside takes nothing", false, true}),
                         [](const ::testing::TestParamInfo<PowerOffCase>& info) {
                             return std::string(info.param.hungPcBeside ? "HungPcBeside"
                                                : info.param.hot        ? "Hot"
                                                                        : "Cool");
                         });
