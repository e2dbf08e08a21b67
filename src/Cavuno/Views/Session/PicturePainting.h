#pragma once

#include "Platform/Picture.h"

#include <QRect>

class QPainter;

// Puts a decoded picture on screen. Rectangles are in device pixels.
namespace Cavuno {

/// Where `picture` goes when it is fitted into `frame`, on whole pixels.
[[nodiscard]] QRect fittedPixels(const Platform::Picture& picture, const QRectF& frame);

/// The point of `frame` that stands for what the picture painted at `target` shows at `pixel`. A picture is painted on
/// whole pixels, and at its own size when that nearly fits, so the two can be up to a pixel apart.
[[nodiscard]] QPointF framePoint(QPointF pixel, const QRect& target, const QRectF& frame);

/// The part of `target` that must be painted again when `rows` of the picture have changed.
[[nodiscard]] QRect affectedPixels(const Platform::Picture& picture, const QRect& target, Platform::RowRange rows);

/// A plain copy when `target` has the picture's size, and filtered otherwise.
void paintPicture(QPainter& painter, const Platform::Picture& picture, const QRect& target);

} // namespace Cavuno
