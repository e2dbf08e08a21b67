#pragma once

#include "Base/Function.h"

#include <string_view>

namespace Platform {

/// Keeps the screen from blanking while at least one hold exists. Main thread only.
class DisplayAwake {
public:
    virtual ~DisplayAwake() = default;

    /// `reason` is what the desktop shows about it. Throws `std::runtime_error` when there is no way to do it.
    virtual Base::Hold hold(std::string_view reason) = 0;
};

} // namespace Platform
