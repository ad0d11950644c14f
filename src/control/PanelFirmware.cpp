// Firmware: the boards' images through their loaders and the unit's own image into its flash partition,
// with the commands that run them.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bus/FirmwareLoader.h"
#include "bus/PowerModule.h"
#include "control/FirmwareProgramming.h"
#include "control/InstrumentActions.h"
#include "instrument/Panel.h"
#include "files/SchemeFile.h"
#include "files/StartupFiles.h"
#include "model/Chromatograph.h"
#include "platform/BusDevice.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/FlashPartition.h"
#include "platform/Mounts.h"
#include "platform/Mutex.h"
#include "regulation/Detector.h"
#include "services/UsbStick.h"
#include "bus/ExtSignals.h"
#include "ui/MenuScreens.h"
#include "model/LangStringNumbers.h"

namespace {

constexpr uint8_t kModeVerifiedUpload = kImageSourceUpload;
constexpr uint32_t kNoticeNoVerifying = 44;
constexpr uint32_t kNoticeSelfProgramming = 1428;
constexpr uint32_t kMsgImageWritten = 760;
constexpr uint32_t kFlashChunk = 4224;
constexpr uint64_t kSafeStatePauseMicros = 1000000;
// With mainMutex handed out, the copier waits this long so the threads waiting for it really get it.
constexpr uint64_t kCopierYieldMicros = 1000;
constexpr const char* kUsbImage = "/mnt/usb/Image.pm3";
// The unit's image is read from the stick whole, and an image this long fits no partition of the unit.
constexpr long kMaxUnitImage = 64L * 1024 * 1024;

// Commands of the transfers and the firmware.
enum FirmwareCommand : uint32_t {
    TYPE_NULL_SELF_PROGRAMMING = 11,
    TYPE_NULL_INT_PROGRAMMING = 22,
    TYPE_NULL_INT_USB_PROGR = 24,
    TYPE_NULL_COMP_PROGR_START = 759,
    TYPE_NULL_COMP_PROGR_FINISH = 760,
    TYPE_NULL_COMP_PROGR_BREAK = 762,
    TYPE_NULL_COMP_SELF_PROGRAMMING = 763,
    TYPE_NULL_SAVE_SCHEME = 764,
    TYPE_NULL_READ_SCHEME = 765,
    TYPE_NULL_RESEND_DATA = 767,
};

// What a board's transfer needs of the panel, taken when the transfer starts.
FirmwareTransferHooks TransferHooks(CPanel& panel) {
    FirmwareTransferHooks unit;
    unit.files = panel.GetFileSystem();
    unit.mainMutex = panel.GetMainMutex();
    unit.log = panel.GetLog();
    unit.poweringOff = panel.GetPowerOffState() != 0;
    unit.showProgress = [&panel](uint16_t rowString, const char* value) {
        ShowProgressScreen(panel.GetMenu(), kLangProgressTitle, rowString, value);
    };
    unit.setProgress = [&panel](float percent) { panel.Status().SetProgProgress(percent); };
    return unit;
}

void PrintError(const char* prefix, int error) {
    platform::Con().Printf("%s%d\n%s\n", prefix, error, std::strerror(error));
}

// No transfer starts while another runs, whatever road it comes by: a stick's read the card's worker finishes
// while a transfer has the locks handed out lands in the middle of it. True, after the console line, when one
// runs; nothing of the running transfer's state is touched.
bool RefusedWhileTransferRuns(CPanel& panel, const char* what) {
    if (!panel.Transfer().IsTransferRunning()) {
        return false;
    }
    platform::Con().Printf("ERROR: %s: refused, a firmware transfer runs\n", what);
    return true;
}

// Valves closed, channels' stages reset, work and every board stopped, and a pause for them to settle.
void EnterFlashingSafeState(CPanel& panel);
// The copy with the partition's writing signalled and the transfer marked; the panel is told of a whole image.
bool WriteImageToFlash(CPanel& panel, const uint8_t* image, uint32_t length);
// The unit's own image into the partition, after the checks and the safe state.
bool CopyImageToFlash(CPanel& panel, const uint8_t* image, uint32_t length);

// On the card's worker, without mainMutex: the stick mounted, "/mnt/usb/Image.pm3" read whole and the stick
// unmounted again, whatever became of the read. None when the stick or the file cannot be had, or the file is
// larger than any partition (it is then refused on its length alone, unread).
std::optional<std::vector<uint8_t>> ReadUsbImage(platform::Mounts* mounts, const platform::FileSystem* fileSystem) {
    platform::Console& con = platform::Con();
    if (mounts == nullptr || MountUSB(*mounts) != 0) {
        return std::nullopt;
    }
    con.Print("USB Flash Drive mounted\n");
    std::optional<std::vector<uint8_t>> image;
    const std::optional<std::string> host = fileSystem != nullptr ? fileSystem->Resolve(kUsbImage) : std::nullopt;
    std::FILE* file = host ? std::fopen(host->c_str(), "rb") : nullptr;
    if (file == nullptr) {
        con.Print("Don't open wroted file\n");
    } else {
        con.Print("Wroted file is opened\n");
        long size = -1;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            size = std::ftell(file);
        }
        std::rewind(file);
        if (size > kMaxUnitImage) {
            con.Printf("ERROR: DownLoadProgramToDataFlash: image of %ld bytes refused\n", size);
        } else {
            // A length that cannot be told reads as empty, which the partition refuses.
            image.emplace(static_cast<size_t>(std::max(size, 0L)));
            image->resize(std::fread(image->data(), 1, image->size(), file));
            if (std::ferror(file) != 0) {
                con.Print("ERROR: DownLoadProgramToDataFlash: image read failed\n");
                image.reset();
            }
        }
        std::fclose(file);
    }
    mounts->Unmount(kUsbMountPoint);
    return image;
}

