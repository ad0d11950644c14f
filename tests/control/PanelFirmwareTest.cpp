// Firmware of the boards through their loaders, and the unit's own image into its flash partition, with the
// commands that run them.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bus/BusTestSupport.h"
#include "bus/FirmwareLoader.h"
#include "control/FirmwareProgramming.h"
#include "control/FirmwareRig.h"
#include "control/PanelBoardRig.h"
#include "control/PanelRig.h"
#include "params/ParamAccess.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimFlashPartition.h"
#include "platform/sim/SimMounts.h"
#include "platform/sim/SimThreads.h"
#include "platform/sim/SteppingClock.h"
#include "platform/Clock.h"

namespace {

using namespace panel_rig;
using namespace firmware_rig;

class PanelFirmwareTest : public BoardFirmwareRig {
protected:
    void SetUp() override {
        BoardFirmwareRig::SetUp();
        mounts = std::make_unique<platform::sim::SimMounts>(*files);
        mounts->SetUsbStickPresent(true);
        panel.Wiring().mounts = mounts.get();
        flash = std::make_unique<platform::sim::SimFlashPartition>(*files, 65536);
        panel.Wiring().flash = flash.get();
    }

    // A command as the PC reading thread runs it: with mainMutex held.
    void Run(uint32_t addrClass, uint32_t number, uint32_t command, uint16_t sub = 0) {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        panel.RunCommand(addrClass, number, command, sub, 1);
    }
    void Program(uint8_t mode = 2) {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        IntModuleProgramming(panel, boards.front().get(), mode);
    }
    void HotColumn(float degrees) {
        auto* single = model_rig::Make<CSingleTherm>(TYPE_ST, 1);
        chrom.AddSingleTherm(single);
        single->SetThermostat(&column);
        column.AddReading(CodeAtOrAbove(degrees));
    }

    // The card's worker started as the unit starts it, over a card that records every call made with mainMutex
    // held. Stop drains it: what it read is then applied.
    void StartWorker() {
        if (card == nullptr) {
            card = std::make_unique<platform::sim::SimFileSystem>(root.string());
            card->SetLockCheck([this] { return mainMutex.HeldByCaller(); });
            panel.Wiring().fileSystem = card.get();
        }
        ASSERT_TRUE(panel.GetFileWriter().Start(steady, threads, mainMutex));
    }
    std::vector<std::string> LockedCalls() const { return card->LockedCalls(); }

    std::unique_ptr<platform::sim::SimMounts> mounts;
    std::unique_ptr<platform::sim::SimFlashPartition> flash;
    CThermostat column;
    platform::SteadyClock steady;
    platform::sim::SimThreads threads;
    std::unique_ptr<platform::sim::SimFileSystem> card;
};

TEST_F(PanelFirmwareTest, ImageOf64BytesGoesAsOneBlockAndAnEmptyOne) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    const std::vector<uint8_t> image = BoardImage(64, 1, 6, kHardVersion, "Amp 7.1\n");
    Upload(panel, image);
    Program();
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.LoadedImage(), image);
    EXPECT_EQ(sim.LoaderBlocks(), 2);
    EXPECT_TRUE(console.Contains("jj = 64\n"));
    EXPECT_TRUE(console.Contains("jj = 0\n"));
    // The board restarted at 63 with the new firmware, for the hot-plug search.
    EXPECT_EQ(sim.Address(), kBusWaitingAddress);
    EXPECT_FALSE(sim.InProgrammingMode());
    EXPECT_EQ(sim.FirmwareVersion("old"), "Amp 7.1");
    EXPECT_FLOAT_EQ(panel.Status().GetProgProgress(), 100.0f);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
    EXPECT_EQ(panel.Status().IsWorkEnabled(), 1);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
}

TEST_F(PanelFirmwareTest, TrailerOfAnotherSubtypeIsNotWritten) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    Channel(0).SetStage(STAGE_READY);
    Upload(panel, BoardImage(200, 1, 4, kHardVersion));
    Drain(panel);
    Program();
    EXPECT_TRUE(console.Contains("Verifying no"));
    EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 0, 44, 0));
    EXPECT_EQ(sim.Address(), kAddress);
    EXPECT_EQ(sim.LoaderBlocks(), 0);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);  // nothing reset
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
}

