// Framing and unframing accessory frames and splitting valve text lines.
#include "link/PeripheralFrame.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Console.h"

namespace {

constexpr uint8_t kCr = 0x0D;
// A frame's byte count is kept in one byte.
constexpr size_t kFrameMaxCount = 255;
// A line's length, CR included, is kept in one byte.
constexpr size_t kLineMaxBytes = 255;

bool PutEscaped(uint8_t* out, size_t& pos, uint8_t b) {
    const bool escaped = b == kPeripheralStart || b == kPeripheralEscape;
    if (pos + (escaped ? 2 : 1) > kFrameMaxCount) {
        return false;
    }
    if (escaped) {
        out[pos++] = kPeripheralEscape;
        out[pos++] = b == kPeripheralStart ? kPeripheralEscaped55 : kPeripheralEscapedAA;
    } else {
        out[pos++] = b;
    }
    return true;
}

void AppendHex(std::string& text, const char* format, uint8_t b) {
    char piece[8];
    std::snprintf(piece, sizeof piece, format, b);
    text += piece;
}

// How one escaped value at window[q] reads.
enum class Unescape { Value, Incomplete, Broken };

Unescape ReadEscaped(const uint8_t* window, size_t w, size_t& q, uint8_t& value) {
    if (q >= w) {
        return Unescape::Incomplete;
    }
    const uint8_t b = window[q];
    if (b == kPeripheralStart) {
        return Unescape::Broken;
    }
    if (b != kPeripheralEscape) {
        value = b;
        ++q;
        return Unescape::Value;
    }
    if (q + 1 >= w) {
        return Unescape::Incomplete;
    }
    if (window[q + 1] == kPeripheralEscaped55) {
        value = kPeripheralStart;
    } else if (window[q + 1] == kPeripheralEscapedAA) {
        value = kPeripheralEscape;
    } else {
        return Unescape::Broken;
    }
    q += 2;
    return Unescape::Value;
}

void Keep(PeripheralCarry& carry, const uint8_t* bytes, size_t n) {
    // An unfinished frame is never longer than the carry; anything longer is not a frame.
    if (n <= PeripheralCarry::kCapacity) {
        std::memcpy(carry.Data, bytes, n);
        carry.Length = static_cast<uint16_t>(n);
    }
}

// The carry and the new bytes in one window, which the carry leaves empty; a carry that would not fit
// beside the read is dropped. Answers the window's length.
size_t FillFrameWindow(PeripheralCarry& carry, const uint8_t* bytes, size_t n, uint8_t* window) {
    size_t w = 0;
    if (carry.Length + n < kPeripheralWindow) {
        std::memcpy(window, carry.Data, carry.Length);
        w = carry.Length;
    } else if (carry.Length > 0) {
        platform::Con().Printf("WARNING AssemblePeripheralFrames: %u kept bytes dropped before a read of %zu bytes\n",
                               static_cast<unsigned>(carry.Length), n);
    }
    if (n > 0) {
        std::memcpy(window + w, bytes, n);
    }
    w += n;
    carry.Reset();
    return w;
}

// What the bytes from a start byte hold.
enum class FrameAt { Frame, Unfinished, Noise };

// Reads the frame that starts at window[p] into `frame`. A frame moves p past its end, noise to where the
// search goes on; an unfinished frame leaves p at its start.
FrameAt ReadFrameAt(const uint8_t* window, size_t w, size_t& p, PeripheralCadr& frame) {
    frame.Start = kPeripheralStart;
    if (p + 1 >= w || (window[p + 1] == kPeripheralEscape && p + 2 >= w)) {
        return FrameAt::Unfinished;
    }
    // The length byte; a start byte in its place means the one before was noise.
    size_t q = p + 1;
    uint8_t length = 0;
    if (ReadEscaped(window, w, q, length) != Unescape::Value) {
        ++p;
        return FrameAt::Noise;
    }
    uint8_t check = length;
    Unescape result = Unescape::Value;
    size_t broken = q;
    for (size_t k = 0; k < length; ++k) {
        broken = q;
        result = ReadEscaped(window, w, q, frame.Data[k]);
        if (result != Unescape::Value) {
            break;
        }
        check = static_cast<uint8_t>(check ^ frame.Data[k]);
    }
    const size_t xorAt = q;
    if (result == Unescape::Value) {
        broken = q;
        result = ReadEscaped(window, w, q, frame.Xor);
    }
    if (result == Unescape::Incomplete) {
        return FrameAt::Unfinished;
    }
    if (result == Unescape::Broken) {
        // A start byte or a bad escape inside: resynchronise on that byte.
        p = broken;
        return FrameAt::Noise;
    }
    if (frame.Xor != check) {
        p = xorAt;
        return FrameAt::Noise;
    }
    frame.Length = length;
    p = q;
    return FrameAt::Frame;
}

}  // namespace

