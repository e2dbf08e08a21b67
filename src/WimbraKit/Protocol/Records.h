#pragma once

#include "Base/Bytes.h"
#include "WimbraKit/Protocol/VideoRequest.h"

// What session and media messages are made of. An enumerator's value is its byte on the wire.
namespace WimbraKit {

enum class Role : std::uint8_t { host, client };

/// A Linux host reports `windows`, with a model name that begins with "Linux".
enum class HostOS : std::uint8_t { macOS, windows };

struct DisplayInfo {
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    /// Pixels per point.
    float scale = 1;
    bool isMain = false;

    auto operator<=>(const DisplayInfo&) const = default;
};

struct HostInfo {
    std::string modelIdentifier;
    std::string modelName;
    std::uint16_t osMajor = 0;
    std::uint16_t osMinor = 0;
    std::uint16_t osPatch = 0;
    bool sharesWallpaper = false;
    std::optional<HostOS> os;

    bool operator==(const HostInfo&) const = default;
};

struct VideoFrameHeader {
    std::uint32_t displayID = 0;
    std::uint32_t sequence = 0;
    /// The host's wall clock at capture.
    std::uint64_t ptsMicros = 0;
    bool isKeyframe = false;
    VideoCodec codec = VideoCodec::h264;

    bool operator==(const VideoFrameHeader&) const = default;
};

enum class AudioCodec : std::uint8_t { opus, aacELD };

/// Where the host's sound plays: on the viewer only (`iPad`), on the host only (`mac`), or on both.
enum class AudioRoute : std::uint8_t { iPad, mac, both };
constexpr std::array allAudioRoutes{AudioRoute::iPad, AudioRoute::mac, AudioRoute::both};

struct AudioFrameHeader {
    std::uint32_t sequence = 0;
    std::uint64_t ptsMicros = 0;
    AudioCodec codec = AudioCodec::opus;

    bool operator==(const AudioFrameHeader&) const = default;
};

/// The packet before, repeated so that a single loss costs nothing.
struct RedundantAudio {
    std::uint64_t ptsMicros = 0;
    Base::Bytes data;

    bool operator==(const RedundantAudio&) const = default;
};

} // namespace WimbraKit