TEST_F(PanelFirmwareTest, UploadWithAGapIsNotWritten) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    const std::vector<uint8_t> image = BoardImage(200, 1, 6, kHardVersion);
    panel.RunCommand(TYPE_NULL, 0, 759, 0, 1);
    for (uint16_t number : {0, 2}) {  // part 1 never came
        std::vector<uint8_t> value{0, static_cast<uint8_t>(number)};
        value.insert(value.end(), image.begin() + number * 50, image.begin() + number * 50 + 100);
        panel.Transfer().ReceiveFile(value.data(), static_cast<uint32_t>(value.size()));
    }
    panel.RunCommand(TYPE_NULL, 0, 760, 0, 1);
    Program();
    EXPECT_TRUE(console.Contains("Verifying no"));
    EXPECT_EQ(sim.LoaderBlocks(), 0);
}

TEST_F(PanelFirmwareTest, HotColumnRefusesAfterTheStagesWereReset) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    HotColumn(45.0f);
    ASSERT_EQ(panel.GetPowerOffState(), 2);
    Channel(0).SetStage(STAGE_READY);
    panel.Status().SetCommandResult(1);
    Upload(panel, BoardImage(200, 1, 6, kHardVersion));
    Program();
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
    EXPECT_EQ(Channel(0).GetStage(), STAGE_OFF);
    EXPECT_EQ(sim.Address(), kAddress);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
}

TEST_F(PanelFirmwareTest, BoardNoLongerListedIsNotWritten) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    // Another board takes position 0; the programmed board's object has left the list.
    std::unique_ptr<CDevice> gone = std::move(boards.front());
    boards.front() = std::make_unique<CDevice>();
    boards.front()->SetBoardUniqueNumber(kUnique + 1);
    Upload(panel, BoardImage(100, 1, 6, kHardVersion));
    {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        IntModuleProgramming(panel, gone.get(), 2);
    }
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
    EXPECT_EQ(sim.LoaderBlocks(), 0);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
}

TEST_F(PanelFirmwareTest, RootFileByBoardKind) {
    // An amplifier of subtype 6 takes the file of subtype 4; an auxiliary board has none.
    WriteFile(*files, "/root/AMP_ADC.prg", BoardImage(150, 1, 6, kHardVersion, "ADC 3.3\n"));
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    Run(TYPE_NULL, 0, 22, 0);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.FirmwareVersion(""), "ADC 3.3");
    EXPECT_EQ(sim.LoaderBlocks(), 4);  // 64, 64, 22 and the empty one
}

TEST_F(PanelFirmwareTest, AuxBoardHasNoRootFile) {
    platform::sim::ScriptedBoard& sim = Board(8, 0);
    panel.Status().SetCommandResult(1);
    Run(TYPE_NULL, 0, 22, 0);
    EXPECT_TRUE(console.Contains("Don't open wroted file\n"));
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
    EXPECT_EQ(sim.Address(), kAddress);
}

TEST_F(PanelFirmwareTest, RootCommandNeverWritesTheUpload) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    Upload(panel, BoardImage(200, 1, 6, kHardVersion));
    Run(TYPE_NULL, 0, 22, kImageSourceUpload);
    EXPECT_TRUE(console.Contains("t_Buf == NULL\n"));
    EXPECT_EQ(sim.LoaderBlocks(), 0);
}

TEST_F(PanelFirmwareTest, UsbFilesForTheBoardInListingOrder) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    WriteFile(*files, "/mnt/usb/a.prg", BoardImage(100, 1, 6, kHardVersion, "Version A\n"));
    WriteFile(*files, "/mnt/usb/b.prg", BoardImage(100, 1, 6, kHardVersion, "Version B\n"));
    WriteFile(*files, "/mnt/usb/c.prg", BoardImage(100, 3, 0, 1, "Gas\n"));
    WriteFile(*files, "/mnt/usb/notes.txt", Bytes(50));
    std::vector<std::string> versions;
    ASSERT_EQ(CountUsbFirmwareFiles(*files, *mounts, FirmwareTargetOf(*boards.front()), versions), 2);
    std::string second;
    ASSERT_TRUE(FindUsbFirmwareFile(*files, FirmwareTargetOf(*boards.front()), 1, second));
    EXPECT_EQ(versions[1], second == "/mnt/usb/a.prg" ? "Version A\n" : "Version B\n");
    EXPECT_FALSE(FindUsbFirmwareFile(*files, FirmwareTargetOf(*boards.front()), 2, second));

    Run(TYPE_NULL, 0, 24, 1);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.FirmwareVersion("") + "\n", versions[1]);
    // A position beyond the list leaves the result as it was and the instrument restored.
    panel.Status().SetCommandResult(7);
    Run(TYPE_NULL, 3, 24, 0);
    EXPECT_EQ(panel.Status().GetCommandResult(), 7);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
}

