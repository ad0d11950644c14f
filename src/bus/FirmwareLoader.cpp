// A board's firmware update over the bus loader: the image from the root file system, the USB stick or a
// PC, checked against the board, sent and confirmed.
#include "bus/FirmwareLoader.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include "bus/Adapter.h"
#include "bus/Addressing.h"
#include "bus/BusAccess.h"
#include "platform/PathUtils.h"
#include "platform/BusDevice.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/Mutex.h"
#include "services/UsbStick.h"
#include "model/LangStringNumbers.h"

// Only a lock that is actually held is kept: a non-null busLock that does not own its mutex is
// treated as absent, so the destructor never takes a lock the caller did not hold. The bus is
// released first and then mainMutex.
HandedOutLocks::HandedOutLocks(platform::Mutex* mainMutex, std::unique_lock<platform::Mutex>* busLock)
    : mainMutex_(mainMutex), busLock_(busLock != nullptr && busLock->owns_lock() ? busLock : nullptr) {
    if (busLock_ != nullptr) {
        busLock_->unlock();
    }
    if (mainMutex_ != nullptr) {
        mainMutex_->unlock();
    }
}

// Takes the locks back in the order mainMutex, then the bus. This is the reverse of the order they
// were released in, and it runs on every way out of the scope.
HandedOutLocks::~HandedOutLocks() {
    if (mainMutex_ != nullptr) {
        mainMutex_->lock();
    }
    if (busLock_ != nullptr) {
        busLock_->lock();
    }
}

namespace {

// One row of the table below. A row matches a board when its type is equal and its subType is -1
// or equal to the board's.
struct RootFirmwareRow {
    uint16_t type;
    int subType;  // -1: any subtype
    const char* file;
};

// Rows are searched from the top, and the first match wins. Type 2 with any subtype gives
// "PWRBRD.prg", and type 4 with subtype 1 gives "FR_DET.prg". Type 1 subtypes 4 and 6 share one
// file.
const RootFirmwareRow kRootFirmware[] = {
    {1, 0, "AMP_PID.prg"},
    {1, 1, "AMP_PFD.prg"},
    {1, 2, "AMP_EZD.prg"},
    {1, 3, "AMP_TCD.prg"},
    {1, 4, "AMP_ADC.prg"},
    {1, 5, "AMP_HID.prg"},
    {1, 6, "AMP_ADC.prg"},
    {1, 7, "AMP_PDD.prg"},
    {1, 8, "AMP_AAD.prg"},
    {2, -1, "PWRBRD.prg"},
    {3, -1, "GASBRD.prg"},
    {4, 0, "FR_INLET.prg"},
    {4, 1, "FR_DET.prg"},
    {5, 0, "TCD_60.prg"},
    {5, 1, "TCD_100.prg"},
    {5, 2, "TCD_20.prg"},
};

}  // namespace

// Linear scan of kRootFirmware. A type or subtype with no row gives an empty name.
std::string RootFirmwareFileName(uint16_t type, uint16_t subType) {
    for (const RootFirmwareRow& row : kRootFirmware) {
        if (row.type == type && (row.subType < 0 || row.subType == subType)) {
            return row.file;
        }
    }
    return {};
}

bool IsImageForDevice(const CDevice& board, const uint8_t* image, uint32_t length) {
    // The last six bytes are the trailer. Type is at length-6, subtype at length-5, and the
    // hardware version is little-endian at length-4 and length-3, so the bytes 0x34 0x12 read as
    // 0x1234. An image of six bytes or fewer cannot hold that trailer plus code.
    if (image == nullptr || length <= 6) {
        return false;
    }
    const uint8_t type = image[length - 6];
    const uint8_t subType = image[length - 5];
    const uint16_t hardVersion = static_cast<uint16_t>(image[length - 4] | image[length - 3] << 8);
    platform::Con().Printf("hardVersion = %d %d %d\n", type, subType, hardVersion);
    platform::Con().Printf("t_Device->GetHardVersion() = %d %d %d\n", board.GetType(), board.GetSubType(),
                           board.GetHardVersion());
    return type == board.GetType() && subType == board.GetSubType() && hardVersion == board.GetHardVersion();
}

