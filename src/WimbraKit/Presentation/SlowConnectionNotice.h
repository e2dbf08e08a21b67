#pragma once

#include "Base/Clock.h"

#include <optional>

namespace WimbraKit {

/// The banner that says that the connection is slow. It appears at most once in a slow spell. A value without a timer.
class SlowConnectionNotice {
public:
    /// The view calls `hide` after this long.
    static constexpr auto autoHide = 6s;
    /// The shortest time between two showings while a stream runs.
    static constexpr auto quietPeriod = 60s;

    [[nodiscard]] bool isShown() const { return isShown_; }

    void update(bool isSlow, bool isStreaming, Base::Instant now);
    void hide() { isShown_ = false; }

    bool operator==(const SlowConnectionNotice&) const = default;

private:
    bool isShown_ = false;
    bool wasSlow_ = false;
    std::optional<Base::Instant> shownAt_;
};

} // namespace WimbraKit