// With the card's worker running, the stick is searched and the board's file read there, off the model's lock;
// the transfer and its result come under the lock once the worker has the image. No board or no file there
// leaves the result as it was.
TEST_F(PanelFirmwareTest, ABoardsStickFileIsReadOnTheWorkerThenWrittenUnderTheLock) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    WriteFile(*files, "/mnt/usb/a.prg", BoardImage(100, 1, 6, kHardVersion, "Version A\n"));
    std::vector<std::string> versions;
    // The board-programming node's list mounted the stick.
    ASSERT_EQ(CountUsbFirmwareFiles(*files, *mounts, FirmwareTargetOf(*boards.front()), versions), 1);
    StartWorker();
    Run(TYPE_NULL, 0, 24, 0);
    panel.GetFileWriter().Stop();
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.FirmwareVersion(""), "Version A");
    EXPECT_EQ(chrom.IsBusEnabled(), 1);

    StartWorker();
    panel.Status().SetCommandResult(7);
    Run(TYPE_NULL, 0, 24, 1);
    Run(TYPE_NULL, 3, 24, 0);
    panel.GetFileWriter().Stop();
    EXPECT_EQ(panel.Status().GetCommandResult(), 7);
    EXPECT_EQ(sim.LoaderBlocks(), 3);  // the one transfer: 64, 36 and the empty block
    EXPECT_EQ(panel.Status().IsWorkEnabled(), 1);
    EXPECT_TRUE(LockedCalls().empty()) << LockedCalls().front();
}

TEST_F(PanelFirmwareTest, UnacknowledgedBlocksAreSentAgainThenGivenUp) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    const std::vector<uint8_t> image = BoardImage(100, 1, 6, kHardVersion);
    sim.SetLoaderAcksWithheld(3);
    Upload(panel, image);
    Program();
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.LoadedImage(), image);

    sim.SetLoaderAcksWithheld(-1);
    boards.front()->SetAddress(kBusWaitingAddress);  // where the new firmware restarted it
    Upload(panel, image);
    Program();
    EXPECT_EQ(panel.Status().GetCommandResult(), 0);
    EXPECT_EQ(CountOf(console, "Send buf: bf 40 "), 3u + 1u + 20u);
    // The board waits in its loader at 63.
    EXPECT_TRUE(sim.InLoader());
    EXPECT_EQ(sim.Address(), kBusWaitingAddress);
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
}

TEST_F(PanelFirmwareTest, LoaderKeepsTheBoardOnAFailedImage) {
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    sim.SetLoaderFailsImage(true);
    Upload(panel, BoardImage(100, 1, 6, kHardVersion));
    Program();
    EXPECT_TRUE(sim.InProgrammingMode());
    EXPECT_EQ(sim.FirmwareVersion("own"), "own");
}

TEST_F(PanelFirmwareTest, ImagesOutsideTheLoaderLengthAreRefused) {
    for (uint32_t size : {8u, 65536u}) {
        platform::sim::ScriptedBoard& sim = Board(1, 6);
        // Length 8 holds only the trailer; 65,536 bytes do not fit the 16-bit length.
        Upload(panel, BoardImage(size, 1, 6, kHardVersion, ""));
        Program();
        EXPECT_EQ(panel.Status().GetCommandResult(), 0) << size;
        EXPECT_EQ(sim.Address(), kAddress) << size;
        simBus.Unplug(kUnique);
        boards.clear();
    }
}

TEST_F(PanelFirmwareTest, BoardCommandProgramsFromTheUploadAndFreesIt) {
    platform::sim::ScriptedBoard& sim = Board(3, 0);
    boards.front()->SetEqualNumber(2);
    Upload(panel, BoardImage(100, 3, 0, kHardVersion));
    Run(TYPE_GM, 2, 758);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.LoaderBlocks(), 3);
    // A board that does not exist still ends the upload.
    Upload(panel, BoardImage(100, 3, 0, kHardVersion));
    Run(TYPE_AUX, 0, 758);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
}

