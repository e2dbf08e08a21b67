#pragma once

#include "Platform/UserDefaults.h"
#include "WimbraKit/Presentation/OnboardingFlow.h"

#include <array>

namespace WimbraKit {

/// Whether the gesture guide has opened by itself, kept in the user defaults.
struct GestureGuideOnce {
    Platform::UserDefaults& defaults;

    [[nodiscard]] bool wasShown() const;
    void markShown() const;
};

/// The short tutorial of gestures that opens in a touch viewer's first session, and later on request.
namespace GestureGuide {

enum class Page { modes, clicks, drag, scroll, three, strip };
enum class Origin { firstSession, reopened };

constexpr std::array allPages{Page::modes, Page::clicks, Page::drag, Page::scroll, Page::three, Page::strip};

[[nodiscard]] std::optional<Page> next(Page page);
[[nodiscard]] std::optional<Page> previous(Page page);

[[nodiscard]] constexpr bool isLast(Page page) {
    return page == allPages.back();
}

/// Counted from 1.
[[nodiscard]] constexpr int number(Page page) {
    return static_cast<int>(page) + 1;
}

/// A value; the page and the origin are absent while the guide is closed.
class State {
public:
    [[nodiscard]] std::optional<Page> page() const { return page_; }
    [[nodiscard]] std::optional<Origin> origin() const { return origin_; }
    [[nodiscard]] bool isPresented() const { return page_.has_value(); }

    /// Answers whether the guide opened. That counts as its one showing, even if it is closed early.
    bool sessionStarted(OnboardingFlow::Platform platform, const GestureGuideOnce& once);
    void reopen() { open(Origin::reopened); }
    /// Closes the guide from its last page.
    void advance();
    void back();
    void close() { *this = {}; }

    bool operator==(const State&) const = default;

private:
    void open(Origin origin);

    std::optional<Page> page_;
    std::optional<Origin> origin_;
};

} // namespace GestureGuide

} // namespace WimbraKit
