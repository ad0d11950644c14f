// The log object: the log files made at start-up and the activity mark each thread sets for a fault report.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/ActivityMark.h"

namespace platform {
class FileSystem;
}
class CExtSignals;

// The log object: creates the action and bus logs empty at start-up (nothing is ever written to them) and
// keeps the activity code of the thread that last began a pass, which the signal handler prints.
class CLog : public ActivityMark {
public:
    static constexpr const char* kActionLogPath = "/mnt/mmc/Logs/Action.log";
    static constexpr const char* kBusLogPath = "/mnt/mmc/Logs/Bus.log";

    CLog() = default;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;
    ~CLog();

    void SetFileSystem(const platform::FileSystem& files) { files_ = &files; }
    // Closes both logs and forgets the file system (the platform may end after this).
    void Close();
    void SetExtSignals(CExtSignals* signals) { extSignals = signals; }

    void OpenLogFiles();
    void CloseEventsLogFile();

    // Progress texts and bus trace lines are accepted and dropped.
    void AddEvent(const std::string&) {}
    void AddBusEvent(const std::string&) {}
    FILE* GetBusLogFile() const { return busLogFile; }

    void SetThreadMark(uint8_t code) override { threadMark.store(code, std::memory_order_relaxed); }
    uint8_t GetThreadMark() const { return threadMark.load(std::memory_order_relaxed); }

    int GetActionLogHandle() const { return actionLogHandle; }
    int GetBusLogHandle() const { return busLogHandle; }
    FILE* GetActionLogFile() const { return actionLogFile; }

private:
    void Open(const char* unitPath, int& handle, FILE*& file, const char* handleLine, const char* fileLine);

    int actionLogHandle = -1;
    FILE* actionLogFile = nullptr;
    int busLogHandle = -1;
    FILE* busLogFile = nullptr;
    CExtSignals* extSignals = nullptr;
    // Lock-free, so the signal handler may read it.
    std::atomic<uint8_t> threadMark{0};
    const platform::FileSystem* files_ = nullptr;
};
