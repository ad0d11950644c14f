// The data saver's thread: channels' detector data taken under the lock and written to their files without.
#include "control/LogSaver.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "base/TextUtils.h"
#include "services/Log.h"
#include "model/MessageQueue.h"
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
    const auto pass = [this](bool last) {
        try {
            SavePass(last);
        } catch (...) {
            // The guard of the pass has already let mainMutex go.
            platform::Con().Print("LogSaver catch\n");
        }
    };
    uint64_t deadline = clock_->Now();
    while (!stop_.IsSet()) {
        pass(false);
        deadline += kPassMicros;
        if (!clock_->SleepUntil(deadline, stop_)) {
            break;
        }
    }
    // An orderly end: what was queued since the last pass reaches the card, and the open files are closed.
    pass(true);
}

void CLogSaver::SavePass(bool last) {
    if (mainMutex_ == nullptr || chrom_ == nullptr) {
        return;
    }
    std::vector<ChannelWork> works = TakeWork(last);
    for (ChannelWork& work : works) {
        WriteWork(work);
    }
    std::vector<int> orphans;
    if (!works.empty()) {
        std::lock_guard<platform::Mutex> guard(*mainMutex_);
        EndWork(works, orphans);
    }
    for (int fd : orphans) {
        files_->Sync(fd);
        lengths_.erase(fd);
        ::close(fd);
    }
}

std::vector<CLogSaver::ChannelWork> CLogSaver::TakeWork(bool last) {
    std::vector<ChannelWork> works;
    std::lock_guard<platform::Mutex> guard(*mainMutex_);
    if (log_ != nullptr) {
        log_->SetThreadMark(kActivityCode);
    }
    // While saving is off the queues wait for it to come on again; at the end its open files still close.
    const bool saving = chrom_->GetDataSaveEnable() != 0;
    if (!saving && !last) {
        return works;
    }
    for (uint16_t i = 0; i < chrom_->GetChannelsCount(); ++i) {
        CChannel& channel = chrom_->GetChannel(i);
        ChannelWork work;
        work.channel = channel.GetUniqueNumber();
        work.position = i;
        while (saving) {
            std::optional<std::string> record = channel.PopDetSaveData();
            if (!record) {
                break;
            }
            work.records.push_back(std::move(*record));
        }
        work.opened = channel.IsDetSaveFileOpened() != 0;
        work.fd = work.opened ? channel.GetDetSaveFileHandle() : -1;
        work.name = channel.GetDetSaveFileName();
        // The hub counts the detectors whose saving run is under way; the file ends with the last of them, or
        // with the unit. Every record of the run is in hand by now: the bus thread pushes under mainMutex too.
        work.ending = (last || channel.GetSavingDetCount() == 0) && (work.opened || !work.records.empty());
        if (work.opened || !work.records.empty()) {
            works.push_back(std::move(work));
        }
    }
    return works;
}

void CLogSaver::WriteWork(ChannelWork& work) {
    if (!work.opened && !work.records.empty()) {
        CreateDataFile(work);
    }
    for (const std::string& record : work.records) {
        if (work.fd < 0) {
            break;  // the run's data are not being saved, as was said when that began
        }
        WriteRecord(work, record);
    }
    // Each pass's records reach the medium before the next pass: a power cut loses at most one pass of a run,
    // not the run since it started.
    if (!work.ending && work.fd >= 0 && !work.records.empty() && !files_->Sync(work.fd)) {
        platform::Con().Printf("SaveDataProc sync error = %s\n", std::strerror(errno));
    }
    if (work.ending && work.fd >= 0) {
        if (!files_->Sync(work.fd)) {
            platform::Con().Printf("SaveDataProc sync error = %s\n", std::strerror(errno));
        }
        lengths_.erase(work.fd);
        ::close(work.fd);
        work.fd = -1;
    }
}

void CLogSaver::CreateDataFile(ChannelWork& work) {
    work.created = true;
    OpenNewDataFile(work.name, work.fd);
    if (work.fd < 0) {
        const int error = errno;
        work.failed = true;
        platform::Con().Printf("SaveDataProc: the data of channel %u are not saved: no data file (%s)\n",
                               work.channel, std::strerror(error));
        return;
    }
    lengths_[work.fd] = 0;
}

