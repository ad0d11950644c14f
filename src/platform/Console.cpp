// The console sink and its standard-output back end.
#include "platform/Console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {
// Install's release store pairs with Get's acquire load, so a thread that sees the pointer also
// sees the sink it points to fully built.
std::atomic<Console*> installed{nullptr};
}

Console& Console::Get() {
    // Never destroyed: global objects print from their destructors after `main` has returned, whatever the
    // order in which statics were built.
    static StdioConsole* const fallback = new StdioConsole;
    Console* c = installed.load(std::memory_order_acquire);
    return c ? *c : *fallback;
}

void Console::Install(Console* console) { installed.store(console, std::memory_order_release); }

void Console::Emit(Stream stream, std::string_view text) {
    // A NUL makes the console's log binary to the tools that read it; it never carries meaning there.
    std::string withoutNul;
    // A copy is made only when a NUL is present, so the usual text is written without allocating.
    if (text.find('\0') != std::string_view::npos) {
        withoutNul.reserve(text.size());
        for (char c : text) {
            if (c != '\0') {
                withoutNul += c;
            }
        }
        text = withoutNul;
    }
    // A text that was only NULs ends up empty here; returning also keeps text.back() below valid.
    if (text.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Out uses slot 0 and Err slot 1, so each stream tracks its own open line.
    OpenLine& line = lines_[stream == Stream::Err ? 1 : 0];
    const std::thread::id self = std::this_thread::get_id();
    // Example: thread A wrote "val=" and thread B then writes "done\n"; B's text gets a "\n"
    // first, and A's next piece also starts a new line, since the writer is now B.
    if (line.open && line.writer != self) {
        Write(stream, "\n");
    }
    Write(stream, text);
    line.open = text.back() != '\n';
    line.writer = self;
}

void Console::Printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up `args`, so a copy is kept for the second pass into a larger
    // buffer.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n is the full length without the terminator. Example: a 600-character result gives n = 600,
    // which does not fit, so a 601-byte buffer is formatted again.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        Print(std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    Print(std::string_view(big.data(), static_cast<size_t>(n)));
}

void Console::PrintError(std::string_view what, int errnum) {
    char buf[128];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* desc = strerror_r(errnum, buf, sizeof buf);
    std::string line(what);
    line += ": ";
    line += desc;
    line += '\n';
    Emit(Stream::Err, line);
}

void Console::Flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both open lines are ended before DoFlush, so the back end never flushes a half line.
    for (Stream stream : {Stream::Out, Stream::Err}) {
        OpenLine& line = lines_[stream == Stream::Err ? 1 : 0];
        if (line.open) {
            Write(stream, "\n");
            line.open = false;
        }
    }
    DoFlush();
}

void Console::WriteRaw(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        // An interrupted write is retried; any other error or a zero-byte write gives up, since a
        // signal handler has nowhere to report it.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void StdioConsole::DoFlush() {
    std::fflush(stdout);
    std::fflush(stderr);
}

void StdioConsole::Write(Stream stream, std::string_view text) {
    FILE* f = stream == Stream::Err ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), f);
    // Flushed after each text, so it reaches the descriptor at once instead of staying in stdio's
    // buffer.
    std::fflush(f);
}

}  // namespace platform
