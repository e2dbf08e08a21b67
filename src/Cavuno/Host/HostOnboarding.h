#pragma once

#include "Base/Executor.h"
#include "WimbraKit/Presentation/OnboardingCounters.h"

#include <set>

namespace Cavuno {

/// The host's first run, which is the pairing window until its first device has paired. Owned by that window.
class HostOnboarding {
public:
    HostOnboarding(const Base::Executor& clock, WimbraKit::OnboardingCounters counters, std::string appVersion);

    void codeShown();
    void paired();
    void closed();

    WimbraKit::OnboardingFlow flow;

private:
    /// Answers whether this is the first time that the current step is seen.
    bool markViewed();
    void record(WimbraKit::OnboardingEvent::Name name, WimbraKit::OnboardingEvent::Properties properties) const;

    const Base::Executor& clock_;
    Base::Date startedAt_;
    std::set<WimbraKit::OnboardingFlow::Step> viewed_;
    WimbraKit::OnboardingCounters counters_;
    std::string appVersion_;
};

} // namespace Cavuno
