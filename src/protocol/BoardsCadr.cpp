// The boards frame: per board kind a table of the entries it sends, in wire order.
#include <array>
#include <string>

#include "bus/Device.h"
#include "instrument/Panel.h"
#include "protocol/CadrCollect.h"
#include "protocol/InstrumentCadrs.h"
#include "services/NameDictionary.h"

namespace {

struct BoardParamRow {
    uint16_t boardKind;
    uint16_t paramId;
    uint8_t count;
};

// Per board kind, its entries in wire order. Other kinds (amplifiers, the auxiliary board) send nothing.
constexpr std::array<BoardParamRow, 9> kBoardParamRows = {{
    {kBoardGasModule, 773, 1},       // "BoardNumber="
    {kBoardGasModule, 86, 1},        // "Calibration="
    {kBoardFuncRegulator, 773, 1},   // "BoardNumber="
    {kBoardFuncRegulator, 86, 1},    // "Calibration="
    {kBoardFuncRegulator, 472, 1},   // "Mode~"
    {kBoardPowerModule, 776, 24},    // "ThermsTypeNum=": type and number of the 12 heater channels
    {kBoardPowerModule, 779, 48},    // "TapsConfig=": the tap-group table
    {kBoardPowerModule, 778, 3},     // "FansConfig=": fans 0-2
    {kBoardPowerModule, 775, 1},     // "ExtraData="
}};

}  // namespace

void CollectBoardsCadr(CPanel& panel, TextCadrTable& table, uint16_t connection) {
    const NameDictionary& names = table.DevNames();
    const uint16_t boards = panel.GetDeviceCount();
    for (uint16_t i = 0; i < boards; ++i) {
        CDevice& board = *panel.GetDevice(static_cast<uint8_t>(i));
        const uint16_t kind = board.GetType();
        const uint32_t boardClass = board.GetParamClass();
        const std::string devName = GetDevTextName(names, boardClass, 0);
        for (const BoardParamRow& row : kBoardParamRows) {
            if (row.boardKind == kind) {
                AddElementParam(panel, table, devName, board.GetCompNumber(), boardClass, board.GetEqualNumber(),
                                row.paramId, connection, row.count);
            }
        }
    }
}
