// The PC link of the unit assembled as the host program assembles it, driven by the test PC client: discovery
// over UDP, and the connections over TCP and the serial line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SimUnitRig.h"
#include "bus/BusAccess.h"
#include "link/ExtPanel.h"
#include "pcclient/PcClient.h"

namespace {

class PcLinkScenarioTest : public ::testing::Test {
protected:
    // Starts the unit and connects a PC over TCP once the unit listens.
    pcclient::StreamClient StartAndConnect() {
        rig = std::make_unique<simunit::SimUnitRig>();
        EXPECT_TRUE(rig->Start());
        return rig->ConnectTcpPc(120);
    }
    // The far end of the serial PC line, made a PC connection by raising DSR.
    pcclient::StreamClient SerialPc() {
        platform::sim::SimSerialPorts& serial = rig->Platform().SimulatedSerialPorts();
        serial.SetDsr(CExtPanel::kPortNames[CExtPanel::kRsPort], true);
        return pcclient::StreamClient(serial.FarEnd(CExtPanel::kPortNames[CExtPanel::kRsPort]));
    }

    // Asks the unit to end while its clock keeps moving: a sender that keeps the model through a pause on the
    // clock (a PC that takes nothing) would otherwise hold the routine back for good. The routine's result.
    int StopUnit() {
        rig->Routine().RequestStop();
        EXPECT_TRUE(rig->RunUntilEnded(10));
        return rig->Stop();
    }
    void TearDown() override {
        if (rig && !rig->Ended()) {
            StopUnit();
        }
    }

    std::unique_ptr<simunit::SimUnitRig> rig;
};

}  // namespace

