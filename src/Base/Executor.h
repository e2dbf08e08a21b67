#pragma once

#include "Base/Clock.h"
#include "Base/Function.h"

namespace Base {

/// Runs jobs one at a time, in order, and is the source of time for whatever runs on it.
/// Every member may be called from any thread. An executor outlives all that posts to it.
class Executor {
public:
    virtual ~Executor() = default;

    /// Runs `job` later, never inline.
    virtual void post(Job job) = 0;

    /// Runs `job` at `deadline`, unless the hold is released first.
    virtual Hold postAt(Instant deadline, Job job) = 0;
    Hold postAfter(Duration delay, Job job) { return postAt(now() + delay, std::move(job)); }

    [[nodiscard]] virtual Instant now() const = 0;
    [[nodiscard]] virtual Uptime uptime() const = 0;
    [[nodiscard]] virtual Date date() const = 0;
};

} // namespace Base
