// The card's worker: its queue, its thread, and the atomic replacement of a file (temporary file, sync, rename,
// folder sync) it runs for each save.
#include "services/FileWriter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/Clock.h"
#include "platform/Console.h"

bool FileWriter::Start(platform::Clock& clock, platform::Threads& threads, platform::Mutex& mainMutex) {
    if (running_.load() || thread_.Joinable()) {
        return false;
    }
    if (wakeFd_ == -1) {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ == -1) {
            platform::Con().Print("FileWriter not created(((\n");
            return false;
        }
    }
    clock_ = &clock;
    mainMutex_ = &mainMutex;
    stop_.Reset();
    running_.store(true);
    if (!threads.Start(thread_, "FileWriter", platform::Scheduling{}, [this] { Loop(); })) {
        running_.store(false);
        platform::Con().Print("FileWriter not created(((\n");
        return false;
    }
    return true;
}

void FileWriter::Stop() {
    // Never started, or stopped already: nothing can be queued (and a global's end takes no lock).
    if (!running_.load() && !thread_.Joinable()) {
        return;
    }
    if (thread_.Joinable()) {
        clock_->RequestStop(stop_);
        thread_.Join();
    }
    running_.store(false);
    // A job queued while the worker made its last round is done here, as after the worker it would be.
    std::deque<Job> left;
    {
        std::lock_guard<platform::Mutex> queue(queueMutex_);
        left.swap(queue_);
    }
    if (!left.empty() && mainMutex_ != nullptr) {
        std::lock_guard<platform::Mutex> model(*mainMutex_);
        for (Job& job : left) {
            Finish(job, Perform(job));
        }
    }
    if (wakeFd_ != -1) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

void FileWriter::Replace(std::string path, std::string content, Write write, Done done) {
    Job job;
    job.path = std::move(path);
    job.content = std::move(content);
    job.write = std::move(write);
    job.done.push_back(std::move(done));
    Queue(std::move(job));
}

void FileWriter::Remove(std::string path, Write write, Done done) {
    Job job;
    job.path = std::move(path);
    job.removal = true;
    job.write = std::move(write);
    job.done.push_back(std::move(done));
    Queue(std::move(job));
}

void FileWriter::Run(Work work, Work apply) {
    Job job;
    job.work = std::move(work);
    job.apply = std::move(apply);
    Queue(std::move(job));
}

bool FileWriter::Queued(std::string_view path, std::string& content, bool& removed) const {
    std::lock_guard<platform::Mutex> queue(queueMutex_);
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        if (!it->path.empty() && it->path == path) {
            content = it->content;
            removed = it->removal;
            return true;
        }
    }
    if (current_ && !current_->path.empty() && current_->path == path) {
        content = current_->content;
        removed = current_->removal;
        return true;
    }
    return false;
}

std::vector<std::string> FileWriter::QueuedIn(std::string_view dir) const {
    std::vector<std::string> paths;
    const auto add = [&](const Job& job) {
        if (job.path.size() > dir.size() && std::string_view(job.path).substr(0, dir.size()) == dir &&
            std::find(paths.begin(), paths.end(), job.path) == paths.end()) {
            paths.push_back(job.path);
        }
    };
    std::lock_guard<platform::Mutex> queue(queueMutex_);
    if (current_) {
        add(*current_);
    }
    for (const Job& job : queue_) {
        add(job);
    }
    return paths;
}

size_t FileWriter::Pending() const {
    std::lock_guard<platform::Mutex> queue(queueMutex_);
    return queue_.size() + (current_ ? 1 : 0);
}

void FileWriter::Queue(Job job) {
    if (!running_.load()) {
        Finish(job, Perform(job));
        return;
    }
    {
        std::lock_guard<platform::Mutex> queue(queueMutex_);
        // The last queued write of the same file, not begun yet, is replaced by this one: the file ends the same
        // and the card is written once.
        if (!job.path.empty()) {
            for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
                if (it->path == job.path) {
                    it->content = std::move(job.content);
                    it->removal = job.removal;
                    it->write = std::move(job.write);
                    for (Done& done : job.done) {
                        it->done.push_back(std::move(done));
                    }
                    return;
                }
            }
        }
        queue_.push_back(std::move(job));
    }
    Wake();
}

void FileWriter::Wake() {
    const uint64_t one = 1;
    // A full counter is still readable, so a failed write loses no wake-up.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void FileWriter::Loop() {
    while (true) {
        bool have = false;
        {
            std::lock_guard<platform::Mutex> queue(queueMutex_);
            if (!queue_.empty()) {
                current_ = std::make_unique<Job>(std::move(queue_.front()));
                queue_.pop_front();
                have = true;
            }
        }
        if (have) {
            Do(*current_);
            continue;
        }
        // The queue is written out before a stop ends the worker.
        if (stop_.IsSet()) {
            break;
        }
        platform::WaitReadable(wakeFd_, stop_);
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
}

void FileWriter::Do(Job& job) {
    int error = 0;
    try {
        error = Perform(job);
    } catch (...) {
        platform::Con().Print("FileWriter catch\n");
        error = EIO;
    }
    std::lock_guard<platform::Mutex> model(*mainMutex_);
    try {
        Finish(job, error);
    } catch (...) {
        platform::Con().Print("FileWriter catch\n");
    }
    // Under mainMutex: a reader holding it sees the snapshot or the landed file, never neither.
    std::lock_guard<platform::Mutex> queue(queueMutex_);
    current_.reset();
}

int FileWriter::Perform(Job& job) {
    if (job.write) {
        return job.write(job.content);
    }
    if (job.work) {
        job.work();
    }
    return 0;
}

void FileWriter::Finish(Job& job, int error) {
    for (Done& done : job.done) {
        if (done) {
            done(error);
        }
    }
    if (job.apply) {
        job.apply();
    }
}
