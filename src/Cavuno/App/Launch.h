#pragma once

#include <string>
#include <vector>

namespace Cavuno {

/// The life of the process, from its command line to its exit status.
[[nodiscard]] int launch(std::string version, std::string build, const std::vector<std::string>& arguments);

} // namespace Cavuno