TEST_F(PanelFirmwareTest, WhileATransferRunsTheBufferStays) {
    Upload(panel, Bytes(300));
    panel.Transfer().SetTransferRunning(true);
    for (uint32_t command : {759u, 760u, 762u, 763u, 764u, 11u, 22u}) {
        panel.Status().SetCommandResult(1);
        Run(TYPE_NULL, 0, command);
        EXPECT_EQ(panel.Status().GetCommandResult(), 0) << command;
    }
    Run(TYPE_PM, 0, 758);
    panel.Transfer().SetTransferRunning(false);
    EXPECT_TRUE(panel.Transfer().IsUploadComplete());
    EXPECT_EQ(panel.Transfer().GetRecvSize(), 300u);
}

// An upload is the PC's that opened it (source 1, connection 0), open and once ended: another PC and the front
// panel can neither open one over it nor end, break or use it, and a refused command leaves it whole.
TEST_F(PanelFirmwareTest, AnUploadIsUsedEndedOrReplacedOnlyByItsPc) {
    platform::sim::ScriptedBoard& sim = Board(3, 0);
    const auto from = [this](uint16_t source, uint32_t addrClass, uint32_t command) {
        std::lock_guard<platform::Mutex> hold(mainMutex);
        panel.Status().SetCommandResult(1);
        panel.RunCommand(addrClass, 0, command, 0, source);
    };
    from(1, TYPE_NULL, 759);
    for (uint16_t source : {2, 0}) {
        for (uint32_t command : {759u, 760u, 762u}) {
            from(source, TYPE_NULL, command);
            EXPECT_EQ(panel.Transfer().IsReceiving(), 1) << source << " " << command;
            EXPECT_EQ(panel.Transfer().GetUploadConnection(), 0) << source << " " << command;
        }
    }
    EXPECT_TRUE(console.Contains("CPanel: PRGFN from PC connection 1 refused: the upload is PC connection 0's\n"));
    EXPECT_TRUE(console.Contains("CPanel: PRGST from the front panel refused: only a PC uploads\n"));

    const std::vector<uint8_t> image = BoardImage(100, 3, 0, kHardVersion);
    // A flame detector on an amplifier of its own, reached only through the detector's row.
    constexpr uint32_t kAmplifierUnique = 0x7001;
    constexpr uint8_t kAmplifierAddress = 6;
    platform::sim::ScriptedBoard& amplifier = BoardAt(kBoardAmplifier, 0, kAmplifierUnique, kAmplifierAddress);
    const uint32_t detectorUid = AddFlameDetector(kAmplifierUnique);
    // The image held on the detector's row is one its amplifier takes: only whose upload it is keeps it out.
    const std::vector<uint8_t> amplifierImage =
        BoardImage(120, kBoardAmplifier, 0, amplifier.Record().hardVersion, "Amp 9.0\n");
    // Commands, and the board-programming parameter "PRG" with mode 2 (write the upload) on the boards' and the
    // detectors' rows.
    constexpr uint32_t kPrg = 751;
    constexpr uint16_t kModeUpload = 2;
    struct Refused {
        uint32_t addrClass;
        uint32_t number;
        uint32_t command;
        bool parameter;
        const std::vector<uint8_t>& held;
    };
    const Refused refused[] = {
        {TYPE_NULL, 0, 759, false, image},  {TYPE_NULL, 0, 760, false, image},
        {TYPE_NULL, 0, 762, false, image},  {TYPE_NULL, 0, 763, false, image},
        {TYPE_NULL, 0, 764, false, image},  {TYPE_NULL, 0, 768, false, image},
        {TYPE_PM, 0, 758, false, image},    {TYPE_GM, 0, 758, false, image},
        {TYPE_GM, 0, kPrg, true, image},    {METHOD_SLOT_WORK, detectorUid, kPrg, true, amplifierImage},
    };
    const std::vector<uint8_t>* uploaded = nullptr;
    for (uint16_t source : {2, 0}) {
        for (const Refused& r : refused) {
            if (uploaded != &r.held) {
                Upload(panel, r.held);
                uploaded = &r.held;
            }
            if (r.parameter) {
                std::lock_guard<platform::Mutex> hold(mainMutex);
                panel.Status().SetCommandResult(1);
                SetParametr(panel, r.addrClass, r.number, r.command, kModeUpload, ParamValue::Byte(0), source);
            } else {
                from(source, r.addrClass, r.command);
            }
            const std::string row = std::to_string(source) + " " + std::to_string(r.addrClass) + " " +
                                    std::to_string(r.command);
            EXPECT_TRUE(panel.Transfer().IsUploadComplete()) << row;
            EXPECT_EQ(panel.Transfer().GetRecvSize(), r.held.size()) << row;
            EXPECT_EQ(panel.Transfer().GetUploadConnection(), 0) << row;
            if (r.command != 759 && r.command != 760 && r.command != 762 && r.command != 768) {
                EXPECT_EQ(panel.Status().GetCommandResult(), 0) << row;
            }
        }
    }
    EXPECT_TRUE(console.Contains("CPanel: PRG from PC connection 1 refused: the upload is PC connection 0's\n"));
    EXPECT_EQ(panel.Ports().GetExtDevProgramming(0), 0);
    EXPECT_EQ(sim.LoaderBlocks(), 0);
    EXPECT_EQ(amplifier.LoaderBlocks(), 0);
    EXPECT_TRUE(board->PowerOffs().empty());

    // Its own PC, holding the gas module's image again, programs the board from it; the image used, another PC
    // may upload.
    Upload(panel, image);
    from(1, TYPE_GM, 758);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(sim.LoadedImage(), image);
    from(2, TYPE_NULL, 759);
    EXPECT_EQ(panel.Transfer().IsReceiving(), 1);
    EXPECT_EQ(panel.Transfer().GetUploadConnection(), 1);
}

