#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/Console.h"

namespace fuzzsupport {

// Drops console lines: the codecs' warnings would only slow the fuzzer down.
inline void Silence() { static platform::SilentConsole console; }

// Aborts with a message the fuzzer shows when an invariant breaks.
#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

// An element of the type and subtype, as the configuration reader makes one; the model it is added to owns it.
template <typename T>
T* Make(uint16_t type, uint16_t subType = 0) {
    auto* element = new T();
    element->SetType(type);
    element->SetSubType(subType);
    return element;
}

// Read sizes from 1 to maxRead drawn from a generator seeded by the input, so a run is repeatable.
inline std::vector<size_t> ReadSizes(const uint8_t* data, size_t size, size_t maxRead) {
    std::minstd_rand rng(size > 0 ? data[0] + 1u : 1u);
    std::vector<size_t> sizes;
    size_t left = size;
    while (left > 0) {
        size_t n = 1 + rng() % maxRead;
        if (n > left) {
            n = left;
        }
        sizes.push_back(n);
        left -= n;
    }
    return sizes;
}

}  // namespace fuzzsupport
