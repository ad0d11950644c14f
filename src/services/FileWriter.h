// The card's worker: writes and reads of the card and the USB stick done on a thread of their own, off the
// model's lock, each reported under the lock when it has landed.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Mutex.h"
#include "platform/Stop.h"
#include "platform/Threads.h"

namespace platform {
class Clock;
}

// The card's worker: what the unit writes to (or reads from) the card or a stick is done on its thread,
// without mainMutex, so a slow card never stalls the model. Under the lock a caller takes a snapshot of
// what is to be written and queues it with what to do once it has landed; the worker writes, then takes
// mainMutex for that last step alone. Jobs run one after another in the order they came, so the writes of
// one file keep their order and every caller hears its answer in the order it asked; a replacement of a
// file whose write is the last job queued, not begun yet, takes that write's place (both callers hear the
// one result). Until a write lands, Queued answers with its snapshot, so what is read back right after a
// save is what was saved.
//
// Before Start and after Stop (the start-up, the end, a test without threads) a job is done at once on the
// caller's thread, as the unit did before it had a worker.
class FileWriter {
public:
    // Writes the snapshot; 0 when it is on the card, else errno's reason. Runs on the worker, no lock held.
    using Write = std::function<int(const std::string& content)>;
    // Hears the result: 0 written, else why not. Runs with mainMutex held.
    using Done = std::function<void(int error)>;
    // Work off the lock (a read, a mount) and its result applied under mainMutex.
    using Work = std::function<void()>;

    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter() { Stop(); }

    // Starts the worker: from then on jobs are queued. `mainMutex` is the lock the results are applied under.
    bool Start(platform::Clock& clock, platform::Threads& threads, platform::Mutex& mainMutex);
    // Does what is queued, then ends the worker and waits for it. Never called with mainMutex held: the
    // queued results need it. A job queued from then on is done at once.
    void Stop();
    bool Running() const { return running_.load(); }

    // Under mainMutex: queues the replacement of `path` by `content`; `write` does it, `done` hears how it went.
    void Replace(std::string path, std::string content, Write write, Done done);
    // Under mainMutex: queues a removal (or any change) of `path` that leaves no content to read back.
    void Remove(std::string path, Write write, Done done);
    // Under mainMutex: `work` runs on the worker without the lock, then `apply` with mainMutex held.
    void Run(Work work, Work apply);

    // Under mainMutex: whether a write of `path` is queued or under way, and what the file will then hold
    // (`removed` when it will be gone).
    bool Queued(std::string_view path, std::string& content, bool& removed) const;
    // Under mainMutex: the paths in directory `dir` (a path ending in '/') with a write queued or under way, so
    // a listing can count the files a save will add or a removal take away.
    std::vector<std::string> QueuedIn(std::string_view dir) const;
    // Jobs not yet done (tests).
    size_t Pending() const;
    // Tests: runs as a job is being queued, before the worker's state is looked at, so a test can stop the
    // worker exactly there.
    void SetQueueingHook(Work hook) { queueingHook_ = std::move(hook); }

private:
    struct Job {
        std::string path;  // empty for work that writes no file
        std::string content;
        bool removal = false;
        Write write;
        std::vector<Done> done;
        Work work;
        Work apply;
    };

    // Under mainMutex: runs the job at once when the worker does not run, else queues it.
    void Queue(Job job);
    // Under queueMutex_, the worker running: appends the job, or merges it into the last one.
    void Enqueue(Job&& job);
    void Loop();
    // On the worker: does one job, then applies its result under mainMutex.
    void Do(Job& job);
    // The write of a job and its result, on whichever thread does it.
    static int Perform(Job& job);
    static void Finish(Job& job, int error);
    void Wake();

    platform::Clock* clock_ = nullptr;
    platform::Mutex* mainMutex_ = nullptr;
    platform::Thread thread_;
    platform::StopToken stop_;
    // Wakes the worker when a job comes.
    int wakeFd_ = -1;
    std::atomic<bool> running_{false};
    mutable platform::Mutex queueMutex_{platform::Mutex::Rank::Other, "fileWriter"};
    std::deque<Job> queue_;
    // The job the worker is doing, still read back from until its result is applied.
    std::unique_ptr<Job> current_;
    Work queueingHook_;
};
