/*
 * Turns a viewer's optional wishes into the frame rate, bit rate, chroma format and codec for a
 * host's video. The functions keep no state, and a missing request leads to 60 frames, a factor of
 * 1.0, no 4:4:4 and H.264.
 */
#include "WimbraKit/Protocol/VideoRequest.h"

#include "Base/Numbers.h"

#include <algorithm>

namespace WimbraKit {
namespace {

constexpr int standardFrameRate = 60;

} // namespace

double bitRateFactor(VideoQuality quality) {
    switch (quality) {
    case VideoQuality::speed: return 0.6;
    case VideoQuality::quality: return 1.5;
    case VideoQuality::balanced:
    case VideoQuality::text: break;
    }
    return 1.0;
}

int VideoRequest::frameRate(const std::optional<VideoRequest>& request, double hostRefresh) {
    // Without a limit the rate stays at 60, even on a 120 Hz display.
    if (!request || request->maxFrameRate == 0) {
        return standardFrameRate;
    }
    const int hostRate = hostRefresh >= 1 ? Base::rounded(hostRefresh) : standardFrameRate;
    return std::min<int>(hostRate, request->maxFrameRate);
}

int VideoRequest::bitRate(int base, const std::optional<VideoRequest>& request, int frameRate) {
    const double factor = request && request->quality ? bitRateFactor(*request->quality) : 1.0;
    // `base` is the rate at 60 frames: 10,000,000 with `quality` at 30 frames gives 30 *
    // 15,000,000 / 60 = 7,500,000.
    return Base::truncated<int>(frameRate * (base * factor) / standardFrameRate);
}

bool VideoRequest::chroma444(const std::optional<VideoRequest>& request, VideoCodec codec) {
    return request && request->quality == VideoQuality::text && codec == VideoCodec::hevc;
}

VideoCodec VideoRequest::hostCodec(const std::optional<VideoRequest>& request, bool offersHEVC) {
    return offersHEVC && request && contains(request->codecs, VideoCodecs::hevc) ? VideoCodec::hevc : VideoCodec::h264;
}

} // namespace WimbraKit
