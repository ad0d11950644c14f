// The simulated internal bus and the board base class its boards derive from, so the bus code runs on a PC
// and tests read what each board was sent.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/BusDevice.h"

namespace platform::sim {

// What a simulated board reports in its hardware record.
struct SimBoardRecord {
    uint32_t uniqueNumber = 0;
    std::string serial;        // up to 8 characters
    uint8_t kind = 0;
    uint8_t subType = 0;
    uint16_t hardVersion = 0;
    std::string name;          // up to 48 characters
};

// What its loader reports.
struct SimLoaderRecord {
    uint32_t flashSize = 0x20000;
    uint32_t eepromSize = 0x1000;
    std::string ident = "BOOT 1.0";  // up to 40 characters are read
};

// What a simulated board was sent, kept for the tests to read. The host program runs the simulation for days,
// so a record keeps the latest entries only: at its limit the older half goes.
constexpr size_t kSimRecordLimit = 4096;
template <typename Entry>
void KeepRecord(std::vector<Entry>& record, Entry entry) {
    if (record.size() >= kSimRecordLimit) {
        record.erase(record.begin(), record.begin() + kSimRecordLimit / 2);
    }
    record.push_back(std::move(entry));
}

// One board on the simulated bus. The bus answers the commands every board knows (reset, programming mode,
// loader and hardware information, addressing); a board kind answers its own commands, data writes and data
// reads through the hooks below. All hooks run under the bus's lock.
class SimBoard {
public:
    SimBoard(SimBoardRecord record, uint8_t address);
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;
    virtual ~SimBoard() = default;

    const SimBoardRecord& Record() const { return record_; }
    uint32_t UniqueNumber() const { return record_.uniqueNumber; }
    uint8_t Address() const { return address_.load(); }
    bool InProgrammingMode() const { return programming_.load(); }
    void SetLoaderRecord(SimLoaderRecord loader) { loader_ = std::move(loader); }

    // Polls that keep bit 0 (busy) of the status set after each command.
    void SetBusyPolls(int polls) { busyPolls_.store(polls); }
    // A board without application firmware: it runs its loader after every reset.
    void SetLoaderOnly(bool loaderOnly);

    // Fault knobs: the board stops answering anything; it never finishes a command; its data replies are cut
    // to at most `bytes` body bytes (negative: whole replies).
    void SetSilent(bool silent) { silent_.store(silent); }
    void SetStuckBusy(bool stuck) { stuckBusy_.store(stuck); }
    void SetReplyCut(int bytes) { replyCut_.store(bytes); }

    // The boot loader. A loader request with the board's key starts it (erasing takes kLoaderEraseMicros),
    // the length command announces the image, each data write is one block (writing it takes
    // kLoaderBlockMicros), acknowledged by an empty status reply; a block that comes while the loader is busy
    // is dropped. After the empty block, command 0xFB restarts the board at its address with the image's
    // version text; an image cut short, one whose trailer names another board, or the failure knob leave it
    // in its loader. A wrong key is refused: the board does not answer the next status poll.
    static constexpr uint64_t kLoaderEraseMicros = 300000;
    static constexpr uint64_t kLoaderBlockMicros = 2000;
    // The next `blocks` blocks are not acknowledged (negative: none is).
    void SetLoaderAcksWithheld(int blocks) { acksWithheld_.store(blocks); }
    // The loader refuses every image it receives.
    void SetLoaderFailsImage(bool fails) { failsImage_.store(fails); }
    bool InLoader() const { return loaderActive_.load(); }
    // The image of the last load, whole or not, and how many blocks the loader took.
    std::vector<uint8_t> LoadedImage() const;
    int LoaderBlocks() const { return loaderBlocks_.load(); }
    // The version text the board reports: the one of the last image it runs, else its own.
    std::string FirmwareVersion(const std::string& own) const;

protected:
    // A command of the board's own; args excludes the code.
    virtual void OnCommand(uint8_t /*code*/, const uint8_t* /*args*/, uint8_t /*length*/) {}
    virtual void OnDataWrite(const uint8_t* /*body*/, uint8_t /*length*/) {}
    // Fills the body of the board's pending data reply; answers its length.
    virtual uint8_t OnDataRead(uint8_t* /*body*/) { return 0; }
    // The board-specific status byte (the second byte of the status reply).
    virtual uint8_t SpecificStatus() { return 0; }
    // False when the board answers this status poll without its status word (an empty reply).
    virtual bool AnswersStatusWord() { return true; }
    // True once for a data reply the board built that never reached the driver (a lost reply).
    virtual bool ReplyLost() { return false; }
    virtual void OnReset() {}

private:
    friend class SimBus;

    bool Answers() const { return !silent_.load(); }
    uint64_t Now() const { return clock_ != nullptr ? clock_->Now() : 0; }
    void LoaderRequest(const uint8_t* args, uint8_t length);
    void LoaderCommand(uint8_t code, const uint8_t* args, uint8_t length);
    void LoaderBlock(const uint8_t* body, uint8_t length);
    // Fills the status reply while the loader runs; answers its length, or -1 for a poll left unanswered.
    int LoaderPoll(uint8_t* body);
    void FinishLoad();
    void Command(uint8_t code, const uint8_t* args, uint8_t length);
    uint8_t Status();
    uint8_t DataReply(uint8_t* body);
    std::vector<uint8_t> HardwareRecordBytes() const;
    std::vector<uint8_t> LoaderRecordBytes() const;

