#include "Cavuno/Views/Pairing/QRCode.h"

#include "Base/Bytes.h"
#include "Base/Function.h"

#include <QPainter>
#include <QWidget>

#include <qrencode.h>

namespace Cavuno {
namespace {

constexpr int margin = 1;

class QRCodeView final : public QWidget {
public:
    QRCodeView(QImage image, int side) : image_(std::move(image)) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        const double ratio = devicePixelRatioF();
        const int room = static_cast<int>(width() * ratio);
        const int side = std::max(room / image_.width(), 1) * image_.width();
        const int inset = (room - side) / 2;
        QPainter painter(this);
        painter.scale(1 / ratio, 1 / ratio);
        painter.drawImage(QRect(inset, inset, side, side), image_);
    }

private:
    QImage image_;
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
            if (const bool isDark = code->data[y * code->width + x] & 1; isDark) {
                image.setPixelColor(x + margin, y + margin, Qt::black);
            }
        }
    }
    return image;
}

QWidget* qrCodeView(QImage image, int side) {
    return new QRCodeView(std::move(image), side);
}

} // namespace Cavuno
