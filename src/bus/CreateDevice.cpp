#include "bus/CreateDevice.h"

#include <memory>

#include "bus/Adapter.h"
#include "bus/Amplifier.h"
#include "bus/Aux.h"
#include "bus/FuncRegulator.h"
#include "bus/GasModule.h"
#include "bus/PowerModule.h"
#include "platform/Console.h"

namespace {

// What a board keeps of its hardware subtype.
enum class SubtypeRule : uint8_t {
    Capped,     // 0-8 as reported, anything above becomes 9
    Hardware,   // as reported
    NotStored,  // stays 0
    ZeroOrOne,  // 0 or 1 as reported, anything else stays 0
};

// The numbers a board takes besides its EqualNumber.
enum class Numbering : uint8_t {
    None,
    DevNumber,        // first free among its kind with its subtype
    EqualAsBoard,     // its board number is its EqualNumber
    GasBoardNumber,   // first free gas-board number for its kind
};

struct KindRow {
    uint16_t kind;
    SubtypeRule subtype;
    Numbering numbering;
    bool alwaysConfigured;  // else configured only when it runs its loader
};

constexpr uint16_t kLastPlainSubtype = 8;
constexpr uint16_t kOtherSubtype = 9;

// clang-format off
constexpr KindRow kKinds[] = {
    {kBoardAmplifier,     SubtypeRule::Capped,    Numbering::DevNumber,      false},
    {kBoardAmplifier5,    SubtypeRule::Hardware,  Numbering::DevNumber,      false},
    {kBoardAmplifier6,    SubtypeRule::Hardware,  Numbering::DevNumber,      false},
    {kBoardPowerModule,   SubtypeRule::NotStored, Numbering::EqualAsBoard,   false},
    {kBoardGasModule,     SubtypeRule::NotStored, Numbering::GasBoardNumber, false},
    {kBoardFuncRegulator, SubtypeRule::ZeroOrOne, Numbering::GasBoardNumber, false},
    {kBoardAux,           SubtypeRule::NotStored, Numbering::None,           true},
};
// clang-format on

const KindRow* FindKind(uint16_t kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

uint16_t StoredSubtype(SubtypeRule rule, uint16_t reported) {
    switch (rule) {
        case SubtypeRule::Capped:
            return reported <= kLastPlainSubtype ? reported : kOtherSubtype;
        case SubtypeRule::Hardware:
            return reported;
        case SubtypeRule::ZeroOrOne:
            return reported <= 1 ? reported : 0;
        case SubtypeRule::NotStored:
            break;
    }
    return 0;
}

std::unique_ptr<CDevice> MakeBoard(uint16_t kind, platform::Mutex& busMutex, platform::BusDevice& bus, CAdapter& hub,
                                   uint8_t address) {
    switch (kind) {
        case kBoardAmplifier:
        case kBoardAmplifier5:
        case kBoardAmplifier6:
            return std::make_unique<CAmplifier>(bus, 0, busMutex, &hub);
        case kBoardPowerModule:
            return std::make_unique<CPowerModule>(bus, 0, busMutex, &hub);
        case kBoardGasModule:
            return std::make_unique<CGasModule>(bus, 0, busMutex, hub);
        case kBoardFuncRegulator:
            // The only kind that is built at its own address.
            return std::make_unique<CFuncRegulator>(bus, address, busMutex, hub);
        case kBoardAux:
            return std::make_unique<CAux>(bus, 0, busMutex, &hub);
        default:
            return std::make_unique<CDevice>();
    }
}

void SetFurtherNumbers(CDevice& board, Numbering numbering, const DeviceList& list) {
    switch (numbering) {
        case Numbering::DevNumber:
            board.SetDevNumber(GetFirstFreeDevNumber(list, board.GetType(), board.GetSubType()));
            break;
        case Numbering::EqualAsBoard:
            static_cast<CPowerModule&>(board).SetBoardNumber(static_cast<uint8_t>(board.GetEqualNumber()));
            break;
        case Numbering::GasBoardNumber:
            if (board.GetType() == kBoardGasModule) {
                static_cast<CGasModule&>(board).SetBoardNumber(
                    static_cast<uint8_t>(GetFirstFreeGasBoardNumber(list, kBoardGasModule)));
            } else {
                static_cast<CFuncRegulator&>(board).SetBoardNumber(
                    static_cast<uint8_t>(GetFirstFreeGasBoardNumber(list, kBoardFuncRegulator)));
            }
            break;
        case Numbering::None:
            break;
    }
}

}  // namespace

CDevice* CreateDevice(platform::Mutex& busMutex, platform::BusDevice& bus, CAdapter& hub, const CDevice& identified,
                      uint8_t address, bool programming) {
    DeviceList& list = *hub.GetDeviceList();
    const uint16_t kind = identified.GetType();
    const KindRow* row = FindKind(kind);
    std::unique_ptr<CDevice> board = MakeBoard(kind, busMutex, bus, hub, address);
    board->SetAddress(address);
    if (row == nullptr) {
        platform::Console& con = platform::Con();
        con.Print("CreateDevice: Unknown device\n");
        con.Printf("Type = %d\n", kind);
        board->SetType(kBoardUnknown);
        board->SetConfigured();
    } else {
        board->SetBoardUniqueNumber(identified.GetBoardUniqueNumber());
        board->SetSerialNumber(identified.GetSerialNumber());
        board->SetType(kind);
        board->SetName(identified.GetName());
        board->SetHardVersion(identified.GetHardVersion());
        board->SetEqualNumber(GetFirstFreeEqualNumber(list, kind));
        board->SetSubType(StoredSubtype(row->subtype, identified.GetSubType()));
        SetFurtherNumbers(*board, row->numbering, list);
        if (row->alwaysConfigured || programming) {
            board->SetConfigured();
        }
    }
    list.push_back(std::move(board));
    return list.back().get();
}

void StartDevice(CDevice& board) {
    switch (board.GetType()) {
        case kBoardFuncRegulator:
            static_cast<CFuncRegulator&>(board).Reset();
            break;
        case kBoardGasModule:
            static_cast<CGasModule&>(board).Reset();
            break;
        case kBoardPowerModule:
            static_cast<CPowerModule&>(board).Run();
            break;
        case kBoardAmplifier:
        case kBoardAmplifier5:
        case kBoardAmplifier6:
            static_cast<CAmplifier&>(board).Run();
            break;
        case kBoardAux:
            static_cast<CAux&>(board).Run();
            break;
        default:
            break;
    }
}
