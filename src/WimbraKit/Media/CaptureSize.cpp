/*
 * Scales a display's size down to what may be encoded, keeping its shape apart from rounding.
 * `forSession` picks `fitted` when the request names a panel and `capped` otherwise; `fitted` also
 * falls back on `capped`.
 */
#include "WimbraKit/Media/CaptureSize.h"

#include "Base/Numbers.h"

#include <algorithm>

namespace WimbraKit {
namespace {

int even(int side) {
    return side & ~1;
}

} // namespace

CaptureSize CaptureSize::forSession(int width, int height, const std::optional<VideoRequest>& request, VideoCodec codec,
                                    std::optional<int> maxHeight) {
    // `maxHeight` has no effect on this path.
    if (request && request->panelWidth > 0 && request->panelHeight > 0) {
        return fitted(width, height, request->panelWidth, request->panelHeight, codec);
    }
    return capped(width, height, defaultMaxLongestSide, maxHeight);
}

CaptureSize CaptureSize::fitted(int width, int height, std::int64_t panelWidth, std::int64_t panelHeight,
                                VideoCodec codec) {
    const CaptureSize fallback = capped(width, height, defaultMaxLongestSide, std::nullopt);
    if (width <= 0 || height <= 0 || panelWidth <= 0 || panelHeight <= 0) {
        return fallback;
    }
    const double longSide = std::max(width, height);
    const double shortSide = std::min(width, height);
    // The tightest limit wins, and 1.0 rules out enlarging. For HEVC, 3840x2160 on a 2560x1600
    // panel is bound by the long side and gives 2560x1440.
    const double scale = std::min({
        codec == VideoCodec::hevc ? 1 : h264MaxLongestSide / longSide,
        std::sqrt(maxPixels / (longSide * shortSide)),
        static_cast<double>(std::max(panelWidth, panelHeight)) / longSide,
        static_cast<double>(std::min(panelWidth, panelHeight)) / shortSide,
        1.0,
    });
    const CaptureSize size{even(Base::rounded(width * scale)), even(Base::rounded(height * scale))};
    // A tiny panel could leave a side under 16 pixels; the fallback ignores the panel.
    return size.width >= minSide && size.height >= minSide ? size : fallback;
}

CaptureSize CaptureSize::capped(int width, int height, int maxLongestSide, std::optional<int> maxHeight) {
    double scale = std::min(1.0, static_cast<double>(maxLongestSide) / std::max(width, height));
    if (maxHeight) {
        scale = std::min(scale, static_cast<double>(*maxHeight) / height);
    }
    // 5120x2880 capped at 2560 gives 2560x1440; a `maxHeight` of 1080 makes that 1920x1080.
    return {even(Base::truncated<int>(width * scale)), even(Base::truncated<int>(height * scale))};
}

} // namespace WimbraKit
