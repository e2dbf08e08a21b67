#pragma once

#include <string>
#include <string_view>

/// What people call the Mac behind a model identifier such as "Mac14,2".
namespace WimbraKit::MacModelNames {

struct Model {
    std::string name;
    /// The name of its symbol image.
    std::string symbol;

    bool operator==(const Model&) const = default;
};

[[nodiscard]] Model unknown();

/// The exact model, else its family, else `unknown`.
[[nodiscard]] Model model(std::string_view identifier);

} // namespace WimbraKit::MacModelNames
