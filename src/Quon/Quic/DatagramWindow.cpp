/*
 * Keeps a sliding sum of the bytes that left the flight within the least round trip plus
 * `queueAllowance`, and makes a limit of it. Its calls share one clock, and `allowance` itself
 * drops the landings that have grown too old.
 */
#include "Quon/Quic/DatagramWindow.h"

#include <algorithm>
#include <limits>

namespace Quon {

void DatagramWindow::landed(std::size_t bytes, Time now) {
    landings_.push_back({now, bytes});
    landedBytes_ += bytes;
}

void DatagramWindow::measured(Base::Duration roundTrip, Time now) {
    // A measurement at 0 s and one at 5 s land in different spans, and the first then serves as
    // `previous_`.
    if (!current_ || now - current_->since >= roundTripMemory) {
        previous_ = current_;
        current_ = {now, roundTrip};
    } else {
        current_->roundTrip = std::min(current_->roundTrip, roundTrip);
    }
}

void DatagramWindow::held(Time now) {
    if (lastLoss_ && now - *lastLoss_ < lossMemory) {
        lastLoss_ = now;
    }
}

std::optional<Base::Duration> DatagramWindow::leastRoundTrip() const {
    if (!current_) {
        return std::nullopt;
    }
    return previous_ ? std::min(previous_->roundTrip, current_->roundTrip) : current_->roundTrip;
}

std::size_t DatagramWindow::allowance(std::size_t congestionWindow, Time now) {
    const Base::Duration span = leastRoundTrip().value_or(Base::Duration::zero()) + queueAllowance;
    while (!landings_.empty() && landings_.front().time < now - span) {
        landedBytes_ -= landings_.front().bytes;
        landings_.pop_front();
    }
    if (landedBytes_ == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    // With 30 kB landed and a window of 100 kB this gives 50 kB, but 30 kB within a second of a
    // loss.
    const bool hasLostLately = lastLoss_ && now - *lastLoss_ < lossMemory;
    return hasLostLately ? landedBytes_ : std::max(landedBytes_, congestionWindow / 2);
}

void DatagramWindow::forget() {
    *this = {};
}

} // namespace Quon
