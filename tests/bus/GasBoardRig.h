/*
 * Sets up the instrument around a gas board under test and gives helpers to drive it and read back
 * its effects. The constructor adds one channel and wires the hub to the chromatograph, the event
 * queue and the running clock. TakeEvents drains the queue into comparable Event values, and
 * Message and Measurement build raw board messages. UseInChannel puts a regulator behind a gas
 * indicator.
 */
#pragma once

// The instrument around a gas board under test: the model with one channel, the hub, the event queue, a
// running clock, and a simulated bus whose pauses pass at once.

#include <memory>
#include <vector>

#include "bus/Adapter.h"
#include "bus/BusTestSupport.h"
#include "model/MessageQueue.h"
#include "model/Channel.h"
#include "model/Chromatograph.h"
#include "model/GasIndicator.h"
#include "model/ModelRig.h"
#include "platform/Mutex.h"
#include "platform/sim/CaptureConsole.h"
#include "platform/sim/SimBus.h"
#include "regulation/Regulator.h"

namespace gasrig {

struct Event {
    uint32_t source;
    uint32_t number;
    uint32_t code;
    bool operator==(const Event&) const = default;
};

class GasBoardRig {
public:
    GasBoardRig() {
        CChannel channel(&clock.clock);
        channel.SetType(TYPE_CHAN);
        channel.SetStartNumber(0);
        chrom.AddChannel(channel);
        hub.SetChrom(&chrom);
        hub.SetEventQueue(&events);
        hub.SetGlobalTime(&clock.clock);
        // Cleared last, so set-up output never counts in a test's console checks.
        console.Clear();
    }

    std::vector<Event> TakeEvents() {
        std::vector<Event> out;
        MessageRecord record;
        while (GetMessageCount(events) > 0) {
            PopMessageRecord(events, record);
            out.push_back({record.source, record.number, record.code});
        }
        return out;
    }

    // A gas indicator that uses the regulator in its slot 0, in channel 0 (or in none).
    CGasIndicator& UseInChannel(CRegulator& reg, bool inChannel = true) {
        auto* indicator = new CGasIndicator();
        indicator->SetType(TYPE_GI);
        indicator->SetRegulator(0, &reg);
        chrom.AddGasIndicator(indicator);
        // The membership check keeps the indicator from being added to channel 0 twice.
        if (inChannel && !chrom.GetChannel(0).HasElement(indicator->GetUniqueNumber())) {
            chrom.GetChannel(0).AddElement(indicator);
        }
        return *indicator;
    }

    // The body must fit IntDataCadr's Body, and its length is stored in one byte.
    static IntDataCadr Message(std::vector<uint8_t> body) {
        IntDataCadr message;
        message.Length = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), message.Body);
        return message;
    }
    // The value goes low byte first in three bytes: 20480 = 0x005000 becomes 0x00, 0x50, 0x00.
    static IntDataCadr Measurement(uint8_t slotByte, uint8_t sequence, uint32_t value) {
        return Message({3, slotByte, sequence, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16)});
    }

    platform::sim::CaptureConsole console;
    model_rig::RunningClock clock;
    bustest::SteppingClock busClock;
    platform::sim::SimBus bus{busClock};
    platform::Mutex busMutex{platform::Mutex::Rank::Bus, "busMutex"};
    CChromatograph chrom;
    EventQueue events;
    // The hub is the last member, so it is destroyed first, before the chromatograph, queue and
    // clock it points at.
    CAdapter hub;
};

}  // namespace gasrig