// The unit's own image.

TEST_F(PanelFirmwareTest, UploadedImageIsCopiedReadBackAndRebooted) {
    const std::vector<uint8_t> image = Bytes(8448);
    Upload(panel, image);
    Run(TYPE_NULL, 0, 763);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(ReadFile(flash->HostPath()), image);
    EXPECT_TRUE(console.Contains("50.0\n"));
    EXPECT_TRUE(console.Contains("100.0\n"));
    EXPECT_EQ(board->PowerOffs().size(), 1u);
    EXPECT_EQ(panel.Transfer().GetRecvBuffer(), nullptr);
    bool written = false;
    for (const MessageRecord& m : DrainMessages(messages)) {
        written = written || (m.number == 900 && m.code == 760);
    }
    EXPECT_TRUE(written);
}

TEST_F(PanelFirmwareTest, ProgressIsPublishedOnlyAtWholePercents) {
    Upload(panel, Bytes(10000));
    Run(TYPE_NULL, 0, 763);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_FALSE(console.Contains("42.2"));
    EXPECT_FALSE(console.Contains("84.5"));
    EXPECT_TRUE(console.Contains("100.0\n"));
}

TEST_F(PanelFirmwareTest, UsbImageMissingStopsNothing) {
    Channel(0).SetStage(STAGE_READY);
    Run(TYPE_NULL, 0, 11);
    EXPECT_TRUE(console.Contains("Don't open wroted file\n"));
    EXPECT_FALSE(console.Contains("StopAllDevices"));
    EXPECT_EQ(Channel(0).GetStage(), STAGE_READY);
    EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 0, 1428, 0));
    EXPECT_TRUE(board->PowerOffs().empty());
}

TEST_F(PanelFirmwareTest, UsbImageRefusedDuringAnAnalysisReportsCode2) {
    WriteFile(*files, "/mnt/usb/Image.pm3", Bytes(5000));
    Channel(0).SetStage(STAGE_ANALYSIS);
    Run(TYPE_NULL, 0, 11);
    EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 2, 1428, 2));
    EXPECT_TRUE(board->PowerOffs().empty());
}

TEST_F(PanelFirmwareTest, UsbImageIsCopied) {
    const std::vector<uint8_t> image = Bytes(5000);
    WriteFile(*files, "/mnt/usb/Image.pm3", image);
    Run(TYPE_NULL, 0, 11);
    EXPECT_EQ(ReadFile(flash->HostPath()), image);
    EXPECT_EQ(board->PowerOffs().size(), 1u);
    EXPECT_FALSE(mounts->IsMounted(kUsbMountPoint));
}

// With the card's worker running, the unit's image is read from the stick there, the stick mounted and
// unmounted off the model's lock; the copy, the reboot and the result come under the lock once the worker has
// the image.
TEST_F(PanelFirmwareTest, TheUnitsStickImageIsReadOnTheWorkerThenWrittenUnderTheLock) {
    const std::vector<uint8_t> image = Bytes(9000);
    WriteFile(*files, "/mnt/usb/Image.pm3", image);
    StartWorker();
    Run(TYPE_NULL, 0, 11);
    panel.GetFileWriter().Stop();
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    EXPECT_EQ(ReadFile(flash->HostPath()), image);
    EXPECT_EQ(board->PowerOffs().size(), 1u);
    EXPECT_FALSE(mounts->IsMounted(kUsbMountPoint));
    EXPECT_TRUE(LockedCalls().empty()) << LockedCalls().front();
}

