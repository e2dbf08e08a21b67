#include "Platform/Linux/Sound/HeldBackSound.h"

#include <algorithm>

namespace Platform {
namespace {

// Longer than any wait between two deliveries of a server that keeps pace, which hands over a quantum of up to 2,048
// samples, 43 ms, at a time.
constexpr Base::Duration longestWait = 100ms;

} // namespace

bool HeldBackSound::isTooLate(Base::Duration length, Base::Uptime arrival) {
    const Base::Duration wait = end_ ? arrival - lastArrival_ : Base::Duration();
    lastArrival_ = arrival;
    end_ = end_ ? std::min(*end_ + length, arrival) : arrival;
    if (wait > longestWait) {
        // Held back, or the first of what comes after a pause: only what follows tells which.
        isCatchingUp_ = true;
        waitEnded_ = arrival;
        cameSinceWait_ = Base::Duration();
        return false;
    }
    // What was held back comes faster than it plays, even while the thread that takes it is kept busy by other
    // streams' backlogs, or kept from running now and then; new sound after a pause comes at its own pace, and plays
    // from now on. A chunk of that which comes early is taken for held back.
    cameSinceWait_ += length;
    if (!isCatchingUp_ || arrival - waitEnded_ >= cameSinceWait_) {
        isCatchingUp_ = false;
        end_ = arrival;
        return false;
    }
    isCatchingUp_ = arrival - *end_ > mostHandedOn;
    return isCatchingUp_;
}

} // namespace Platform
