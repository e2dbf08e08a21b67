#pragma once

#include <QImage>

#include <optional>
#include <string_view>

class QWidget;

namespace Cavuno {

/// One pixel a module, with a margin of one, at error-correction level M. Nothing when the text is too long.
[[nodiscard]] std::optional<QImage> qrImage(std::string_view text);

/// `image` as large as `maxSide` allows with every module the same whole number of pixels, so that cameras read it.
QWidget* qrCodeView(QImage image, int maxSide);

} // namespace Cavuno
