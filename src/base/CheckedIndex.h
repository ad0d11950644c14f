// Reads and writes of per-slot and per-connection arrays by indices that come from outside, so that an
// index out of range is caught in one place.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

// Per-slot and per-connection values indexed by numbers that come from outside: a write out of range is
// refused, a read out of range answers the default value.
template <typename T, size_t N>
T ReadAt(const std::array<T, N>& values, size_t index) {
    return index < N ? values[index] : T{};
}

template <typename T, size_t N>
void WriteAt(std::array<T, N>& values, size_t index, std::type_identity_t<T> value) {
    if (index < N) {
        values[index] = value;
    }
}
