// The live-value frames' fan-out: queued values drained once into entries under several names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/TextCadr.h"

// The live-value frames (current values, gas-channel streams) drain per-connection queues into entries they
// fill in place. A block of values that belongs to a thermostat or a gas channel goes out once under each
// element the thermostat heats or the channel feeds; these helpers make those copies.

// One place a block of values goes out: device name, device number and parameter name.
struct StreamView {
    std::string devName;
    int32_t devNumber = 0;
    std::string paramName;
};

// Takes one block of values into the entry at CadrCount (`fill` appends them) and commits it once per view,
// the later views as copies of the first. The block goes in only when the table holds at most
// `highestCount` entries and has room for every view: a copy that did not fit would lose its values for
// that element, so otherwise `fill` is not called and the values stay queued for the next call. With no
// view the values are taken and dropped. Answers whether `fill` ran.
bool AddFannedStream(TextCadrTable& table, const std::vector<StreamView>& views, uint16_t highestCount,
                     std::string_view typeLetter, const std::function<void(TextCadr&)>& fill);

// One value in fixed notation with `decimals` decimals ("%1.3f" for 3; a float is widened to double), or "%d".
std::string FormatStreamReal(double value, int decimals);
std::string FormatStreamInt(int64_t value);
