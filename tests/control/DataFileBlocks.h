#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// The data file's blocks, each detector's in their order: big-endian unique number, subtype, number on
// the PC, frequency code, count, then the count's values.
inline std::map<uint32_t, std::vector<size_t>> BlocksOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<uint32_t, std::vector<size_t>> blocks;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t unique = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                                (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        const size_t size = 8 + 4 * size_t{bytes[at + 7]};
        blocks[unique].push_back(std::min(size, bytes.size() - at));
        at += size;
    }
    return blocks;
}
