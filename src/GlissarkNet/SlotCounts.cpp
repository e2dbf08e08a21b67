#include "GlissarkNet/SlotCounts.h"

namespace GlissarkNet {

std::optional<SlotRelease> SlotCounts::acquire(std::vector<Request> requests) {
    const std::lock_guard lock(state_->mutex);
    for (const Request& request : requests) {
        const auto held = state_->counts.find(request.key);
        if ((held == state_->counts.end() ? 0 : held->second) >= request.limit) {
            return std::nullopt;
        }
    }
    for (const Request& request : requests) {
        ++state_->counts[request.key];
    }
    return SlotRelease([state = state_, requests = std::move(requests)] {
        const std::lock_guard releaseLock(state->mutex);
        for (const Request& request : requests) {
            if (--state->counts[request.key] == 0) {
                state->counts.erase(request.key);
            }
        }
    });
}

SlotCounts::Counts SlotCounts::counts() const {
    const std::lock_guard lock(state_->mutex);
    return state_->counts;
}

} // namespace GlissarkNet
