#pragma once

#include "Platform/DisplayAwake.h"

#include <string>

namespace Platform {

/// Suspends the X server's screen saver and power saving, and asks the desktop's own screen saver, where there is one,
/// to hold off as well. Each hold is a pair of connections, so it ends with the process however that ends.
class X11DisplayAwake final : public DisplayAwake {
public:
    /// Empty names mean the user's display and session bus.
    explicit X11DisplayAwake(std::string displayName = {}, std::string busAddress = {})
        : displayName_(std::move(displayName)), busAddress_(std::move(busAddress)) {}

    Base::Hold hold(std::string_view reason) override;

private:
    std::string displayName_;
    std::string busAddress_;
};

} // namespace Platform
