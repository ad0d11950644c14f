// Framing and unframing the PC exchanges: escapes, the check sequence and the frames of one read.
#include "link/CompFrame.h"

#include <cstring>

#include "link/Fcs16.h"
#include "platform/Console.h"

namespace {

// Above this many frame bytes the frame is suspicious: callers keep their bodies far smaller.
constexpr size_t kCompFrameWarnBytes = 65530;
// Length is 16 bits wide, so this is the longest frame that can be handed on.
constexpr size_t kCompFrameMaxBytes = 65535;
// From this many frames in one read on, the PC is flooding the link.
constexpr int kCompFramesWarn = 270;

bool NeedsEscape(uint8_t b) {
    return b == kCompFrameStart || b == kCompFrameEnd || b == kCompFrameEscape;
}

// Appends one byte stuffed. False when it does not fit.
bool PutStuffed(uint8_t* out, size_t& pos, uint8_t b) {
    if (NeedsEscape(b)) {
        if (pos + 2 > kCompFrameMaxBytes) {
            return false;
        }
        out[pos++] = kCompFrameEscape;
        out[pos++] = static_cast<uint8_t>(b ^ kCompEscapeXor);
        return true;
    }
    if (pos + 1 > kCompFrameMaxBytes) {
        return false;
    }
    out[pos++] = b;
    return true;
}

void PrintFrameError() {
    // The text ends in a byte of value 1; it is kept as the unit has always printed it.
    platform::Con().Print("ERROR: CollectCompFrame \x01\n");
}

}  // namespace

CompFrame& CollectCompFrame(CompFrame& frame, const uint8_t* body, uint32_t n) {
    frame.Length = 0;
    if (n == 0) {
        return frame;
    }
    size_t pos = 0;
    frame.Data[pos++] = kCompFrameStart;
    uint16_t fcs = kFcs16Init;
    bool fits = true;
    for (uint32_t i = 0; i < n && fits; ++i) {
        fits = PutStuffed(frame.Data, pos, body[i]);
        fcs = Fcs16Update(fcs, body[i]);
    }
    fcs = static_cast<uint16_t>(~fcs);
    fits = fits && PutStuffed(frame.Data, pos, static_cast<uint8_t>(fcs & 0xFF));
    fits = fits && PutStuffed(frame.Data, pos, static_cast<uint8_t>(fcs >> 8));
    if (fits && pos + 1 <= kCompFrameMaxBytes) {
        frame.Data[pos++] = kCompFrameEnd;
    } else {
        fits = false;
    }
    if (!fits) {
        PrintFrameError();
        return frame;
    }
    frame.Length = static_cast<uint16_t>(pos);
    if (pos > kCompFrameWarnBytes) {
        PrintFrameError();
    }
    return frame;
}

int ParseComputerCadr(CompCarry& carry, const uint8_t* bytes, size_t n, CompDataChunk* frames) {
    int count = 0;
    // The body being filled lives in the next free slot; an unfinished one from the last read moves there.
    bool inFrame = carry.InFrame;
    bool escape = carry.Escape;
    uint32_t pos = 0;
    if (inFrame) {
        pos = carry.Length;
        std::memcpy(frames[0].Body, carry.Body, pos);
    }
    carry.Reset();
    bool warned = false;
    for (size_t i = 0; i < n; ++i) {
        if (count > kCompFramesWarn && !warned) {
            platform::Con().Printf("WARNING ParseComputerCadr: cntCadrs = %d %zu %zu\n", count, i, n);
            warned = true;
        }
        if (count == kCompRxFrames) {
            platform::Con().Printf("WARNING ParseComputerCadr: %d frames in one read, %zu bytes dropped\n",
                                   kCompRxFrames, n - i);
            return count;
        }
        const uint8_t b = bytes[i];
        CompDataChunk& slot = frames[count];
        if (b == kCompFrameStart) {
            // A new start abandons whatever frame was open.
            inFrame = true;
            escape = false;
            pos = 0;
            continue;
        }
        if (!inFrame) {
            continue;
        }
        uint8_t value = b;
        if (escape) {
            escape = false;
            if (b != (kCompFrameStart ^ kCompEscapeXor) && b != (kCompFrameEnd ^ kCompEscapeXor) &&
                b != (kCompFrameEscape ^ kCompEscapeXor)) {
                inFrame = false;
                continue;
            }
            value = static_cast<uint8_t>(b ^ kCompEscapeXor);
        } else if (b == kCompFrameEnd) {
            slot.Length = pos;
            ++count;
            inFrame = false;
            pos = 0;
            continue;
        } else if (b == kCompFrameEscape) {
            escape = true;
            continue;
        }
        if (pos == CompDataChunk::kBodyCapacity) {
            platform::Con().Printf("WARNING ParseComputerCadr: frame longer than %zu bytes dropped\n",
                                   CompDataChunk::kBodyCapacity);
            inFrame = false;
            continue;
        }
        slot.Body[pos++] = value;
    }
    if (inFrame) {
        std::memcpy(carry.Body, frames[count].Body, pos);
        carry.Length = pos;
        carry.InFrame = true;
        carry.Escape = escape;
    }
    return count;
}