// The partition opened for an image of `length` bytes. An empty image or one the partition cannot hold is
// refused, the partition closed again, before anything is stopped.
bool OpenFlashFor(platform::FlashPartition* flash, uint32_t length) {
    const int openError = flash != nullptr ? flash->Open() : ENODEV;
    if (openError != 0) {
        PrintError("DownLoadProgramToDataFlash: Error opening /dev/mtd2 = ", openError);
        return false;
    }
    if (length == 0 || length > flash->Capacity()) {
        platform::Con().Printf("ERROR: DownLoadProgramToDataFlash: image of %u bytes refused\n", length);
        flash->Close();
        return false;
    }
    return true;
}

// The unit's own image from the USB stick: the card's worker reads it off the lock, then it is written under
// the lock; the unit reboots into a whole image; otherwise it works on and the PCs are told the outcome, 2
// added while it is switching off. A refusal reads nothing from the stick. Only the copy that stopped work
// starts it again: a refusal leaves work as a running transfer holds it.
void ProgramUnitFromUsb(CPanel& panel) {
    const auto finish = [&panel](const std::vector<uint8_t>* image) {
        panel.Status().SetCommandResult(DownLoadProgramToDataFlash(panel, 0, image));
        if (panel.Status().GetCommandResult() == 1) {
            panel.Reboot();
            return;
        }
        const uint8_t code =
            static_cast<uint8_t>(panel.Status().GetCommandResult() + (panel.GetPowerOffState() != 0 ? 2 : 0));
        panel.NotifyChanged(TYPE_NULL, code, kNoticeSelfProgramming, code, 0, 0);
        platform::Con().Printf("\nTYPE_NULL_SELF_PROGRAMMING %d\n\n", code);
    };
    if (panel.Transfer().IsTransferRunning() || panel.GetPowerOffState() != 0) {
        finish(nullptr);
        return;
    }
    ShowProgressScreen(panel.GetMenu(), kLangProgressTitle, kLangProgressWait, "");
    auto image = std::make_shared<std::optional<std::vector<uint8_t>>>();
    panel.GetFileWriter().Run(
        [media = panel.GetMounts(), files = panel.GetFileSystem(), image] {
            *image = ReadUsbImage(media, files);
        },
        [finish, image] { finish(image->has_value() ? &**image : nullptr); });
}

