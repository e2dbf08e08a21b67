/*
 * Names the video codings that compressors and decoders are made for.
 */
#pragma once

namespace Platform {

enum class VideoStandard { h264, hevc };

}