PeripheralFrame& BuildPeripheralFrame(PeripheralFrame& frame, const uint8_t* payload, size_t length) {
    frame.Data[PeripheralFrame::kCountAt] = 0;
    size_t pos = 0;
    frame.Data[pos++] = kPeripheralStart;
    bool fits = length <= 255 && PutEscaped(frame.Data, pos, static_cast<uint8_t>(length));
    uint8_t check = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length && fits; ++i) {
        fits = PutEscaped(frame.Data, pos, payload[i]);
        check = static_cast<uint8_t>(check ^ payload[i]);
    }
    fits = fits && PutEscaped(frame.Data, pos, check);
    if (!fits) {
        platform::Con().Printf("ERROR: BuildPeripheralFrame: payload of %zu bytes does not fit a frame\n", length);
        return frame;
    }
    frame.Data[PeripheralFrame::kCountAt] = static_cast<uint8_t>(pos);
    if (length > 10) {
        std::string text = "Frame (Length = " + std::to_string(pos) + ")";
        for (size_t i = 0; i < pos; ++i) {
            AppendHex(text, " %x", frame.Data[i]);
        }
        text += "\n";
        platform::Con().Print(text);
    }
    return frame;
}

int AssemblePeripheralFrames(PeripheralCarry& carry, const uint8_t* bytes, size_t n, PeripheralCadr* frames) {
    if (n > kPeripheralWindow) {
        platform::Con().Printf("WARNING AssemblePeripheralFrames: read of %zu bytes dropped with %u kept bytes\n", n,
                               static_cast<unsigned>(carry.Length));
        carry.Reset();
        return 0;
    }
    uint8_t window[kPeripheralWindow];
    const size_t w = FillFrameWindow(carry, bytes, n, window);

    int count = 0;
    PeripheralCadr spare;  // frames beyond the table are checked here and dropped
    bool warned = false;
    size_t p = 0;
    while (p < w) {
        if (window[p] != kPeripheralStart) {
            ++p;
            continue;
        }
        PeripheralCadr& frame = count < static_cast<int>(kPeripheralCadrs) ? frames[count] : spare;
        const FrameAt at = ReadFrameAt(window, w, p, frame);
        if (at == FrameAt::Unfinished) {
            Keep(carry, window + p, w - p);
            return count;
        }
        if (at == FrameAt::Noise) {
            continue;
        }
        if (count < static_cast<int>(kPeripheralCadrs)) {
            ++count;
        } else if (!warned) {
            platform::Con().Printf("WARNING AssemblePeripheralFrames: more than %zu frames in one read, rest dropped\n",
                                   kPeripheralCadrs);
            warned = true;
        }
    }
    return count;
}

int SplitTextLines(PeripheralCarry& carry, const uint8_t* bytes, size_t n, PeripheralCadr* lines) {
    int count = 0;
    size_t len = carry.Length;
    bool skip = carry.SkipLine;
    if (len >= kLineMaxBytes) {
        // Left by the frame assembler before the port changed its use: not the start of a line.
        len = 0;
        skip = true;
    }
    if (len > 0) {
        std::memcpy(lines[0].Data, carry.Data, len);
    }
    carry.Reset();
    for (size_t i = 0; i < n; ++i) {
        if (count == static_cast<int>(kPeripheralCadrs)) {
            platform::Con().Printf("WARNING SplitTextLines: %zu lines in one read, %zu bytes dropped\n",
                                   kPeripheralCadrs, n - i);
            return count;
        }
        const uint8_t b = bytes[i];
        if (skip) {
            skip = b != kCr;
            continue;
        }
        PeripheralCadr& line = lines[count];
        if (b == kCr) {
            line.Data[len++] = b;
            line.Length = static_cast<uint8_t>(len);
            ++count;
            len = 0;
            continue;
        }
        if (len + 1 == kLineMaxBytes) {
            // No room left for this byte and the CR.
            platform::Con().Printf("WARNING SplitTextLines: line longer than %zu bytes dropped\n", kLineMaxBytes);
            skip = true;
            len = 0;
            continue;
        }
        line.Data[len++] = b;
    }
    if (skip) {
        carry.SkipLine = true;
    } else if (len > 0) {
        std::memcpy(carry.Data, lines[count].Data, len);
        carry.Length = static_cast<uint16_t>(len);
    }
    return count;
}

void PrintCadr(const PeripheralCadr& cadr) {
    std::string text = "Cadr(Length = " + std::to_string(cadr.Length) + "): ";
    for (size_t i = 0; i < cadr.Length; ++i) {
        AppendHex(text, "%x ", cadr.Data[i]);
    }
    text += "\n";
    platform::Con().Print(text);
}
