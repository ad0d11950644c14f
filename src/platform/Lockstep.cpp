// Starting and running threads under a lockstep clock.
#include "platform/Lockstep.h"

namespace platform {

namespace {
// Set only while RunAs runs a body kept in step, so Current answers null on any other thread.
thread_local LockstepThread* current = nullptr;
}  // namespace

LockstepThread* LockstepThread::Current() { return current; }

void Lockstep::RunAs(LockstepThread* thread, const std::function<void()>& body) {
    if (thread == nullptr) {
        body();
        return;
    }
    struct Leaving {
        LockstepThread* thread;
        // Runs when the body returns or throws, and also when Begin throws, so the clock never
        // waits for a thread that has ended.
        ~Leaving() {
            current = nullptr;
            thread->Leave();
        }
    };
    current = thread;
    Leaving leaving{thread};
    thread->Begin();
    body();
}

void Lockstep::NeverStarted(LockstepThread* thread) {
    if (thread != nullptr) {
        thread->Leave();
    }
}

std::thread Lockstep::Start(Lockstep* lockstep, const std::string& name, std::function<void()> body) {
    LockstepThread* thread = lockstep != nullptr ? lockstep->Admit(name, 0) : nullptr;
    try {
        return std::thread([thread, body = std::move(body)] { RunAs(thread, body); });
    } catch (...) {
        // Creating the thread failed, so the admitted record is released; otherwise the clock
        // would keep waiting for a thread that never runs.
        NeverStarted(thread);
        throw;
    }
}

}  // namespace platform
