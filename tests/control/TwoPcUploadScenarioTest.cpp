// Two PCs connected while one of them uploads (a firmware image or a scheme, sent in numbered parts): the
// upload and the image it leaves are the uploading PC's. Its parts' acknowledgements go to it alone, and the
// other PC can neither open an upload of its own over it nor feed, end or use it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "SimUnitRig.h"
#include "UploadParts.h"
#include "bus/Device.h"
#include "bus/FirmwareLoader.h"
#include "control/FirmwareRig.h"
#include "instrument/FileTransfer.h"
#include "link/ExtPanel.h"
#include "model/Chromatograph.h"
#include "pcclient/PcClient.h"
#include "protocol/CadrCollect.h"
#include "regulation/Detector.h"

// A named namespace: the unity build puts this file beside other scenarios with helpers of the same names.
namespace two_pc_upload {

constexpr uint64_t kStep = simunit::SimUnitRig::kStepMicros;
constexpr uint64_t kSecond = 1000000;
constexpr size_t kPartBytes = 200;
// The flame detector's amplifier in the default instrument.
constexpr uint32_t kFlameBoard = 0x0F1D;

pcclient::Entry Part(uint16_t number, char fill) { return uploadparts::Part(number, std::string(kPartBytes, fill)); }

pcclient::Entry Command(const std::string& name) { return {"N", 1, name, 'i', {"1"}}; }

class TwoPcUploadScenarioTest : public ::testing::Test {
protected:
    bool ReceiveFullUpload(pcclient::StreamClient& pc, pcclient::StreamClient* other) {
        return uploadparts::ReceiveFullUpload(rig, pc, other);
    }
    // The "Ack" entries that have come to `pc` since the last look.
    static size_t Acks(pcclient::StreamClient& pc) { return uploadparts::BodiesWith(pc, "N", "Ack"); }
    // Steps until an "Ack" has come to `pc`, at most `limit` of the unit's clock.
    bool AwaitAck(pcclient::StreamClient& pc, uint64_t limit) {
        for (uint64_t waited = 0; waited < limit; waited += kStep) {
            rig.Step(kStep);
            if (Acks(pc) > 0) {
                return true;
            }
        }
        return false;
    }
    // Two TCP PCs, connections 0 and 1, each with its full upload; both are read on every step.
    void ConnectTwoPcs() {
        ASSERT_TRUE(rig.Start());
        pc0.emplace(rig.ConnectTcpPc(120));
        ASSERT_TRUE(pc0->Connected());
        ASSERT_TRUE(ReceiveFullUpload(*pc0, nullptr));
        const uint16_t port = rig.AllowSecondTcpPc();
        ASSERT_NE(port, 0);
        pc1.emplace(pcclient::StreamClient::ConnectTcp(port));
        ASSERT_TRUE(pc1->Connected());
        ASSERT_TRUE(ReceiveFullUpload(*pc1, &*pc0));
        rig.SetStepHook([this] {
            if (pc0) {
                pc0->Drain();
            }
            pc1->Drain();
        });
    }
    // The upload as the unit holds it: its size, whether it is whole and ended, and whose it is.
    struct Held {
        uint32_t size = 0;
        bool complete = false;
        uint8_t connection = 0;
    };
    Held HeldUpload() {
        const auto model = rig.TakeModel();
        EXPECT_TRUE(model.owns_lock());
        const FileTransfer& transfer = rig.Unit().panel.Transfer();
        return {transfer.GetRecvSize(), transfer.IsUploadComplete(), transfer.GetUploadConnection()};
    }
    void TearDown() override { rig.SetStepHook({}); }
    std::string SchemeFile() const {
        std::ifstream in(rig.DataPath("/mnt/mmc/Scheme/1.sch"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    simunit::SimUnitRig rig;
    std::optional<pcclient::StreamClient> pc0;
    std::optional<pcclient::StreamClient> pc1;
};

// A PC that sends each part only once the last one was acknowledged: the serial PC, served first in every
// pass, must not take the TCP uploader's acknowledgements.
TEST_F(TwoPcUploadScenarioTest, EachPartsAckGoesToTheUploadingPcAlone) {
    ASSERT_TRUE(rig.Start());
    pc0.emplace(rig.ConnectTcpPc(120));
    pcclient::StreamClient& uploader = *pc0;
    ASSERT_TRUE(uploader.Connected());
    ASSERT_TRUE(ReceiveFullUpload(uploader, nullptr));
    platform::sim::SimSerialPorts& serial = rig.Platform().SimulatedSerialPorts();
    const char* serialLine = CExtPanel::kPortNames[CExtPanel::kRsPort];
    serial.SetDsr(serialLine, true);
    pc1.emplace(serial.FarEnd(serialLine));
    pcclient::StreamClient& other = *pc1;
    ASSERT_TRUE(ReceiveFullUpload(other, &uploader));
    rig.SetStepHook([this] { pc1->Drain(); });
    Acks(other);

    ASSERT_TRUE(uploader.SendEntries({Command("PRGST")}));
    for (uint16_t number = 0; number < 5; ++number) {
        ASSERT_TRUE(uploader.SendEntries({Part(number, 'u')}));
        ASSERT_TRUE(AwaitAck(uploader, 3 * kSecond)) << "part " << number;
    }
    EXPECT_EQ(Acks(other), 0u);
    ASSERT_TRUE(uploader.SendEntries({Command("PRGFN")}));
    rig.Step(kSecond);
    const Held held = HeldUpload();
    EXPECT_TRUE(held.complete);
    EXPECT_EQ(held.size, 5 * kPartBytes);
}

// PC0 opens an upload and sends ten parts; PC1 then sends "PRGST" and three parts of its own; PC0 ends its
// upload and saves it as the scheme. PC1's start is refused and its parts are not taken, so the scheme holds
// PC0's ten parts; PC1 cannot save PC0's image either.
TEST_F(TwoPcUploadScenarioTest, ASecondPcCannotTakeOverARunningUpload) {
    ConnectTwoPcs();
    std::vector<pcclient::Entry> first{Command("PRGST")};
    for (uint16_t number = 0; number < 10; ++number) {
        first.push_back(Part(number, static_cast<char>('a' + number)));
    }
    ASSERT_TRUE(pc0->SendEntries(first));
    rig.Step(kSecond);
    ASSERT_TRUE(pc1->SendEntries({Command("PRGST"), Part(0, 'X'), Part(1, 'Y'), Part(2, 'Z')}));
    rig.Step(kSecond);
    ASSERT_TRUE(pc0->SendEntries({Command("PRGFN")}));
    rig.Step(kSecond);
    EXPECT_TRUE(rig.Console().Contains("CPanel: PRGST from PC connection 1 refused: the upload is PC connection 0's\n"));
    const Held held = HeldUpload();
    EXPECT_TRUE(held.complete);
    EXPECT_EQ(held.size, 10 * kPartBytes);

    ASSERT_TRUE(pc1->SendEntries({Command("SCSave")}));
    rig.Step(2 * kSecond);
    EXPECT_TRUE(SchemeFile().empty()) << "the other PC saved the image";
    ASSERT_TRUE(pc0->SendEntries({Command("SCSave")}));
    rig.Step(2 * kSecond);
    std::string expected;
    for (uint16_t number = 0; number < 10; ++number) {
        expected += std::string(kPartBytes, static_cast<char>('a' + number));
    }
    EXPECT_EQ(SchemeFile(), expected);
}

// The image a PC uploaded and left unused goes with its connection: the other PC, refused while it was kept,
// uploads once the first PC has gone.
TEST_F(TwoPcUploadScenarioTest, TheImageOfAPcThatLeavesIsFreedForTheOther) {
    ConnectTwoPcs();
    ASSERT_TRUE(pc0->SendEntries({Command("PRGST"), Part(0, 'a'), Part(1, 'b'), Part(2, 'c'), Command("PRGFN")}));
    rig.Step(kSecond);
    ASSERT_TRUE(pc1->SendEntries({Command("PRGST")}));
    rig.Step(kSecond);
    EXPECT_TRUE(rig.Console().Contains("CPanel: PRGST from PC connection 1 refused: the upload is PC connection 0's\n"));
    Held held = HeldUpload();
    EXPECT_TRUE(held.complete);
    EXPECT_EQ(held.connection, 0);

    pc0.reset();
    rig.Step(2 * kSecond);
    EXPECT_TRUE(rig.Console().Contains("CExtPanel: the image uploaded by PC connection 0 is freed: "));
    ASSERT_TRUE(pc1->SendEntries({Command("PRGST"), Part(0, 'X'), Part(1, 'Y'), Command("PRGFN")}));
    rig.Step(kSecond);
    held = HeldUpload();
    EXPECT_TRUE(held.complete);
    EXPECT_EQ(held.size, 2 * kPartBytes);
    EXPECT_EQ(held.connection, 1);
}

// PC0 uploads an image and leaves while PC1 has the flame amplifier written from its "/root/" file ("PRG", mode
// 0). The image cannot go while the transfer runs, so it goes as the transfer ends: a new PC given PC0's
// connection number does not find it ("SPC" writes nothing into the flash), and PC1 may upload again.
TEST_F(TwoPcUploadScenarioTest, TheImageOfAPcThatLeavesDuringATransferGoesAsTheTransferEnds) {
    ConnectTwoPcs();
    std::string detectorName;
    int detectorNumber = 0;
    std::string rootFile;
    std::vector<uint8_t> image;
    {
        const auto model = rig.TakeModel();
        ASSERT_TRUE(model.owns_lock());
        UnitRig& unit = rig.Unit();
        CDevice* amplifier = unit.panel.GetIntDevice(kBoardAmplifier, kFlameBoard);
        ASSERT_NE(amplifier, nullptr);
        rootFile = "/root/" + RootFirmwareFileName(amplifier->GetType(), amplifier->GetSubType());
        // Long enough for the unit to see PC0 go while the blocks are written.
        image = firmware_rig::BoardImage(2000, static_cast<uint8_t>(amplifier->GetType()),
                                         static_cast<uint8_t>(amplifier->GetSubType()), amplifier->GetHardVersion());
        for (uint16_t i = 0; i < unit.chrom.GetDetectorsCount(); ++i) {
            CDetector* detector = unit.chrom.GetDetector(i);
            if (detector->GetUniqueNumber() == kFlameBoard) {
                detectorName = GetElementTextName(unit.devNames, *detector);
                detectorNumber = detector->GetCompNumber();
            }
        }
        ASSERT_FALSE(detectorName.empty());
        ASSERT_EQ(unit.panel.GetPowerOffState(), 0) << "a hot unit writes no board";
    }
    firmware_rig::WriteFile(*rig.Unit().panel.GetFileSystem(), rootFile, image);
    ASSERT_TRUE(pc0->SendEntries({Command("PRGST"), Part(0, 'a'), Part(1, 'b'), Command("PRGFN")}));
    rig.Step(kSecond);
    ASSERT_EQ(HeldUpload().connection, 0);

    ASSERT_TRUE(pc1->SendEntries({{detectorName, detectorNumber, "PRG", 'i', {"0"}}}));
    ASSERT_TRUE(rig.DriveUntil("Start writing\n", 30));
    pc0.reset();
    ASSERT_TRUE(rig.DriveUntil("CloseSocket cntOpenedSocks", 30));
    ASSERT_FALSE(rig.Console().Contains("FINISHED: DownLoadProgramToInternalDevice\n")) << "PC0 went too late";
    ASSERT_TRUE(rig.DriveUntil("FINISHED: DownLoadProgramToInternalDevice\n", 60));
    rig.Step(kSecond);
    EXPECT_TRUE(rig.Console().Contains("CExtPanel: the image of PC connection 0 goes once the transfer ends: "));
    Held held = HeldUpload();
    EXPECT_FALSE(held.complete);
    EXPECT_EQ(held.connection, FileTransfer::kNoConnection);

    // The new PC is given connection 0.
    pc0.emplace(pcclient::StreamClient::ConnectTcp(rig.AllowSecondTcpPc()));
    ASSERT_TRUE(pc0->Connected());
    ASSERT_TRUE(ReceiveFullUpload(*pc0, &*pc1));
    ASSERT_TRUE(pc0->SendEntries({Command("SPC")}));
    rig.Step(2 * kSecond);
    EXPECT_FALSE(rig.Console().Contains("Device opened /dev/mtd2\n")) << "the new PC wrote the gone PC's image";
    ASSERT_TRUE(pc1->SendEntries({Command("PRGST"), Part(0, 'X'), Command("PRGFN")}));
    rig.Step(kSecond);
    held = HeldUpload();
    EXPECT_TRUE(held.complete);
    EXPECT_EQ(held.connection, 1);
}

}  // namespace two_pc_upload
