/*
 * Works out where a decoded picture goes on screen, which part of it to repaint, and how to scale
 * it. `fittedPixels()` yields the target rectangle that the other functions take, so they must be
 * given the same one for a picture.
 */
#include "Cavuno/Views/Session/PicturePainting.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

namespace Cavuno {

QRect fittedPixels(const Platform::Picture& picture, const QRectF& frame) {
    const QSize own(picture.width, picture.height);
    // A 1920×1080 picture in a frame of 1921×1081 would fit at 1921×1080.56. Both differences are
    // within 1, so it keeps its own size.
    const QSizeF fitted = QSizeF(own).scaled(frame.size(), Qt::KeepAspectRatio);
    // Scaling by a single pixel would blur the whole picture for nothing.
    const bool isAlmostOwn = qAbs(fitted.width() - own.width()) <= 1 && qAbs(fitted.height() - own.height()) <= 1;
    const QSize size = isAlmostOwn ? own : fitted.toSize();
    return {(frame.center() - QPointF(size.width(), size.height()) / 2).toPoint(), size};
}

QPointF framePoint(QPointF pixel, const QRect& target, const QRectF& frame) {
    // An empty target would mean a division by zero below.
    if (target.isEmpty()) {
        return pixel;
    }
    return {frame.x() + (pixel.x() - target.x()) * frame.width() / target.width(),
            frame.y() + (pixel.y() - target.y()) * frame.height() / target.height()};
}

// At half size, rows 100 to 110 give floor(49.5) − 1 = 48 and ceil(55.5) + 1 = 57. The final
// intersection cuts off what reaches past the target's edges.
QRect affectedPixels(const Platform::Picture& picture, const QRect& target, Platform::RowRange rows) {
    const double scale = static_cast<double>(target.height()) / picture.height;
    // The filter spreads a row into its neighbours.
    const int top = qFloor((rows.top - 1) * scale) - 1;
    const int bottom = qCeil((rows.bottom + 1) * scale) + 1;
    return QRect(target.x(), target.y() + top, target.width(), bottom - top) & target;
}

void paintPicture(QPainter& painter, const Platform::Picture& picture, const QRect& target) {
    // Wraps the picture's pixels without copying them, so they must stay valid until the drawing
    // below is done.
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                       picture.bytesPerRow(), QImage::Format_RGB32);
    const double pointsPerPixel = 1 / painter.device()->devicePixelRatioF();
    painter.save();
    // Cancels the device pixel ratio, so that `target` counts device pixels: at a ratio of 2,
    // everything is scaled by 0.5.
    painter.scale(pointsPerPixel, pointsPerPixel);
    if (target.size() == image.size()) {
        painter.drawImage(target.topLeft(), image);
    } else if (target.width() * 2 < image.width()) {
        // Below half size the painter's filter skips pixels, and thin strokes vanish. This one averages them all.
        painter.drawImage(target.topLeft(),
                          image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    painter.restore();
}

} // namespace Cavuno
