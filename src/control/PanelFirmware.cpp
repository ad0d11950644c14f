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
#include "bus/ExtSignals.h"
#include "ui/MenuScreens.h"
#include "files/LangStringNumbers.h"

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

void PrintError(const char* prefix, int error) {
    platform::Con().Printf("%s%d\n%s\n", prefix, error, std::strerror(error));
}

// The unit's image to be written: the USB stick's file, or the upload when there is no file. The file is
// closed once, by Close() or at the end.
struct FlashImage {
    std::FILE* file = nullptr;
    uint32_t length = 0;

    FlashImage() = default;
    FlashImage(const FlashImage&) = delete;
    FlashImage& operator=(const FlashImage&) = delete;
    ~FlashImage() { Close(); }

    void Close() {
        if (file != nullptr) {
            std::fclose(file);
            file = nullptr;
        }
    }
};

// "/mnt/usb/Image.pm3" opened with its length, the stick mounted first; false when the stick or the file
// cannot be had.
bool OpenUsbImage(platform::Mounts* mounts, const platform::FileSystem* fileSystem, FlashImage& image) {
    platform::Console& con = platform::Con();
    if (mounts == nullptr || MountUSB(*mounts) != 0) {
        return false;
    }
    con.Print("USB Flash Drive mounted\n");
    const std::optional<std::string> host = fileSystem != nullptr ? fileSystem->Resolve(kUsbImage) : std::nullopt;
    image.file = host ? std::fopen(host->c_str(), "rb") : nullptr;
    if (image.file == nullptr) {
        con.Print("Don't open wroted file\n");
        return false;
    }
    con.Print("Wroted file is opened\n");
    if (std::fseek(image.file, 0, SEEK_END) == 0) {
        const long size = std::ftell(image.file);
        image.length = size > 0 && static_cast<unsigned long>(size) <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
    }
    std::rewind(image.file);
    return true;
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

// The unit's own image from the USB stick: the unit reboots into a whole image; otherwise it works on and
// the PCs are told the outcome, 2 added while it is switching off.
void ProgramUnitFromUsb(CPanel& panel) {
    panel.SetCommandResult(panel.DownLoadProgramToDataFlash(0));
    if (panel.GetCommandResult() == 1) {
        panel.Reboot();
        return;
    }
    panel.StartWork();
    const uint8_t code = static_cast<uint8_t>(panel.GetCommandResult() + (panel.GetPowerOffState() != 0 ? 2 : 0));
    panel.NotifyChanged(TYPE_NULL, code, kNoticeSelfProgramming, code, 0, 0);
    platform::Con().Printf("\nTYPE_NULL_SELF_PROGRAMMING %d\n\n", code);
}

// The unit's own image from the upload, which is then ended and freed: the unit reboots into a whole image
// or works on.
void ProgramUnitFromUpload(CPanel& panel) {
    platform::Con().Print("TYPE_NULL_COMP_SELF_PROGRAMMING");
    panel.SetCommandResult(panel.DownLoadProgramToDataFlash(1));
    panel.Transfer().ProgBuffer();
    panel.Transfer().FreeRecvBuffer();
    if (panel.GetCommandResult() == 1) {
        panel.Reboot();
    } else {
        panel.StartWork();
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

void CPanel::PauseMicros(uint64_t micros) {
    if (platformClock != nullptr) {
        platform::StopToken never;
        platformClock->SleepUntil(platformClock->Now() + micros, never);
    }
}

uint8_t CPanel::RunBoardTransfer(const std::function<uint8_t(std::unique_lock<platform::Mutex>&)>& transfer) {
    // Restores the instrument whatever way the transfer ends.
    struct Restore {
        CPanel& panel;
        ~Restore() {
            panel.transfers.SetTransferRunning(false);
            panel.StartWork();
            panel.chrom->SetBusEnabled(1);
        }
    };
    chrom->ResetChannelStages();
    StopWork();
    chrom->SetBusEnabled(0);
    Restore restore{*this};
    transfers.SetTransferRunning(true);
    std::unique_lock<platform::Mutex> busLock;
    if (busMutex != nullptr) {
        busLock = std::unique_lock<platform::Mutex>(*busMutex);
    }
    return transfer(busLock);
}

void CPanel::IntModuleProgramming(CDevice* board, uint8_t mode) {
    platform::Con().Print("Run : CPanel::IntModuleProgramming");
    if (board == nullptr) {
        return;
    }
    // The loader knows only the board's own file and the verified upload; any other mode is refused before
    // the transfer resets the channels' stages, stops work and takes the bus away.
    if (mode != kImageSourceRoot && mode != kImageSourceUpload) {
        commandResult = 0;
        return;
    }
    if (transfers.IsTransferRunning() || bus == nullptr || deviceList == nullptr) {
        commandResult = 0;
        return;
    }
    if (mode == kModeVerifiedUpload &&
        (!transfers.IsUploadComplete() ||
         !IsImageForDevice(*board, transfers.GetRecvBuffer(), transfers.GetRecvSize()))) {
        platform::Con().Print("Verifying no");
        NotifyChanged(TYPE_NULL, 0, kNoticeNoVerifying, 0, 0, 0);
        commandResult = 0;
        return;
    }
    platform::Con().Print("Verifying ok");
    const uint32_t unique = board->GetBoardUniqueNumber();
    commandResult = RunBoardTransfer([&](std::unique_lock<platform::Mutex>& busLock) -> uint8_t {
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
        return DownLoadProgramToInternalDevice(*this, *bus, *deviceList, *position, mode, transfers.GetRecvBuffer(),
                                               transfers.GetRecvSize(), busLock);
    });
    if (mode == kModeVerifiedUpload) {
        Transfer().FreeRecvBuffer();
    }
}

void CPanel::ProgramBoardFromUpload(CDevice* board) {
    platform::Con().Print("TYPE_INT_MODULE_COMP_PROGR");
    if (transfers.IsTransferRunning()) {
        // The buffer belongs to the transfer that runs.
        commandResult = 0;
        return;
    }
    if (board != nullptr) {
        ProgramBoard(board, kModeVerifiedUpload);
    }
    Transfer().ProgBuffer();
    Transfer().FreeRecvBuffer();
}

void CPanel::ProgramBoard(CDevice* board, uint8_t mode) {
    if (auto* powerModule = dynamic_cast<CPowerModule*>(board)) {
        // The bus is released again before the transfer takes it.
        std::unique_lock<platform::Mutex> lock;
        if (LockBusForCommand(lock)) {
            powerModule->RelayOff();
        }
    }
    IntModuleProgramming(board, mode);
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

uint8_t CPanel::DownLoadProgramToDataFlash(uint8_t source) {
    if (transfers.IsTransferRunning() || GetPowerOffState() != 0) {
        return 0;
    }
    ShowProgressScreen(menu, kLangProgressTitle, kLangProgressWait, "");
    FlashImage image;
    if (source != 0) {
        // Only an image whose every part arrived is written.
        if (!Transfer().IsUploadComplete()) {
            return 0;
        }
        image.length = transfers.GetRecvSize();
    } else if (!OpenUsbImage(mounts, fileSystem, image)) {
        return 0;
    }
    if (!OpenFlashFor(flash, image.length)) {
        return 0;
    }
    EnterFlashingSafeState();
    bool ok = WriteImageToFlash(image.file, image.length);
    StartWork();
    image.Close();
    if (const int error = flash->Close(); error != 0) {
        platform::Con().Printf("errno = %d %s\n", error, std::strerror(error));
        ok = false;
    }
    if (mounts != nullptr) {
        mounts->Unmount(kUsbMountPoint);
    }
    return ok ? 1 : 0;
}

void CPanel::EnterFlashingSafeState() {
    if (CPowerModule* powerModule = GetPowerModule()) {
        powerModule->CloseAllValves();
    }
    chrom->ResetChannelStages();
    StopWork();
    if (deviceList != nullptr) {
        StopAllDevices(*deviceList);
    }
    PauseMicros(kSafeStatePauseMicros);
}

bool CPanel::WriteImageToFlash(std::FILE* file, uint32_t length) {
    platform::Console& con = platform::Con();
    con.Print("Device opened /dev/mtd2\n");
    con.Printf("SIZE = %u\n", length);
    ShowProgressScreen(menu, kLangProgressTitle, kLangProgressWriting, "");
    con.Print("MIDDLE");
    if (extSignals != nullptr) {
        extSignals->SetDataFlashWriting();
    }
    transfers.SetTransferRunning(true);
    const bool ok = CopyImageToFlash(file, length);
    transfers.SetTransferRunning(false);
    con.Print("Finished");
    if (extSignals != nullptr) {
        extSignals->ClearDataFlashWriting();
    }
    if (ok) {
        PostPanelMessage(0, chrom->GetUniqueNumber(), kMsgImageWritten);
    }
    return ok;
}

bool CPanel::CopyImageToFlash(std::FILE* file, uint32_t length) {
    platform::Console& con = platform::Con();
    std::vector<uint8_t> chunk(kFlashChunk);
    transfers.RewindRecvBuffer();
    // Reads the next chunk of the image from its start; false on a read error.
    const auto readChunk = [&](uint32_t& count) {
        if (file != nullptr) {
            count = static_cast<uint32_t>(std::fread(chunk.data(), 1, kFlashChunk, file));
            return std::ferror(file) == 0;
        }
        count = Transfer().ReadRecvBuffer(chunk.data(), kFlashChunk);
        return true;
    };
    uint32_t copied = 0;
    uint32_t count = 0;
    do {
        if (!readChunk(count)) {
            con.Print("ERROR: DownLoadProgramToDataFlash: image read failed\n");
            return false;
        }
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
            SetProgProgress(progress);
            char value[16];
            std::snprintf(value, sizeof value, "%2.0f%%", static_cast<double>(progress));
            ShowProgressScreen(menu, kLangProgressTitle, kLangProgressWriting, value);
        }
        if (mainMutex != nullptr) {
            mainMutex->unlock();
            PauseMicros(kCopierYieldMicros);
            mainMutex->lock();
        }
    } while (count > 0);
    if (copied != length) {
        con.Print("ERROR: DownLoadProgramToDataFlash: image shorter than its length\n");
        return false;
    }

    // What the partition holds must be the image, byte for byte, before the unit boots from it.
    std::vector<uint8_t> back(kFlashChunk);
    transfers.RewindRecvBuffer();
    if (file != nullptr) {
        std::rewind(file);
    }
    for (uint32_t offset = 0; offset < length; offset += count) {
        if (!readChunk(count) || count == 0) {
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

void CPanel::RunFirmwareCommand(uint32_t command, uint32_t number, uint16_t sub, uint16_t source) {
    platform::Console& con = platform::Con();
    // While a transfer reads the upload or holds the bus, nothing may replace the buffer or start another.
    if (transfers.IsTransferRunning() && command != TYPE_NULL_READ_SCHEME && command != TYPE_NULL_RESEND_DATA) {
        con.Print("RunCommand: a firmware transfer runs\n");
        commandResult = 0;
        return;
    }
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
            Transfer().PrepareBuffer(GetCompOfSource(source));
            break;
        case TYPE_NULL_COMP_PROGR_FINISH:
            con.Print("CPanel: TYPE_NULL_COMP_PROGR_FINISH");
            Transfer().ProgBuffer();
            break;
        case TYPE_NULL_COMP_PROGR_BREAK:
            con.Print("CPanel: TYPE_NULL_COMP_PROGR_BREAK");
            Transfer().BreakUpload();
            break;
        case TYPE_NULL_COMP_SELF_PROGRAMMING:
            ProgramUnitFromUpload(*this);
            break;
        case TYPE_NULL_SAVE_SCHEME:
            SaveScheme(fileSystem, *this, [this](bool written) { commandResult = written ? 1 : 0; });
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
        commandResult = 0;
        return;
    }
    // Only the board's "/root/" file: an upload is written only after it was checked (command 758).
    commandResult = RunBoardTransfer([&](std::unique_lock<platform::Mutex>& busLock) {
        return DownLoadProgramToInternalDevice(*this, *bus, *deviceList, number, static_cast<uint8_t>(sub), nullptr,
                                               0, busLock);
    });
}

void CPanel::ProgramBoardFromUsb(uint32_t number, uint16_t sub) {
    if (bus == nullptr || deviceList == nullptr || fileSystem == nullptr) {
        return;
    }
    constexpr uint8_t kNothingWritten = 2;
    const uint8_t result = RunBoardTransfer([&](std::unique_lock<platform::Mutex>&) -> uint8_t {
        std::string file;
        if (number >= deviceList->size() || !FindUsbFirmwareFile(*fileSystem, *(*deviceList)[number], sub, file)) {
            return kNothingWritten;  // no board or no file there: the result stays
        }
        return DownLoadProgramToInternalDevice(*this, *bus, *deviceList, number, file);
    });
    if (result != kNothingWritten) {
        commandResult = result;
    }
}
