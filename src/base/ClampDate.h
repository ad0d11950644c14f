// A two-digit date (day, month, year of the century) brought into range, for the clock chip's calendar.
#pragma once

#include <cstdint>

// Brings a two-digit date (day, month, year of the century) into range, in place.
void ClampDate(uint8_t& day, uint8_t& month, uint8_t& year);