// Whatever stops the unit's image from the stick, the stick is let go, nothing reboots, work goes on and the
// PCs hear 0; the stick is read off the model's lock on each road.
TEST_F(PanelFirmwareTest, AFailedStickImageLeavesTheStickUnmounted) {
    struct Case {
        const char* name;
        uint32_t size;  // 0: no image on the stick
        int openError;
        uint64_t partition;
    };
    const Case cases[] = {
        {"no image on the stick", 0, 0, 65536},
        {"partition refused", 5000, EACCES, 65536},
        {"too large for the partition", 9000, 0, 4096},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(root / "mnt/usb/Image.pm3");
        if (c.size != 0) {
            WriteFile(*files, "/mnt/usb/Image.pm3", Bytes(c.size));
        }
        flash = std::make_unique<platform::sim::SimFlashPartition>(*files, c.partition);
        flash->SetOpenError(c.openError);
        panel.Wiring().flash = flash.get();
        Drain(panel);
        StartWorker();
        Run(TYPE_NULL, 0, 11);
        panel.GetFileWriter().Stop();
        EXPECT_EQ(panel.Status().GetCommandResult(), 0) << c.name;
        EXPECT_TRUE(Has(Drain(panel), TYPE_NULL, 0, 1428, 0)) << c.name;
        EXPECT_FALSE(mounts->IsMounted(kUsbMountPoint)) << c.name;
        EXPECT_TRUE(board->PowerOffs().empty()) << c.name;
        EXPECT_EQ(panel.Status().IsWorkEnabled(), 1) << c.name;
    }
    EXPECT_TRUE(LockedCalls().empty()) << LockedCalls().front();
}

TEST_F(PanelFirmwareTest, FailedOrUncheckedImagesNeverReboot) {
    struct Case {
        const char* name;
        uint32_t size;
        int64_t writeLimit;
        int openError;
    };
    const Case cases[] = {
        {"short write", 9000, 5000, 0},
        {"partition refused", 9000, -1, EACCES},
        {"too large for the partition", 70000, -1, 0},
        {"empty upload", 0, -1, 0},
    };
    for (const Case& c : cases) {
        flash->SetWriteLimit(c.writeLimit);
        flash->SetOpenError(c.openError);
        Upload(panel, Bytes(c.size));
        Run(TYPE_NULL, 0, 763);
        EXPECT_EQ(panel.Status().GetCommandResult(), 0) << c.name;
        EXPECT_TRUE(board->PowerOffs().empty()) << c.name;
        EXPECT_EQ(panel.Status().IsWorkEnabled(), 1) << c.name;
        EXPECT_EQ(signals->IsDataFlashWriting(), 0) << c.name;
    }
}

TEST_F(PanelFirmwareTest, SchemeRoundTrip) {
    const std::vector<uint8_t> scheme = Bytes(2500);
    Upload(panel, scheme);
    Run(TYPE_NULL, 0, 764);
    EXPECT_EQ(panel.Status().GetCommandResult(), 1);
    Run(TYPE_NULL, 0, 765);
    EXPECT_EQ(panel.Transfer().IsSendReady(), 1);
    EXPECT_EQ(panel.Transfer().GetSendSize(), 2500u);
    EXPECT_EQ(panel.Transfer().GetSendFilePart(1).Count, 500u);
}

TEST_F(PanelFirmwareTest, ReSendIsKeptForTheAskingConnection) {
    Run(TYPE_NULL, 0, 767);
    EXPECT_TRUE(panel.Connections().TakeReSendRequest(0));
    EXPECT_FALSE(panel.Connections().TakeReSendRequest(1));
}