// The unit's own image from the upload, which is then ended and freed: the unit reboots into a whole image
// or works on.
void ProgramUnitFromUpload(CPanel& panel) {
    platform::Con().Print("TYPE_NULL_COMP_SELF_PROGRAMMING");
    panel.Status().SetCommandResult(DownLoadProgramToDataFlash(panel, 1));
    panel.Transfer().ProgBuffer();
    panel.Transfer().FreeRecvBuffer();
    if (panel.Status().GetCommandResult() == 1) {
        panel.Reboot();
    } else {
        panel.Status().StartWork();
    }
}

}  // namespace

bool CPanel::IsFirmwareCommand(uint32_t command) {
    switch (command) {
        case TYPE_NULL_SELF_PROGRAMMING:
        case TYPE_NULL_INT_PROGRAMMING:
        case TYPE_NULL_INT_USB_PROGR:
        case TYPE_NULL_COMP_PROGR_START:
        case TYPE_NULL_COMP_PROGR_FINISH:
        case TYPE_NULL_COMP_PROGR_BREAK:
        case TYPE_NULL_COMP_SELF_PROGRAMMING:
        case TYPE_NULL_SAVE_SCHEME:
        case TYPE_NULL_READ_SCHEME:
        case TYPE_NULL_RESEND_DATA:
            return true;
        default:
            return false;
    }
}

namespace {

void PauseMicros(const CPanel& panel, uint64_t micros) {
    if (platform::Clock* platformClock = panel.GetPlatformClock()) {
        platform::StopToken never;
        platformClock->SleepUntil(platformClock->Now() + micros, never);
    }
}

// Board firmware with the instrument held: channels reset, work stopped, the bus thread kept off the boards
// and the bus held; all restored afterwards. `transfer` answers the result. 0, with nothing reset, while
// another transfer runs.
uint8_t RunBoardTransfer(CPanel& panel,
                         const std::function<uint8_t(std::unique_lock<platform::Mutex>&)>& transfer) {
    if (RefusedWhileTransferRuns(panel, "DownLoadProgramToInternalDevice")) {
        return 0;
    }
    // Restores the instrument whatever way the transfer ends.
    struct Restore {
        CPanel& panel;
        ~Restore() {
            panel.Transfer().SetTransferRunning(false);
            panel.Status().StartWork();
            panel.GetChrom()->SetBusEnabled(1);
        }
    };
    CChromatograph* chrom = panel.GetChrom();
    chrom->ResetChannelStages();
    panel.Status().StopWork();
    chrom->SetBusEnabled(0);
    Restore restore{panel};
    panel.Transfer().SetTransferRunning(true);
    std::unique_lock<platform::Mutex> busLock;
    if (platform::Mutex* busMutex = panel.GetBusMutex()) {
        busLock = std::unique_lock<platform::Mutex>(*busMutex);
    }
    return transfer(busLock);
}

}  // namespace

