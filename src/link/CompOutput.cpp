// Queuing whole frames for a PC and writing them out without the model's lock.
#include "link/CompOutput.h"

#include <cerrno>

bool CompOutput::Append(const uint8_t* bytes, size_t n, uint64_t now) {
    if (n == 0) {
        return true;
    }
    // The test is written as n > kCapacity - pending_ so that a huge n cannot overflow the sum.
    // pending_ never exceeds kCapacity, so the subtraction cannot wrap.
    if (n > kCapacity - pending_) {
        return false;
    }
    if (pending_ == 0) {
        lastTaken_ = now;  // a port with nothing to take was never stalled
    }
    frames_.emplace_back(bytes, bytes + n);
    pending_ += n;
    return true;
}

size_t CompOutput::WriteOut(const PortWrite& write, uint64_t now) {
    size_t taken = 0;
    while (!frames_.empty()) {
        const std::vector<uint8_t>& head = frames_.front();
        // The write resumes the head frame at headSent_, so a frame the port cut short continues
        // on the next call.
        const ssize_t written = write(head.data() + headSent_, head.size() - headSent_);
        if (written <= 0) {
            // EAGAIN, EWOULDBLOCK and EINTR only mean "try later", so error_ keeps its earlier
            // value. A return of 0 also just stops the loop.
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                error_ = errno;
            }
            break;
        }
        error_ = 0;
        lastTaken_ = now;
        taken += static_cast<size_t>(written);
        pending_ -= static_cast<size_t>(written);
        headSent_ += static_cast<size_t>(written);
        if (headSent_ < head.size()) {
            break;  // the port is full
        }
        frames_.pop_front();
        headSent_ = 0;
    }
    return taken;
}

void CompOutput::DropWaiting() {
    if (frames_.empty()) {
        return;
    }
    // keep is 1 only when the head frame is partly written, and pending_ then counts just its
    // unwritten tail. For example, a 100-byte head with 40 bytes sent leaves 60 pending.
    const size_t keep = headSent_ != 0 ? 1 : 0;
    pending_ = keep != 0 ? frames_.front().size() - headSent_ : 0;
    frames_.resize(keep);
    error_ = 0;
}

void CompOutput::Clear() {
    frames_.clear();
    headSent_ = 0;
    pending_ = 0;
    error_ = 0;
}
