/*
 * Composes a computer's picture into an image and paints that through a rounded outline. The
 * constructor copies what it needs from the item and settles the aspect, from which the layout
 * gets the height. `paintEvent` calls `compose` only when the size in device pixels has changed,
 * so a changed item needs a new widget, not a repaint.
 */
#include "Cavuno/Views/Computers/HostThumbnail.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Stack.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "WimbraKit/Presentation/HostSummary.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Cavuno {

using namespace Style;

namespace {

// The computer reports its display's size, so the layout must not trust the shape. Real ones lie between these.
constexpr double tallestAspect = 0.5;
constexpr double widestAspect = 4;

constexpr double symbolSize = 40;

void dim(QImage& image) {
    constexpr double saturation = 0.4;
    constexpr double brightness = -0.2 * 255;
    for (int y = 0; y < image.height(); ++y) {
        for (QRgb& pixel : std::span(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width())) {
            const int gray = qGray(pixel);
            const auto dimmed = [gray](int channel) {
                // Moves the channel towards gray, then darkens it by 51. White becomes 204; pure
                // red has a gray of 87 and becomes (103, 1, 1). Only the lower end needs a limit,
                // since no result exceeds 204.
                return std::max(0, qRound(gray + saturation * (channel - gray) + brightness));
            };
            pixel = qRgb(dimmed(qRed(pixel)), dimmed(qGreen(pixel)), dimmed(qBlue(pixel)));
        }
    }
}

} // namespace

HostThumbnail::HostThumbnail(const WimbraKit::HostItem& item, const Shape& shape)
    : wallpaper_(item.thumbnail),
      symbol_(WimbraKit::HostSummary(item.host).model.symbol),
      isDimmed_(item.status == WimbraKit::HostStatus::offline),
      shape_(shape),
      aspect_(std::clamp(shape.aspect.value_or(thumbnailAspect(item.host)), tallestAspect, widestAspect)) {
    decorative(fillWidth(this));
}

QSize HostThumbnail::sizeHint() const {
    return {minimumWidth(), heightForWidth(minimumWidth())};
}

bool HostThumbnail::hasHeightForWidth() const {
    return true;
}

int HostThumbnail::heightForWidth(int width) const {
    return qRound(width / aspect_);
}

void HostThumbnail::paintEvent(QPaintEvent*) {
    const QSize pixels = size() * devicePixelRatioF();
    if (composed_.size() != pixels) {
        composed_ = compose(pixels);
    }
    // A brush, since a clip would leave the corners jagged.
    QBrush picture(composed_);
    // The image is in device pixels and the painter in logical ones. At a ratio of 2, a widget 300
    // wide has an image 600 wide, which the brush halves.
    picture.setTransform(QTransform::fromScale(1 / devicePixelRatioF(), 1 / devicePixelRatioF()));
    // To keep the lower corners square, the outline runs past the bottom by the radius: with 20, a
    // picture 200 high gets an outline of 220, whose lower curves fall outside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0, 0, 0, shape_.roundsTopOnly ? shape_.cornerRadius : 0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(outline, shape_.cornerRadius), picture);
    if (shape_.roundsTopOnly) {
        // It covers the card's own edge, and an empty picture has the colour of a dark window.
        const Color edge = wallpaper_ ? Colors::clear : Color::adaptive(Colors::clear, Colors::inkBorder);
        Surface{.radius = shape_.cornerRadius, .border = edge, .followsContrast = true}.paintBorder(painter, outline,
                                                                                                    palette());
    }
}

QImage HostThumbnail::compose(QSize pixels) const {
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(resolve(Colors::ink, *this));
    QPainter painter(&image);
    if (wallpaper_) {
        // Wraps the wallpaper's memory without copying it, and so needs rows of exactly four bytes
        // per pixel with no padding.
        const QImage source(reinterpret_cast<const uchar*>(wallpaper_->pixels.data()), wallpaper_->size.width,
                            wallpaper_->size.height, QImage::Format_RGB32);
        // Cropped before it is scaled, so that a sliver of a wallpaper cannot grow without bounds.
        QRect crop({}, pixels.scaled(source.size(), Qt::KeepAspectRatio).expandedTo({1, 1}));
        // For 600 × 400 pixels, a wallpaper of 1920 × 1080 is cropped to its middle 1620 × 1080.
        // The crop has the target's shape but for rounding, so the scaling may ignore the aspect.
        crop.moveCenter(source.rect().center());
        painter.drawImage(0, 0, source.copy(crop).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        // At a ratio of 2 the symbol is 80 pixels, but in a picture 120 pixels high it is held to
        // 54.
        const double side = std::min(symbolSize * devicePixelRatioF(), pixels.height() * 0.45);
        QRectF square(0, 0, side, side);
        square.moveCenter(QRectF(image.rect()).center());
        paintSymbol(painter, square, symbol_, resolve(Colors::white.opacity(0.55), *this));
    }
    // The painter must let go of the image before `dim` writes to its pixels directly.
    painter.end();
    if (isDimmed_) {
        dim(image);
    }
    return image;
}

} // namespace Cavuno
