#pragma once

#include "Base/Files.h"

namespace Platform {

constexpr std::string_view bundleIdentifier = "llc.hollbet.wimbra.host";

/// The user's standard folders. They are shared with other programs, and need not exist yet.
struct Folders {
    Base::Path configuration;
    Base::Path logs;
    Base::Path applicationSupport;
    Base::Path caches;
    /// Where an administrator puts configuration, the most important first.
    std::vector<Base::Path> systemConfiguration;
};

} // namespace Platform
