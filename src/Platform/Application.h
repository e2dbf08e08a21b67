#pragma once

#include "Base/Files.h"

namespace Platform {

/// What this copy of the application is, and where.
struct Application {
    /// Such as "1.2.0".
    std::string version;
    /// Counts up with every release.
    std::string build;
    Base::Path executable;
};

} // namespace Platform
