// Numbers of the elements the panel makes (virtual devices) and of the boards of the gas system and power
// modules, with the names that follow from them.
#include <functional>
#include <optional>
#include <vector>

#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "model/ElementNames.h"
#include "control/ElementRetiring.h"
#include "control/Numbering.h"
#include "instrument/Panel.h"
#include "accessories/ExtDev.h"
#include "model/Chromatograph.h"
#include "model/Clapan.h"
#include "model/GasIndicator.h"
#include "model/InPort.h"
#include "model/Injector.h"
#include "model/Tap.h"
#include "model/Vaporizer.h"
#include "platform/Console.h"
#include "regulation/Detector.h"
#include "regulation/Regulator.h"
#include "model/LangStringNumbers.h"

namespace {

constexpr uint8_t kLastNumber = 254;
// Physical numbers of virtual taps are searched from 200 upward.
constexpr uint8_t kFirstVirtualTapPhysNumber = 200;
constexpr uint8_t kVirtualInjectorType = 5;
constexpr uint8_t kVirtualInPortType = 6;
// Names number elements as board × 6 + slot + 1; for example, board 2, slot 3 gives 16.
constexpr uint8_t kSlotsPerGasBoard = 6;
// Gas boards whose numbers the start-up compares.
constexpr size_t kMaxResolvedGasBoards = 64;

// Language strings of the names.

// Parameters and notices.
constexpr uint32_t kParamInPort = 163;
constexpr uint32_t kParamChannel = 122;
constexpr uint32_t kParamBoardNumber = 773;
constexpr uint32_t kParamBoardsChanged = 30;

// The lowest number from `first` to 254 for which `used` is false; kNoNumber, after `message`, when every
// one is used.
uint8_t FirstFree(uint8_t first, const std::function<bool(uint8_t)>& used, const char* message) {
    // A 32-bit counter lets the loop end after 254 without wrapping the 8-bit range. Example: from
    // 0 with 0, 1 and 3 used, the result is 2.
    for (uint32_t candidate = first; candidate <= kLastNumber; ++candidate) {
        if (!used(static_cast<uint8_t>(candidate))) {
            return static_cast<uint8_t>(candidate);
        }
    }
    // Reached only when every number from `first` to 254 is taken; the message is printed before
    // the result is returned.
    platform::Con().Printf("%s\n", message);
    return CPanel::kNoNumber;
}

// Whether some element of a kind of the chromatograph answers true.
template <typename T>
bool AnyOf(uint16_t count, T* (CChromatograph::*get)(uint16_t), CChromatograph& chrom,
           const std::function<bool(const T&)>& test) {
    // Null elements are skipped, never tested.
    for (uint16_t i = 0; i < count; ++i) {
        const T* element = (chrom.*get)(i);
        if (element != nullptr && test(*element)) {
            return true;
        }
    }
    return false;
}

// The lowest virtual number that no element of the kind with that virtual type carries.
template <typename T>
uint8_t FirstFreeVirtualNumber(CChromatograph& chrom, uint16_t count, T* (CChromatograph::*get)(uint16_t),
                               uint8_t virtualType, const char* message) {
    // Only elements with the same virtual type block a number, so two kinds can both use 0.
    return FirstFree(
        0,
        [&](uint8_t n) {
            return AnyOf<T>(count, get, chrom, [&](const T& element) {
                return element.GetVirtualType() == virtualType && element.GetVirtualNumber() == n;
            });
        },
        message);
}

void SetBothNames(CElement& element, const std::string& name) {
    element.SetName(name);
    element.SetPanelName(name);
}

// Orders regulators by board number, then by position on the board; two regulators with equal
// pairs are neither before nor after each other.
bool IsBefore(const CRegulator& a, const CRegulator& b) {
    return a.GetBoardNumber() < b.GetBoardNumber() ||
           (a.GetBoardNumber() == b.GetBoardNumber() && a.GetNumberOnBoard() < b.GetNumberOnBoard());
}

template <typename Board>
std::vector<Board*> BoardsOfKind(DeviceList* list, uint16_t kind) {
    std::vector<Board*> boards;
    if (list != nullptr) {
        for (const auto& device : *list) {
            if (device->GetType() == kind) {
                if (auto* board = dynamic_cast<Board*>(device.get())) {
                    boards.push_back(board);
                }
            }
        }
    }
    return boards;
}

constexpr int kAnyPosition = -1;

// Whether a gas module has the number, or a functional-regulator board at the position (at any position
// for kAnyPosition).
bool IsGasBoardNumberUsed(DeviceList* list, uint8_t number, int position) {
    for (const CGasModule* board : BoardsOfKind<CGasModule>(list, kBoardGasModule)) {
        if (board->GetBoardNumber() == number) {
            return true;
        }
    }
    for (const CFuncRegulator* board : BoardsOfKind<CFuncRegulator>(list, kBoardFuncRegulator)) {
        if (board->GetBoardNumber() == number && (position == kAnyPosition || board->GetPhysicalNumber() == position)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A number is taken only by external devices whose subtype equals `kind`.
uint8_t CPanel::GetFirstFreeManualEDVirtualNumber(uint8_t kind) {
    return FirstFree(
        0,
        [&](uint8_t n) {
            return AnyOf<CExtDev>(chrom->GetExtDevsCount(), &CChromatograph::GetExtDev, *chrom, [&](const CExtDev& d) {
                return d.GetSubType() == kind && d.GetVirtualNumber() == n;
            });
        },
        "ERROR: CPanel::GetFirstFreeManualEDVirtualNumber() Numbers is over");
}

// Only taps that are not on a board block a number, searched from 200.
uint8_t CPanel::GetFirstFreeVirtualTapPhysNumber() {
    return FirstFree(
        kFirstVirtualTapPhysNumber,
        [&](uint8_t n) {
            return AnyOf<CTap>(chrom->GetTapsCount(), &CChromatograph::GetTap, *chrom, [&](const CTap& t) {
                return t.GetVirtualType() != TAP_BOARD && t.GetPhysicalNumber() == n;
            });
        },
        "ERROR: CPanel::GetFirstFreeVirtualTapPhysNumber() Numbers is over");
}

uint8_t CPanel::GetFirstFreeVirtualTapNumber(uint8_t virtualType) {
    return FirstFreeVirtualNumber(*chrom, chrom->GetTapsCount(), &CChromatograph::GetTap, virtualType,
                                  "ERROR: CPanel::GetFirstFreeVirtualTapNumber() Numbers is over");
}

uint8_t CPanel::GetFirstFreeVirtualGINumber(uint8_t virtualType) {
    return FirstFreeVirtualNumber(*chrom, chrom->GetGasIndicatorsCount(), &CChromatograph::GetGasIndicator,
                                  virtualType, "ERROR: CPanel::GetFirstFreeVirtualGINumber() Numbers is over");
}

uint8_t GetFirstFreeVirtualInjectorNumber(CChromatograph& chrom, uint8_t virtualType) {
    return FirstFreeVirtualNumber(chrom, chrom.GetInjectorsCount(), &CChromatograph::GetInjector, virtualType,
                                  "ERROR: CPanel::GetFirstFreeVirtualInjectorNumber() Numbers is over");
}

uint8_t GetFirstFreeVirtualInPortNumber(CChromatograph& chrom, uint8_t virtualType) {
    return FirstFreeVirtualNumber(chrom, chrom.GetInPortsCount(), &CChromatograph::GetInPort, virtualType,
                                  "ERROR: CPanel::GetFirstFreeVirtualInPortNumber() Numbers is over");
}

// Takes the lowest free virtual number of type 6 and shows it one-based, so number 0 is named 1.
// Returns null when the numbers run out; otherwise returns the element found at the position that
// AddInPort reports.
CInPort* CPanel::CreateVirtualInPort() {
    const uint8_t number = GetFirstFreeVirtualInPortNumber(*chrom, kVirtualInPortType);
    if (number == kNoNumber) {
        return nullptr;
    }
    auto* inPort = new CInPort();
    inPort->SetVirtualType(kVirtualInPortType);
    inPort->SetVirtualNumber(number);
    inPort->SetType(TYPE_INPORT);
    inPort->SetSubType(0);
    inPort->SetName(NumberedName(kLangInPort, number + 1u));
    inPort->SetPanelName(NumberedName(kLangInPortPanel, number + 1u));
    return chrom->GetInPort(chrom->AddInPort(inPort));
}

// Gives the injector the lowest free virtual number of type 5, reuses an in-port with that virtual
// number or creates one, adds the injector, and then puts the in-port's vaporizer and tap into the
// injector's channel. Returns null when either the injector numbers or the in-port numbers run
// out.
CInjector* CPanel::CreateVirtualInjector() {
    const uint8_t number = GetFirstFreeVirtualInjectorNumber(*chrom, kVirtualInjectorType);
    if (number == kNoNumber) {
        return nullptr;
    }
    CInPort* inPort = nullptr;
    // The match is by virtual number alone, and the search stops at the first hit.
    for (uint16_t i = 0; i < chrom->GetInPortsCount() && inPort == nullptr; ++i) {
        CInPort* candidate = chrom->GetInPort(i);
        if (candidate != nullptr && candidate->GetVirtualNumber() == number) {
            inPort = candidate;
        }
    }
    if (inPort == nullptr) {
        inPort = CreateVirtualInPort();
        if (inPort == nullptr) {
            return nullptr;
        }
        // Only a newly created in-port is announced.
        NotifyChanged(0, inPort->GetUniqueNumber(), kParamInPort, 0, 0, 0);
    }
    auto* injector = new CInjector();
    injector->SetVirtualType(kVirtualInjectorType);
    injector->SetVirtualNumber(number);
    injector->SetType(TYPE_INJ);
    injector->SetSubType(0);
    SetBothNames(*injector, NumberedName(kLangInjector, number + 1u));
    injector->SetInPort(inPort);
    const uint16_t position = chrom->AddInjector(injector);
    // What feeds the in-port serves the injector's channel too.
    CChannel* channel = chrom->GetChannelByElement(injector->GetUniqueNumber());
    CElement* feeders[] = {inPort->GetVaporizer(), inPort->GetTap()};
    for (CElement* feeder : feeders) {
        if (feeder != nullptr && channel != nullptr) {
            if (!channel->HasElement(feeder->GetUniqueNumber())) {
                channel->AddElement(feeder);
            }
            // The notice goes out for each feeder, even one the channel already held.
            NotifyChanged(0, feeder->GetUniqueNumber(), kParamChannel, 0, 0, 0);
        }
    }
    return chrom->GetInjector(position);
}

// Finds the first other detector with the same subtype and number as `detector`, gives it the
// lowest number that no other detector of that subtype has, and renames it one-based. It returns
// after the first renumbering, so one call fixes one clash. Example: with `detector` at 0 and a
// third at 1, the clashing one gets 2 and is named 3.
void CPanel::RenumberDetector(const CDetector& detector, uint16_t langString) {
    for (uint16_t i = 0; i < chrom->GetDetectorsCount(); ++i) {
        CDetector* other = chrom->GetDetector(i);
        if (other == nullptr || other->GetUniqueNumber() == detector.GetUniqueNumber() ||
            other->GetSubType() != detector.GetSubType() ||
            other->GetDetectorNumber() != detector.GetDetectorNumber()) {
            continue;
        }
        // When all numbers 0 to 254 are taken, the detector keeps its number.
        for (uint32_t candidate = 0; candidate <= kLastNumber; ++candidate) {
            const bool used = AnyOf<CDetector>(chrom->GetDetectorsCount(), &CChromatograph::GetDetector, *chrom,
                                               [&](const CDetector& d) {
                                                   return &d != other && d.GetSubType() == other->GetSubType() &&
                                                          d.GetDetectorNumber() == candidate;
                                               });
            if (!used) {
                other->SetDetectorNumber(static_cast<uint8_t>(candidate));
                SetBothNames(*other, NumberedName(langString, candidate + 1));
                return;
            }
        }
    }
}

// Equal number is how many regulators sort before this one by board and position; type number
// counts only those with the same channel count. Example: A(board 0, pos 0, 2 ch), B(0, 1, 1 ch),
// C(1, 0, 2 ch) give C equal number 2 and type number 1.
void NumberRegulators(CChromatograph& chrom) {
    const uint16_t count = chrom.GetRegulatorsCount();
    for (uint16_t i = 0; i < count; ++i) {
        CRegulator* regulator = chrom.GetRegulator(i);
        uint32_t before = 0;
        uint32_t beforeSameCount = 0;
        for (uint16_t j = 0; j < count; ++j) {
            const CRegulator* other = chrom.GetRegulator(j);
            if (IsBefore(*other, *regulator)) {
                ++before;
                if (other->GetChannelCount() == regulator->GetChannelCount()) {
                    ++beforeSameCount;
                }
            }
        }
        regulator->SetEqualNumber(before);
        // Counts above 255 wrap in the cast.
        regulator->SetTypeNumber(static_cast<uint8_t>(beforeSameCount));
    }
}

// The earliest regulator at each board and position is kept; every later one sharing that pair is
// removed and handed to Retire.
void RemoveDuplicateRegulators(CPanel& panel) {
    CChromatograph* chrom = panel.GetChrom();
    for (uint16_t i = 0; i < chrom->GetRegulatorsCount(); ++i) {
        const CRegulator* kept = chrom->GetRegulator(i);
        // `j` advances only when nothing was removed, because removal shifts the next regulator
        // into index `j`.
        for (uint16_t j = 0; j < chrom->GetRegulatorsCount();) {
            CRegulator* other = chrom->GetRegulator(j);
            if (other != kept && other->GetBoardNumber() == kept->GetBoardNumber() &&
                other->GetNumberOnBoard() == kept->GetNumberOnBoard()) {
                Retire(panel, chrom->RemoveRegulator(other));
                // The list closed up; a removal before `kept` moved it down one.
                if (j < i) {
                    --i;
                }
            } else {
                ++j;
            }
        }
    }
}

namespace {

// The search covers all positions, so any gas board's number counts as used.
uint8_t GetFirstFreeGMNumber(DeviceList* deviceList) {
    return FirstFree(
        0, [&](uint8_t n) { return IsGasBoardNumberUsed(deviceList, n, kAnyPosition); },
        "ERR CPanel::GetFirstFreeGMNumber");
}

// Gas modules block numbers everywhere; functional regulators block them only at `position`.
uint8_t GetFirstFreeGMNumberForPosition(DeviceList* deviceList, uint8_t position) {
    return FirstFree(
        0, [&](uint8_t n) { return IsGasBoardNumberUsed(deviceList, n, position); },
        "ERR CPanel::GetFirstFreeGMNumber");
}

}  // namespace

void CPanel::NotifyBoardNumber(const CDevice& board) {
    // The notice carries the board's parameter class and equal number.
    NotifyChanged(board.GetParamClass(), board.GetEqualNumber(), kParamBoardNumber, 0, 0, 0);
}

// The given gas module keeps its number. Other gas modules holding it move to the lowest number
// free at every position, and functional-regulator boards holding it move to the lowest number
// free at their own position. Afterwards the regulators take their new board numbers and names,
// and one notice reports the change. The given module still holds `taken`, so that number is never
// handed out.
void CPanel::MoveGMBoardNumbers(const CGasModule& gasModule) {
    NumberRegulators(*chrom);
    const uint8_t taken = gasModule.GetBoardNumber();
    for (CGasModule* other : BoardsOfKind<CGasModule>(deviceList, kBoardGasModule)) {
        if (other->GetAddress() != gasModule.GetAddress() && other->GetBoardNumber() == taken) {
            const uint8_t number = GetFirstFreeGMNumber(deviceList);
            if (number != kNoNumber) {
                other->SetBoardNumber(number);
                NotifyBoardNumber(*other);
            }
        }
    }
    for (CFuncRegulator* board : BoardsOfKind<CFuncRegulator>(deviceList, kBoardFuncRegulator)) {
        if (board->GetBoardNumber() == taken) {
            const uint8_t number = GetFirstFreeGMNumberForPosition(deviceList, board->GetPhysicalNumber());
            if (number != kNoNumber) {
                board->SetBoardNumber(number);
                NotifyBoardNumber(*board);
            }
        }
    }
    RefreshRegulatorBoards(*chrom, deviceList);
    NotifyChanged(TYPE_NULL, 0, kParamBoardsChanged, 0, 0, 0);
}

// Mirrors MoveGMBoardNumbers, but only functional-regulator boards at the same physical position
// clash; every gas module that holds the number moves.
void CPanel::MoveGasBoardNumbers(const CFuncRegulator& funcRegulator) {
    NumberRegulators(*chrom);
    const uint8_t taken = funcRegulator.GetBoardNumber();
    for (CFuncRegulator* other : BoardsOfKind<CFuncRegulator>(deviceList, kBoardFuncRegulator)) {
        if (other->GetAddress() != funcRegulator.GetAddress() && other->GetBoardNumber() == taken &&
            other->GetPhysicalNumber() == funcRegulator.GetPhysicalNumber()) {
            const uint8_t number = GetFirstFreeGMNumberForPosition(deviceList, other->GetPhysicalNumber());
            if (number != kNoNumber) {
                other->SetBoardNumber(number);
                NotifyBoardNumber(*other);
            }
        }
    }
    for (CGasModule* board : BoardsOfKind<CGasModule>(deviceList, kBoardGasModule)) {
        if (board->GetBoardNumber() == taken) {
            const uint8_t number = GetFirstFreeGMNumber(deviceList);
            if (number != kNoNumber) {
                board->SetBoardNumber(number);
                NotifyBoardNumber(*board);
            }
        }
    }
    RefreshRegulatorBoards(*chrom, deviceList);
    NotifyChanged(TYPE_NULL, 0, kParamBoardsChanged, 0, 0, 0);
}

// Each regulator takes its number from the first listed device whose board unique number matches
// and whose kind fits. Its name becomes board × 6 + position + 1; for example, board 1, position 2
// gives 9.
void RefreshRegulatorBoards(CChromatograph& chrom, const DeviceList* deviceList) {
    if (deviceList == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < chrom.GetRegulatorsCount(); ++i) {
        CRegulator* regulator = chrom.GetRegulator(i);
        for (const auto& device : *deviceList) {
            if (device->GetBoardUniqueNumber() != regulator->GetUniqueNumber()) {
                continue;
            }
            // A function regulator's board, or a one-channel regulator's gas module.
            const std::optional<uint32_t> boardNumber = device->GetGasBoardNumber();
            const bool fits = (regulator->IsFuncRegulator() && device->GetType() == kBoardFuncRegulator) ||
                              (regulator->GetChannelCount() == 1 && device->GetType() == kBoardGasModule);
            // A device without a gas board number, or of the wrong kind, is passed over and the
            // search goes on.
            if (!boardNumber.has_value() || !fits) {
                continue;
            }
            regulator->SetBoardNumber(static_cast<uint8_t>(*boardNumber));
            SetBothNames(*regulator, std::to_string(regulator->GetBoardNumber() * kSlotsPerGasBoard +
                                                    regulator->GetNumberOnBoard() + 1));
            break;
        }
    }
}

// Walks the gas modules and functional regulators in list order. A board whose number an earlier
// board already showed calls the move, so this board keeps the number and the boards before it are
// renumbered.
void ResolveGasBoardNumbers(CPanel& panel) {
    DeviceList* deviceList = panel.GetDeviceList();
    if (deviceList == nullptr) {
        return;
    }
    std::vector<uint8_t> seen;
    // By position: a move renumbers boards but never changes the list.
    for (size_t i = 0; i < deviceList->size(); ++i) {
        CDevice* device = (*deviceList)[i].get();
        auto* gasModule = device->GetType() == kBoardGasModule ? dynamic_cast<CGasModule*>(device) : nullptr;
        auto* funcRegulator =
            device->GetType() == kBoardFuncRegulator ? dynamic_cast<CFuncRegulator*>(device) : nullptr;
        if (gasModule == nullptr && funcRegulator == nullptr) {
            continue;
        }
        const uint8_t number = gasModule != nullptr ? gasModule->GetBoardNumber() : funcRegulator->GetBoardNumber();
        // The move runs once for each recorded copy of the number.
        for (uint8_t entry : seen) {
            if (entry != number) {
                continue;
            }
            if (gasModule != nullptr) {
                panel.MoveGMBoardNumbers(*gasModule);
            } else {
                panel.MoveGasBoardNumbers(*funcRegulator);
            }
        }
        if (seen.size() < kMaxResolvedGasBoards) {
            seen.push_back(number);
        }
    }
}

// A power module set to 0 or 1 puts every other power module on the other of the two; a number
// above 1 moves none. Either way, tap and valve names are rebuilt and the notice is sent.
void CPanel::PairPowerModuleNumbers(const CPowerModule& powerModule) {
    const uint8_t number = powerModule.GetBoardNumber();
    for (CPowerModule* other : BoardsOfKind<CPowerModule>(deviceList, kBoardPowerModule)) {
        if (other->GetAddress() == powerModule.GetAddress() || number > 1) {
            continue;
        }
        other->SetBoardNumber(number == 0 ? 1 : 0);
        NotifyBoardNumber(*other);
    }
    RenamePowerModuleValves(*chrom, deviceList);
    NotifyChanged(TYPE_NULL, 0, kParamBoardsChanged, 0, 0, 0);
}

// For each power module, the board taps and valves with its board number are renamed as board × 6
// + physical number + 1; for example, board 1, physical 0 gives 7.
void RenamePowerModuleValves(CChromatograph& chrom, DeviceList* deviceList) {
    for (const CPowerModule* module : BoardsOfKind<CPowerModule>(deviceList, kBoardPowerModule)) {
        const uint32_t board = module->GetBoardNumber();
        for (uint16_t i = 0; i < chrom.GetTapsCount(); ++i) {
            CTap* tap = chrom.GetTap(i);
            // Virtual taps and multi-position valves carry board number 0 without sitting on a board.
            if (tap != nullptr && tap->GetVirtualType() == TAP_BOARD && tap->GetBoardNumber() == board) {
                SetBothNames(*tap, NumberedName(kLangTap, board * kSlotsPerGasBoard + tap->GetPhysicalNumber() + 1));
            }
        }
        for (uint16_t i = 0; i < chrom.GetClapansCount(); ++i) {
            CClapan* clapan = chrom.GetClapan(i);
            // Valves carry no virtual-type check, so any valve on that board number is renamed.
            if (clapan != nullptr && clapan->GetBoardNumber() == board) {
                SetBothNames(*clapan,
                             NumberedName(kLangValve, board * kSlotsPerGasBoard + clapan->GetPhysicalNumber() + 1));
            }
        }
    }
}

// True when any external device has the conditioner subtype.
bool CPanel::HasConditioner() {
    return AnyOf<CExtDev>(chrom->GetExtDevsCount(), &CChromatograph::GetExtDev, *chrom,
                          [](const CExtDev& d) { return d.GetSubType() == EXT_DEV_CND; });
}
