#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace WimbraKit {

/// Which of a viewer's input handlers drives the pointer: the latest to start, unless the owner has locked it.
/// A value; `Handler` is any identity that can be compared.
template <std::equality_comparable Handler>
class MouseHandlerOwnership {
public:
    [[nodiscard]] const std::optional<Handler>& owner() const { return owner_; }

    void start(const Handler& handler) {
        if (find(handler)) {
            return;
        }
        watching_.push_back({handler});
        if (!owner_ || !find(*owner_)->isLocked) {
            owner_ = handler;
        }
    }

    /// Locking takes the pointer, even from a locked owner. Unlocking does not give it away.
    void setLocked(const Handler& handler, bool isLocked) {
        if (Watcher* watcher = find(handler)) {
            watcher->isLocked = isLocked;
            if (isLocked) {
                owner_ = handler;
            }
        }
    }

    void stop(const Handler& handler) {
        std::erase_if(watching_, [&](const Watcher& watcher) { return watcher.handler == handler; });
        if (owner_ == handler) {
            owner_ = successor();
        }
    }

private:
    struct Watcher {
        Handler handler;
        bool isLocked = false;
    };

    [[nodiscard]] Watcher* find(const Handler& handler) {
        const auto found = std::ranges::find(watching_, handler, &Watcher::handler);
        return found == watching_.end() ? nullptr : &*found;
    }

    /// The latest handler with a lock, or else the latest.
    [[nodiscard]] std::optional<Handler> successor() const {
        if (watching_.empty()) {
            return std::nullopt;
        }
        const auto locked = std::ranges::find_if(watching_.rbegin(), watching_.rend(), &Watcher::isLocked);
        return locked == watching_.rend() ? watching_.back().handler : locked->handler;
    }

    std::optional<Handler> owner_;
    /// In the order in which they started.
    std::vector<Watcher> watching_;
};

} // namespace WimbraKit
