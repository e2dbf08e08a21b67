#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Plans a change of the host's keyboard layout; `KeyboardLayoutSwitcher` carries it out.
namespace WimbraKit {

struct InputSourceInfo {
    std::string id;
    bool isEnabled = false;
    bool isEnableCapable = false;
    bool isSelectCapable = false;

    bool operator==(const InputSourceInfo&) const = default;
};

enum class InputSourcePlan { alreadySelected, select, enableAndSelect, unavailable };

[[nodiscard]] InputSourcePlan plan(std::string_view id, std::span<const InputSourceInfo> sources,
                                   const std::optional<std::string>& current);
[[nodiscard]] std::string_view description(InputSourcePlan plan);

struct InputSourceSwitch {
    InputSourcePlan plan = InputSourcePlan::unavailable;
    /// A source that was enabled only for an earlier request.
    std::optional<std::string> disable;
    /// The source that this program has enabled after the switch, and so must disable in the end.
    std::optional<std::string> sessionEnabled;

    [[nodiscard]] static InputSourceSwitch selecting(std::string_view id, std::span<const InputSourceInfo> sources,
                                                     const std::optional<std::string>& current,
                                                     const std::optional<std::string>& sessionEnabled);

    bool operator==(const InputSourceSwitch&) const = default;
};

} // namespace WimbraKit
