#pragma once

#include "Platform/SoundCodec.h"
#include "WimbraKit/Media/AudioRechunker.h"
#include "WimbraKit/Protocol/Message.h"

#include <mutex>
#include <stdexcept>

namespace Cavuno {

/// Turns captured sound into audio-frame messages, each of which also carries the packet before it. A host session owns
/// one and lends it to each of its streamers, so that the numbering runs on through the whole connection. Thread-safe.
class AudioEncoder {
public:
    /// This computer cannot encode Opus.
    struct OpusUnavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    /// Throws `OpusUnavailable`.
    explicit AudioEncoder(Platform::SoundCodec& codec);

    /// The messages for the frames that `chunk` completes. `endMicros` is the wall-clock time at which it was received.
    /// Sound that is not two channels of one length is dropped.
    [[nodiscard]] std::vector<WimbraKit::Message> encode(const Platform::PlanarSamples& chunk, std::uint64_t endMicros);

    /// Ends a capture: the next one starts a new timeline, without a copy of this one's last packet.
    void reset();

private:
    std::optional<WimbraKit::Messages::AudioFrame> encodeFrame(const WimbraKit::AudioRechunker::Frame& frame);

    std::mutex mutex_;
    std::unique_ptr<Platform::SoundEncoder> converter_;
    WimbraKit::AudioRechunker rechunker_;
    std::uint32_t sequence_ = 0;
    std::optional<WimbraKit::RedundantAudio> previous_;
};

} // namespace Cavuno