void IntModuleProgramming(CPanel& panel, CDevice* board, uint8_t mode) {
    platform::Con().Print("Run : CPanel::IntModuleProgramming");
    if (board == nullptr) {
        return;
    }
    // The loader knows only the board's own file and the verified upload; any other mode is refused before
    // the transfer resets the channels' stages, stops work and takes the bus away.
    if (mode != kImageSourceRoot && mode != kImageSourceUpload) {
        panel.Status().SetCommandResult(0);
        return;
    }
    FileTransfer& transfers = panel.Transfer();
    platform::BusDevice* bus = panel.GetBus();
    DeviceList* deviceList = panel.GetDeviceList();
    if (transfers.IsTransferRunning() || bus == nullptr || deviceList == nullptr) {
        panel.Status().SetCommandResult(0);
        return;
    }
    if (mode == kModeVerifiedUpload &&
        (!transfers.IsUploadComplete() ||
         !IsImageForDevice(*board, transfers.GetRecvBuffer(), transfers.GetRecvSize()))) {
        platform::Con().Print("Verifying no");
        panel.NotifyChanged(TYPE_NULL, 0, kNoticeNoVerifying, 0, 0, 0);
        panel.Status().SetCommandResult(0);
        return;
    }
    platform::Con().Print("Verifying ok");
    const uint32_t unique = board->GetBoardUniqueNumber();
    panel.Status().SetCommandResult(RunBoardTransfer(panel, [&](std::unique_lock<platform::Mutex>& busLock) -> uint8_t {
        // The board is found again by its unique number; one no longer listed is not written.
        std::optional<uint32_t> position;
        for (uint32_t i = 0; i < deviceList->size(); ++i) {
            if ((*deviceList)[i]->GetBoardUniqueNumber() == unique) {
                position = i;
            }
        }
        if (!position) {
            return 0;
        }
        return DownLoadProgramToInternalDevice(TransferHooks(panel), *bus, *deviceList, *position, mode,
                                               transfers.GetRecvBuffer(), transfers.GetRecvSize(), busLock);
    }));
    if (mode == kModeVerifiedUpload) {
        transfers.FreeRecvBuffer();
    }
}

void CPanel::ProgramBoardFromUpload(CDevice* board, uint16_t source) {
    platform::Con().Print("TYPE_INT_MODULE_COMP_PROGR");
    // The buffer belongs to the transfer that runs, or to the PC that uploaded it.
    if (transfers.IsTransferRunning() || !transfers.AllowsFrom(GetCompOfSource(source), "PRGPC")) {
        status.SetCommandResult(0);
        return;
    }
    if (board != nullptr) {
        ProgramBoard(board, kModeVerifiedUpload, source);
    }
    Transfer().ProgBuffer();
    Transfer().FreeRecvBuffer();
}

void CPanel::ProgramBoard(CDevice* board, uint8_t mode, uint16_t source) {
    // The upload is the uploading PC's alone to write into a board, as to use in any other way.
    if (mode == kModeVerifiedUpload && !transfers.AllowsFrom(GetCompOfSource(source), "PRG")) {
        status.SetCommandResult(0);
        return;
    }
    if (auto* powerModule = dynamic_cast<CPowerModule*>(board)) {
        // The bus is released again before the transfer takes it.
        std::unique_lock<platform::Mutex> lock;
        if (LockBusForCommand(*this, lock)) {
            powerModule->RelayOff();
        }
    }
    IntModuleProgramming(*this, board, mode);
}

void CPanel::AskUsbFirmwareList(uint16_t position) {
    const uint64_t asked = ++usbFirmwareList.asked;
    usbFirmwareList.position = position;
    usbFirmwareList.ready = false;
    usbFirmwareList.titles.clear();
    if (fileSystem == nullptr || mounts == nullptr || position >= GetDeviceCount()) {
        return;
    }
    // The board's kind is copied: the worker reads the stick without the model.
    const FirmwareTarget board = FirmwareTargetOf(*GetDevice(static_cast<uint8_t>(position)));
    auto titles = std::make_shared<std::vector<std::string>>();
    fileWriter.Run([files = fileSystem, media = mounts, board,
                    titles] { CountUsbFirmwareFiles(*files, *media, board, *titles); },
                   [this, asked, titles] {
                       if (usbFirmwareList.asked == asked) {
                           usbFirmwareList.titles = std::move(*titles);
                           usbFirmwareList.ready = true;
                       }
                   });
}

bool CPanel::TakeUsbFirmwareList(uint16_t position, std::vector<std::string>& titles) {
    if (!usbFirmwareList.ready || usbFirmwareList.position != position) {
        return false;
    }
    usbFirmwareList.ready = false;
    titles = std::move(usbFirmwareList.titles);
    return true;
}

