// The valve line splitter against whatever a valve port delivers: lines end in their only CR and fit their
// record, and the lines do not depend on how the bytes are cut into reads.
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "link/PeripheralFrame.h"

namespace {

struct Splitter {
    std::unique_ptr<PeripheralCarry> carry = std::make_unique<PeripheralCarry>();
    std::vector<PeripheralCadr> lines = std::vector<PeripheralCadr>(kPeripheralCadrs);

    int Split(const uint8_t* bytes, size_t n, std::vector<std::string>& out) {
        const int count = SplitTextLines(*carry, bytes, n, lines.data());
        FUZZ_CHECK(count >= 0 && count <= static_cast<int>(kPeripheralCadrs));
        for (int i = 0; i < count; ++i) {
            const PeripheralCadr& line = lines[i];
            FUZZ_CHECK(line.Length >= 1 && line.Data[line.Length - 1] == 0x0D);
            for (size_t k = 0; k + 1 < line.Length; ++k) {
                FUZZ_CHECK(line.Data[k] != 0x0D);
            }
            out.emplace_back(reinterpret_cast<const char*>(line.Data), line.Length);
        }
        FUZZ_CHECK(carry->Length < 255);
        return count;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Silence();
    static Splitter whole;
    static Splitter pieces;
    whole.carry->Reset();
    pieces.carry->Reset();

    std::vector<std::string> inOneRead;
    const int count = whole.Split(data, size, inOneRead);
    std::vector<std::string> inPieces;
    size_t pos = 0;
    for (size_t n : fuzzsupport::ReadSizes(data, size, 40)) {
        pieces.Split(data + pos, n, inPieces);
        pos += n;
    }
    if (count < static_cast<int>(kPeripheralCadrs)) {
        FUZZ_CHECK(inOneRead == inPieces);
        FUZZ_CHECK(whole.carry->Length == pieces.carry->Length && whole.carry->SkipLine == pieces.carry->SkipLine);
    }
    return 0;
}
