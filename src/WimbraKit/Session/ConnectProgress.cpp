/*
 * Follows one connection attempt from reaching the host to the first video frame, as a state
 * machine fed with events and the caller's clock. Each step sets a deadline, but time is looked at
 * only when a `Tick` arrives, so the caller must keep sending them. The attempt ends as done or
 * failed.
 */
#include "WimbraKit/Session/ConnectProgress.h"

#include "Base/Strings.h"
#include "WimbraKit/Pairing/PairRequestClient.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

namespace WimbraKit {
namespace {

/// How long a host that has said hello may take to admit a viewer that it knows.
constexpr auto admissionLimit = 10s;

} // namespace

ConnectProgress::ConnectProgress(bool includesApproval, std::uint16_t sessionVersion, Transport route,
                                 Base::Instant now)
    : includesApproval_(includesApproval), sessionVersion_(sessionVersion), route_(route), startedAt_(now) {
    // Reads `route_` for the time limit, so the route must be set before this call.
    enter(ConnectStep::reach, now);
}

void ConnectProgress::handle(const ConnectEvent& event, Base::Instant now) {
    using namespace ConnectEvents;
    using enum ConnectStep;

    // The first ending stands: an error that arrives after the first frame does not turn success
    // into failure.
    if (!std::holds_alternative<Active>(phase_)) {
        return;
    }
    // A copy, because `phase_` is replaced below while `step` is still in use.
    const auto [step, since] = std::get<Active>(phase_);
    // `secure` covers two waits: for the hello and then, when no approval is needed, for
    // admission. A display list that comes before the hello is ignored.
    const bool awaitsHello = step == secure && !heardHello_;
    const bool awaitsAdmission = step == approve || (step == secure && heardHello_);

    if (const auto* chosen = std::get_if<RouteChosen>(&event); chosen && step == reach) {
        route_ = chosen->route;
        // Counts from the start of the step, not from now: with a limit of 20 s, a route chosen
        // after 5 s leaves 15 s.
        allow(timeout(reach, route_), since);
    } else if (std::holds_alternative<ChannelOpened>(event) && step == reach) {
        enter(secure, now);
    } else if (const auto* hello = std::get_if<HelloReceived>(&event); hello && awaitsHello) {
        hearHello(hello->protocolVersion, now);
    } else if (std::holds_alternative<PairCodeShown>(event) && awaitsHello && includesApproval_) {
        enter(approve, now);
        // Must follow `enter`, which has just set the step's usual limit, so that this one
        // replaces it.
        allow(PairRequestClient::wait, now);
    } else if (std::holds_alternative<DisplayListReceived>(event) && awaitsAdmission) {
        enter(video, now);
    } else if (std::holds_alternative<FirstFrameShown>(event) && step == video) {
        end(Done{}, now);
    } else if (const auto* error = std::get_if<Error>(&event)) {
        end(Failed{error->failure, step}, now);
    } else if (std::holds_alternative<Tick>(event) && now >= deadline_) {
        end(Failed{ConnectFailures::Timeout{step}, step}, now);
    }
}

std::vector<ConnectStep> ConnectProgress::steps() const {
    std::vector steps(allConnectSteps.begin(), allConnectSteps.end());
    if (!includesApproval_) {
        std::erase(steps, ConnectStep::approve);
    }
    return steps;
}

std::optional<ConnectStep> ConnectProgress::step() const {
    if (const auto* active = std::get_if<Active>(&phase_)) {
        return active->step;
    }
    const auto* failed = std::get_if<Failed>(&phase_);
    return failed ? std::optional(failed->at) : std::nullopt;
}

std::optional<std::string> ConnectProgress::stepReason() const {
    const auto* failed = std::get_if<Failed>(&phase_);
    if (!failed || !failed->failure.as<ConnectFailures::Timeout>()) {
        return std::nullopt;
    }
    // `end` clears the deadline but keeps `limit_`, so this is still the limit that ran out.
    return Base::localized("Timed out ({} s)", limit_.count());
}

std::optional<std::string> ConnectProgress::help(std::optional<PlatformName> host) const {
    const auto* active = std::get_if<Active>(&phase_);
    return active ? std::optional(WimbraKit::help(active->step, host)) : std::nullopt;
}

void ConnectProgress::hearHello(std::uint16_t version, Base::Instant now) {
    heardHello_ = true;
    // With a session version of 16, hosts from 13 to 16 pass, while 12 and 17 fail.
    if (version < WimbraProtocol::oldestVersion || version > sessionVersion_) {
        end(Failed{ConnectFailures::VersionMismatch{version}, ConnectStep::secure}, now);
    } else if (includesApproval_) {
        enter(ConnectStep::approve, now);
    } else {
        // The step stays `secure`, and only its deadline starts anew from the hello.
        allow(admissionLimit, now);
    }
}

void ConnectProgress::enter(ConnectStep step, Base::Instant now) {
    phase_ = Active{step, now};
    allow(timeout(step, route_), now);
}

void ConnectProgress::allow(std::chrono::seconds limit, Base::Instant from) {
    limit_ = limit;
    deadline_ = from + limit;
}

void ConnectProgress::end(Phase phase, Base::Instant now) {
    phase_ = std::move(phase);
    deadline_.reset();
    endedAt_ = now;
}

} // namespace WimbraKit
