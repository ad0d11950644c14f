// The accessory frame assembler against whatever a port delivers: every frame it returns checks, it never
// keeps more than its carry, and every payload the writer frames comes back.
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "link/PeripheralFrame.h"

namespace {

void CheckFrames(const PeripheralCadr* frames, int count, const PeripheralCarry& carry) {
    FUZZ_CHECK(count >= 0 && count <= static_cast<int>(kPeripheralCadrs));
    for (int i = 0; i < count; ++i) {
        uint8_t check = frames[i].Length;
        for (size_t k = 0; k < frames[i].Length; ++k) {
            check = static_cast<uint8_t>(check ^ frames[i].Data[k]);
        }
        FUZZ_CHECK(frames[i].Start == kPeripheralStart && frames[i].Xor == check);
    }
    FUZZ_CHECK(carry.Length <= PeripheralCarry::kCapacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    static auto carry = std::make_unique<PeripheralCarry>();
    static std::vector<PeripheralCadr> frames(kPeripheralCadrs);

    // The input cut into reads; now and then the port serves valve lines in between, as after a mode change.
    carry->Reset();
    size_t pos = 0;
    for (size_t n : fuzzsupport::ReadSizes(data, size, 300)) {
        if (data[pos] == 0x0D && n > 1) {
            SplitTextLines(*carry, data + pos, n, frames.data());
        } else {
            const int count = AssemblePeripheralFrames(*carry, data + pos, n, frames.data());
            CheckFrames(frames.data(), count, *carry);
        }
        pos += n;
    }
    // Oversized reads are dropped whole.
    if (size > kPeripheralWindow) {
        FUZZ_CHECK(AssemblePeripheralFrames(*carry, data, size, frames.data()) == 0);
        FUZZ_CHECK(carry->Length == 0);
    }

    // The input as a payload: framed and assembled again, it comes back.
    static PeripheralFrame frame;
    const size_t length = size < 255 ? size : 255;
    BuildPeripheralFrame(frame, data, length);
    if (frame.Count() == 0) {
        return 0;
    }
    carry->Reset();
    const int count = AssemblePeripheralFrames(*carry, frame.Data, frame.Count(), frames.data());
    FUZZ_CHECK(count == 1 && frames[0].Length == length);
    FUZZ_CHECK(std::memcmp(frames[0].Data, data, length) == 0);
    return 0;
}