uint8_t DownLoadProgramToDataFlash(CPanel& panel, uint8_t source, const std::vector<uint8_t>* stickImage) {
    FileTransfer& transfers = panel.Transfer();
    if (RefusedWhileTransferRuns(panel, "DownLoadProgramToDataFlash") || panel.GetPowerOffState() != 0) {
        return 0;
    }
    platform::FlashPartition* flash = panel.GetFlash();
    ShowProgressScreen(panel.GetMenu(), kLangProgressTitle, kLangProgressWait, "");
    // The image's bytes; null: the receive buffer.
    const uint8_t* image = nullptr;
    uint32_t length = 0;
    if (source != 0) {
        // Only an image whose every part arrived is written.
        if (!transfers.IsUploadComplete()) {
            return 0;
        }
        length = transfers.GetRecvSize();
    } else {
        if (stickImage == nullptr) {
            return 0;
        }
        image = stickImage->data();
        length = static_cast<uint32_t>(stickImage->size());
    }
    if (!OpenFlashFor(flash, length)) {
        return 0;
    }
    EnterFlashingSafeState(panel);
    bool ok = WriteImageToFlash(panel, image, length);
    panel.Status().StartWork();
    if (const int error = flash->Close(); error != 0) {
        platform::Con().Printf("errno = %d %s\n", error, std::strerror(error));
        ok = false;
    }
    // The stick's image was read with the stick mounted and unmounted on the worker; after an upload the stick
    // is let go there too, off the lock.
    if (platform::Mounts* mounts = panel.GetMounts(); source != 0 && mounts != nullptr) {
        panel.GetFileWriter().Run([mounts] { mounts->Unmount(kUsbMountPoint); }, nullptr);
    }
    return ok ? 1 : 0;
}

