// The boards' numbers (the lowest free ones, the gas boards'), the stop of every board, and what a board
// keeps of its version.
#include "bus/Device.h"

#include <vector>

#include "bus/CreateDevice.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "platform/Console.h"

namespace {

// Yields the board's gas-board number only when the board is a gas module, so a regulator's number
// is not counted by this one.
std::optional<uint32_t> GasModuleNumber(const CDevice& board) {
    return board.GetType() == kBoardGasModule ? board.GetGasBoardNumber() : std::nullopt;
}

// The same for a function regulator; every other kind yields none.
std::optional<uint32_t> FuncRegulatorNumber(const CDevice& board) {
    return board.GetType() == kBoardFuncRegulator ? board.GetGasBoardNumber() : std::nullopt;
}

// Each range's size doubles as the sign that none is free: EqualNumbers run 0-65534, DevNumbers
// 0-254, gas-board numbers 0-65534.
constexpr uint32_t kEqualNumbers = 65535;
constexpr uint32_t kDevNumbers = 255;
constexpr uint32_t kGasBoardNumbers = 65535;

}  // namespace

uint32_t LowestUnusedNumber(const DeviceList& list, uint32_t count,
                            const std::function<std::optional<uint32_t>(const CDevice&)>& numberOf) {
    std::vector<bool> used(count, false);
    for (const auto& board : list) {
        std::optional<uint32_t> n = numberOf(*board);
        // A board without a number, or with one at or above `count`, marks nothing, so it never
        // blocks the search.
        if (n && *n < count) {
            used[*n] = true;
        }
    }
    // Scans up from 0 to the first unmarked number: with boards at 0, 1 and 3 it answers 2; an
    // empty list answers 0, and a full range answers `count`.
    uint32_t n = 0;
    while (n < count && used[n]) {
        ++n;
    }
    return n;
}

uint16_t GetFirstFreeEqualNumber(const DeviceList& list, uint16_t kind) {
    const uint32_t n = LowestUnusedNumber(list, kEqualNumbers, [kind](const CDevice& board) -> std::optional<uint32_t> {
        if (board.GetType() == kind) {
            return board.GetEqualNumber();
        }
        return std::nullopt;
    });
    // When every number is taken, the console gets the error and the board gets 0.
    if (n == kEqualNumbers) {
        platform::Con().Print("ERROR: GetFirstFreeEqualNumber: Free EqualNumbers is empty\n");
        return 0;
    }
    return static_cast<uint16_t>(n);
}

// Numbers are kept per kind and subtype: amplifiers of subtype 2 at 0 and 1 give the next one 2,
// while the first of subtype 3 still gets 0.
uint8_t GetFirstFreeDevNumber(const DeviceList& list, uint16_t kind, uint16_t subType) {
    const uint32_t n = LowestUnusedNumber(list, kDevNumbers, [kind, subType](const CDevice& board) -> std::optional<uint32_t> {
        if (board.GetType() == kind && board.GetSubType() == subType) {
            return board.GetDevNumber();
        }
        return std::nullopt;
    });
    if (n == kDevNumbers) {
        platform::Con().Print("ERROR: GetFirstFreeDevNumber: Free DevNumbers is empty\n");
        return 0;
    }
    return static_cast<uint8_t>(n);
}

uint16_t GetFirstFreeGasBoardNumber(const DeviceList& list, uint16_t kind) {
    uint32_t n = kGasBoardNumbers;
    // A gas module avoids the numbers of gas modules and regulators alike: modules at 0 and 2 with
    // a regulator at 1 give 3.
    if (kind == kBoardGasModule) {
        n = LowestUnusedNumber(list, kGasBoardNumbers, [](const CDevice& board) {
            std::optional<uint32_t> number = GasModuleNumber(board);
            return number ? number : FuncRegulatorNumber(board);
        });
    } else if (kind == kBoardFuncRegulator) {
        // A regulator takes the number of the first regulator in the list; only when there is none
        // does it draw a new number from those no gas module uses.
        for (const auto& board : list) {
            if (std::optional<uint32_t> shared = FuncRegulatorNumber(*board)) {
                return static_cast<uint16_t>(*shared);
            }
        }
        n = LowestUnusedNumber(list, kGasBoardNumbers, GasModuleNumber);
    }
    // Any other kind leaves n at the range end, so it answers 0 after the error.
    if (n == kGasBoardNumbers) {
        platform::Con().Print("ERROR: GetFirstFreeGasBoardNumber: Free EqualNumbers is empty\n");
        return 0;
    }
    return static_cast<uint16_t>(n);
}

void StopAllDevices(DeviceList& list) {
    platform::Con().Printf("StopAllDevices i_DeviceList->size() = %d\n", static_cast<int>(list.size()));
    for (auto& board : list) {
        // Each kind's stop operation joins here with its board class (amplifier 1, power module 2, gas module
        // 3, functional regulator 4); kinds 5, 6, 8 and unrecognised boards are left as they are.
        switch (board->GetType()) {
            default:
                break;
        }
    }
    platform::Con().Print("StopAllDevices End\n");
}

// With shortFrom 4, "ABCDversion1.2.3" becomes the version and "version1.2" the short version; a
// text of at most 4 characters leaves the short version as it was.
void CDevice::TakeVersion(const std::string& text, size_t shortFrom) {
    static constexpr size_t kShortVersionLength = 10;
    Version = text;
    if (text.size() > shortFrom) {
        shortVersion = text.substr(shortFrom, kShortVersionLength);
    }
}

LostBoardEntry CDevice::GetLostEntry(CAdapter& /*hub*/) const {
    // The number shown is EqualNumber plus one, so the first board of a kind shows 1; the subtype
    // is 0 here.
    return {"RemoveDevice", GetParamClass(), 0, static_cast<uint16_t>(GetEqualNumber() + 1)};
}

uint32_t CDevice::GetParamClass() const { return BoardParamClass(GetType()); }
