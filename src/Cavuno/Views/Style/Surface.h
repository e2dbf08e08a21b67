#pragma once

#include "Cavuno/Views/Style/Colors.h"

class QPainter;
class QPainterPath;
class QRectF;

// The rounded backgrounds of cards, chips and wells, and the shadows under them.
namespace Cavuno::Style {

/// The radius that rounds a shape's shorter sides completely.
inline constexpr double capsule = 1e6;

struct Surface {
    Color fill = {};
    double radius = 0;
    /// One point wide, inside the edge.
    Color border = {};
    /// Whether the border becomes the primary colour when the user asks for more contrast.
    bool followsContrast = false;

    void paint(QPainter& painter, const QRectF& rect, const QPalette& palette) const;
    void paintBorder(QPainter& painter, const QRectF& rect, const QPalette& palette) const;
};

/// The background of a tile that sits on the window.
[[nodiscard]] Surface tile(double radius);

/// A tile with a hairline around it.
[[nodiscard]] Surface card(double radius);

/// The translucent capsule behind a small label that lies on a picture.
[[nodiscard]] Surface chip();

[[nodiscard]] QPainterPath roundedRect(const QRectF& rect, double radius);

struct Shadow {
    double opacity;
    double blur;
    double dy;

    /// Paints what the rounded `rect` casts; it reaches `blur` beyond it, so leave a margin.
    void paint(QPainter& painter, const QRectF& rect, double radius) const;
};

} // namespace Cavuno::Style
