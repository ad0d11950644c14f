// Loading new firmware into an internal board, and where its image comes from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bus/Device.h"
#include "platform/BusLoaderKey.h"

class CLog;
namespace platform {
class BusDevice;
class FileSystem;
class Mounts;
class Mutex;
}  // namespace platform

using platform::kFirmwareTrailerSize;

// Where a board's image comes from: the "/root/" file of its kind, or the PC's upload.
constexpr uint8_t kImageSourceRoot = 0;
constexpr uint8_t kImageSourceUpload = 2;
// A board image holds at least its trailer and one byte; its length goes to the loader as 16 bits.
constexpr uint32_t kMinBoardImage = kFirmwareTrailerSize + 1;
constexpr uint32_t kMaxBoardImage = 65535;
// A block the loader does not acknowledge is sent at most this often; then the transfer gives up and the
// board stays at 63 in its loader.
constexpr int kMaxBlockSends = 20;
constexpr uint8_t kFirmwareBlockSize = 64;
// The USB stick's mount point and folder.
constexpr const char* kUsbMountPoint = "/mnt/usb";
constexpr const char* kUsbDir = "/mnt/usb/";

// The "/root/" firmware file of a board kind and subtype; empty when the board has none.
std::string RootFirmwareFileName(uint16_t type, uint16_t subType);

// What an image's trailer names for the board it is for; a copy of a board's, so a file can be matched to
// the board where the model is not at hand (off its lock).
struct FirmwareTarget {
    uint16_t type = 0;
    uint16_t subType = 0;
    uint16_t hardVersion = 0;
};
FirmwareTarget FirmwareTargetOf(const CDevice& board);

// The image's trailer names the board's type, subtype and hardware version.
bool IsImageForDevice(const CDevice& board, const uint8_t* image, uint32_t length);
// The same for an open file.
bool IsFileForTarget(const FirmwareTarget& target, std::FILE* file);
// The version text the file's trailer points to: one line of at most 29 characters, its line end kept.
std::string ReadFirmwareVersionText(std::FILE* file);

// Mounts the USB stick and lists the version texts of the ".prg" files on it that are for the board;
// answers their count (0 when the stick or its folder cannot be read).
uint16_t CountUsbFirmwareFiles(const platform::FileSystem& files, platform::Mounts& mounts,
                               const FirmwareTarget& board, std::vector<std::string>& list);
// The unit path of the index-th file for the board on the (mounted) stick, in the order of the listing.
bool FindUsbFirmwareFile(const platform::FileSystem& files, const FirmwareTarget& board, uint16_t index,
                         std::string& name);
// A board's image chosen on the USB stick: whether the file was found there, and its bytes when it was read.
struct UsbBoardImage {
    bool found = false;
    bool read = false;
    std::vector<uint8_t> bytes;
};
// Finds the index-th file for the board on the (mounted) stick and reads it whole. File calls: for the card's
// worker, never under mainMutex.
UsbBoardImage ReadUsbBoardImage(const platform::FileSystem& files, const FirmwareTarget& board, uint16_t index);

// mainMutex (and the bus, where the transfer holds it) handed out while it lives, so the other threads run their
// passes in a transfer's pauses, and taken back in lock order (mainMutex, then the bus) however the scope is
// left, a throw included. The caller holds mainMutex.
class HandedOutLocks {
public:
    explicit HandedOutLocks(platform::Mutex* mainMutex, std::unique_lock<platform::Mutex>* busLock = nullptr);
    ~HandedOutLocks();
    HandedOutLocks(const HandedOutLocks&) = delete;
    HandedOutLocks& operator=(const HandedOutLocks&) = delete;

private:
    platform::Mutex* const mainMutex_;
    std::unique_lock<platform::Mutex>* const busLock_;
};

// What a board's transfer needs of the unit above the bus, handed in by its caller: the card it reads images
// from, the model's lock it hands out between blocks, the log of the bus, whether the unit is switching off,
// the progress screen (its row's language string and value) and the share written so far, which the PCs read.
struct FirmwareTransferHooks {
    const platform::FileSystem* files = nullptr;
    platform::Mutex* mainMutex = nullptr;
    CLog* log = nullptr;
    bool poweringOff = false;
    std::function<void(uint16_t rowString, const char* value)> showProgress;
    std::function<void(float percent)> setProgress;
};

// Writes a board's firmware through its loader: the board at that device-list position goes to 63, takes the
// image in 64-byte blocks and is told to run it. Source 0 writes the board's "/root/" file, source 2 the
// image given. The caller holds mainMutex, has stopped the bus thread's work (bus disabled) and holds the bus
// in `busLock`; both are handed out after every block so the other threads run their passes. 1 when written.
uint8_t DownLoadProgramToInternalDevice(const FirmwareTransferHooks& unit, platform::BusDevice& bus, DeviceList& list,
                                        uint32_t position, uint8_t source, const uint8_t* image, uint32_t length,
                                        std::unique_lock<platform::Mutex>& busLock);
// The same for an image read from the USB stick (0 when it was not read); the locks stay held for the whole
// transfer.
uint8_t DownLoadProgramToInternalDevice(const FirmwareTransferHooks& unit, platform::BusDevice& bus, DeviceList& list,
                                        uint32_t position, const UsbBoardImage& image);
