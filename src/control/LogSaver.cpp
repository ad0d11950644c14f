#include "control/LogSaver.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "base/TextUtils.h"
#include "services/Log.h"
#include "platform/PathUtils.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Mutex.h"

void CLogSaver::Start() {
    if (clock_ == nullptr || threads_ == nullptr || thread_.Joinable()) {
        platform::Con().Print("SaveDataProc not created(((\n");
        return;
    }
    stop_.Reset();
    if (threads_->Start(thread_, "SaveDataProc", platform::Scheduling{}, [this] { SaveDataProc(); })) {
        platform::Con().Print("SaveDataProc created!!!\n");
    } else {
        platform::Con().Print("SaveDataProc not created(((\n");
    }
}

void CLogSaver::Stop() {
    if (clock_ != nullptr && thread_.Joinable()) {
        clock_->RequestStop(stop_);
        thread_.Join();
    }
}

void CLogSaver::SaveDataProc() {
    platform::Con().Printf("CLogSaver: SaveDataProc: HELLO pid = %d\n", static_cast<int>(::getpid()));
    uint64_t deadline = clock_->Now();
    while (!stop_.IsSet()) {
        try {
            SavePass();
        } catch (...) {
            // The guard of the pass has already let mainMutex go.
            platform::Con().Print("LogSaver catch\n");
        }
        deadline += kPassMicros;
        if (!clock_->SleepUntil(deadline, stop_)) {
            return;
        }
    }
}

void CLogSaver::SavePass() {
    if (mainMutex_ == nullptr || chrom_ == nullptr) {
        return;
    }
    std::lock_guard<platform::Mutex> guard(*mainMutex_);
    if (log_ != nullptr) {
        log_->SetThreadMark(kActivityCode);
    }
    if (chrom_->GetDataSaveEnable() == 0) {
        return;
    }
    for (uint16_t i = 0; i < chrom_->GetChannelsCount(); ++i) {
        SaveChannel(chrom_->GetChannel(i));
    }
}

void CLogSaver::SaveChannel(CChannel& channel) {
    while (std::optional<std::string> record = channel.PopDetSaveData()) {
        if (channel.IsDetSaveFileOpened() == 0) {
            CreateDataFile(channel);
        }
        const ssize_t written = ::write(channel.GetDetSaveFileHandle(), record->data(), record->size());
        platform::Con().Printf("SaveDataProc write %d  bytes\n", static_cast<int>(written));
        if (written < 0) {
            platform::Con().Printf("SaveDataProc write error = %s\n", std::strerror(errno));
        }
    }
    // The hub counts the detectors whose saving run is under way; the file ends with the last of them.
    if (channel.GetSavingDetCount() == 0 && channel.IsDetSaveFileOpened() != 0) {
        channel.CloseDetSaveFile();
        platform::Con().Print("SaveDataProc CloseDetSaveFile\n");
    }
}

void CLogSaver::CreateDataFile(CChannel& channel) {
    std::string name;
    int fd = -1;
    OpenNewDataFile(name, fd);
    channel.SetDetSaveFileOpened(1);
    channel.SetDetSaveFileHandle(fd);
    channel.SetDetSaveFileName(name);
}

void CLogSaver::OpenNewDataFile(std::string& name, int& fd) {
    name.clear();
    fd = -1;
    std::optional<std::string> hostDir = files_ != nullptr ? files_->Resolve(kDataDir) : std::nullopt;
    if (!hostDir || !PathExists(*files_, kDataDir)) {
        platform::Con().Print("DIR not created\n");
        return;
    }
    DIR* dir = ::opendir(hostDir->c_str());
    if (dir == nullptr) {
        platform::Con().Printf("Ошибка при открытии каталога %s\n", kDataDir);
        return;
    }
    ::rewinddir(dir);
    uint32_t max = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        // A name with a sign counts 0: as a huge unsigned number it would wrap the next number round to 0
        // and the new file would truncate one already on the card.
        const int v = LeadingNumber(entry->d_name);
        if (v > 0 && static_cast<uint32_t>(v) > max) {
            max = static_cast<uint32_t>(v);
        }
    }
    if (errno != 0) {
        platform::Con().Printf("Ошибка при чтении каталога %s\n", kDataDir);
    }
    ::closedir(dir);
    name = std::to_string(max + 1);
    const std::string path = *hostDir + name + ".cnt";
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC, 0664);
}
