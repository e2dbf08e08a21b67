/*
 * Turns what happens in the pairing window into onboarding events and passes them to the counters.
 * The flow holds the current step, and that step decides what each call records. The set of steps
 * already seen keeps a step's appearance from being counted twice.
 */
#include "Cavuno/Host/HostOnboarding.h"

namespace Cavuno {

using WimbraKit::OnboardingEvent;
using WimbraKit::OnboardingFlow;

// The desktop builds of every system follow the flow that is named after the first of them.
HostOnboarding::HostOnboarding(const Base::Executor& clock, WimbraKit::OnboardingCounters counters,
                               std::string appVersion)
    : flow(OnboardingFlow::Role::host, OnboardingFlow::Platform::macos),
      clock_(clock),
      startedAt_(clock.date()),
      counters_(counters),
      appVersion_(std::move(appVersion)) {}

void HostOnboarding::codeShown() {
    // The step is tested first, so a code shown at another step marks nothing as seen.
    if (flow.step() == OnboardingFlow::Step::welcomePair && markViewed()) {
        record(OnboardingEvent::Name::pairingStarted, {{"method", "qr"}});
    }
}

void HostOnboarding::paired() {
    if (flow.isFinished() || flow.isPaired()) {
        return;
    }
    const std::string bucket(OnboardingFlow::pairingBucket(Base::Seconds(clock_.date() - startedAt_).count()));
    // Recorded before the flow moves on, since the event is made from the flow's current state.
    record(OnboardingEvent::Name::pairingCompleted, {{"seconds_since_start", bucket}});
    flow.paired();
    markViewed();
}

void HostOnboarding::closed() {
    if (flow.closingSkips()) {
        // Must come before finish(), while the flow still stands at the skipped step.
        record(OnboardingEvent::Name::onboardingSkipped, {{"step_id", rawValue(flow.step())}});
    }
    flow.finish();
}

bool HostOnboarding::markViewed() {
    if (!viewed_.insert(flow.step()).second) {
        return false;
    }
    for (const OnboardingEvent& event : flow.appearEvents(appVersion_)) {
        counters_.record(event);
    }
    return true;
}

void HostOnboarding::record(OnboardingEvent::Name name, OnboardingEvent::Properties properties) const {
    counters_.record(flow.event(name, appVersion_, std::move(properties)));
}

} // namespace Cavuno
