// The fault signals and the console line the fault handler writes, built without allocation.
#include "platform/FaultReport.h"

#include <csignal>

namespace platform {

namespace {

// Appends to a fixed buffer, keeping room for the terminating zero.
class LineBuffer {
public:
    LineBuffer(char* out, size_t size) : out_(out), size_(size) {}
    void Text(const char* text) {
        while (*text != '\0') {
            Put(*text++);
        }
    }
    void Number(int64_t value) {
        char digits[24];
        size_t count = 0;
        const bool negative = value < 0;
        // Through unsigned, so the most negative value has a magnitude too.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            Put('-');
        }
        while (count > 0) {
            Put(digits[--count]);
        }
    }
    size_t End() {
        if (size_ > 0) {
            out_[length_] = '\0';
        }
        return length_;
    }

private:
    void Put(char c) {
        if (length_ + 1 < size_) {
            out_[length_++] = c;
        }
    }
    char* out_;
    size_t size_;
    size_t length_ = 0;
};

}  // namespace

bool IsFaultSignal(int signal) {
    return signal == SIGILL || signal == SIGBUS || signal == SIGFPE || signal == SIGSEGV;
}

size_t FormatFaultLine(char* out, size_t size, int signal, int32_t word, int code, uint8_t activity) {
    LineBuffer line(out, size);
    line.Text("sig_handler = ");
    line.Number(signal);
    line.Text(" ");
    line.Number(word);
    line.Text(" ");
    line.Number(code);
    line.Text(" ");
    line.Number(word);
    line.Text(" ct= ");
    line.Number(activity);
    line.Text("\n");
    return line.End();
}

}  // namespace platform
