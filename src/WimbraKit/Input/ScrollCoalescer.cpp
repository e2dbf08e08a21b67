#include "WimbraKit/Input/ScrollCoalescer.h"

#include <utility>

namespace WimbraKit {

void ScrollCoalescer::add(double dx, double dy, ScrollPhase phase) {
    if (phase == ScrollPhase::none || phase == ScrollPhase::began) {
        stopMomentum();
    }
    const ScrollEvent event{static_cast<float>(dx), static_cast<float>(dy), phase};
    if (mergesIntoLast(phase)) {
        pending_.back().dx += event.dx;
        pending_.back().dy += event.dy;
    } else {
        pending_.push_back(event);
    }
}

void ScrollCoalescer::end(double vx, double vy) {
    add(0, 0, ScrollPhase::ended);
    momentum_ = ScrollMomentum::make(vx, vy);
}

void ScrollCoalescer::stopMomentum() {
    if (std::exchange(isCoasting_, false)) {
        pending_.push_back({.momentumPhase = MomentumPhase::ended});
    }
    momentum_.reset();
}

std::vector<ScrollEvent> ScrollCoalescer::frame(Base::Seconds interval) {
    if (pending_.empty() && momentum_) {
        const Base::Point distance = momentum_->step(interval);
        const MomentumPhase phase = std::exchange(isCoasting_, true) ? MomentumPhase::changed : MomentumPhase::began;
        pending_.push_back({static_cast<float>(distance.x), static_cast<float>(distance.y), ScrollPhase::none, phase});
        if (momentum_->isFinished()) {
            stopMomentum();
        }
    }
    return std::exchange(pending_, {});
}

bool ScrollCoalescer::mergesIntoLast(ScrollPhase phase) const {
    if (pending_.empty() || pending_.back().momentumPhase != MomentumPhase::none) {
        return false;
    }
    const ScrollPhase last = pending_.back().phase;
    if (phase == ScrollPhase::changed) {
        return last == ScrollPhase::began || last == ScrollPhase::changed;
    }
    return phase == ScrollPhase::none && last == ScrollPhase::none;
}

} // namespace WimbraKit
