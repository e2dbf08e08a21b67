#pragma once

#include "Base/Function.h"

#include <functional>
#include <string>
#include <vector>

namespace Platform {

/// The copies of the application that run for the same user. Main thread only.
class Instances {
public:
    using Links = std::vector<std::string>;

    virtual ~Instances() = default;

    /// The processes that were there before this one and still run. Once it answers none, this one is the oldest.
    [[nodiscard]] virtual std::vector<std::int32_t> older() = 0;

    /// Asks the oldest to come forward and open `links`; false when it could not be reached.
    virtual bool activateOldest(const Links& links) = 0;

    /// In the oldest: hears what later ones ask.
    virtual Base::Hold onActivation(std::function<void(const Links&)> handler) = 0;
};

} // namespace Platform
