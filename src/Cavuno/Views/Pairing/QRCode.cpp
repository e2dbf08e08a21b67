/*
 * Turns text into a small QR image with libqrencode, and paints such an image enlarged in a widget
 * of fixed size.
 */
#include "Cavuno/Views/Pairing/QRCode.h"

#include "Base/Bytes.h"
#include "Base/Function.h"

#include <QPainter>
#include <QWidget>

#include <qrencode.h>

#include <cmath>

namespace Cavuno {
namespace {

constexpr int margin = 1;

class QRCodeView final : public QWidget {
public:
    QRCodeView(QImage image, int maxSide) : image_(std::move(image)) {
        const double pointsAPixel = 1 / devicePixelRatioF();
        // With 208 points at two pixels a point and an image 59 wide, 416 / 59 rounds down to 7
        // pixels a module: 413 pixels, or 206.5 points, in a widget of 207. The lower limit of 1
        // keeps an image visible that is wider than its room, and `side_` then exceeds `maxSide`.
        side_ = std::max(std::floor(maxSide / pointsAPixel / image_.width()), 1.0) * image_.width() * pointsAPixel;
        setFixedSize(QSize(1, 1) * std::ceil(side_));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QRectF(0, 0, side_, side_), image_); }

private:
    QImage image_;
    double side_;
};

} // namespace

std::optional<QImage> qrImage(std::string_view text) {
    constexpr int smallestVersionThatFits = 0;
    const Base::CHandle<QRcode, QRcode_free> code(QRcode_encodeData(
        static_cast<int>(text.size()), Base::asBytes(text).data(), smallestVersionThatFits, QR_ECLEVEL_M));
    if (!code) {
        return std::nullopt;
    }
    QImage image(code->width + 2 * margin, code->width + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit tells dark from light. The library's rows have no margin, so it
            // is added to the target position.
            if (const bool isDark = code->data[y * code->width + x] & 1; isDark) {
                image.setPixelColor(x + margin, y + margin, Qt::black);
            }
        }
    }
    return image;
}

QWidget* qrCodeView(QImage image, int maxSide) {
    return new QRCodeView(std::move(image), maxSide);
}

} // namespace Cavuno
