#pragma once

#include "WimbraKit/Protocol/VideoRequest.h"

namespace WimbraKit {

/// The size in pixels at which a display is captured and encoded: even, and never larger than the display.
struct CaptureSize {
    static constexpr int defaultMaxLongestSide = 2560;
    static constexpr int h264MaxLongestSide = 4096;
    static constexpr int maxPixels = 4'254'720;
    static constexpr int minSide = 16;

    int width = 0;
    int height = 0;

    /// Fitted to the viewer's panel if the request names one, else capped.
    [[nodiscard]] static CaptureSize forSession(int width, int height, const std::optional<VideoRequest>& request,
                                                VideoCodec codec, std::optional<int> maxHeight);

    /// Within the panel in either orientation, the pixel budget and the codec's limit.
    [[nodiscard]] static CaptureSize fitted(int width, int height, std::int64_t panelWidth, std::int64_t panelHeight,
                                            VideoCodec codec);

    [[nodiscard]] static CaptureSize capped(int width, int height, int maxLongestSide, std::optional<int> maxHeight);

    bool operator==(const CaptureSize&) const = default;
};

} // namespace WimbraKit