// A throw while a transfer has the locks handed out (a board's between its blocks, the flash copy between its
// chunks) leaves its caller holding mainMutex again; a board's transfer also leaves the bus free and the
// instrument restored.
TEST_F(PanelFirmwareTest, AThrowWithTheLocksHandedOutGivesThemBack) {
    Board(1, 6);
    stepping.SetSleepHook([this] {
        if (!mainMutex.HeldByCaller()) {
            throw std::runtime_error("a throw with the locks handed out");
        }
    });
    for (const bool boardTransfer : {true, false}) {
        SCOPED_TRACE(boardTransfer ? "a board's transfer" : "the flash copy");
        Upload(panel, boardTransfer ? BoardImage(200, 1, 6, kHardVersion) : Bytes(9000));
        bool thrown = false;
        bool mainHeld = false;
        {
            std::lock_guard<platform::Mutex> hold(mainMutex);
            try {
                if (boardTransfer) {
                    IntModuleProgramming(panel, boards.front().get(), kImageSourceUpload);
                } else {
                    DownLoadProgramToDataFlash(panel, 1);
                }
            } catch (const std::runtime_error&) {
                thrown = true;
            }
            mainHeld = mainMutex.HeldByCaller();
        }
        ASSERT_TRUE(thrown);
        EXPECT_TRUE(mainHeld);
        if (boardTransfer) {
            std::unique_lock<platform::Mutex> bus(busMutex, std::try_to_lock);
            EXPECT_TRUE(bus.owns_lock());
            EXPECT_EQ(chrom.IsBusEnabled(), 1);
            EXPECT_EQ(panel.Status().IsWorkEnabled(), 1);
            EXPECT_FALSE(panel.Transfer().IsTransferRunning());
        }
    }
    stepping.SetSleepHook({});
}

// The transfer that runs, and the command from the stick that lands inside it.
enum class Outer { BoardFromRootFile, BoardFromUpload, UnitImageFromUpload };
struct Nesting {
    const char* name;
    Outer outer;
    uint32_t inner;  // 24: the board's file on the stick; 11: the unit's image on the stick
};
void PrintTo(const Nesting& nesting, std::ostream* out) { *out << nesting.name; }

class NestedTransferTest : public PanelFirmwareTest, public ::testing::WithParamInterface<Nesting> {
protected:
    // What a running transfer holds of the instrument, as another thread reads it in the transfer's window.
    struct Held {
        uint8_t bus = 0;
        uint8_t work = 0;
        bool running = false;
        bool uploadComplete = false;
        uint32_t uploadSize = 0;
        bool operator==(const Held&) const = default;
        friend void PrintTo(const Held& h, std::ostream* out) {
            *out << "bus " << int{h.bus} << ", work " << int{h.work} << ", running " << h.running << ", upload "
                 << h.uploadComplete << " of " << h.uploadSize;
        }
    };
    Held Holding() {
        std::lock_guard<platform::Mutex> model(mainMutex);
        const FileTransfer& transfer = panel.Transfer();
        return {chrom.IsBusEnabled(), panel.Status().IsWorkEnabled(), transfer.IsTransferRunning(),
                transfer.IsUploadComplete(), transfer.GetRecvSize()};
    }
    void TearDown() override {
        stepping.SetSleepHook({});
        PanelFirmwareTest::TearDown();
    }
};

