#include "Quon/Quic/DatagramWindow.h"

#include <algorithm>
#include <limits>

namespace Quon {

void DatagramWindow::landed(std::size_t bytes, Time now) {
    landings_.push_back({now, bytes});
    landedBytes_ += bytes;
}

std::size_t DatagramWindow::allowance(Base::Duration leastRoundTrip, std::size_t congestionWindow, Time now) {
    while (!landings_.empty() && landings_.front().time < now - leastRoundTrip - queueAllowance) {
        landedBytes_ -= landings_.front().bytes;
        landings_.pop_front();
    }
    return landedBytes_ == 0 ? std::numeric_limits<std::size_t>::max() : std::max(landedBytes_, congestionWindow / 2);
}

void DatagramWindow::forget() {
    landings_.clear();
    landedBytes_ = 0;
}

} // namespace Quon