    const SimBoardRecord record_;
    SimLoaderRecord loader_;
    std::atomic<uint8_t> address_;
    std::atomic<bool> programming_{false};
    std::atomic<bool> loaderOnly_{false};
    std::atomic<int> busyPolls_{1};
    std::atomic<bool> silent_{false};
    std::atomic<bool> stuckBusy_{false};
    std::atomic<int> replyCut_{-1};
    int busyLeft_ = 0;
    bool selected_ = false;
    // A hardware or loader record waiting for the data read.
    std::vector<uint8_t> pending_;

    // The boot loader's state, changed under the bus's lock.
    Clock* clock_ = nullptr;
    std::atomic<bool> loaderActive_{false};
    std::atomic<int> acksWithheld_{0};
    std::atomic<bool> failsImage_{false};
    std::atomic<int> loaderBlocks_{0};
    bool refusePoll_ = false;
    bool blockAcknowledged_ = false;
    bool endBlockSeen_ = false;
    uint32_t announcedLength_ = 0;
    uint64_t loaderBusyUntil_ = 0;
    std::vector<uint8_t> image_;
    std::string firmwareVersion_;
};

// A board that knows only the commands every board knows, for tests and for kinds that have no model yet:
// it keeps what it was sent and answers data reads from a queue a test fills.
class ScriptedBoard : public SimBoard {
public:
    using SimBoard::SimBoard;

    void QueueReply(std::vector<uint8_t> body);
    void SetSpecificStatus(uint8_t status) { specificStatus_.store(status); }
    std::vector<std::vector<uint8_t>> Commands() const;
    std::vector<std::vector<uint8_t>> DataWrites() const;
    int ResetCount() const { return resets_.load(); }

protected:
    void OnCommand(uint8_t code, const uint8_t* args, uint8_t length) override;
    void OnDataWrite(const uint8_t* body, uint8_t length) override;
    uint8_t OnDataRead(uint8_t* body) override;
    uint8_t SpecificStatus() override { return specificStatus_.load(); }
    void OnReset() override { resets_.fetch_add(1); }

private:
    mutable std::mutex mutex_;
    std::deque<std::vector<uint8_t>> replies_;
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<std::vector<uint8_t>> dataWrites_;
    std::atomic<uint8_t> specificStatus_{0};
    std::atomic<int> resets_{0};
};

// One request the driver was given, as the request log keeps it: the bus clock's time, the address, the kind of
// exchange and, for a command write, its command code (0 for the other kinds).
enum class SimExchange : uint8_t { Command, DataWrite, StatusPoll, DataRead, TimeStamp };
struct SimBusRequest {
    uint64_t time = 0;
    uint8_t address = 0;
    SimExchange kind = SimExchange::Command;
    uint8_t code = 0;
    bool operator==(const SimBusRequest&) const = default;
};

// The internal bus with its boards, answering frames as the driver does: r = 0 for a completed exchange,
// 1 when no board answers at the address, 2 when several answer at once (or a frame is malformed).
class SimBus : public BusDevice {
public:
    explicit SimBus(Clock& clock) : BusDevice(clock), clock_(clock), powerOn_(clock.Now()) {}

    // Plugs a board in; it sits at the address its owner gave it.
    SimBoard& AddBoard(std::unique_ptr<SimBoard> board);
    // Null when no board has that unique number.
    SimBoard* FindBoard(uint32_t uniqueNumber);
    // The driver node is missing (Open fails).
    void SetOpenFails(bool fails) { openFails_.store(fails); }

    // Hot plug while the unit runs: an unplugged board stops answering (false when no board has that unique
    // number); a board plugged in waits at address 63, as every board without an address does.
    bool Unplug(uint32_t uniqueNumber);
    SimBoard& PlugIn(std::unique_ptr<SimBoard> board);
    // An unplugged board back on the bus, fresh at the waiting address (false when none has that number).
    bool PlugBack(uint32_t uniqueNumber);

    // The boards' millisecond time stamps read `millis` now (a unit that has run for weeks, near the wrap).
    void SetTimeStampNow(uint32_t millis);

    // The request log, off until a test switches it on (the host program runs for days).
    void SetRequestLogging(bool on);
    std::vector<SimBusRequest> RequestLog() const;
    void ClearRequestLog();

protected:
    int DoOpen() override;
    int DoWrite(const BusFrame& frame) override;
    int DoRead(BusFrame& frame) override;
    int DoReadTimeStamp(uint8_t address, uint32_t& stamp) override;

private:
    std::vector<SimBoard*> AnsweringAt(uint8_t address);
    int AddressCommand(uint8_t at, const uint8_t* body, uint8_t length);
    // Called with mutex_ held.
    void Note(uint8_t address, SimExchange kind, uint8_t code);

    Clock& clock_;
    mutable std::mutex mutex_;
    bool logging_ = false;
    std::vector<SimBusRequest> log_;
    std::vector<std::unique_ptr<SimBoard>> boards_;
    // Set by an address command that names its own address: the next status poll there is a selection.
    std::array<bool, 64> selecting_{};
    const uint64_t powerOn_;
    uint32_t stampOffset_ = 0;
    std::atomic<bool> openFails_{false};
};

}  // namespace platform::sim
