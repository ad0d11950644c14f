// A console that keeps every line for a test to read, so tests check what the unit prints.
#pragma once

#include <chrono>
#include <condition_variable>
#include <string>
#include <vector>

#include "platform/Console.h"

namespace platform::sim {

// Keeps every console text for a test to read, and installs itself as the process sink while it lives.
class CaptureConsole : public Console {
public:
    CaptureConsole() { Console::Install(this); }
    ~CaptureConsole() override { Console::Install(nullptr); }

    // Everything written to the stream so far, concatenated.
    std::string Text(Stream stream = Stream::Out) const;
    // The text split at line ends (a last line without one counts too).
    std::vector<std::string> Lines(Stream stream = Stream::Out) const;
    bool Contains(const std::string& piece, Stream stream = Stream::Out) const {
        return Text(stream).find(piece) != std::string::npos;
    }
    // Waits, at most `timeout` of real time, until the stream holds `piece`. False on timeout.
    bool WaitFor(const std::string& piece, Stream stream = Stream::Out,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void Clear();
    // The stream's text so far, handed out once: the capture starts that stream afresh, so a long run that
    // reads its lines as it goes keeps only what came since.
    std::string Take(Stream stream = Stream::Out);

protected:
    void Write(Stream stream, std::string_view text) override;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable written_;
    std::string out_;
    std::string err_;
};

}  // namespace platform::sim
