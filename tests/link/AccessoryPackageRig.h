#pragma once

// Accessory firmware packages as a PC uploads them, and the image the unit must send of one.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "link/AccessoryLoader.h"
#include "link/FirmwareCrc.h"

namespace accessory_package {

struct Record {
    uint16_t address = 0;
    uint8_t type = 0;
    std::vector<uint8_t> data;
};

inline void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The record area: each record as start mark, count, address high and low, type, data, check byte.
inline std::vector<uint8_t> RecordArea(const std::vector<Record>& records) {
    std::vector<uint8_t> area;
    for (const Record& r : records) {
        area.push_back(':');
        area.push_back(static_cast<uint8_t>(r.data.size()));
        area.push_back(static_cast<uint8_t>(r.address >> 8));
        area.push_back(static_cast<uint8_t>(r.address));
        area.push_back(r.type);
        area.insert(area.end(), r.data.begin(), r.data.end());
        area.push_back(0);
    }
    return area;
}

// A whole package around a record area, its CRC-32 at the end; the bytes the package does not interpret
// are filled with a pattern, so the CRC covers something.
inline std::vector<uint8_t> Package(const std::string& ident, const std::vector<uint8_t>& area) {
    std::vector<uint8_t> package(AccessoryFirmware::kPackageFrame + area.size());
    for (size_t i = 0; i < AccessoryFirmware::kLengthOffset; ++i) {
        package[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::fill(package.begin() + AccessoryFirmware::kIdentOffset,
              package.begin() + AccessoryFirmware::kIdentOffset + AccessoryFirmware::kIdentSize, 0);
    std::copy(ident.begin(), ident.end(), package.begin() + AccessoryFirmware::kIdentOffset);
    PutLe32(package, AccessoryFirmware::kLengthOffset, static_cast<uint32_t>(area.size()));
    std::copy(area.begin(), area.end(), package.begin() + AccessoryFirmware::kRecordsOffset);
    const size_t covered = AccessoryFirmware::kRecordsOffset + area.size();
    PutLe32(package, covered, Crc32(package.data(), covered));
    return package;
}

inline std::vector<uint8_t> Package(const std::string& ident, const std::vector<Record>& records) {
    return Package(ident, RecordArea(records));
}

// Data records of `size` bytes from address 0, 16 bytes a record, in a fixed pattern.
inline std::vector<Record> DataRecords(uint32_t size, uint8_t seed = 1) {
    std::vector<Record> records;
    for (uint32_t at = 0; at < size; at += 16) {
        Record r{static_cast<uint16_t>(at), 0, {}};
        for (uint32_t i = at; i < std::min(size, at + 16); ++i) {
            r.data.push_back(static_cast<uint8_t>(i * 31 + seed));
        }
        records.push_back(r);
    }
    records.push_back({0, 1, {}});  // end of file
    return records;
}

// The image the unit sends: 0xFF where no record writes, whole blocks, an even number of them.
inline std::vector<uint8_t> Image(const std::vector<Record>& records) {
    std::vector<uint8_t> image(65536, 0xFF);
    uint32_t end = 0;
    for (const Record& r : records) {
        if (r.type == 0) {
            std::copy(r.data.begin(), r.data.end(), image.begin() + r.address);
        }
        end = std::max<uint32_t>(end, r.address + static_cast<uint32_t>(r.data.size()));
    }
    uint32_t blocks = (end + 127) / 128;
    blocks += blocks % 2;
    image.resize(blocks * 128);
    return image;
}

}  // namespace accessory_package
