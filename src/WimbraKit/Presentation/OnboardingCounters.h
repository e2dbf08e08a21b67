#pragma once

#include "Platform/UserDefaults.h"
#include "WimbraKit/Presentation/OnboardingFlow.h"

namespace WimbraKit {

/// How often each onboarding event has happened, kept in the user defaults.
struct OnboardingCounters {
    Platform::UserDefaults& defaults;

    void record(const OnboardingEvent& event) const;
    [[nodiscard]] Platform::UserDefaults::Counts all() const;
};

/// Whether the touch apps' intro has had its turn.
struct OnboardingIntroOnce {
    Platform::UserDefaults& defaults;

    /// Also true for someone who went through onboarding before there was an intro.
    [[nodiscard]] bool wasShown() const;
    void markShown() const;
};

} // namespace WimbraKit
