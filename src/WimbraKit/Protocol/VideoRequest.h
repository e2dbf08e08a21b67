#pragma once

#include "WimbraKit/Protocol/OptionSet.h"

#include <array>
#include <optional>

namespace WimbraKit {

enum class VideoCodec : std::uint8_t { h264, hevc };
enum class VideoCodecs : std::uint8_t { none = 0, h264 = 1, hevc = 2, all = 3 };

enum class VideoQuality : std::uint8_t { balanced, speed, quality, text };
constexpr std::array allVideoQualities{VideoQuality::balanced, VideoQuality::speed, VideoQuality::quality,
                                       VideoQuality::text};

[[nodiscard]] double bitRateFactor(VideoQuality quality);

/// The viewer's wishes for the video stream, and the rules by which a host follows them.
struct VideoRequest {
    VideoCodecs codecs = VideoCodecs::none;
    /// The viewer's picture area in pixels.
    std::uint32_t panelWidth = 0;
    std::uint32_t panelHeight = 0;
    std::optional<VideoQuality> quality;
    /// 0 sets no limit. It travels only together with `quality`.
    std::uint16_t maxFrameRate = 0;

    /// `hostRefresh` is in hertz, 0 when the display reports none.
    [[nodiscard]] static int frameRate(const std::optional<VideoRequest>& request, double hostRefresh);
    [[nodiscard]] static int bitRate(int base, const std::optional<VideoRequest>& request, int frameRate);
    [[nodiscard]] static bool chroma444(const std::optional<VideoRequest>& request, VideoCodec codec);
    /// H.264 unless both sides have HEVC.
    [[nodiscard]] static VideoCodec hostCodec(const std::optional<VideoRequest>& request, bool offersHEVC);

    bool operator==(const VideoRequest&) const = default;
};

} // namespace WimbraKit
