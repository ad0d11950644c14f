// The folder of the architecture, counters and existing-elements files, and what their writers share.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

class CPanel;

// The folder of the architecture, switch, counters and existing-elements files.
constexpr const char* kArchsDir = "/mnt/mmc/Archs/";
// A writer that cannot create its file says this (the card or its folder refused it).
constexpr const char* kArchsFileNotOpened = "int file_handle: File not opened";

// A number as the architecture and counters files give it: atoll's reading of the value, kept to its low
// 32 bits (a board unique number written as a negative "%d" comes back as the same number).
inline uint32_t ArchsLowWord(std::string_view value) {
    const std::string text(value);
    return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// The text of an element's or the chromatograph's (number 0) parameter as the unit itself reads it.
std::string ArchsParamText(CPanel& panel, uint32_t number, uint32_t param, uint32_t sub = 0);