namespace {

constexpr uint8_t kLoaderAddress = kBusWaitingAddress;
// A status poll of address 56 before the loader request: it drains whatever a board still had to say.
constexpr uint8_t kFlushReadAddress = 0x78;
constexpr uint64_t kLoaderSetupPauseMicros = 1000000;
constexpr uint64_t kBlockPauseMicros = 100000;
constexpr uint64_t kFinishPauseMicros = 500000;
// With mainMutex handed out, the writer waits this long so the threads waiting for it really get it.
constexpr uint64_t kYieldMicros = 1000;

// Uses the hooks' log when one is given, otherwise the log HubLog(nullptr) returns.
CLog& TransferLog(const FirmwareTransferHooks& unit) { return unit.log != nullptr ? *unit.log : HubLog(nullptr); }

// Clears the reply and makes an untraced status poll of the loader address. A result of 0 means a
// reply was read into `reply`.
int PollLoader(platform::BusDevice& bus, BusCadr& reply) {
    reply = BusCadr{};
    reply.Address = kBusStatusPoll | kLoaderAddress;
    return BusReadUntraced(bus, reply);
}

void PrintReply(const char* format, int result, const BusCadr& reply) {
    platform::Con().Printf(format, result, reply.Address, reply.Length, reply.Body[0], reply.Body[1], reply.Body[2]);
}

// Loader request and length command, each followed by its pause and poll; false when the loader is silent.
bool WriteLoaderCommand(platform::BusDevice& bus, const BusCadr& command) {
    // The loader is given kLoaderSetupPauseMicros before the poll and again after a good answer.
    // Only a failed poll returns false; the reply's contents are printed, not checked.
    platform::Console& con = platform::Con();
    BusWriteUntraced(bus, command);
    con.Print("Sleep 1 second\n");
    bus.Pause(kLoaderSetupPauseMicros);
    con.Print("Acknowledge ");
    BusCadr reply;
    const int r = PollLoader(bus, reply);
    if (r != 0) {
        con.Printf("don't received (ii = %d)\n", r);
        return false;
    }
    con.Printf("received (%x %x %x %x %x)\n", reply.Address, reply.Length, reply.Body[0], reply.Body[1], reply.Body[2]);
    con.Print("Sleep 1 second\n");
    bus.Pause(kLoaderSetupPauseMicros);
    return true;
}

// Sends one block until the loader acknowledges it (r = 0 and an empty reply); false after kMaxBlockSends.
bool SendBlock(platform::BusDevice& bus, const uint8_t* bytes, uint8_t count, bool usbRoad) {
    // The block is built once and resent unchanged on every try.
    platform::Console& con = platform::Con();
    BusCadr block;
    block.Address = kBusDataWrite | kLoaderAddress;
    block.Length = count;
    std::copy(bytes, bytes + count, block.Body);
    for (int send = 0; send < kMaxBlockSends; ++send) {
        con.Printf("jj = %d\n", count);
        BusCadr reply;
        // On the bus road a status poll comes before each send. Its result is only printed and
        // does not decide anything.
        if (!usbRoad) {
            const int r = PollLoader(bus, reply);
            con.Printf("Status ii = %d, ack_buf[1] = %x %x %x %x %x\n", r, reply.Address, reply.Length, reply.Body[0],
                       reply.Body[1], reply.Body[2]);
        }
        BusWriteUntraced(bus, block);
        std::string sent = "Send buf: ";
        char hex[8];
        const uint8_t head[2] = {block.Address, block.Length};
        for (uint8_t b : head) {
            std::snprintf(hex, sizeof hex, "%x ", b);
            sent += hex;
        }
        // The dump is for the console only and does not change what was sent.
        for (uint16_t i = 0; i <= count; ++i) {
            std::snprintf(hex, sizeof hex, "%x ", block.Body[i]);
            sent += hex;
        }
        con.Print(sent + "\n");
        bus.Pause(kBlockPauseMicros);
        const int r = PollLoader(bus, reply);
        if (usbRoad) {
            con.Printf("ii = %d, ack_buf[1] = %d\n", r, reply.Length);
        } else {
            PrintReply("ii = %d, ack_buf[1] = %x %x %x %x %x\n", r, reply);
        }
        bus.Pause(kBlockPauseMicros);
        // Acknowledgement means a successful poll with an empty reply. Any other answer resends
        // the same block, at most kMaxBlockSends times.
        if (r == 0 && reply.Length == 0) {
            return true;
        }
    }
    con.Print("ERROR: DownLoadProgramToInternalDevice: block not acknowledged\n");
    return false;
}

// mainMutex and the bus out and back after a block.
void HandOutLocks(const FirmwareTransferHooks& unit, platform::BusDevice& bus,
                  std::unique_lock<platform::Mutex>* busLock) {
    // The handed-out scope lasts only for the kYieldMicros pause. When it closes, both locks are
    // back in the order mainMutex, then bus.
    platform::Console& con = platform::Con();
    con.Print("pthread_mutex_unlock DownLoadProgramToInternalDevice\n");
    {
        const HandedOutLocks handedOut(unit.mainMutex, busLock);
        con.Print("pthread_mutex_unlock 2 DownLoadProgramToInternalDevice\n");
        bus.Pause(kYieldMicros);
        con.Print("pthread_mutex_lock DownLoadProgramToInternalDevice\n");
    }
    con.Print("pthread_mutex_lock 2 DownLoadProgramToInternalDevice\n");
}

// The transfer itself, once the image is in memory. `busLock` is null on the USB road, which keeps the locks.
uint8_t WriteImage(const FirmwareTransferHooks& unit, platform::BusDevice& bus, const CDevice& board,
                   const std::vector<uint8_t>& image, std::unique_lock<platform::Mutex>* busLock) {
    // A null busLock marks the USB road. On that road the locks are never handed out and progress
    // is not stored for the PCs.
    platform::Console& con = platform::Con();
    const bool usbRoad = busLock == nullptr;
    const uint32_t total = static_cast<uint32_t>(image.size());
    // The length goes to the loader as 16 bits. An image larger than kMaxBoardImage, or without
    // room for its trailer and one byte, is refused before the board is touched.
    if (total < kMinBoardImage || total > kMaxBoardImage) {
        con.Printf("ERROR: DownLoadProgramToInternalDevice: image of %u bytes refused\n", total);
        return 0;
    }
    const uint8_t address = board.GetAddress();
    // The board must answer at its own address before it is moved to the loader address.
    if (!WaitAck(bus, address, TransferLog(unit))) {
        return 0;
    }
    con.Print("ChangeAddress\n");
    MoveAddress(bus, 0, 32, address, kLoaderAddress);
    if (usbRoad) {
        con.Printf("SIZE = %u\n", total);
    }
    // A status poll of a fixed address whose result is only printed. It drains a pending reply
    // before the loader request.
    BusCadr flush;
    flush.Address = kFlushReadAddress;
    con.Printf("ii = %d\n", BusReadUntraced(bus, flush));
    con.Printf("To Programming Mode (Address = %d)\n", kLoaderAddress);

    BusCadr request;
    request.Address = kBusCommandWrite | kLoaderAddress;
    request.Length = 5;
    request.Body[0] = platform::kBusLoaderRequest;
    // The board's unique number goes out low byte first, each byte XORed with kBusLoaderKeyMask.
    // The loader request therefore only reaches the board with that number.
    for (int i = 0; i < 4; ++i) {
        request.Body[1 + i] = static_cast<uint8_t>((board.GetBoardUniqueNumber() >> (8 * i)) ^ platform::kBusLoaderKeyMask);
    }
    if (!WriteLoaderCommand(bus, request)) {
        return 0;
    }
    BusCadr lengthCommand;
    lengthCommand.Address = kBusCommandWrite | kLoaderAddress;
    lengthCommand.Length = 3;
    lengthCommand.Body[0] = platform::kBusLoaderLength;
    // Little-endian 16-bit length: a total of 300 (0x012C) is sent as 0x2C, then 0x01.
    lengthCommand.Body[1] = static_cast<uint8_t>(total);
    lengthCommand.Body[2] = static_cast<uint8_t>(total >> 8);
    if (usbRoad) {
        con.Print("SEND write flash\n");
    } else {
        con.Printf("SEND write flash: %x %x\n", lengthCommand.Body[1], lengthCommand.Body[2]);
        con.Printf("Command = %x %x %x %x %x\n", lengthCommand.Address, lengthCommand.Length, lengthCommand.Body[0],
                   lengthCommand.Body[1], lengthCommand.Body[2]);
    }
    if (!WriteLoaderCommand(bus, lengthCommand)) {
        return 0;
    }
    con.Printf("ii = %d\n", 0);
    con.Print("Start writing\n");

    uint32_t offset = 0;
    uint8_t count = 0;
    // Blocks are at most kFirmwareBlockSize bytes. The loop ends only after a zero-length block
    // has been sent and acknowledged once offset reaches total. A 130-byte image goes out as
    // blocks of 64, 64, 2 and then 0.
    do {
        con.Print("while\n");
        count = static_cast<uint8_t>(std::min<uint32_t>(kFirmwareBlockSize, total - offset));
        if (!SendBlock(bus, image.data() + offset, count, usbRoad)) {
            return 0;
        }
        offset += count;
        con.Printf("\r%d", offset);
        // Share written so far: offset 128 of a total of 256 gives 50.0, shown as "50.0%".
        const float progress = static_cast<float>(offset) * 100.0f / static_cast<float>(total);
        char value[16];
        std::snprintf(value, sizeof value, "%2.1f%%", static_cast<double>(progress));
        unit.showProgress(kLangProgressWriting, value);
        if (!usbRoad) {
            // Stored while mainMutex is still held: the PCs read it under that lock.
            unit.setProgress(progress);
            HandOutLocks(unit, bus, busLock);
        }
    } while (count != 0);

    con.Print(" bytes writed\n");
    // After the last block the board is sent to run its new image and given kFinishPauseMicros.
    EnterProgrammingMode(bus, kLoaderAddress);
    bus.Pause(kFinishPauseMicros);
    con.Print("FINISHED: DownLoadProgramToInternalDevice\n");
    return 1;
}

// The whole file at the unit path; false when it cannot be opened or read, or is too long for a board.
bool ReadImageFile(const platform::FileSystem* files, const std::string& unitPath, std::vector<uint8_t>& image) {
    // A null file system or an unresolvable path fails like a file that cannot be opened.
    platform::Console& con = platform::Con();
    const std::optional<std::string> host = files != nullptr ? files->Resolve(unitPath) : std::nullopt;
    std::FILE* file = host ? std::fopen(host->c_str(), "rb") : nullptr;
    if (file == nullptr) {
        con.Print("Don't open wroted file\n");
        return false;
    }
    con.Print("Wroted file is opened\n");
    // Up to kMaxBoardImage + 1 bytes are read. A longer file is cut to that size and still returns
    // true, but its size then exceeds kMaxBoardImage, so WriteImage refuses it.
    image.assign(kMaxBoardImage + 1, 0);
    const size_t size = std::fread(image.data(), 1, image.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    image.resize(size);
    con.Printf("SIZE = %u\n", static_cast<unsigned>(size));
    return !failed;
}

// Steps 1-3 of both roads: the unit may not be programming now, and the board must be listed.
const CDevice* BoardForTransfer(const FirmwareTransferHooks& unit, const DeviceList& list, uint32_t position) {
    // A unit that is powering off gets 0 before the progress screen is shown.
    platform::Con().Print("Run: DownLoadProgramToInternalDevice\n");
    if (unit.poweringOff) {
        return nullptr;
    }
    unit.showProgress(kLangProgressWait, "");
    // The position is checked against the current list, so a stale index gives null rather than a
    // read past the end.
    if (position >= list.size()) {
        return nullptr;
    }
    return list[position].get();
}

}  // namespace

uint8_t DownLoadProgramToInternalDevice(const FirmwareTransferHooks& unit, platform::BusDevice& bus, DeviceList& list,
                                        uint32_t position, uint8_t source, const uint8_t* image, uint32_t length,
                                        std::unique_lock<platform::Mutex>& busLock) {
    // Overload for images from /root/ or a PC upload. Each failure answers 0, and 1 comes only
    // from a completed WriteImage.
    const CDevice* board = BoardForTransfer(unit, list, position);
    if (board == nullptr) {
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (source == kImageSourceRoot) {
        // An unknown board kind gives an empty name, so the path is "/root/" alone.
        const std::string path = std::string("/root/") + RootFirmwareFileName(board->GetType(), board->GetSubType());
        const uint32_t unique = board->GetBoardUniqueNumber();
        // The unique number is remembered before the locks are handed out, to tell afterwards
        // whether the same board is still at this position.
        bool read = false;
        {
            // Read with the locks handed out, as between the blocks: no thread waits on a file holding mainMutex.
            const HandedOutLocks handedOut(unit.mainMutex, &busLock);
            read = ReadImageFile(unit.files, path, bytes);
        }
        // The list may have changed meanwhile: the file was chosen for the board that was there.
        board = position < list.size() ? list[position].get() : nullptr;
        if (!read || board == nullptr || board->GetBoardUniqueNumber() != unique) {
            return 0;
        }
    } else if (source == kImageSourceUpload) {
        if (image == nullptr) {
            platform::Con().Print("t_Buf == NULL\n");
            return 0;
        }
        platform::Con().Printf("t_Buf %x %u\n", length > 0 ? image[0] : 0, length);
        platform::Con().Printf("SIZE = %u\n", length);
        // The loader reads the image from here while mainMutex is handed out: a copy of its own.
        bytes.assign(image, image + std::min<uint32_t>(length, kMaxBoardImage + 1));
        unit.showProgress(kLangProgressWait, "0.0%");
    } else {
        // Source 1 is only reported. Every source other than 0 and 2 gives 0.
        if (source == 1) {
            platform::Con().Print("t_Source == 1\n");
        }
        return 0;
    }
    return WriteImage(unit, bus, *board, bytes, &busLock);
}

uint8_t DownLoadProgramToInternalDevice(const FirmwareTransferHooks& unit, platform::BusDevice& bus, DeviceList& list,
                                        uint32_t position, const UsbBoardImage& image) {
    // USB overload: an image that was not read gives 0. The null bus lock makes WriteImage keep
    // both locks for the whole transfer.
    const CDevice* board = BoardForTransfer(unit, list, position);
    if (board == nullptr || !image.read) {
        return 0;
    }
    return WriteImage(unit, bus, *board, image.bytes, nullptr);
}

// A copy of the three values the trailer is compared against, usable without the board object.
FirmwareTarget FirmwareTargetOf(const CDevice& board) {
    return FirmwareTarget{board.GetType(), board.GetSubType(), board.GetHardVersion()};
}

bool IsFileForTarget(const FirmwareTarget& target, std::FILE* file) {
    uint8_t trailer[4] = {};
    // Same trailer layout as IsImageForDevice, read from six bytes before the end of the file. A
    // short file or failed seek gives false.
    if (file == nullptr || std::fseek(file, -6, SEEK_END) != 0 || std::fread(trailer, 1, 4, file) != 4) {
        return false;
    }
    return trailer[0] == target.type && trailer[1] == target.subType &&
           static_cast<uint16_t>(trailer[2] | trailer[3] << 8) == target.hardVersion;
}

std::string ReadFirmwareVersionText(std::FILE* file) {
    uint8_t position[2] = {};
    // The trailer's first two bytes are a little-endian file offset of the version text. A failed
    // seek or read at either step gives an empty string.
    if (file == nullptr || std::fseek(file, -static_cast<long>(kFirmwareTrailerSize), SEEK_END) != 0 ||
        std::fread(position, 1, 2, file) != 2 || std::fseek(file, position[0] | position[1] << 8, SEEK_SET) != 0) {
        return {};
    }
    char line[platform::kFirmwareVersionTextMax + 1] = {};
    // fgets stops at a line end or after kFirmwareVersionTextMax characters. The buffer is zeroed,
    // so the text is always terminated.
    if (std::fgets(line, sizeof line, file) == nullptr) {
        return {};
    }
    return line;
}

namespace {

// Walks the ".prg" files of the stick that are for the board, in listing order; `visit` answers true to stop.
// False, after its console line, when the folder cannot be opened or read.
bool ScanUsbFirmware(const platform::FileSystem& files, const FirmwareTarget& board,
                     const std::function<bool(const std::string&, std::FILE*)>& visit) {
    platform::Console& con = platform::Con();
    // The folder must exist before it is opened. A missing folder and a folder that cannot be
    // opened each return false after their console line.
    if (!PathExists(files, kUsbDir)) {
        con.Print("DIR not created\n");
        return false;
    }
    const std::optional<std::string> host = files.Resolve(kUsbDir);
    DIR* dir = host ? ::opendir(host->c_str()) : nullptr;
    if (dir == nullptr) {
        con.Print("2\n");
        con.Print(std::string("Ошибка при открытии каталога ") + kUsbDir + "\n");
        return false;
    }
    while (true) {
        // errno is cleared before each readdir, so a null entry can be told apart as the end of
        // the listing (errno 0) or a read error.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const std::string name = entry->d_name;
        // Any name containing ".prg" anywhere is taken, not only names ending in it.
        if (name.find(".prg") == std::string::npos) {
            continue;
        }
        const std::optional<std::string> path = files.Resolve(kUsbDir + name);
        std::FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
        // A matching name whose file cannot be opened ends the whole walk, and the later files are
        // not visited.
        if (file == nullptr) {
            break;
        }
        // `visit` is called only for files whose trailer matches the board. Each file is closed
        // before the next entry is read.
        const bool stop = IsFileForTarget(board, file) && visit(name, file);
        std::fclose(file);
        if (stop) {
            ::closedir(dir);
            return true;
        }
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    if (failed) {
        con.Print(std::string("Ошибка при чтении каталога ") + kUsbDir + "\n");
        return false;
    }
    return true;
}

}  // namespace

uint16_t CountUsbFirmwareFiles(const platform::FileSystem& files, platform::Mounts& mounts,
                               const FirmwareTarget& board, std::vector<std::string>& list) {
    // A stick that does not mount counts as no files, and `list` is left untouched.
    if (MountUSB(mounts) != 0) {
        return 0;
    }
    uint16_t count = 0;
    std::vector<std::string> found;
    // The visitor always answers false, so every matching file is visited. Texts are gathered
    // apart from `list` and appended only when the whole scan succeeded.
    const bool read = ScanUsbFirmware(files, board, [&](const std::string&, std::FILE* file) {
        found.push_back(ReadFirmwareVersionText(file));
        ++count;
        return false;
    });
    if (!read) {
        return 0;
    }
    list.insert(list.end(), found.begin(), found.end());
    return count;
}

bool FindUsbFirmwareFile(const platform::FileSystem& files, const FirmwareTarget& board, uint16_t index,
                         std::string& name) {
    uint32_t position = 0;
    bool found = false;
    // `position` counts only matching files, so index 1 names the second matching file in listing
    // order. The walk stops as soon as that file is reached.
    ScanUsbFirmware(files, board, [&](const std::string& entry, std::FILE*) {
        if (position++ == index) {
            name = kUsbDir + entry;
            found = true;
        }
        return found;
    });
    return found;
}

// `read` is tried only when the file was found. A found but unreadable file gives found true and
// read false.
UsbBoardImage ReadUsbBoardImage(const platform::FileSystem& files, const FirmwareTarget& board, uint16_t index) {
    UsbBoardImage image;
    std::string file;
    image.found = FindUsbFirmwareFile(files, board, index, file);
    image.read = image.found && ReadImageFile(&files, file, image.bytes);
    return image;
}
