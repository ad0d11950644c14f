/*
 * Adds one board of the chosen class to a device list and hands back a reference to it. Classes
 * that can be built bare are default-constructed; the others get a shared absent bus device, bus
 * mutex and adapter, passed by pointer or by reference, whichever the constructor takes. The type,
 * board number and equal number are set before the list takes ownership.
 */
#pragma once

// Boards for panel tests: built over an absent bus, which the panel's lookups and numbering never reach.

#include <memory>
#include <type_traits>

#include "bus/Adapter.h"
#include "bus/Device.h"
#include "platform/BusDevice.h"
#include "platform/Mutex.h"

namespace panel_rig {

template <typename Board = CDevice>
Board& AddBoard(DeviceList& list, uint16_t kind, uint32_t boardUnique, uint32_t equal = 0) {
    std::unique_ptr<Board> board;
    if constexpr (std::is_default_constructible_v<Board>) {
        board = std::make_unique<Board>();
    } else {
        // These statics live once per Board instantiation, shared by every board of that class the
        // tests add.
        static platform::AbsentBusDevice bus;
        static platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
        static CAdapter hub;
        if constexpr (std::is_constructible_v<Board, platform::BusDevice&, uint8_t, platform::Mutex&, CAdapter*>) {
            board = std::make_unique<Board>(bus, 0, busMutex, &hub);
        } else {
            board = std::make_unique<Board>(bus, 0, busMutex, hub);
        }
    }
    board->SetType(kind);
    board->SetBoardUniqueNumber(boardUnique);
    board->SetEqualNumber(equal);
    // The reference is taken before the move empties board; the list keeps the board alive.
    Board& ref = *board;
    list.push_back(std::move(board));
    return ref;
}

}  // namespace panel_rig
