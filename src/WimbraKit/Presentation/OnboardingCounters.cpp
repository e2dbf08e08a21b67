/*
 * Keeps the onboarding tallies as one map under a single defaults key: recording reads the whole
 * map, raises one entry and writes the map back. The intro has a flag of its own, but tallies
 * count as proof too.
 */
#include "WimbraKit/Presentation/OnboardingCounters.h"

#include "Base/Numbers.h"

namespace WimbraKit {
namespace {

using Counts = Platform::UserDefaults::Counts;

constexpr std::string_view countersKey = "onboarding.counters";
constexpr std::string_view introShownKey = "onboarding.introShown";

} // namespace

void OnboardingCounters::record(const OnboardingEvent& event) const {
    Counts counts = all();
    std::int64_t& count = counts[event.counterKey()];
    count = Base::saturatingAdd<std::int64_t>(count, 1);
    defaults.set(countersKey, std::move(counts));
}

Counts OnboardingCounters::all() const {
    return defaults.get<Counts>(countersKey).value_or(Counts());
}

bool OnboardingIntroOnce::wasShown() const {
    // A single recorded event already makes this true, so ask before the first event of a run is
    // recorded, or a new user misses the intro.
    return defaults.get<bool>(introShownKey).value_or(false) || !OnboardingCounters{defaults}.all().empty();
}

void OnboardingIntroOnce::markShown() const {
    defaults.set(introShownKey, true);
}

} // namespace WimbraKit
