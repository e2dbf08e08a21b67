/*
 * Moves a first run through a list of steps that the constructor picks by role, and builds the
 * events that describe it. `index_` must stay inside `steps_`, since `step()` reads it unchecked;
 * the methods that move or shorten the list keep to that. Finishing leaves the position alone but
 * makes `isAt` false, so the step-bound moves stop working. Events are returned to the caller, who
 * has to record them.
 */
#include "WimbraKit/Presentation/OnboardingFlow.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

// The enumerator's position selects the text and nothing checks the range, so the lists below must
// follow the order of their enums and grow with them.
std::string pick(auto choice, std::initializer_list<const char*> texts) {
    return texts.begin()[static_cast<std::size_t>(choice)];
}

} // namespace

std::string rawValue(OnboardingEvent::Name name) {
    return pick(name,
                {"onboarding_viewed", "onboarding_skipped", "demo_started", "pairing_started", "pairing_completed"});
}

std::string rawValue(OnboardingFlow::Role role) {
    return pick(role, {"client", "host"});
}

std::string rawValue(OnboardingFlow::Platform platform) {
    return pick(platform, {"ios", "ipados", "macos"});
}

std::string rawValue(OnboardingFlow::Step step) {
    return pick(step, {"intro", "welcome_pair", "pair", "connected"});
}

// A skip on the `pair` step gives "onboarding_skipped.pair"; without a "step_id" property the key
// is the bare event name.
std::string OnboardingEvent::counterKey() const {
    const auto step = properties.find("step_id");
    return step == properties.end() ? rawValue(name) : rawValue(name) + "." + step->second;
}

// A host has no `pair` step: its list goes from `welcomePair` straight to `connected`.
OnboardingFlow::OnboardingFlow(Role role, Platform platform)
    : role_(role),
      platform_(platform),
      steps_(role == Role::host ? std::vector{Step::welcomePair, Step::connected}
                                : std::vector{Step::welcomePair, Step::pair, Step::connected}) {}

OnboardingFlow::Ending OnboardingFlow::ending() const {
    return role_ == Role::host && platform_ == Platform::macos ? Ending::macHost : Ending::standard;
}

OnboardingFlow::ConnectedButton OnboardingFlow::connectedButton() const {
    if (!isLastStep()) {
        return ConnectedButton::continue_;
    }
    return ending() == Ending::macHost ? ConnectedButton::done : ConnectedButton::getStarted;
}

bool OnboardingFlow::showsOverSession() const {
    return role_ == Role::client && isPaired_ && isAt(Step::connected);
}

// The intro goes in front while `index_` stays 0, so the copy stands on the intro. A second call
// adds nothing, because the flow is then no longer at `welcomePair`.
OnboardingFlow OnboardingFlow::withIntro(bool alreadyShown) const {
    OnboardingFlow flow = *this;
    if (OnboardingIntro::shows(role_, platform_, alreadyShown) && index_ == 0 && isAt(Step::welcomePair)) {
        flow.steps_.insert(flow.steps_.begin(), Step::intro);
    }
    return flow;
}

// On the last step this finishes instead of moving, which keeps `index_` in range.
void OnboardingFlow::advance() {
    if (isLastStep()) {
        finish();
    } else if (!isFinished_) {
        ++index_;
    }
}

bool OnboardingFlow::back() {
    if (!isAt(Step::pair)) {
        return false;
    }
    // Stepping down cannot underflow, as `pair` has `welcomePair` before it in the lists built
    // above. Clearing the flag lets the next pass through `pair` count an attempt again.
    --index_;
    pairingAttemptCounted_ = false;
    return true;
}

std::optional<OnboardingEvent> OnboardingFlow::backEvent(std::string_view appVersion) {
    if (!back()) {
        return std::nullopt;
    }
    return event(OnboardingEvent::Name::onboardingSkipped, appVersion, {{"step_id", rawValue(Step::pair)}});
}

bool OnboardingFlow::leaveIntro() {
    if (!isAt(Step::intro)) {
        return false;
    }
    ++index_;
    return true;
}

bool OnboardingFlow::pairingStarted() {
    // The exchange comes last so that a call on a finished or paired flow does not use up the
    // attempt.
    return !isFinished_ && !isPaired_ && !std::exchange(pairingAttemptCounted_, true);
}

void OnboardingFlow::paired() {
    const auto connected = std::find(steps_.begin(), steps_.end(), Step::connected);
    if (!isFinished_ && connected != steps_.end()) {
        isPaired_ = true;
        // Pairing may complete while an earlier step is showing, so this jumps ahead, past `pair`
        // if need be. The maximum keeps it from moving backwards.
        index_ = std::max<std::size_t>(index_, connected - steps_.begin());
    }
}

void OnboardingFlow::startDemo() {
    if (role_ == Role::client && isAt(Step::welcomePair)) {
        isDemo_ = true;
        // Drops the steps after the current one, so that the flow ends on its last step. With an
        // intro in front, `index_` is 1 and two steps remain.
        steps_.resize(stepNumber());
        finish();
    }
}

OnboardingEvent OnboardingFlow::event(OnboardingEvent::Name name, std::string_view appVersion,
                                      OnboardingEvent::Properties properties) const {
    // Inserting into a map leaves existing keys alone, which is how the caller's properties win.
    properties.insert({
        {"variant", "B+"},
        {"role", rawValue(role_)},
        {"platform", rawValue(platform_)},
        {"app_version", std::string(appVersion)},
    });
    return {name, std::move(properties)};
}

std::vector<OnboardingEvent> OnboardingFlow::appearEvents(std::string_view appVersion) const {
    // "step" counts from 1 and includes the intro, so `welcomePair` is step 1 without an intro and
    // step 2 with one.
    return {event(OnboardingEvent::Name::onboardingViewed, appVersion,
                  {{"step", std::to_string(stepNumber())}, {"step_id", rawValue(step())}})};
}

// Upper bounds are exclusive: 30 seconds falls into "<60", and 180 into "more".
std::string_view OnboardingFlow::pairingBucket(double seconds) {
    if (seconds < 30) {
        return "<30";
    }
    if (seconds < 60) {
        return "<60";
    }
    return seconds < 180 ? "<180" : "more";
}

bool OnboardingIntro::shows(OnboardingFlow::Role role, OnboardingFlow::Platform platform, bool alreadyShown) {
    return role == OnboardingFlow::Role::client && platform != OnboardingFlow::Platform::macos && !alreadyShown;
}

bool OnboardingIntro::isLast(Page page) {
    return page == Page::away;
}

std::optional<OnboardingIntro::Page> OnboardingIntro::next(Page page) {
    // Adding one stays within the enum because the last page is handled first; a new page must
    // keep `isLast` in agreement with the order.
    return isLast(page) ? std::nullopt : std::optional(Page{static_cast<int>(page) + 1});
}

} // namespace WimbraKit
