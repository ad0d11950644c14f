#pragma once

#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Threads.h"

namespace platform {
class FileSystem;
class Mutex;
}  // namespace platform
class CChannel;
class CChromatograph;
class CLog;

// The detector data saver: its thread SaveDataProc empties the channels' data queues into numbered data
// files on the card every 30 s, one file per channel and saving run.
class CLogSaver {
public:
    static constexpr uint64_t kPassMicros = 30000000;
    static constexpr uint8_t kActivityCode = 9;
    static constexpr const char* kDataDir = "/mnt/mmc/Data/";

    CLogSaver() = default;
    CLogSaver(const CLogSaver&) = delete;
    CLogSaver& operator=(const CLogSaver&) = delete;
    ~CLogSaver() { Stop(); }

    void SetLog(CLog* log) { log_ = log; }
    void SetChrom(CChromatograph* chromatograph) { chrom_ = chromatograph; }
    void SetMainMutex(platform::Mutex* mutex) { mainMutex_ = mutex; }
    platform::Mutex* GetMainMutex() const { return mainMutex_; }
    // Where the card lives, the clock the thread sleeps on and the threads it starts on.
    void SetPlatform(const platform::FileSystem& files, platform::Clock& clock, platform::Threads& threads) {
        files_ = &files;
        clock_ = &clock;
        threads_ = &threads;
    }

    void Start();
    // Ends SaveDataProc and waits for it (the host program's end and the tests).
    void Stop();

    // One pass of SaveDataProc, mainMutex taken.
    void SavePass();
    // Opens the next data file and attaches it to the channel; without a file the channel still counts as
    // open (descriptor -1), so its blocks fail to write instead of landing anywhere else.
    void CreateDataFile(CChannel& channel);
    // The next free number's file: its name (the number alone) and descriptor (-1 when none was opened).
    void OpenNewDataFile(std::string& name, int& fd);

private:
    void SaveDataProc();
    void SaveChannel(CChannel& channel);

    CLog* log_ = nullptr;
    CChromatograph* chrom_ = nullptr;
    platform::Mutex* mainMutex_ = nullptr;
    const platform::FileSystem* files_ = nullptr;
    platform::Clock* clock_ = nullptr;
    platform::Threads* threads_ = nullptr;
    platform::Thread thread_;
    platform::StopToken stop_;
};
