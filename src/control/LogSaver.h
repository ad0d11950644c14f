// The detector data saver, whose thread empties the channels' data queues into numbered data files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Threads.h"
#include "services/DataFiles.h"

namespace platform {
class FileSystem;
class Mutex;
}  // namespace platform
class CChannel;
class CChromatograph;
class CLog;
class EventQueue;

// The detector data saver: its thread SaveDataProc empties the channels' data queues into numbered data
// files on the card every 30 s, one file per channel and saving run. The records are taken off the queues
// under mainMutex and written after it is let go, so a slow or full card never stalls the model; a file is
// flushed to the card after every pass that wrote to it (a power cut loses at most the last pass) and when
// its run ends or the saver stops (its last pass writes what is queued and closes every open file, so an
// orderly end loses nothing). A file holds whole records only: when the
// card fills, the file ends at the last whole record, and the rest of the run is not saved, which the
// console and the channel's error notice say once.
class CLogSaver {
public:
    static constexpr uint64_t kPassMicros = 30000000;
    static constexpr uint8_t kActivityCode = 9;
    static constexpr const char* kDataDir = kDetectorDataDir;
    // The error the channel is marked with when its data are not being saved.
    static constexpr uint32_t kErrorSDCard = 1490;

    CLogSaver() = default;
    CLogSaver(const CLogSaver&) = delete;
    CLogSaver& operator=(const CLogSaver&) = delete;
    ~CLogSaver() { Stop(); }

    void SetLog(CLog* log) { log_ = log; }
    void SetChrom(CChromatograph* chromatograph) { chrom_ = chromatograph; }
    void SetMainMutex(platform::Mutex* mutex) { mainMutex_ = mutex; }
    // Where the channels' error notices go.
    void SetEvents(EventQueue* events) { events_ = events; }
    platform::Mutex* GetMainMutex() const { return mainMutex_; }
    // Where the card lives, the clock the thread sleeps on and the threads it starts on.
    void SetPlatform(const platform::FileSystem& files, platform::Clock& clock, platform::Threads& threads) {
        files_ = &files;
        clock_ = &clock;
        threads_ = &threads;
    }

    void Start();
    // Ends SaveDataProc after its last pass and waits for it (the unit's orderly end and the tests).
    void Stop();

    // One pass of SaveDataProc; takes mainMutex itself, twice, and writes between. The `last` pass, at the
    // end, also ends the files of the runs still under way, flushed and closed.
    void SavePass(bool last = false);
    // The next free number's file, created new (a name already taken moves on to the next number): its name
    // (the number alone) and descriptor (-1 when none was created, errno telling why).
    void OpenNewDataFile(std::string& name, int& fd);

private:
    // One channel's share of a pass, taken under mainMutex and written without it.
    struct ChannelWork {
        uint32_t channel = 0;    // the channel's unique number
        uint16_t position = 0;   // where it was in the list
        std::vector<std::string> records;
        bool opened = false;     // the channel had its file (or its failed file) before the pass
        bool created = false;    // a file was made for it in this pass
        bool failed = false;     // its data stopped being saved in this pass
        bool ending = false;     // its saving run is over: the file ends in this pass
        int fd = -1;
        std::string name;
    };

    void SaveDataProc();
    // Under mainMutex: the records and the file state of every channel with something to do.
    std::vector<ChannelWork> TakeWork(bool last);
    // Without the lock: creates the file when the channel has none and writes the records.
    void WriteWork(ChannelWork& work);
    // Creates the run's next data file; on failure says why, once.
    void CreateDataFile(ChannelWork& work);
    // Writes one record whole; on failure ends the file at the last whole record and says so, once.
    void WriteRecord(ChannelWork& work, const std::string& record);
    // Under mainMutex: attaches new files, marks failures, ends finished runs.
    void EndWork(std::vector<ChannelWork>& works, std::vector<int>& orphans);
    CChannel* FindChannel(const ChannelWork& work);

    CLog* log_ = nullptr;
    CChromatograph* chrom_ = nullptr;
    platform::Mutex* mainMutex_ = nullptr;
    EventQueue* events_ = nullptr;
    const platform::FileSystem* files_ = nullptr;
    platform::Clock* clock_ = nullptr;
    platform::Threads* threads_ = nullptr;
    platform::Thread thread_;
    platform::StopToken stop_;
    // Bytes in each open data file, by descriptor: a record cut short is taken back to here. Only the
    // saver's thread touches it.
    std::map<int, uint64_t> lengths_;
};
