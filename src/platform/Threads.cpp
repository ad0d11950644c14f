// Starting and joining threads with their scheduling.
#include "platform/Threads.h"

#include <system_error>

#include "platform/Console.h"
#include "platform/Lockstep.h"

namespace platform {

Thread::~Thread() {
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // The owner is being destroyed by its own thread, which is ending: nobody is left to join it.
        Con().Print("ERROR: Thread: destroyed by its own thread, left to end alone\n");
        thread_.detach();
        return;
    }
    Join();
}

bool Thread::Join() {
    if (!thread_.joinable()) {
        return true;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        Con().Print("ERROR: Thread::Join: a thread cannot wait for itself\n");
        return false;
    }
    if (LockstepThread* self = LockstepThread::Current(); self != nullptr && stepped_ != nullptr) {
        // The other thread ends in its turns, and the clock may have to move on for it to end.
        self->WaitForThread(*stepped_);
    }
    thread_.join();
    return true;
}

bool Threads::SetCurrentScheduling(const std::string& name, Scheduling scheduling) {
    if (LockstepThread* self = LockstepThread::Current()) {
        self->SetPriority(scheduling.fifoPriority);
    }
    return ApplyScheduling(pthread_self(), name, scheduling);
}

bool Threads::Start(Thread& thread, const std::string& name, Scheduling scheduling, std::function<void()> body) {
    if (thread.Joinable()) {
        Con().Printf("ERROR: Threads::Start: %s: the thread before it was not joined\n", name.c_str());
        return false;
    }
    if (!AllowStart(name)) {
        return false;
    }
    LockstepThread* stepped = lockstep_ != nullptr ? lockstep_->Admit(name, scheduling.fifoPriority) : nullptr;
    try {
        thread.thread_ = std::thread([this, name, scheduling, stepped, body = std::move(body)] {
            // Thread names are at most 15 characters.
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            ApplyScheduling(pthread_self(), name, scheduling);
            Lockstep::RunAs(stepped, body);
        });
        thread.stepped_ = stepped;
        return true;
    } catch (const std::system_error&) {
        Lockstep::NeverStarted(stepped);
        return false;
    }
}

}  // namespace platform