void CLogSaver::WriteRecord(ChannelWork& work, const std::string& record) {
    size_t written = 0;
    int error = 0;
    while (written < record.size()) {
        const ssize_t n = files_->WriteSome(work.fd, record.data() + written, record.size() - written);
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    uint64_t& length = lengths_[work.fd];
    if (error == 0) {
        length += record.size();
        platform::Con().Printf("SaveDataProc write %d  bytes\n", static_cast<int>(record.size()));
        return;
    }
    platform::Con().Printf("SaveDataProc write %d  bytes\n", -1);
    platform::Con().Printf("SaveDataProc write error = %s\n", std::strerror(error));
    // A record is in the file whole or not at all: a cut one would shift every record after it. The file
    // ends here, at the last whole record, flushed as at the end of a run.
    if (written != 0 && !files_->Truncate(work.fd, length)) {
        platform::Con().Printf("SaveDataProc truncate error = %s\n", std::strerror(errno));
    }
    files_->Sync(work.fd);
    const uint64_t kept = length;  // the map's entry goes with the descriptor
    lengths_.erase(work.fd);
    ::close(work.fd);
    work.fd = -1;
    work.failed = true;
    platform::Con().Printf("SaveDataProc: the data of channel %u are not saved: %s.cnt ends at %llu bytes\n",
                           work.channel, work.name.c_str(), static_cast<unsigned long long>(kept));
}

CChannel* CLogSaver::FindChannel(const ChannelWork& work) {
    if (work.position < chrom_->GetChannelsCount() &&
        chrom_->GetChannel(work.position).GetUniqueNumber() == work.channel) {
        return &chrom_->GetChannel(work.position);
    }
    for (uint16_t i = 0; i < chrom_->GetChannelsCount(); ++i) {
        if (chrom_->GetChannel(i).GetUniqueNumber() == work.channel) {
            return &chrom_->GetChannel(i);
        }
    }
    return nullptr;
}

void CLogSaver::EndWork(std::vector<ChannelWork>& works, std::vector<int>& orphans) {
    for (ChannelWork& work : works) {
        CChannel* channel = FindChannel(work);
        if (channel == nullptr) {
            // The channel went while its records were written: its file ends with it.
            if (work.fd >= 0) {
                orphans.push_back(work.fd);
            }
            continue;
        }
        if (work.created) {
            // Without a file the channel still counts as open (descriptor -1) until its run ends, so the run
            // does not try again at every pass, and nothing of it lands in another run's file.
            channel->SetDetSaveFileOpened(1);
            channel->SetDetSaveFileName(work.name);
        }
        if (work.created || work.failed) {
            channel->SetDetSaveFileHandle(work.fd);
        }
        if (work.failed && events_ != nullptr) {
            events_->Post(0, work.channel, kErrorSDCard);
        }
        if (work.ending) {
            // The descriptor was closed after its flush; the channel keeps the name for a restore.
            channel->ClearDetSaveFileHandle();
            channel->CloseDetSaveFile();
            platform::Con().Print("SaveDataProc CloseDetSaveFile\n");
        }
    }
}

void CLogSaver::OpenNewDataFile(std::string& name, int& fd) {
    name.clear();
    fd = -1;
    std::optional<std::string> hostDir = files_ != nullptr ? files_->Resolve(kDataDir) : std::nullopt;
    if (!hostDir || !PathExists(*files_, kDataDir)) {
        platform::Con().Print("DIR not created\n");
        errno = ENOENT;
        return;
    }
    DIR* dir = ::opendir(hostDir->c_str());
    if (dir == nullptr) {
        const int error = errno;
        platform::Con().Printf("Ошибка при открытии каталога %s\n", kDataDir);
        errno = error;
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
        // A name with a sign counts 0: as a huge unsigned number it would wrap the next number round to 0.
        const int v = LeadingNumber(entry->d_name);
        if (v > 0 && static_cast<uint32_t>(v) > max) {
            max = static_cast<uint32_t>(v);
        }
    }
    if (errno != 0) {
        platform::Con().Printf("Ошибка при чтении каталога %s\n", kDataDir);
    }
    ::closedir(dir);
    // A number whose file is there already (a scan cut short, a file made since) moves on to the next one:
    // an older run's data are never overwritten.
    for (uint32_t number = max + 1; number != 0; ++number) {
        name = std::to_string(number);
        fd = files_->CreateNew(std::string(kDataDir) + name + ".cnt");
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        name.clear();
        errno = error;
    }
}
