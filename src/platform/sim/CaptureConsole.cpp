// The capturing console: texts kept per stream, read, awaited and taken by tests.
#include "platform/sim/CaptureConsole.h"

namespace platform::sim {

std::string CaptureConsole::Text(Stream stream) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stream == Stream::Err ? err_ : out_;
}

std::vector<std::string> CaptureConsole::Lines(Stream stream) const {
    // Text takes the lock and returns a copy, so the split below works on a snapshot without
    // holding the mutex.
    std::string text = Text(stream);
    std::vector<std::string> lines;
    size_t pos = 0;
    // A trailing newline adds no empty last line: "a\nb\n" gives {"a","b"}, while "a\n\nb" gives
    // {"a","","b"}.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

bool CaptureConsole::WaitFor(const std::string& piece, Stream stream, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked first under the lock, so a piece already written returns true at
    // once; Write notifies after every append.
    return written_.wait_for(lock, timeout, [&] {
        return (stream == Stream::Err ? err_ : out_).find(piece) != std::string::npos;
    });
}

void CaptureConsole::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    out_.clear();
    err_.clear();
}

std::string CaptureConsole::Take(Stream stream) {
    std::string taken;
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap empties the stream's text in the same locked step that hands it out, so no write
    // can fall between the read and the clearing.
    taken.swap(stream == Stream::Err ? err_ : out_);
    return taken;
}

void CaptureConsole::Write(Stream stream, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    (stream == Stream::Err ? err_ : out_).append(text);
    // Wakes every WaitFor caller so each re-checks its own piece and stream.
    written_.notify_all();
}

}  // namespace platform::sim