// A PC finds the assembled unit: its datagram to the discovery port draws the info frame twice, from the
// discovery port and from the port standing for 2012, with the unit's eth0 settings and version.
TEST_F(PcLinkScenarioTest, APcFindsTheStartedUnitByItsDiscoveryDatagram) {
    rig = std::make_unique<simunit::SimUnitRig>(
        simunit::SimUnitOptions{{"--eth0-address", "10.20.30.40", "--eth0-netmask", "255.255.0.0"}});
    ASSERT_TRUE(rig->Start());
    ASSERT_TRUE(rig->DriveUntil("BroadCastThreadProc: HELLO pid = ", 120));
    const uint16_t discovery = rig->Platform().GetSockets().LocalPort(rig->Unit().link.GetBroadCastSocket());
    pcclient::UdpClient pc;
    ASSERT_TRUE(pc.SendTo(discovery, {}));
    std::vector<uint16_t> from;
    std::vector<std::vector<pcclient::Entry>> answers;
    // The answer waits for the model's lock, which the routine may hold through a pause of the clock.
    for (int tries = 0; answers.size() < 2 && tries < 400; ++tries) {
        uint16_t port = 0;
        rig->Settle();
        if (const auto datagram = pc.Receive(port, 0)) {
            const auto entries = pcclient::DecodeDatagram(*datagram);
            ASSERT_TRUE(entries.has_value());
            from.push_back(port);
            answers.push_back(*entries);
        } else {
            rig->Step(simunit::SimUnitRig::kStepMicros);
        }
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(std::count(from.begin(), from.end(), discovery), 1);
    for (const std::vector<pcclient::Entry>& entries : answers) {
        EXPECT_EQ(pcclient::InfoFrameFault(entries, "10.20.30.40", "255.255.0.0"), "");
    }
}

// The PC link end to end on the assembled unit.
namespace {

constexpr uint64_t kStepMicros = 100000;  // one pass of the PC sending thread
// The reading thread takes a new client, or a change of DSR, into its wait when that wait ends (a second of
// the unit's time): waits for the first answers are long.
constexpr uint64_t kUploadLimit = 120000000;
// A send that the unit takes nothing of for this long of its time has failed.
constexpr uint64_t kSendLimit = 60000000;

// Moves the unit's clock as time passes on the instrument, for waits on frames. The rig keeps the unit's
// threads in step, so what a step made due has been sent when the step ends.
class Stepping {
public:
    explicit Stepping(simunit::SimUnitRig& rig) : rig_(rig) {}

    // Receives frames until one holds that entry, at most `limitMicros` of the unit's clock. `other` is read
    // meanwhile, so the unit never waits for a full line there.
    std::optional<std::vector<pcclient::Entry>> Receive(pcclient::StreamClient& pc, const std::string& device,
                                                        const std::string& param, uint64_t limitMicros,
                                                        pcclient::StreamClient* other = nullptr) {
        const uint64_t end = rig_.Clock().Now() + limitMicros;
        while (true) {
            if (auto entries = pc.ReceiveUntil(device, param, 0)) {
                return entries;
            }
            if (other != nullptr) {
                other->Drain();
            }
            const uint64_t now = rig_.Clock().Now();
            if (now >= end || rig_.Ended()) {
                return std::nullopt;
            }
            rig_.Step(std::min(kStepMicros, end - now));
        }
    }

    // Sends the bytes without ever blocking on the unit: while the far end takes no more, the unit's reading
    // thread runs, and when it waits for time (for the model, which a thread keeps through a pause on the
    // clock), the clock moves to the next deadline.
    bool Send(pcclient::StreamClient& pc, const pcclient::Bytes& bytes, pcclient::StreamClient* other = nullptr) {
        const uint64_t end = rig_.Clock().Now() + kSendLimit;
        size_t done = 0;
        while (rig_.Clock().Now() < end) {
            const std::optional<size_t> sent = pc.SendSome(bytes, done, 0);
            if (!sent) {
                return false;
            }
            done += *sent;
            if (done == bytes.size()) {
                return true;
            }
            // The unit's writes to either end never stall while it should be reading.
            pc.Drain();
            if (other != nullptr) {
                other->Drain();
            }
            if (*sent == 0) {
                rig_.StepToNextDeadline();
            }
        }
        return false;
    }

private:
    simunit::SimUnitRig& rig_;
};

// Whether a later frame holds the entry with that value.
bool SeesValue(pcclient::StreamClient& pc, Stepping& stepping, const std::string& param,
               const std::string& value) {
    for (int frames = 0; frames < 200; ++frames) {
        const auto entries = stepping.Receive(pc, "C", param, kUploadLimit);
        if (!entries) {
            return false;
        }
        const pcclient::Entry* entry = pcclient::FindEntry(*entries, "C", param);
        if (!entry->values.empty() && entry->values[0] == value) {
            return true;
        }
    }
    return false;
}

// The stage frame keeps coming at least every 200 ms of the unit's clock, for `frames` frames.
void ExpectStageFrames(pcclient::StreamClient& pc, Stepping& stepping, int frames,
                       pcclient::StreamClient* other = nullptr) {
    for (int k = 0; k < frames; ++k) {
        const auto entries = stepping.Receive(pc, "H", "Stage", 2 * kStepMicros, other);
        ASSERT_TRUE(entries.has_value()) << k;
        EXPECT_NE(pcclient::FindEntry(*entries, "H", "CST"), nullptr);
    }
}

}  // namespace

TEST_F(PcLinkScenarioTest, APcConnectsGetsTheUploadStageFramesAndChangesItsSettings) {
    pcclient::StreamClient pc = StartAndConnect();
    ASSERT_TRUE(pc.Connected());
    Stepping stepping(*rig);

    const auto ident = stepping.Receive(pc, "C", "VersionDate", kUploadLimit);
    ASSERT_TRUE(ident.has_value());
    EXPECT_EQ(pcclient::FindEntry(*ident, "C", "Version")->values, std::vector<std::string>{"v 03.21.17.754"});
    EXPECT_EQ(pcclient::FindEntry(*ident, "C", "VersionDate")->values,
              std::vector<std::string>{"07.02.2023 15:16:47"});
    const pcclient::Entry* client = pcclient::FindEntry(*ident, "C", "CurrIPA");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->values, std::vector<std::string>{"127.0.0.1"});
    ASSERT_TRUE(stepping.Receive(pc, "N", "CF", kUploadLimit).has_value());
    ExpectStageFrames(pc, stepping, 5);

    const int number = pcclient::FindEntry(*ident, "C", "Version")->number;
    ASSERT_TRUE(pc.SendEntries({{"C", number, "TimeFailWait=", 'i', {"121"}}}));
    EXPECT_TRUE(SeesValue(pc, stepping, "TimeFailWait=", "120"));

    // The serial PC line: DSR raised on port 2 makes it a PC connection of its own.
    pcclient::StreamClient serial = SerialPc();
    ASSERT_TRUE(stepping.Receive(serial, "C", "VersionDate", kUploadLimit, &pc).has_value());
    // The serial line takes the whole upload first, at its own pace.
    ASSERT_TRUE(stepping.Receive(serial, "N", "CF", kUploadLimit, &pc).has_value());
    ExpectStageFrames(serial, stepping, 3, &pc);

    EXPECT_EQ(StopUnit(), 0);
}

