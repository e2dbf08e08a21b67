/*
 * Models a desktop's keyboard layouts as sets of identifiers that a test can edit directly. A
 * layout has to be enabled before it can be selected, and find() reports just the installed ones.
 * Enabling, disabling and selecting change the sets and the selection at once.
 */
#pragma once

#include "Platform/InputSources.h"

#include <set>
#include <stdexcept>

namespace Testing {

/// A desktop with the U.S. layout selected, and German and French installed but not enabled.
class FakeInputSources final : public Platform::InputSources {
public:
    static constexpr const char* us = "com.apple.keylayout.US";
    static constexpr const char* german = "com.apple.keylayout.German";
    static constexpr const char* french = "com.apple.keylayout.French";

    using IDs = std::set<std::string, std::less<>>;
    IDs installed{us, german, french};
    IDs enabled{us};
    /// Selecting one of these fails.
    IDs broken;
    std::optional<std::string> selected = us;

    [[nodiscard]] std::optional<Source> find(std::string_view id) const override {
        if (!installed.contains(id)) {
            return std::nullopt;
        }
        return Source{.id = std::string(id), .isEnabled = enabled.contains(id), .canEnable = true, .canSelect = true};
    }

    [[nodiscard]] std::optional<std::string> current() const override { return selected; }
    void enable(std::string_view id) override { enabled.emplace(id); }
    // Erasing by string_view needs C++23, hence the string. The selection is left alone, even if
    // it is the layout being disabled.
    void disable(std::string_view id) override { enabled.erase(std::string(id)); }

    void select(std::string_view id) override {
        // Thrown before the assignment, so a refused selection keeps the previous layout.
        if (!enabled.contains(id) || broken.contains(id)) {
            throw std::runtime_error("refused");
        }
        selected = id;
    }
};

} // namespace Testing