namespace {

void EnterFlashingSafeState(CPanel& panel) {
    DeviceList* deviceList = panel.GetDeviceList();
    if (CPowerModule* powerModule = FindPowerModule(deviceList)) {
        powerModule->CloseAllValves();
    }
    panel.GetChrom()->ResetChannelStages();
    panel.Status().StopWork();
    if (deviceList != nullptr) {
        StopAllDevices(*deviceList);
    }
    PauseMicros(panel, kSafeStatePauseMicros);
}

bool WriteImageToFlash(CPanel& panel, const uint8_t* image, uint32_t length) {
    platform::Console& con = platform::Con();
    con.Print("Device opened /dev/mtd2\n");
    con.Printf("SIZE = %u\n", length);
    ShowProgressScreen(panel.GetMenu(), kLangProgressTitle, kLangProgressWriting, "");
    con.Print("MIDDLE");
    CExtSignals* extSignals = panel.GetExtSignals();
    if (extSignals != nullptr) {
        extSignals->SetDataFlashWriting();
    }
    panel.Transfer().SetTransferRunning(true);
    const bool ok = CopyImageToFlash(panel, image, length);
    panel.Transfer().SetTransferRunning(false);
    con.Print("Finished");
    if (extSignals != nullptr) {
        extSignals->ClearDataFlashWriting();
    }
    if (ok) {
        panel.PostPanelMessage(0, panel.GetChrom()->GetUniqueNumber(), kMsgImageWritten);
    }
    return ok;
}

bool CopyImageToFlash(CPanel& panel, const uint8_t* image, uint32_t length) {
    platform::Console& con = platform::Con();
    FileTransfer& transfers = panel.Transfer();
    platform::FlashPartition* flash = panel.GetFlash();
    platform::Mutex* mainMutex = panel.GetMainMutex();
    std::vector<uint8_t> chunk(kFlashChunk);
    transfers.RewindRecvBuffer();
    // The next chunk of the image from its start, from memory.
    uint32_t read = 0;
    const auto readChunk = [&](uint32_t& count) {
        if (image != nullptr) {
            count = std::min(kFlashChunk, length - read);
            std::memcpy(chunk.data(), image + read, count);
            read += count;
            return;
        }
        count = transfers.ReadRecvBuffer(chunk.data(), kFlashChunk);
    };
    uint32_t copied = 0;
    uint32_t count = 0;
    do {
        readChunk(count);
        count = std::min(count, length - copied);
        if (count > 0) {
            if (const int error = flash->Write(chunk.data(), count); error != 0) {
                PrintError("ERROR: DownLoadProgramToDataFlash: write failed = ", error);
                return false;
            }
        }
        copied += count;
        const float progress = static_cast<float>(copied) * 100.0f / static_cast<float>(length);
        // Published about once per percent: when the first decimal is 0.
        if (static_cast<uint32_t>(progress * 10.0f) % 10 == 0) {
            con.Printf("%2.1f\n", static_cast<double>(progress));
            panel.Status().SetProgProgress(progress);
            char value[16];
            std::snprintf(value, sizeof value, "%2.0f%%", static_cast<double>(progress));
            ShowProgressScreen(panel.GetMenu(), kLangProgressTitle, kLangProgressWriting, value);
        }
        if (mainMutex != nullptr) {
            const HandedOutLocks handedOut(mainMutex);
            PauseMicros(panel, kCopierYieldMicros);
        }
    } while (count > 0);
    if (copied != length) {
        con.Print("ERROR: DownLoadProgramToDataFlash: image shorter than its length\n");
        return false;
    }

    // What the partition holds must be the image, byte for byte, before the unit boots from it.
    std::vector<uint8_t> back(kFlashChunk);
    transfers.RewindRecvBuffer();
    read = 0;
    for (uint32_t offset = 0; offset < length; offset += count) {
        readChunk(count);
        if (count == 0) {
            con.Print("ERROR: DownLoadProgramToDataFlash: image read failed\n");
            return false;
        }
        count = std::min(count, length - offset);
        if (const int error = flash->ReadBack(offset, back.data(), count); error != 0) {
            PrintError("ERROR: DownLoadProgramToDataFlash: read back failed = ", error);
            return false;
        }
        if (std::memcmp(back.data(), chunk.data(), count) != 0) {
            con.Printf("ERROR: DownLoadProgramToDataFlash: partition differs at %u\n", offset);
            return false;
        }
    }
    transfers.RewindRecvBuffer();
    return true;
}

}  // namespace

