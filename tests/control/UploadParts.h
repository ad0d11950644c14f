// What a PC of the whole-unit tests sends and waits for around an upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SimUnitRig.h"
#include "pcclient/PcClient.h"

namespace uploadparts {

// One numbered part of an upload as a PC sends it: the part number, most significant byte first, then the data.
inline pcclient::Entry Part(uint16_t number, const std::string& data) {
    std::string bytes{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)};
    bytes += data;
    return {"N", 1, "X", 'b', {bytes}};
}

// Steps the unit until `pc` has received the full upload's end marker, reading `other` meanwhile so it never
// holds the unit up; at most two minutes of the unit's clock.
inline bool ReceiveFullUpload(simunit::SimUnitRig& rig, pcclient::StreamClient& pc, pcclient::StreamClient* other) {
    constexpr uint64_t kStep = simunit::SimUnitRig::kStepMicros;
    for (uint64_t waited = 0; waited < 120ULL * 1000000; waited += kStep) {
        if (pc.ReceiveUntil("N", "CF", 0)) {
            return true;
        }
        if (other != nullptr) {
            other->Drain();
        }
        rig.Step(kStep);
    }
    return false;
}

// The bodies that have come to `pc` since the last look holding an entry `param` of `device`.
inline size_t BodiesWith(pcclient::StreamClient& pc, const char* device, const char* param) {
    size_t count = 0;
    while (const auto body = pc.ReceiveBody(0)) {
        const auto entries = pcclient::ParseEntries(*body);
        count += entries && pcclient::FindEntry(*entries, device, param) != nullptr ? 1 : 0;
    }
    return count;
}

}  // namespace uploadparts
