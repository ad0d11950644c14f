// A parameter value as a setter receives it, and who gave it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/TimeValue.h"

// Who gives a parameter value or asks for its text: 0 the unit itself (files, front panel, start-up), 1-3 the
// PC connection numbered one above its index, 6 the method-file reader for the keys it loads like a PC write.
using ParamSource = uint16_t;

constexpr ParamSource kSourceUnit = 0;
constexpr ParamSource kSourceMethodFile = 6;

// A parameter value as a setter receives it: either text, or one byte that holds the number itself (the form
// of the small integers and switches). Each accessor reads only what the value holds, so a setter can never
// read a byte where text came, nor past the value's end.
class ParamValue {
public:
    static ParamValue Text(std::string_view text) { return ParamValue(std::string(text), false); }
    static ParamValue Byte(uint8_t byte) { return ParamValue(std::string(1, static_cast<char>(byte)), true); }

    bool IsByte() const { return isByte; }
    // The text itself; for a byte, the one character it is.
    const std::string& GetText() const { return text; }
    // For a setter that reads the byte form: the byte, or the first character of a text (0 for an empty one).
    uint8_t GetByte() const { return text.empty() ? 0 : static_cast<uint8_t>(text[0]); }
    // For an integer setter: the byte, or the leading decimal integer of the text (0 when there is none),
    // saturating instead of overflowing.
    int32_t GetInt() const;
    // For a real setter: the byte, or the leading real number of the text (0.0 when there is none). Nothing
    // for "nan", "inf" and the like: they must never reach a stored set point.
    std::optional<double> GetReal() const;
    // For a setter that keeps a float: GetReal, with a finite real beyond the float range kept as the largest
    // float of its sign, so no set point becomes infinite.
    std::optional<float> GetFloat() const;

private:
    ParamValue(std::string value, bool byte) : text(std::move(value)), isByte(byte) {}

    std::string text;
    bool isByte = false;
};

// A switch: 0 and 1 as they come, any larger byte as 1.
inline uint8_t SwitchOf(const ParamValue& value) { return value.GetByte() > 1 ? 1 : value.GetByte(); }

// Times that travel in minutes and are kept in hundredths of a second, with a resolution of 0.01 min: v up to
// 100000 minutes is stored as trunc((v + 0.005) x 100) x 60, anything larger as 100000 minutes, a negative v
// as 0. Nothing for a value that is not a finite number.
std::optional<uint32_t> MinutesToTimeCount(const ParamValue& value);
// Stores the value into `time` when it is a number; otherwise `time` keeps what it had.
void SetTimeInMinutes(TimeValue& time, const ParamValue& value);
// "%g" of the time in minutes, as the single-precision value the PCs expect (9000 gives "1.5").
std::string& FormatTimeInMinutes(std::string& out, const TimeValue& time);

// printf-style formatting into a text the caller owns (its old content replaced). Returns `out`.
std::string& FormatParam(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
