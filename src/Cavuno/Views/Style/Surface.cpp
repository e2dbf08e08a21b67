/*
 * Paints rounded backgrounds, their borders and soft shadows, and provides ready-made surfaces. A
 * Surface keeps colours unresolved; paint resolves them against the palette it is given, fills
 * first and then draws the border on top. roundedRect supplies the shape for all of them.
 */
#include "Cavuno/Views/Style/Surface.h"

#include "Cavuno/Views/Style/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Cavuno::Style {

void Surface::paint(QPainter& painter, const QRectF& rect, const QPalette& palette) const {
    if (fill != Colors::clear) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedRect(rect, radius), resolve(fill, palette));
    }
    paintBorder(painter, rect, palette);
}

void Surface::paintBorder(QPainter& painter, const QRectF& rect, const QPalette& palette) const {
    // More contrast replaces even a clear border, so a tile, which normally has none, gets an
    // outline.
    const Color color = followsContrast && Theme::preferences().increasesContrast ? Colors::primary : border;
    if (color != Colors::clear) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the path in by half the pen's width keeps the line inside the rectangle and on
        // whole pixels; the radius shrinks with it to keep the corners parallel.
        painter.strokePath(roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)),
                           QPen(resolve(color, palette), 1));
    }
}

Surface tile(double radius) {
    return {.fill = Colors::tileFill, .radius = radius, .followsContrast = true};
}

Surface card(double radius) {
    return {.fill = Colors::tileFill, .radius = radius, .border = Colors::separator, .followsContrast = true};
}

Surface chip() {
    // Desktops have no setting for transparency alone; more contrast implies less of it.
    const double opacity = Theme::preferences().increasesContrast ? 1 : 0.88;
    return {.fill = Colors::chipFill.opacity(opacity),
            .radius = capsule,
            .border = Color::adaptive(Colors::clear, Colors::white.opacity(0.12)),
            .followsContrast = true};
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    // Caps the radius at half the shorter side: a large one on 100 by 20 becomes 10, giving round
    // ends.
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void Shadow::paint(QPainter& painter, const QRectF& rect, double radius) const {
    // Nested translucent shapes add up to a blur without an offscreen image. Their weights follow
    // a raised cosine, which sums to one.
    constexpr int layers = 16;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int layer = 0; layer < layers; ++layer) {
        const double position = (layer + 0.5) / layers;
        const double weight = (1 - std::cos(2 * std::numbers::pi * position)) / layers;
        // Runs from just above -blur to just below blur: for a blur of 16, from -15 to 15. The
        // heaviest layers lie near the true edge.
        const double spread = blur * (2 * position - 1);
        const QRectF shape = rect.translated(0, dy).adjusted(-spread, -spread, spread, spread);
        // A negative spread can shrink a small shape to nothing, in which case the layer is
        // skipped.
        if (shape.isValid()) {
            painter.fillPath(roundedRect(shape, std::max(0.0, radius + spread)),
                             resolve(Colors::black.opacity(opacity * weight), Appearance::light));
        }
    }
}

} // namespace Cavuno::Style
