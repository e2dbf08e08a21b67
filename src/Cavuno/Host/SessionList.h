#pragma once

#include "Cavuno/Host/Session.h"

#include <list>

namespace Cavuno {

/// The host's live sessions in the order of their arrival, and which of them controls the computer. Main thread only.
class SessionList {
public:
    template <typename... Args>
    Session& add(Args&&... args) {
        return sessions_.emplace_back(std::forward<Args>(args)...);
    }

    /// Destroys the session, and with it cancels its tasks.
    void remove(const Session& session) {
        sessions_.remove_if([&session](const Session& candidate) { return &candidate == &session; });
    }

    [[nodiscard]] std::list<Session>& all() { return sessions_; }

    [[nodiscard]] Session* controlling() const { return controlling_; }
    [[nodiscard]] bool isControlling(const Session& session) const { return controlling_ == &session; }
    void setControlling(Session* session) { controlling_ = session; }

private:
    std::list<Session> sessions_;
    Session* controlling_ = nullptr;
};

} // namespace Cavuno
