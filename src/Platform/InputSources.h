#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

/// The desktop's keyboard layouts. The user has enabled some of those installed, and one of these is selected.
/// The application has one. Main thread only.
class InputSources {
public:
    struct Source {
        /// The layout's own identifier, which is not the one asked for when that is another name for it.
        std::string id;
        bool isEnabled = false;
        bool canEnable = false;
        bool canSelect = false;
    };

    virtual ~InputSources() = default;

    /// Nothing when no such layout is installed. `id` may be a peer's text: it is only ever compared.
    [[nodiscard]] virtual std::optional<Source> find(std::string_view id) const = 0;
    /// The selected layout, by an identifier that `select` also takes in a later run.
    [[nodiscard]] virtual std::optional<std::string> current() const = 0;

    // These throw `std::runtime_error` when the change was not made.
    virtual void enable(std::string_view id) = 0;
    virtual void disable(std::string_view id) = 0;
    virtual void select(std::string_view id) = 0;
};

} // namespace Platform
