#pragma once

#include "Cavuno/Views/Style/Binding.h"

#include <string>

namespace Cavuno {

/// The frame that both notices share: the badged icon, a title over the content, the actions and a close button.
/// Always dark. Main thread only.
class UpdatePanelCard final : public Style::Stack {
public:
    static constexpr int radius = 14;
    static constexpr int padding = 16;

    struct Parts {
        std::string badge;
        Style::Color badgeColor;
        std::string title;
        /// Escape also leads here.
        Style::Action onClose;
        QWidget* content;
        QWidget* actions;
        /// Of the shadow that `actions` casts; absent for none.
        std::optional<int> actionsShadowRadius = {};
    };

    explicit UpdatePanelCard(const Parts& parts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* actions_;
    std::optional<int> actionsShadowRadius_;
};

} // namespace Cavuno
