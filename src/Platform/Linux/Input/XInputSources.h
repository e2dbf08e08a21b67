#pragma once

#include "Platform/InputSources.h"

#include <memory>

namespace Platform {

/// Keyboard layouts through XKB. The enabled ones are the key map's groups, of which there can be four; enabling adds a
/// group behind the user's own, so their model, options and other layouts stay as they are.
class XInputSources final : public InputSources {
public:
    /// An empty name means $DISPLAY. Without a server there are no layouts.
    explicit XInputSources(const std::string& displayName);
    ~XInputSources() override;

    [[nodiscard]] std::optional<Source> find(std::string_view id) const override;
    [[nodiscard]] std::optional<std::string> current() const override;

    void enable(std::string_view id) override;
    void disable(std::string_view id) override;
    void select(std::string_view id) override;

private:
    struct Server;

    [[nodiscard]] const Server& server() const;

    std::unique_ptr<Server> server_;
};

} // namespace Platform
