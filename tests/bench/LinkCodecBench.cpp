// Framing and unframing 1 MiB of PC frame bodies: text-like bodies mixed with binary ones full of the bytes
// that need stuffing, in the sizes the sending side produces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "link/CompFrame.h"
#include "link/PeripheralFrame.h"
#include "platform/Console.h"

namespace {

// Each generator keeps adding bodies or frames until the total reaches at least this many bytes,
// so the last one can push the total past 1 MiB.
constexpr size_t kTotalBytes = 1 << 20;
constexpr size_t kReadSize = 16384;  // the reading thread's buffer

// The fixed seed 1 gives the same bodies on every run, so the framing benchmark and the parsing
// benchmark work on identical input.
std::vector<std::vector<uint8_t>> MixedBodies() {
    std::mt19937 rng(1);
    std::vector<std::vector<uint8_t>> bodies;
    size_t total = 0;
    while (total < kTotalBytes) {
        // Body lengths are drawn uniformly from 16 to 2100 bytes, both ends included.
        std::vector<uint8_t> body(std::uniform_int_distribution<size_t>(16, 2100)(rng));
        // About one body in four is random binary; the other bodies are text-like.
        const bool binary = rng() % 4 == 0;
        for (uint8_t& b : body) {
            // The index rng() % 22 runs from 0 to 21. It picks only the 22 characters before the
            // string's terminator, so a text body never holds a zero byte.
            b = binary ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>("Chan1T1i25\tRange2f1.5\t"[rng() % 22]);
        }
        total += body.size();
        bodies.push_back(std::move(body));
    }
    return bodies;
}

// Frames each body in turn into the one reused CompFrame and appends Data[0, Length). The parser
// benchmark then gets the frames back to back in one stream.
std::vector<uint8_t> FramedStream(const std::vector<std::vector<uint8_t>>& bodies) {
    auto frame = std::make_unique<CompFrame>();
    std::vector<uint8_t> stream;
    for (const auto& body : bodies) {
        CollectCompFrame(*frame, body.data(), static_cast<uint32_t>(body.size()));
        stream.insert(stream.end(), frame->Data, frame->Data + frame->Length);
    }
    return stream;
}

// Only the framing calls are timed. The bytes figure counts body bytes rather than framed bytes,
// so the reported speed is per byte of payload.
void BM_CollectCompFrame(benchmark::State& state) {
    const auto bodies = MixedBodies();
    auto frame = std::make_unique<CompFrame>();
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& body : bodies) {
            CollectCompFrame(*frame, body.data(), static_cast<uint32_t>(body.size()));
            // Stops the compiler from dropping the framing call as dead code.
            benchmark::DoNotOptimize(frame->Length);
            bytes += body.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CollectCompFrame);

// The carry stays alive across pieces and across iterations, so a frame cut at a piece boundary is
// finished by the next call. The bytes figure counts framed stream bytes.
void BM_ParseComputerCadr(benchmark::State& state) {
    const std::vector<uint8_t> stream = FramedStream(MixedBodies());
    auto carry = std::make_unique<CompCarry>();
    std::vector<CompDataChunk> slots(kCompRxFrames);
    size_t bytes = 0;
    for (auto _ : state) {
        // For example, a stream of 1,100,000 bytes gives 67 calls of 16384 bytes followed by one
        // call of 2272 bytes.
        for (size_t pos = 0; pos < stream.size(); pos += kReadSize) {
            const size_t n = std::min(kReadSize, stream.size() - pos);
            benchmark::DoNotOptimize(ParseComputerCadr(*carry, stream.data() + pos, n, slots.data()));
        }
        bytes += stream.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ParseComputerCadr);

void BM_AssemblePeripheralFrames(benchmark::State& state) {
    std::mt19937 rng(2);
    std::vector<uint8_t> stream;
    // The accessory writer prints every longer frame; a benchmark wants none of that.
    static platform::SilentConsole silent;
    PeripheralFrame frame;
    while (stream.size() < kTotalBytes) {
        // Each payload is 0 to 99 random bytes from seed 2. The stream is built once and is not
        // timed.
        std::vector<uint8_t> payload(rng() % 100);
        for (uint8_t& b : payload) {
            b = static_cast<uint8_t>(rng());
        }
        BuildPeripheralFrame(frame, payload.data(), payload.size());
        // Appends Count() bytes of the built frame, as the frame reports them.
        stream.insert(stream.end(), frame.Data, frame.Data + frame.Count());
    }
    PeripheralCarry carry;
    std::vector<PeripheralCadr> table(kPeripheralCadrs);
    size_t bytes = 0;
    for (auto _ : state) {
        // Here the stream is fed in pieces of kPeripheralWindow rather than kReadSize.
        for (size_t pos = 0; pos < stream.size(); pos += kPeripheralWindow) {
            const size_t n = std::min(kPeripheralWindow, stream.size() - pos);
            benchmark::DoNotOptimize(AssemblePeripheralFrames(carry, stream.data() + pos, n, table.data()));
        }
        // Adds one whole stream per iteration, no matter how the stream was split into pieces.
        bytes += stream.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AssemblePeripheralFrames);

}  // namespace
