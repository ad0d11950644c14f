// The PC frame reader against whatever a PC may send: bounded output, the same frames however the bytes
// are cut into reads, and every body the writer frames comes back.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "link/CompFrame.h"
#include "link/Fcs16.h"

namespace {

using Bodies = std::vector<std::vector<uint8_t>>;

struct Reader {
    CompCarry carry;
    std::vector<CompDataChunk> slots = std::vector<CompDataChunk>(kCompRxFrames);

    int Read(const uint8_t* bytes, size_t n, Bodies& bodies) {
        const int count = ParseComputerCadr(carry, bytes, n, slots.data());
        FUZZ_CHECK(count >= 0 && count <= kCompRxFrames);
        for (int i = 0; i < count; ++i) {
            FUZZ_CHECK(slots[i].Length <= CompDataChunk::kBodyCapacity);
            bodies.emplace_back(slots[i].Body, slots[i].Body + slots[i].Length);
        }
        FUZZ_CHECK(carry.Length <= CompDataChunk::kBodyCapacity);
        FUZZ_CHECK(carry.InFrame || carry.Length == 0);
        return count;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    static auto whole = std::make_unique<Reader>();
    static auto pieces = std::make_unique<Reader>();
    static auto frame = std::make_unique<CompFrame>();

    whole->carry.Reset();
    pieces->carry.Reset();
    Bodies inOneRead;
    const int count = whole->Read(data, size, inOneRead);
    Bodies inPieces;
    size_t pos = 0;
    for (size_t n : fuzzsupport::ReadSizes(data, size, 64)) {
        pieces->Read(data + pos, n, inPieces);
        pos += n;
    }
    if (count < kCompRxFrames) {
        FUZZ_CHECK(inOneRead == inPieces);
        FUZZ_CHECK(whole->carry.Length == pieces->carry.Length && whole->carry.InFrame == pieces->carry.InFrame);
    }

    // The input as a body: framed and read back, it is whole and its FCS checks.
    const size_t bodySize = size < CompDataChunk::kBodyCapacity - 2 ? size : CompDataChunk::kBodyCapacity - 2;
    CollectCompFrame(*frame, data, static_cast<uint32_t>(bodySize));
    if (bodySize == 0) {
        FUZZ_CHECK(frame->Length == 0);
        return 0;
    }
    FUZZ_CHECK(frame->Length >= bodySize + 4 && frame->Length <= 2 * bodySize + 6);
    whole->carry.Reset();
    Bodies back;
    FUZZ_CHECK(whole->Read(frame->Data, frame->Length, back) == 1);
    FUZZ_CHECK(back[0].size() == bodySize + 2);
    FUZZ_CHECK(std::memcmp(back[0].data(), data, bodySize) == 0);
    FUZZ_CHECK(Fcs16Update(kFcs16Init, back[0].data(), back[0].size()) == kFcs16Good);
    return 0;
}
