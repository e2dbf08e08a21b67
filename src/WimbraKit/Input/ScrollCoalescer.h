#pragma once

#include "WimbraKit/Input/ScrollMomentum.h"
#include "WimbraKit/Protocol/InputEvents.h"

#include <vector>

namespace WimbraKit {

/// Gathers a touch viewer's scrolling between display frames into as few events as the phases allow, and makes up the
/// momentum that follows a lift-off.
class ScrollCoalescer {
public:
    void add(double dx, double dy, ScrollPhase phase);
    /// The fingers lifted at this velocity.
    void end(double vx, double vy);
    void stopMomentum();

    /// The events to send for a frame that took `interval`.
    [[nodiscard]] std::vector<ScrollEvent> frame(Base::Seconds interval);

    [[nodiscard]] bool isIdle() const { return pending_.empty() && !momentum_; }

private:
    [[nodiscard]] bool mergesIntoLast(ScrollPhase phase) const;

    std::vector<ScrollEvent> pending_;
    std::optional<ScrollMomentum> momentum_;
    /// The momentum has given its first event.
    bool isCoasting_ = false;
};

} // namespace WimbraKit
