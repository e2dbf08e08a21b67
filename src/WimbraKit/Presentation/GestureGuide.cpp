#include "WimbraKit/Presentation/GestureGuide.h"

namespace WimbraKit {
namespace {

constexpr std::string_view shownKey = "gestureGuide.shown";

} // namespace

bool GestureGuideOnce::wasShown() const {
    return defaults.get<bool>(shownKey).value_or(false);
}

void GestureGuideOnce::markShown() const {
    defaults.set(shownKey, true);
}

namespace GestureGuide {

std::optional<Page> next(Page page) {
    return isLast(page) ? std::nullopt : std::optional(Page{static_cast<int>(page) + 1});
}

std::optional<Page> previous(Page page) {
    return page == allPages.front() ? std::nullopt : std::optional(Page{static_cast<int>(page) - 1});
}

bool State::sessionStarted(OnboardingFlow::Platform platform, const GestureGuideOnce& once) {
    if (platform == OnboardingFlow::Platform::macos || isPresented() || once.wasShown()) {
        return false;
    }
    once.markShown();
    open(Origin::firstSession);
    return true;
}

void State::advance() {
    if (page_ && !isLast(*page_)) {
        page_ = next(*page_);
    } else {
        close();
    }
}

void State::back() {
    if (page_) {
        page_ = previous(*page_).value_or(*page_);
    }
}

void State::open(Origin origin) {
    page_ = allPages.front();
    origin_ = origin;
}

} // namespace GestureGuide

} // namespace WimbraKit
