#pragma once

#include "Base/Observed.h"
#include "Platform/CoveredWindows.h"

#include <memory>
#include <set>

namespace Platform {

/// By the X server's visibility events, which arrive on Qt's own connection. Qt selects none, so the first question
/// about a window selects them for it. Showing any part of a window also counts as seen, in case Qt has replaced the
/// window's events since. Make it after the application object. On any other display system, no window is covered.
class XCoveredWindows final : public CoveredWindows {
public:
    XCoveredWindows();
    ~XCoveredWindows() override;

    [[nodiscard]] bool isCovered(std::uintptr_t window) const override;

private:
    class Filter;

    void setCovered(std::uint32_t window, bool isCovered);
    void forget(std::uint32_t window);

    // Asking is what starts the watch, hence mutable: the answer does not change by it.
    mutable std::set<std::uint32_t> watched_;
    Base::Observed<std::set<std::uint32_t>> covered_;
    std::unique_ptr<Filter> filter_;
};

} // namespace Platform