// A PC that sends noise: fixed-seed random bytes, frames cut short and frames with bad escapes, on TCP and on
// the serial line. The stage frames keep their pace, and a good request afterwards still takes effect.
TEST_F(PcLinkScenarioTest, NoiseFromAPcKeepsTheStageFramesComingAndLeavesTheLinkUsable) {
    pcclient::StreamClient pc = StartAndConnect();
    ASSERT_TRUE(pc.Connected());
    Stepping stepping(*rig);
    const auto ident = stepping.Receive(pc, "C", "VersionDate", kUploadLimit);
    ASSERT_TRUE(ident.has_value());
    pcclient::StreamClient serial = SerialPc();
    ASSERT_TRUE(stepping.Receive(serial, "C", "VersionDate", kUploadLimit, &pc).has_value());
    ASSERT_TRUE(stepping.Receive(serial, "N", "CF", kUploadLimit, &pc).has_value());

    std::mt19937 rng(36);
    const pcclient::Bytes good = pcclient::EncodeFrame(pcclient::EncodeEntries({{"C", 1, "Model=", 'i', {"5"}}}));
    for (int round = 0; round < 30; ++round) {  // three seconds of the unit's clock
        pcclient::Bytes noise(std::uniform_int_distribution<size_t>(1, 2000)(rng));
        for (uint8_t& byte : noise) {
            byte = static_cast<uint8_t>(rng());
        }
        noise.insert(noise.end(), good.begin(), good.begin() + good.size() / 2);  // cut short
        noise.insert(noise.end(), {0xC0, 'C', '1', 0x7D, 'x', 0xC1});                // a bad escape
        ASSERT_TRUE(stepping.Send(pc, noise, &serial));
        ASSERT_TRUE(stepping.Send(serial, noise, &pc));
        ExpectStageFrames(pc, stepping, 1, &serial);
        ExpectStageFrames(serial, stepping, 1, &pc);
    }
    const int number = pcclient::FindEntry(*ident, "C", "Version")->number;
    ASSERT_TRUE(pc.SendEntries({{"C", number, "TimeFailWait=", 'i', {"121"}}}));
    EXPECT_TRUE(SeesValue(pc, stepping, "TimeFailWait=", "120"));
}

// A restart at once after a stop that closed a PC's connection: the closed connection still holds the TCP
// port on the host, and the new unit binds it all the same and serves the PC that comes back within seconds.
TEST_F(PcLinkScenarioTest, ARestartAtOnceAfterAStopWithAPcConnectedServesTcpAgain) {
    uint16_t port = 0;
    {
        pcclient::StreamClient pc = StartAndConnect();
        ASSERT_TRUE(pc.Connected());
        Stepping stepping(*rig);
        ASSERT_TRUE(stepping.Receive(pc, "C", "VersionDate", kUploadLimit).has_value());
        port = rig->Platform().GetSockets().LocalPort(rig->Unit().link.GetListenSocket());
        EXPECT_EQ(StopUnit(), 0);  // the unit closes the connection before the PC does
    }
    rig.reset();  // its console capture goes before the next one is installed
    rig = std::make_unique<simunit::SimUnitRig>(
        simunit::SimUnitOptions{{"--link-ports", std::to_string(port) + ":0:0"}});
    ASSERT_TRUE(rig->Start());
    pcclient::StreamClient pc = rig->ConnectTcpPc(120);
    ASSERT_TRUE(pc.Connected());
    EXPECT_FALSE(rig->Console().Contains("bind() failed"));
    EXPECT_TRUE(rig->DriveUntil("accept() success: ", 3));
    Stepping stepping(*rig);
    EXPECT_TRUE(stepping.Receive(pc, "C", "VersionDate", kUploadLimit).has_value());
    EXPECT_EQ(StopUnit(), 0);
}
