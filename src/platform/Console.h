// The one console sink every line of the unit goes through, so a back end picks the output and tests read it.
#pragma once

#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

// The one sink of every console line the unit prints. Texts arrive in UTF-8; a back end may convert them
// for its terminal. Writes are serialised, so lines of different threads never interleave. The console stays
// text: a NUL byte never reaches it, and a line one thread left open is ended before another thread writes
// to that stream (a thread may still build its own line in pieces).
class Console {
public:
    enum class Stream { Out, Err };

    virtual ~Console() = default;

    // Writes the text as it is (callers put the line ends, as the unit's own texts do).
    void Print(std::string_view text) { Emit(Stream::Out, text); }
    // printf-style, for the unit's format texts.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "<what>: <description of errnum>\n" on the error stream, as perror() prints.
    void PrintError(std::string_view what, int errnum);
    // Ends a line left open and hands everything written so far to the terminal (the end of the program
    // calls it).
    void Flush();

    // Writes the text straight to the process's stderr with write(): no lock, no allocation, no
    // conversion, so a fatal-signal handler may call it (the sink's own lock may be held by the thread
    // that faulted). Plain ASCII only.
    static void WriteRaw(const char* text);

    // The process-wide sink. Until a back end installs one, lines go to stdout and stderr.
    static Console& Get();
    // Installs a sink; null restores the default. The caller keeps the sink alive while it is installed.
    static void Install(Console* console);

protected:
    virtual void Write(Stream stream, std::string_view text) = 0;
    virtual void DoFlush() {}

private:
    // Whether a stream's last text left its line open, and which thread wrote it.
    struct OpenLine {
        bool open = false;
        std::thread::id writer;
    };

    void Emit(Stream stream, std::string_view text);
    std::mutex mutex_;
    OpenLine lines_[2];
};

// Writes to the process's stdout and stderr unchanged (UTF-8).
class StdioConsole : public Console {
protected:
    void Write(Stream stream, std::string_view text) override;
    void DoFlush() override;
};

// Drops every line: fuzzers and benchmarks run the codecs without their warnings. Installs itself while
// it lives.
class SilentConsole : public Console {
public:
    SilentConsole() { Install(this); }
    ~SilentConsole() override { Install(nullptr); }

protected:
    void Write(Stream, std::string_view) override {}
};

// Shorthand for the unit's code: platform::Con().Printf(...).
inline Console& Con() { return Console::Get(); }

}  // namespace platform
