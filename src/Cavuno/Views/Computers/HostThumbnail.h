#pragma once

#include "WimbraKit/Presentation/HostItem.h"

#include <QImage>
#include <QWidget>

namespace Cavuno {

/// A computer's wallpaper, or the symbol of its model, as wide as is offered. Dimmed while the computer is offline.
/// Main thread only.
class HostThumbnail : public QWidget {
public:
    struct Shape {
        double cornerRadius = 0;
        /// Width over height; by default that of the computer's main display.
        std::optional<double> aspect = {};
        /// For a picture that reaches the top edge of a card.
        bool roundsTopOnly = false;
    };

    HostThumbnail(const WimbraKit::HostItem& item, const Shape& shape);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QImage compose(QSize pixels) const;

    std::optional<Platform::Bitmap> wallpaper_;
    std::string symbol_;
    bool isDimmed_;
    Shape shape_;
    double aspect_;
    QImage composed_;
};

} // namespace Cavuno
