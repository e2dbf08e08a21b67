#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Cavuno {

/// Keeps the reply to an update that a scheduled check found, so that the panel can give it later. The reply runs at
/// most once, whether the slot or the wrapped reply answers first. Main thread only.
template <typename Choice>
class ScheduledReplySlot {
public:
    using Reply = std::function<void(Choice)>;

    /// Gives the reply to hand on, and drops any earlier one. That of a check by the user is never kept.
    [[nodiscard]] Reply wrap(bool userInitiated, Reply reply) {
        const auto session = std::make_shared<Session>(std::move(reply));
        held_ = userInitiated ? nullptr : session;
        return [session](Choice choice) { session->answer(choice); };
    }

    /// False when there is no kept reply, or it has been used.
    bool answer(Choice choice) {
        const std::shared_ptr<Session> session = std::exchange(held_, nullptr);
        return session && session->answer(choice);
    }

    void clear() { held_ = nullptr; }

private:
    struct Session {
        bool answer(Choice choice) {
            const Reply taken = std::exchange(reply, {});
            if (taken) {
                taken(choice);
            }
            return taken != nullptr;
        }

        Reply reply;
    };

    std::shared_ptr<Session> held_;
};

} // namespace Cavuno
