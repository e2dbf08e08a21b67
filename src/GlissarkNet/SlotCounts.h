#pragma once

#include "Base/Function.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace GlissarkNet {

/// Gives its slots back when it is released or destroyed, so that no way out of an admission can lose one.
using SlotRelease = Base::Hold;

/// Counts the slots held under each key. Thread-safe; a release may outlive it.
class SlotCounts {
public:
    /// A key is present only while a slot is held under it.
    using Counts = std::map<std::string, int>;

    struct Request {
        std::string key;
        int limit;
    };

    /// One slot under each key, or none at all when any of them is at its limit.
    [[nodiscard]] std::optional<SlotRelease> acquire(std::vector<Request> requests);

    [[nodiscard]] Counts counts() const;

private:
    struct State {
        std::mutex mutex;
        Counts counts;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace GlissarkNet
