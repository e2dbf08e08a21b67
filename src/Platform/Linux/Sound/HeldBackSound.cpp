#include "Platform/Linux/Sound/HeldBackSound.h"

#include <algorithm>
#include <utility>

namespace Platform {
namespace {

// Longer than any wait between two deliveries of a server that keeps pace, which hands over a quantum of up to 2,048
// samples, 43 ms, at a time.
constexpr Base::Duration longestWait = 100ms;

} // namespace

bool HeldBackSound::isTooLate(Base::Duration length, Base::Uptime arrival) {
    if (!end_) {
        end_ = arrival;
        lastArrival_ = arrival;
        return false;
    }
    const Base::Duration wait = arrival - std::exchange(lastArrival_, arrival);
    end_ = std::min(*end_ + length, arrival);
    const Base::Duration behind = arrival - *end_;
    if (wait > longestWait) {
        // Held back, or the first of what comes after a pause: only what follows tells which.
        isCatchingUp_ = true;
        return false;
    }
    if (!isCatchingUp_) {
        return false;
    }
    // What was held back comes far faster than it plays.
    if (wait >= length / 2) {
        // At its own pace: new sound after a pause, which plays from now on.
        isCatchingUp_ = false;
        end_ = arrival;
        return false;
    }
    isCatchingUp_ = behind > mostHandedOn;
    return isCatchingUp_;
}

} // namespace Platform
