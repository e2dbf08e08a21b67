#pragma once

#include "Platform/SoundCodec.h"
#include "WimbraKit/Media/AudioJitterBuffer.h"
#include "WimbraKit/Media/DriftCompensator.h"
#include "WimbraKit/Media/DriftResampler.h"
#include "WimbraKit/Protocol/Message.h"

namespace Cavuno {

/// Makes one unbroken run of sound out of received frames, a turn of about 20 ms at a time: buffers them, decodes,
/// conceals what is missing, corrects clock drift, and fades in and out. Owned and locked by the `AudioPlayer`.
class AudioPlayout {
public:
    struct Stats {
        // These cover one report period.
        std::int64_t received = 0;
        std::int64_t played = 0;
        std::int64_t underruns = 0;
        /// The jitter buffer's depth at the start of the turns; no minimum when no turn ran.
        std::optional<std::uint64_t> minDepthMicros;
        std::uint64_t maxDepthMicros = 0;
        /// Summed over the played packets: when it is heard, in our clock, minus its time stamp, in the host's.
        /// The host can drive this to either limit of its type.
        std::int64_t playoutMinusPtsMicros = 0;

        // These are the running values at the period's end.
        WimbraKit::AudioJitterBuffer::Stats buffer;
        std::uint64_t targetMicros = 0;
        std::uint64_t p95JitterMicros = 0;
        double ratio = 1.0;

        bool operator==(const Stats&) const = default;
    };

    AudioPlayout();

    void receive(WimbraKit::Messages::AudioFrame frame, std::uint64_t arrivalMicros);

    /// Begins a run on a new output, with the frames that are buffered. Needed before the first turn.
    void begin(std::unique_ptr<Platform::SoundDecoder> decoder);
    void end();

    /// The next buffer, which will be heard at the wall-clock time `heardMicros`. Valid until the next turn.
    const Platform::PlanarSamples& nextTurn(std::uint64_t heardMicros);

    void dropBufferedFrames() { jitter_.reset(); }
    void countUnderrun() { ++stats_.underruns; }

    /// Ends the report period.
    Stats takeStats();

private:
    // Each of these fills `output_` and answers true, or answers false when there is no sound to be had.
    bool play(const WimbraKit::AudioJitterBuffer::Packet& packet, std::uint64_t depthMicros, std::uint64_t heardMicros);
    bool conceal(std::uint64_t depthMicros);
    bool fadeOut();
    bool decodeAndResample(Base::ByteView packet, std::uint64_t depthMicros);

    const Platform::PlanarSamples* decode(Base::ByteView packet);
    void stopSounding();

    std::unique_ptr<Platform::SoundDecoder> decoder_;
    WimbraKit::AudioJitterBuffer jitter_;
    WimbraKit::DriftCompensator drift_;
    WimbraKit::DriftResampler resampler_;
    bool sounding_ = false; // the last buffer ended in sound, so the next needs no fade-in
    Platform::PlanarSamples output_;
    const Platform::PlanarSamples silence_;
    Stats stats_;
};

} // namespace Cavuno
