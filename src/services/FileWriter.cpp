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
    if (!threads.Start(thread_, "FileWriter", platform::Scheduling{}, [this] { Loop(); })) {
        platform::Con().Print("FileWriter not created(((\n");
        return false;
    }
    // Only once the worker exists are jobs queued: none is left in a queue that no thread does.
    std::lock_guard<platform::Mutex> queue(queueMutex_);
    running_.store(true);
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
    // Callers queue under mainMutex: held from the end of the queue to the last job done, it keeps a job
    // queued after the stop (done at once) behind the ones left.
    std::unique_lock<platform::Mutex> model;
    if (mainMutex_ != nullptr) {
        model = std::unique_lock<platform::Mutex>(*mainMutex_);
    }
    // A job queued while the worker made its last round is done here, as after the worker it would be. The
    // end of the queue, of the worker and of its wake-up is one step: a job is either in what is left here
    // or done at once by Queue, and no wake-up reaches a closed descriptor.
    std::deque<Job> left;
    {
        std::lock_guard<platform::Mutex> queue(queueMutex_);
        running_.store(false);
        left.swap(queue_);
        if (wakeFd_ != -1) {
            ::close(wakeFd_);
            wakeFd_ = -1;
        }
    }
    for (Job& job : left) {
        Finish(job, Perform(job));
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
    if (queueingHook_) {
        queueingHook_();
    }
    {
        // Whether the worker runs and the job's place in its queue are decided in one step with Stop's end of
        // the queue, so no job lands in a queue nobody will do.
        std::lock_guard<platform::Mutex> queue(queueMutex_);
        if (running_.load()) {
            Enqueue(std::move(job));
            return;
        }
    }
    Finish(job, Perform(job));
}

void FileWriter::Enqueue(Job&& job) {
    // A write of the same file that is the last job queued, not begun yet, takes this one's snapshot: the file
    // ends the same and the card is written once. Only the last: moved ahead of a job queued in between (a
    // removal of the folder, work that reads the file, another save whose asker waits for its answer first),
    // the write would land before that job, and its asker would hear before that job's asker.
    if (!job.path.empty() && !queue_.empty() && queue_.back().path == job.path) {
        Job& last = queue_.back();
        last.content = std::move(job.content);
        last.removal = job.removal;
        last.write = std::move(job.write);
        for (Done& done : job.done) {
            last.done.push_back(std::move(done));
        }
        return;
    }
    queue_.push_back(std::move(job));
    Wake();
}

void FileWriter::Wake() {
    // Under queueMutex_ while running_: Stop closes the descriptor only after it has cleared running_.
    const uint64_t one = 1;
    // A full counter is still readable, so a failed write loses no wake-up.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void FileWriter::Loop() {
    while (true) {
        // Read before the queue is looked at: a job queued before the stop was asked for is then found below and
        // done here, off the model's lock, and not left to Stop.
        const bool stopping = stop_.IsSet();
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
        if (stopping) {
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
