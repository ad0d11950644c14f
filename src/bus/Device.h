// The base of every internal board object, the board kinds and the device list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/Element.h"

// Board kinds as the boards report them in their hardware record and keep in the element type.
constexpr uint16_t kBoardAmplifier = 1;
constexpr uint16_t kBoardPowerModule = 2;
constexpr uint16_t kBoardGasModule = 3;
constexpr uint16_t kBoardFuncRegulator = 4;
constexpr uint16_t kBoardAmplifier5 = 5;
constexpr uint16_t kBoardAmplifier6 = 6;
constexpr uint16_t kBoardAux = 8;
constexpr uint16_t kBoardUnknown = 255;

class CAdapter;
class CBusSheduler;

// What the console and the lost list keep of a board removed after its reads kept failing.
struct LostBoardEntry {
    const char* consoleLine;
    // With subType, the name-dictionary key of the lost entry.
    uint32_t type;
    uint32_t subType;
    uint16_t number;
};

// What a board's turn in the scheduler's pass left to the scheduler.
enum class BoardTurn : uint8_t {
    // Nothing: the board was not served, or it checks its read errors itself.
    Done,
    // The scheduler checks the board's read errors and removes it when they are too many.
    CheckReadErrors,
    // The board took itself out of the device list; its place holds the next board now.
    Removed,
};

// Base of every internal board object: its identity from the hardware record, its bus address and the
// bookkeeping the scheduler and the start-up need. A board of unrecognised kind stays a plain CDevice, which
// the operations every kind has leave alone.
class CDevice : public CElement {
public:
    CDevice() = default;

    // ---- what every board kind does; the scheduler, the start-up and the removal call these ----
    // Start-up once the board is created: its kind's own start operation.
    virtual void Start() {}
    // The board's turn in the scheduler's pass, at `position` in the device list.
    virtual BoardTurn ServeCycle(CBusSheduler& /*sheduler*/, size_t /*position*/) { return BoardTurn::Done; }
    // Before the scheduler's first pass.
    virtual void PrepareForPasses() {}
    // The scheduler numbers the poll slots anew, board by board in list order (CBusSheduler::NextPollSlot).
    virtual void TakePollSlot(CBusSheduler& /*sheduler*/) {}
    // Takes the elements the board carries out of the model onto the removal list, before the board goes.
    virtual void RemoveElements(CAdapter& /*hub*/) {}
    // Whether the console shows the model again once the board has left the device list.
    virtual bool ShowsModelAfterRemoval() const { return false; }
    // The board's lost-list entry when its reads kept failing; asked before its elements go.
    virtual LostBoardEntry GetLostEntry(CAdapter& hub) const;
    // The true atmospheric pressure, or none to clear the offset: a board that reads the pressure takes the offset
    // that brings its reading there and answers true; a kind without a pressure reading answers false.
    virtual bool CalibrateAtmPressure(std::optional<float>) { return false; }
    // A PC connection begins afresh: the board forgets the states it last reported there, so its next frames
    // report them anew; a kind that reports none keeps nothing.
    virtual void ForgetSentTo(uint8_t /*connection*/) {}
    // The board's number among the gas boards, which gas modules and function regulators draw from one range;
    // none for another kind.
    virtual std::optional<uint32_t> GetGasBoardNumber() const { return std::nullopt; }
    // The address class (11-15) of the parameter rows that reach a board of this kind; 0 for none.
    uint32_t GetParamClass() const;

    void SetBoardUniqueNumber(uint32_t n) { boardUniqueNumber = n; }
    uint32_t GetBoardUniqueNumber() const { return boardUniqueNumber; }
    void SetSerialNumber(const std::string& serial) { SerialNumber = serial; }
    std::string GetSerialNumber() const { return SerialNumber; }
    void SetAddress(uint8_t a) { address = a; }
    uint8_t GetAddress() const { return address; }
    void SetHardVersion(uint16_t v) { HardVersion = v; }
    uint16_t GetHardVersion() const { return HardVersion; }
    void SetVersion(const std::string& v) { Version = v; }
    std::string GetVersion() const { return Version; }
    void SetShortVersion(const std::string& v) { shortVersion = v; }
    // A version text as the board reports it: kept whole, and when it is longer than `shortFrom` characters
    // its 10 characters from there become the short version (otherwise the short version stays).
    void TakeVersion(const std::string& text, size_t shortFrom);
    std::string GetShortVersion() const { return shortVersion; }
    // Once configured, a board stays configured.
    void SetConfigured() { configured = 1; }
    uint8_t IsConfigured() const { return configured; }
    void SetDevNumber(uint8_t n) { DevNumber = n; }
    uint8_t GetDevNumber() const { return DevNumber; }
    void IncReadErrors() { ++readErrors; }
    void ClearReadErrors() { readErrors = 0; }
    uint8_t GetReadErrors() const { return readErrors; }

private:
    std::string SerialNumber;
    uint32_t boardUniqueNumber = 1;
    std::string Version;
    std::string shortVersion;
    uint16_t HardVersion = 0;
    uint8_t address = 0;
    uint8_t DevNumber = 0;
    uint8_t readErrors = 0;
    uint8_t configured = 0;
};

// Every board object in creation order. The list owns its boards; a board erased from it goes on to the
// removal list. A board's position is its index for the hub.
using DeviceList = std::deque<std::unique_ptr<CDevice>>;

// The lowest number below `count` that `numberOf` gives for no board; `count` when every one is taken.
uint32_t LowestUnusedNumber(const DeviceList& list, uint32_t count,
                            const std::function<std::optional<uint32_t>(const CDevice&)>& numberOf);

// Lowest EqualNumber (0-65534) that no board of the kind has.
uint16_t GetFirstFreeEqualNumber(const DeviceList& list, uint16_t kind);
// Lowest DevNumber (0-254) that no board of the kind and subtype has.
uint8_t GetFirstFreeDevNumber(const DeviceList& list, uint16_t kind, uint16_t subType);
// Gas-board number for a new gas module (kind 3) or functional-regulator board (kind 4); the two kinds share
// one numbering, and all functional-regulator boards share one number.
uint16_t GetFirstFreeGasBoardNumber(const DeviceList& list, uint16_t kind);

// Stops every board before power-off or a rewrite of the unit's own firmware.
void StopAllDevices(DeviceList& list);
