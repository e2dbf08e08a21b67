#pragma once

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

/// Ends the run as a finding unless `condition` holds.
inline void check(bool condition, const char* claim) {
    if (!condition) {
        std::fprintf(stderr, "Does not hold: %s\n", claim);
        std::abort();
    }
}

} // namespace Fuzz
