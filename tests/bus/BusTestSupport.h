#pragma once

#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bus/BusCadr.h"
#include "services/Log.h"
#include "model/MessageQueue.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SteppingClock.h"

namespace bustest {

using SteppingClock = platform::sim::SteppingClock;

// A bus log that is open, so the traced exchanges build their lines; its files live in a scratch folder.
class OpenBusLog {
public:
    OpenBusLog() {
        char tmpl[] = "/tmp/bustest-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        files_ = std::make_unique<platform::DirectoryFileSystem>(root_);
        files_->MakeDirectories("/mnt/mmc/Logs");
        log.SetFileSystem(*files_);
        log.OpenLogFiles();
    }
    ~OpenBusLog() { std::filesystem::remove_all(root_); }

    CLog log;

private:
    std::string root_;
    std::unique_ptr<platform::DirectoryFileSystem> files_;
};

// "<prefix><number>", appended rather than concatenated (g++ 12 warns falsely on operator+ here).
inline std::string BoardText(const char* prefix, uint32_t number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

inline platform::sim::ScriptedBoard& AddBoard(platform::sim::SimBus& bus, uint32_t unique, uint8_t address,
                                              uint8_t kind = 3, uint8_t subType = 0) {
    platform::sim::SimBoardRecord record;
    record.uniqueNumber = unique;
    record.serial = BoardText("S", unique).substr(0, 8);
    record.kind = kind;
    record.subType = subType;
    record.hardVersion = static_cast<uint16_t>(0x100 + unique % 256);
    record.name = BoardText("Board ", unique);
    auto board = std::make_unique<platform::sim::ScriptedBoard>(record, address);
    return static_cast<platform::sim::ScriptedBoard&>(bus.AddBoard(std::move(board)));
}

// Takes every waiting event off the queue, oldest first.
inline std::vector<MessageRecord> DrainEvents(EventQueue& events) {
    std::vector<MessageRecord> all;
    MessageRecord record;
    while (GetMessageCount(events) > 0) {
        all.push_back(PopMessageRecord(events, record));
    }
    return all;
}

// A data reply holding `body`.
inline BusCadr ReplyRecord(const std::vector<uint8_t>& body) {
    BusCadr cadr;
    cadr.Length = static_cast<uint8_t>(body.size());
    std::copy(body.begin(), body.end(), cadr.Body);
    return cadr;
}

}  // namespace bustest
