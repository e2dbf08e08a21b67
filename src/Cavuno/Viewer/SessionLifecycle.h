#pragma once

#include "Base/Observed.h"
#include "Cavuno/Viewer/SessionState.h"
#include "WimbraKit/Session/ConnectProgress.h"

namespace Cavuno {

/// A client session's state, and the deadline that keeps each waiting state from lasting for ever.
/// The session owns it; main thread only, and every getter is observed.
class SessionLifecycle {
public:
    /// `onFailed` is called each time the state has become `Failed`, by a deadline or otherwise.
    SessionLifecycle(Base::Executor& executor, std::function<void()> onFailed);

    [[nodiscard]] const SessionState& state() const { return *state_; }
    /// Of the first connection; nothing once a reconnection has begun.
    [[nodiscard]] const std::optional<WimbraKit::ConnectProgress>& progress() const { return *progress_; }
    [[nodiscard]] std::optional<Base::Date> failedAt() const { return *failedAt_; }

    /// A first connection starts on its steps.
    void begin(bool includesApproval);
    void advance(const WimbraKit::ConnectEvent& event);
    /// The host has admitted the current connection.
    void admit();
    void fail(WimbraKit::ConnectFailure failure);

    /// Starts or continues a series of reconnections, and gives the pause before its next attempt.
    [[nodiscard]] Base::Duration reconnect(WimbraKit::ConnectFailure failure);

    /// Leaves the state as it is for good.
    void stop() { deadline_.release(); }

private:
    void followProgress();
    void armDeadline();
    void endAttempt(WimbraKit::ConnectFailure failure, WimbraKit::ConnectStep step);

    Base::Executor& executor_;
    const std::function<void()> onFailed_;
    Base::Observed<SessionState> state_;
    Base::Observed<std::optional<WimbraKit::ConnectProgress>> progress_;
    Base::Observed<std::optional<Base::Date>> failedAt_;
    /// What the session fails with if its reconnections run out of time.
    WimbraKit::ConnectFailure lastFailure_;
    Base::Hold deadline_;
};

} // namespace Cavuno