void CPanel::RunFirmwareCommand(uint32_t command, uint32_t number, uint16_t sub, uint16_t source) {
    platform::Console& con = platform::Con();
    // While a transfer reads the upload or holds the bus, nothing may replace the buffer or start another.
    if (transfers.IsTransferRunning() && command != TYPE_NULL_READ_SCHEME && command != TYPE_NULL_RESEND_DATA) {
        con.Print("RunCommand: a firmware transfer runs\n");
        status.SetCommandResult(0);
        return;
    }
    // An upload, and the image it leaves, is the uploading PC's alone: another PC, or the front panel, neither
    // opens one over it nor feeds, ends or uses it.
    const uint8_t connection = GetCompOfSource(source);
    switch (command) {
        case TYPE_NULL_SELF_PROGRAMMING:
            ProgramUnitFromUsb(*this);
            break;
        case TYPE_NULL_INT_PROGRAMMING:
            ProgramBoardFromRootFile(number, sub);
            break;
        case TYPE_NULL_INT_USB_PROGR:
            ProgramBoardFromUsb(number, sub);
            break;
        case TYPE_NULL_COMP_PROGR_START:
            con.Print("CPanel: TYPE_NULL_COMP_PROGR_START");
            if (connection == kNoConnection) {
                con.Print("CPanel: PRGST from the front panel refused: only a PC uploads\n");
            } else if (Transfer().AllowsFrom(connection, "PRGST")) {
                Transfer().PrepareBuffer(connection);
            }
            break;
        case TYPE_NULL_COMP_PROGR_FINISH:
            con.Print("CPanel: TYPE_NULL_COMP_PROGR_FINISH");
            if (Transfer().AllowsFrom(connection, "PRGFN")) {
                Transfer().ProgBuffer();
            }
            break;
        case TYPE_NULL_COMP_PROGR_BREAK:
            con.Print("CPanel: TYPE_NULL_COMP_PROGR_BREAK");
            if (Transfer().AllowsFrom(connection, "PRGBRK")) {
                Transfer().BreakUpload();
            }
            break;
        case TYPE_NULL_COMP_SELF_PROGRAMMING:
            if (!Transfer().AllowsFrom(connection, "SPC")) {
                status.SetCommandResult(0);
                break;
            }
            ProgramUnitFromUpload(*this);
            break;
        case TYPE_NULL_SAVE_SCHEME:
            if (!Transfer().AllowsFrom(connection, "SCSave")) {
                status.SetCommandResult(0);
                break;
            }
            SaveScheme(fileSystem, *this, [this](bool written) { status.SetCommandResult(written ? 1 : 0); });
            Transfer().ProgBuffer();
            Transfer().FreeRecvBuffer();
            break;
        case TYPE_NULL_READ_SCHEME:
            // The scheme goes out once the card's worker has read it.
            ReadSchemeOffLock(fileSystem, *this, [this](bool) { Transfer().SetSendReady(); });
            break;
        case TYPE_NULL_RESEND_DATA:
            if (IsCompClass(source)) {
                Connections().SetReSendRequest(GetCompOfSource(source));
                chrom->CopyMethod(static_cast<uint8_t>(source), METHOD_SLOT_WORK);
            }
            break;
        default:
            break;
    }
}

void CPanel::ProgramBoardFromRootFile(uint32_t number, uint16_t sub) {
    platform::Con().Print("TYPE_NULL_INT_PROGRAMMING");
    if (bus == nullptr || deviceList == nullptr) {
        status.SetCommandResult(0);
        return;
    }
    // Only the board's "/root/" file: an upload is written only after it was checked (command 758).
    status.SetCommandResult(RunBoardTransfer(*this, [&](std::unique_lock<platform::Mutex>& busLock) {
        return DownLoadProgramToInternalDevice(TransferHooks(*this), *bus, *deviceList, number,
                                               static_cast<uint8_t>(sub), nullptr, 0, busLock);
    }));
}

void CPanel::ProgramBoardFromUsb(uint32_t number, uint16_t sub) {
    if (bus == nullptr || deviceList == nullptr || fileSystem == nullptr) {
        return;
    }
    // The stick is searched and the file read on the card's worker, off the lock, for the board's kind as it
    // is now; the transfer then runs under the lock to the board still at that position.
    std::optional<FirmwareTarget> target;
    uint32_t unique = 0;
    if (number < deviceList->size()) {
        target = FirmwareTargetOf(*(*deviceList)[number]);
        unique = (*deviceList)[number]->GetBoardUniqueNumber();
    }
    auto image = std::make_shared<UsbBoardImage>();
    fileWriter.Run(
        [files = fileSystem, target, sub, image] {
            if (target) {
                *image = ReadUsbBoardImage(*files, *target, sub);
            }
        },
        [this, number, unique, image] {
            constexpr uint8_t kNothingWritten = 2;
            const uint8_t result = RunBoardTransfer(*this, [&](std::unique_lock<platform::Mutex>&) -> uint8_t {
                if (!image->found || number >= deviceList->size() ||
                    (*deviceList)[number]->GetBoardUniqueNumber() != unique) {
                    return kNothingWritten;  // no board or no file there: the result stays
                }
                return DownLoadProgramToInternalDevice(TransferHooks(*this), *bus, *deviceList, number, *image);
            });
            if (result != kNothingWritten) {
                status.SetCommandResult(result);
            }
        });
}
