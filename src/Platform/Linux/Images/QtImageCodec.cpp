#include "Platform/Linux/Images/QtImageCodec.h"

#include "Base/Numbers.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace Platform {
namespace {

/// Borrows the pixels; null when they do not fit the size.
QImage borrowed(const Bitmap& bitmap) {
    const auto [width, height] = bitmap.size;
    if (width <= 0 || height <= 0 || bitmap.pixels.size() != std::size_t(width) * std::size_t(height)) {
        return {};
    }
    return {reinterpret_cast<const uchar*>(bitmap.pixels.data()), width, height, QImage::Format_RGB32};
}

std::optional<Bitmap> toBitmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        return std::nullopt;
    }
    // Rows of 32-bit pixels have no padding.
    const auto* first = reinterpret_cast<const std::uint32_t*>(image.constBits());
    return Bitmap{{image.width(), image.height()}, {first, first + qsizetype(image.width()) * image.height()}};
}

bool exceeds(QSize size, int longestSide) {
    return std::max(size.width(), size.height()) > longestSide;
}

QSize fitted(QSize size, int longestSide) {
    return size.scaled(longestSide, longestSide, Qt::KeepAspectRatio).expandedTo({1, 1});
}

} // namespace

std::optional<Bitmap> QtImageCodec::decodeJPEG(Base::ByteView jpeg, int longestSide) const {
    QBuffer buffer;
    buffer.setData(QByteArrayView(jpeg).toByteArray());
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isEmpty() || exceeds(size, longestSide)) {
        return std::nullopt;
    }
    return toBitmap(reader.read());
}

std::optional<Bitmap> QtImageCodec::read(const Base::Path& file, int longestSide) const {
    QImageReader reader(QFile::decodeName(file.c_str()));
    reader.setAutoTransform(true);
    // Told the size beforehand, the JPEG and SVG readers never build the whole picture.
    if (const QSize size = reader.size(); exceeds(size, longestSide)) {
        reader.setScaledSize(fitted(size, longestSide));
    }
    QImage image = reader.read();
    if (exceeds(image.size(), longestSide)) {
        image = image.scaled(fitted(image.size(), longestSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.colorSpace().isValid()) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    return toBitmap(image);
}

std::optional<Bitmap> QtImageCodec::scaleToFill(const Bitmap& bitmap, Base::PixelSize size) const {
    const QImage image = borrowed(bitmap);
    const QSize target(size.width, size.height);
    if (image.isNull() || target.isEmpty()) {
        return std::nullopt;
    }
    // Cropping first keeps a long thin picture from being blown up to a huge one.
    const QSize kept = target.scaled(image.size(), Qt::KeepAspectRatio).expandedTo({1, 1});
    const QPoint origin((image.width() - kept.width()) / 2, (image.height() - kept.height()) / 2);
    return toBitmap(image.copy({origin, kept}).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

std::optional<Base::Bytes> QtImageCodec::encodeJPEG(const Bitmap& bitmap, double quality) const {
    QBuffer buffer;
    if (!borrowed(bitmap).save(&buffer, "jpeg", std::clamp(Base::rounded(quality * 100), 0, 100))) {
        return std::nullopt;
    }
    return Base::Bytes(buffer.data().begin(), buffer.data().end());
}

} // namespace Platform
