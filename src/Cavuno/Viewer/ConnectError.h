#pragma once

#include <stdexcept>

namespace Cavuno {

/// A failure whose text is meant for the user.
struct ConnectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace Cavuno