// The command was queued before the transfer started; the worker, held until then, applies it while the
// transfer has the locks handed out (between the blocks, or between the chunks of the flash copy), and the
// uploading PC leaves there too. The command is refused and leaves the transfer's hold as it was up to its
// end; the transfer ends whole and gives the instrument back only then.
TEST_P(NestedTransferTest, ACommandLandingInsideATransferIsRefusedAndTheTransferEndsWhole) {
    const Nesting& c = GetParam();
    const bool boardOuter = c.outer != Outer::UnitImageFromUpload;
    platform::sim::ScriptedBoard& sim = Board(1, 6);
    const std::vector<uint8_t> boardImage = BoardImage(200, 1, 6, kHardVersion, "Outer 1.0\n");
    const std::vector<uint8_t> upload = c.outer == Outer::BoardFromUpload       ? boardImage
                                        : c.outer == Outer::UnitImageFromUpload ? Bytes(9000)
                                                                                : Bytes(300);
    Upload(panel, upload);
    WriteFile(*files, "/root/AMP_ADC.prg", boardImage);
    WriteFile(*files, "/mnt/usb/a.prg", BoardImage(100, 1, 6, kHardVersion, "Stick 9.9\n"));
    WriteFile(*files, "/mnt/usb/Image.pm3", Bytes(5000));
    // The board-programming node's list mounted the stick.
    std::vector<std::string> versions;
    ASSERT_EQ(CountUsbFirmwareFiles(*files, *mounts, FirmwareTargetOf(*boards.front()), versions), 1);

    StartWorker();
    // The worker is held in a job of its own; the command's read comes behind it, and a last job tells when the
    // command's result has been applied.
    std::promise<void> gate;
    std::promise<void> applied;
    std::future<void> appliedSeen = applied.get_future();
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        panel.GetFileWriter().Run([opened = gate.get_future().share()] { opened.wait(); }, nullptr);
    }
    Run(TYPE_NULL, 0, c.inner, 0);
    {
        std::lock_guard<platform::Mutex> model(mainMutex);
        panel.GetFileWriter().Run([] {}, [&applied] { applied.set_value(); });
    }

    const std::thread::id transferThread = std::this_thread::get_id();
    bool landed = false;
    uint8_t innerResult = 0;
    Held before;
    Held afterInner;
    std::vector<Held> later;
    stepping.SetSleepHook([&] {
        // The transfer's own pauses with the locks handed out.
        if (std::this_thread::get_id() != transferThread || mainMutex.HeldByCaller()) {
            return;
        }
        if (landed) {
            later.push_back(Holding());
            return;
        }
        landed = true;
        before = Holding();
        {
            std::lock_guard<platform::Mutex> model(mainMutex);
            panel.Transfer().LetGoAtTransferEnd();
            panel.Status().SetCommandResult(7);
        }
        gate.set_value();
        // The worker needs nothing but the locks the transfer has handed out.
        appliedSeen.wait();
        afterInner = Holding();
        std::lock_guard<platform::Mutex> model(mainMutex);
        innerResult = panel.Status().GetCommandResult();
    });
    switch (c.outer) {
        case Outer::BoardFromRootFile:
            Run(TYPE_NULL, 0, 22, kImageSourceRoot);
            break;
        case Outer::BoardFromUpload:
            Program(kImageSourceUpload);
            break;
        case Outer::UnitImageFromUpload:
            Run(TYPE_NULL, 0, 763);
            break;
    }
    const uint8_t outerResult = panel.Status().GetCommandResult();
    if (!landed) {
        gate.set_value();  // the worker is let go all the same
    }
    panel.GetFileWriter().Stop();
    stepping.SetSleepHook({});

    ASSERT_TRUE(landed) << "the transfer handed out no lock";
    EXPECT_EQ(innerResult, 0);
    const std::string refused = c.inner == 24 ? "DownLoadProgramToInternalDevice" : "DownLoadProgramToDataFlash";
    EXPECT_TRUE(console.Contains("ERROR: " + refused + ": refused, a firmware transfer runs\n"));
    // Work stopped and the upload kept; a board's transfer has the bus off, the flash copy leaves it on.
    const uint8_t bus = boardOuter ? 0 : 1;
    EXPECT_EQ(before, (Held{bus, 0, true, true, static_cast<uint32_t>(upload.size())}));
    EXPECT_EQ(afterInner, before);
    ASSERT_FALSE(later.empty());
    for (const Held& held : later) {
        EXPECT_EQ(held, before);
    }

    EXPECT_EQ(outerResult, 1);
    if (boardOuter) {
        // The loader took the whole image and was told to run it.
        EXPECT_EQ(sim.LoadedImage(), boardImage);
        EXPECT_EQ(sim.FirmwareVersion(""), "Outer 1.0");
        EXPECT_TRUE(board->PowerOffs().empty());
    } else {
        EXPECT_EQ(ReadFile(flash->HostPath()), upload);
        EXPECT_EQ(board->PowerOffs().size(), 1u);
        EXPECT_EQ(sim.LoaderBlocks(), 0);
    }
    EXPECT_EQ(chrom.IsBusEnabled(), 1);
    EXPECT_EQ(panel.Status().IsWorkEnabled(), 1);
    EXPECT_FALSE(panel.Transfer().IsTransferRunning());
    // The upload of the PC that left went as the transfer ended.
    EXPECT_FALSE(panel.Transfer().IsUploadHeld());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, NestedTransferTest,
    ::testing::Values(Nesting{"BoardsStickFileInARootFileTransfer", Outer::BoardFromRootFile, 24},
                      Nesting{"UnitsStickImageInARootFileTransfer", Outer::BoardFromRootFile, 11},
                      Nesting{"BoardsStickFileInAnUploadTransfer", Outer::BoardFromUpload, 24},
                      Nesting{"UnitsStickImageInAnUploadTransfer", Outer::BoardFromUpload, 11},
                      Nesting{"BoardsStickFileInAFlashCopy", Outer::UnitImageFromUpload, 24},
                      Nesting{"UnitsStickImageInAFlashCopy", Outer::UnitImageFromUpload, 11}),
    [](const ::testing::TestParamInfo<Nesting>& info) { return std::string(info.param.name); });

}  // namespace
