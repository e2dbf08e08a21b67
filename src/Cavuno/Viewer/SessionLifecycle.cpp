/*
 * Drives a client session's state by connection events and a single deadline. On a first
 * connection, events go into the progress, whose phase is then carried over into the state. A
 * reconnection has no progress: the state itself holds the attempt and the start of the series.
 * `begin` must come before the events of a first connection, which are dropped while there is no
 * progress.
 */
#include "Cavuno/Viewer/SessionLifecycle.h"

#include "Cavuno/Viewer/ClientLog.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "WimbraKit/Transport/ReconnectBackoff.h"

namespace Cavuno {

using namespace WimbraKit;
using namespace SessionStates;

SessionLifecycle::SessionLifecycle(Base::Executor& executor, std::function<void()> onFailed)
    : executor_(executor), onFailed_(std::move(onFailed)), state_(Connecting{ConnectStep::reach, executor.now()}) {}

void SessionLifecycle::begin(bool includesApproval) {
    // Until the dial has chosen, the route with the longer limit is assumed.
    progress_.set(ConnectProgress(includesApproval, WimbraProtocol::version, Transport::quon, executor_.now()));
    followProgress();
}

void SessionLifecycle::advance(const ConnectEvent& event) {
    // Events that come late, when the session is streaming, reconnecting or failed, change
    // nothing.
    if (*progress_ && state_->as<Connecting>()) {
        progress_.update([&](auto& progress) { progress->handle(event, executor_.now()); });
        followProgress();
    }
}

void SessionLifecycle::admit() {
    if (state_->as<Reconnecting>()) {
        clientSessionLog.notice("Admitted again");
        state_.set(Streaming{});
        armDeadline();
    }
    // After a reconnection this does nothing, as the state is no longer `Connecting`.
    advance(ConnectEvents::DisplayListReceived{});
}

void SessionLifecycle::fail(ConnectFailure failure) {
    // During a first connection the failure goes through the progress, which knows the step it
    // belongs to. Elsewhere there are no steps, and `reach` stands in.
    if (*progress_ && state_->as<Connecting>()) {
        advance(ConnectEvents::Error{std::move(failure)});
    } else {
        endAttempt(std::move(failure), ConnectStep::reach);
    }
}

Base::Duration SessionLifecycle::reconnect(ConnectFailure failure) {
    // `series` points into the state, so both values are copied before the state is replaced. The
    // first drop gives retry 0 and attempt 1, the next failure retry 1 and attempt 2, while
    // `since` stays at the first drop.
    const auto* series = state_->as<Reconnecting>();
    const int retryCount = series ? series->attempt : 0;
    const Base::Instant since = series ? series->since : executor_.now();
    clientSessionLog.notice("Connection failed ({}), retry {}", failure.description(), retryCount);

    lastFailure_ = std::move(failure);
    progress_.set(std::nullopt);
    state_.set(Reconnecting{retryCount + 1, since});
    armDeadline();
    return Base::toDuration(ReconnectBackoff::delay(retryCount, 500ms, 30s));
}

void SessionLifecycle::followProgress() {
    const ConnectProgress& progress = **progress_;
    if (const auto* failed = std::get_if<ConnectProgress::Failed>(&progress.phase())) {
        endAttempt(failed->failure, failed->at);
    } else if (const auto* active = std::get_if<ConnectProgress::Active>(&progress.phase())) {
        // The state is also set when only the time has changed, but just a new step is logged.
        if (const auto* former = state_->as<Connecting>(); former && former->step != active->step) {
            clientSessionLog.notice("Step {}", title(active->step));
        }
        state_.set(Connecting{active->step, active->since});
    } else {
        state_.set(Streaming{});
    }
    armDeadline();
}

void SessionLifecycle::armDeadline() {
    // A state that does not wait is left without a deadline.
    deadline_.release();
    if (state_->as<Connecting>()) {
        // The tick only makes the progress look at the clock; what follows from it is carried over
        // as for any event.
        deadline_ = executor_.postAt(*progress()->deadline(), [this] { advance(ConnectEvents::Tick{}); });
    } else if (const auto* series = state_->as<Reconnecting>()) {
        // Counted from the start of the series, so further attempts do not put the limit off.
        deadline_ = executor_.postAt(series->since + ConnectProgress::reconnectLimit, [this] {
            clientSessionLog.notice("No reconnection after {} seconds", ConnectProgress::reconnectLimit.count());
            endAttempt(lastFailure_, ConnectStep::reach);
        });
    }
}

void SessionLifecycle::endAttempt(ConnectFailure failure, ConnectStep step) {
    clientSessionLog.notice("Failed at {}: {}", title(step), failure.description());
    state_.set(Failed{std::move(failure), step});
    failedAt_.set(executor_.date());
    deadline_.release();
    // Called last, so that the callback finds the state and the time of the failure already set.
    onFailed_();
}

} // namespace Cavuno
