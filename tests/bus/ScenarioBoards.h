#pragma once

// The board set of the scheduler's scenario and benchmark: one power module, two gas modules, three
// functional-regulator boards, three amplifiers and an auxiliary board, all waiting at address 63. Their unique
// numbers rise in that order, so the hot-plug search lists them so.

#include <cstdint>
#include <memory>

#include "bus/Amplifier.h"
#include "bus/Device.h"
#include "model/Chromatograph.h"
#include "platform/Clock.h"
#include "platform/sim/SimAmplifierBoard.h"
#include "platform/sim/SimAuxBoard.h"
#include "platform/sim/SimBus.h"
#include "platform/sim/SimFuncRegulator.h"
#include "platform/sim/SimGasModule.h"
#include "platform/sim/SimPowerBoard.h"
#include "regulation/Detector.h"

namespace scenario {

constexpr int kBoards = 10;
// Frequency codes of the three amplifiers: slot 6, slot 2 (and 7), every cycle.
constexpr uint8_t kAmplifierCodes[] = {0, 1, 4};
constexpr size_t kFirstAmplifier = 6;

inline void PlugInBoards(platform::sim::SimBus& bus, platform::Clock& clock) {
    using platform::sim::SimBoardRecord;
    bus.PlugIn(std::make_unique<platform::sim::SimPowerBoard>(SimBoardRecord{0x10, "PM", 2, 0, 1, "PM"}, 63));
    for (uint32_t u : {0x20u, 0x21u}) {
        bus.PlugIn(std::make_unique<platform::sim::SimGasModule>(SimBoardRecord{u, "GM", 3, 0, 4, "GM"}, 63, clock));
    }
    for (uint8_t p = 0; p < 3; ++p) {
        platform::sim::SimFuncRegulatorSetup setup;
        setup.position = p;
        bus.PlugIn(std::make_unique<platform::sim::SimFuncRegulator>(
            SimBoardRecord{0x30u + p, "FR", 4, static_cast<uint8_t>(p == 1 ? 1 : 0), 1, "FR"}, 63, clock, setup));
    }
    for (uint8_t s : {0, 1, 3}) {
        bus.PlugIn(std::make_unique<platform::sim::SimAmplifierBoard>(SimBoardRecord{0x40u + s, "AMP", 1, s, 1, "AMP"},
                                                                     63, clock));
    }
    bus.PlugIn(std::make_unique<platform::sim::SimAuxBoard>(SimBoardRecord{0x50, "AUX", 8, 0, 1, "AUX"}, 63));
}

// Gives the amplifiers (listed from kFirstAmplifier) their codes, on the detector and on the board.
inline void SetAmplifierCodes(CChromatograph& chrom, DeviceList& devices) {
    for (size_t a = 0; a < std::size(kAmplifierCodes); ++a) {
        auto& amp = static_cast<CAmplifier&>(*devices[kFirstAmplifier + a]);
        chrom.GetDetectorByBoardUniqueNumber(amp.GetBoardUniqueNumber())->SetFrequency(kAmplifierCodes[a]);
        amp.SetFrequency(kAmplifierCodes[a]);
    }
}

}  // namespace scenario
