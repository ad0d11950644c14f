// The table of board kinds: how each is made, numbered and started, and the start-up order of the groups.
#include "bus/CreateDevice.h"

#include <iterator>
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

// The start-up starts the kinds group by group, in this order.
enum class StartGroup : uint8_t {
    FuncRegulators,
    GasModules,
    PowerModules,
    Amplifiers,
    Aux,
};

// The console line that opens each group, by StartGroup; the last group starts unannounced.
constexpr const char* kStartGroupLines[] = {
    "___main: RUN FuncRegulator\n",
    "___main: RUN GasModule\n",
    "___main: RUN PowerModule\n",
    "___main: RUN Amps\n",
    nullptr,
};

// What a kind's board object is built with.
struct BoardWiring {
    platform::Mutex& busMutex;
    platform::BusDevice& bus;
    CAdapter& hub;
    uint8_t address;
};

using MakeBoard = std::unique_ptr<CDevice> (*)(const BoardWiring& wiring);

std::unique_ptr<CDevice> MakeAmplifier(const BoardWiring& w) {
    return std::make_unique<CAmplifier>(w.bus, 0, w.busMutex, &w.hub);
}
std::unique_ptr<CDevice> MakePowerModule(const BoardWiring& w) {
    return std::make_unique<CPowerModule>(w.bus, 0, w.busMutex, &w.hub);
}
std::unique_ptr<CDevice> MakeGasModule(const BoardWiring& w) {
    return std::make_unique<CGasModule>(w.bus, 0, w.busMutex, w.hub);
}
// The only kind that is built at its own address.
std::unique_ptr<CDevice> MakeFuncRegulator(const BoardWiring& w) {
    return std::make_unique<CFuncRegulator>(w.bus, w.address, w.busMutex, w.hub);
}
std::unique_ptr<CDevice> MakeAux(const BoardWiring& w) { return std::make_unique<CAux>(w.bus, 0, w.busMutex, &w.hub); }

struct KindRow {
    uint16_t kind;
    MakeBoard make;
    SubtypeRule subtype;
    Numbering numbering;
    bool alwaysConfigured;  // else configured only when it runs its loader
    StartGroup start;
    uint32_t paramClass;
};

constexpr uint16_t kLastPlainSubtype = 8;
constexpr uint16_t kOtherSubtype = 9;

// clang-format off
constexpr KindRow kKinds[] = {
    {kBoardAmplifier,     MakeAmplifier,     SubtypeRule::Capped,    Numbering::DevNumber,      false, StartGroup::Amplifiers,     TYPE_AMP},
    {kBoardAmplifier5,    MakeAmplifier,     SubtypeRule::Hardware,  Numbering::DevNumber,      false, StartGroup::Amplifiers,     TYPE_AMP},
    {kBoardAmplifier6,    MakeAmplifier,     SubtypeRule::Hardware,  Numbering::DevNumber,      false, StartGroup::Amplifiers,     TYPE_AMP},
    {kBoardPowerModule,   MakePowerModule,   SubtypeRule::NotStored, Numbering::EqualAsBoard,   false, StartGroup::PowerModules,   TYPE_PM},
    {kBoardGasModule,     MakeGasModule,     SubtypeRule::NotStored, Numbering::GasBoardNumber, false, StartGroup::GasModules,     TYPE_GM},
    {kBoardFuncRegulator, MakeFuncRegulator, SubtypeRule::ZeroOrOne, Numbering::GasBoardNumber, false, StartGroup::FuncRegulators, TYPE_FR},
    {kBoardAux,           MakeAux,           SubtypeRule::NotStored, Numbering::None,           true,  StartGroup::Aux,            TYPE_AUX},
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

// The board was made by its kind's row, so its class is the one the numbering names.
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
    std::unique_ptr<CDevice> board =
        row != nullptr ? row->make(BoardWiring{busMutex, bus, hub, address}) : std::make_unique<CDevice>();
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

void StartDevices(const DeviceList& list) {
    platform::Console& con = platform::Con();
    for (size_t group = 0; group < std::size(kStartGroupLines); ++group) {
        if (kStartGroupLines[group] != nullptr) {
            con.Print(kStartGroupLines[group]);
        }
        for (const auto& board : list) {
            const KindRow* row = FindKind(board->GetType());
            if (row != nullptr && static_cast<size_t>(row->start) == group) {
                board->Start();
            }
        }
    }
}

uint32_t BoardParamClass(uint16_t kind) {
    const KindRow* row = FindKind(kind);
    return row != nullptr ? row->paramClass : 0;
}

uint16_t BoardKindOfParamClass(uint32_t addrClass) {
    for (const KindRow& row : kKinds) {
        if (row.paramClass == addrClass) {
            return row.kind;
        }
    }
    return kBoardUnknown;
}
