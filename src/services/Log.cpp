// The log files opened and closed on the card.
#include "services/Log.h"

#include <unistd.h>

#include <cerrno>

#include "platform/Console.h"
#include "platform/FileSystem.h"

CLog::~CLog() { Close(); }

void CLog::Close() {
    CloseEventsLogFile();
    if (busLogFile != nullptr) {
        std::fclose(busLogFile);
    } else if (busLogHandle != -1) {
        ::close(busLogHandle);
    }
    busLogFile = nullptr;
    busLogHandle = -1;
    files_ = nullptr;
}

void CLog::Open(const char* unitPath, int& handle, FILE*& file, const char* handleLine, const char* fileLine) {
    file = nullptr;
    handle = -1;
    if (files_ == nullptr) {
        return;
    }
    handle = files_->OpenLogFile(unitPath);
    if (handle == -1) {
        // A missing folder (no card) is no news; something else in the log's place is, as nothing is kept.
        if (errno == EINVAL || errno == EISDIR) {
            platform::Con().Printf("%s is no plain file: the log is not kept\n", unitPath);
        }
        return;
    }
    platform::Con().Printf("%s\n", handleLine);
    file = ::fdopen(handle, "w");
    if (file != nullptr) {
        platform::Con().Printf("%s\n", fileLine);
    }
}

void CLog::OpenLogFiles() {
    Open(kActionLogPath, actionLogHandle, actionLogFile, "OpenEventsLogHandle: opened", "OpenEventsLogFile: opened");
    Open(kBusLogPath, busLogHandle, busLogFile, "OpenBusLogHandle: opened", "OpenBusLogFile: opened");
}

void CLog::CloseEventsLogFile() {
    if (actionLogHandle == -1) {
        return;
    }
    if (actionLogFile != nullptr) {
        std::fflush(actionLogFile);
        ::fsync(actionLogHandle);
        std::fclose(actionLogFile);
        actionLogFile = nullptr;
    } else {
        ::fsync(actionLogHandle);
        ::close(actionLogHandle);
    }
    // The descriptor is closed; keep the field from being closed twice.
    actionLogHandle = -1;
}
