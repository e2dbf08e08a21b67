/*
 * Turns buffered packets into one output buffer per turn. The jitter buffer decides whether a turn
 * plays a packet, conceals a gap or falls silent; sound then runs through the decoder and, except
 * in a fade-out, the drift-corrected resampler into `output_`. `sounding_` links the turns: it
 * decides whether a packet needs a fade-in and whether there is sound to conceal or fade out.
 */
#include "Cavuno/Media/AudioPlayout.h"

#include "Base/Log.h"
#include "Base/Numbers.h"

#include <algorithm>
#include <stdexcept>

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "audio"};

constexpr double fullCorrectionMicros = 20'000;
constexpr double depthSmoothing = 0.01; // follows the depth within about two seconds
constexpr std::size_t fadeInSamples = 120;

/// What the decoder is given in place of a packet that never came.
constexpr Base::ByteView lostPacket;

// The gain climbs from 0: with 120 samples, sample 60 is halved and sample 119 keeps about 0.99. A
// shorter channel gets a shorter ramp.
void applyFadeIn(Platform::PlanarSamples& sound) {
    for (auto& channel : sound) {
        const std::size_t length = std::min(fadeInSamples, channel.size());
        for (std::size_t index = 0; index < length; ++index) {
            channel[index] *= static_cast<float>(index) / static_cast<float>(length);
        }
    }
}

// The ramp spans the whole buffer: of 100 samples, the first is unchanged and the last keeps a
// hundredth.
void applyFadeOut(Platform::PlanarSamples& sound) {
    for (auto& channel : sound) {
        for (std::size_t index = 0; index < channel.size(); ++index) {
            channel[index] *= 1 - static_cast<float>(index) / static_cast<float>(channel.size());
        }
    }
}

} // namespace

AudioPlayout::AudioPlayout()
    : jitter_(AudioJitterBuffer::Settings{}),
      drift_(AudioFormat::frameMicros, fullCorrectionMicros, depthSmoothing),
      silence_(AudioFormat::channels, std::vector<float>(AudioFormat::samplesPerFrame)) {}

void AudioPlayout::receive(Messages::AudioFrame frame, std::uint64_t arrivalMicros) {
    ++stats_.received;
    jitter_.insert(frame.header.sequence, frame.header.ptsMicros, std::move(frame.data), arrivalMicros,
                   std::move(frame.previous));
}

void AudioPlayout::begin(std::unique_ptr<Platform::SoundDecoder> decoder) {
    decoder_ = std::move(decoder);
}

// The jitter buffer is not touched, so its frames are there for the next `begin`.
void AudioPlayout::end() {
    decoder_.reset();
    drift_.reset();
    stopSounding();
}

const Platform::PlanarSamples& AudioPlayout::nextTurn(std::uint64_t heardMicros) {
    // Read before `next` is asked for a packet, so that the figures show the depth at the start of
    // the turn.
    const std::uint64_t depth = jitter_.depthMicros();
    stats_.minDepthMicros = std::min(depth, stats_.minDepthMicros.value_or(depth));
    stats_.maxDepthMicros = std::max(depth, stats_.maxDepthMicros);

    const Base::Overloaded render{
        [&](const AudioJitterBuffer::Packet& packet) { return play(packet, depth, heardMicros); },
        [&](AudioJitterBuffer::Conceal) { return conceal(depth); },
        [&](AudioJitterBuffer::Silence) { return fadeOut(); },
    };
    // When a handler has no sound to give, the turn is silent and the next packet played fades in.
    if (std::visit(render, jitter_.next())) {
        return output_;
    }
    stopSounding();
    return silence_;
}

AudioPlayout::Stats AudioPlayout::takeStats() {
    stats_.buffer = jitter_.stats();
    stats_.targetMicros = jitter_.targetMicros();
    stats_.p95JitterMicros = jitter_.p95JitterMicros();
    stats_.ratio = drift_.ratio();
    return std::exchange(stats_, {});
}

bool AudioPlayout::play(const AudioJitterBuffer::Packet& packet, std::uint64_t depthMicros, std::uint64_t heardMicros) {
    if (!decodeAndResample(packet.data, depthMicros)) {
        return false;
    }
    if (!sounding_) {
        applyFadeIn(output_);
        sounding_ = true;
    }
    ++stats_.played;
    // The unsigned difference wraps and the cast makes it signed: heard at 1,000 with a time stamp
    // of 1,500 gives -500.
    const auto delay = static_cast<std::int64_t>(heardMicros - packet.ptsMicros);
    stats_.playoutMinusPtsMicros = Base::saturatingAdd(stats_.playoutMinusPtsMicros, delay);
    return true;
}

bool AudioPlayout::conceal(std::uint64_t depthMicros) {
    return sounding_ && decodeAndResample(lostPacket, depthMicros);
}

bool AudioPlayout::fadeOut() {
    // The decoder extrapolates one last buffer, which is faded to nearly nothing. `sounding_` is
    // then false, so a further silent turn gets `silence_`.
    drift_.reset();
    const Platform::PlanarSamples* tail = sounding_ ? decode(lostPacket) : nullptr;
    if (tail == nullptr) {
        return false;
    }
    output_ = *tail;
    applyFadeOut(output_);
    stopSounding();
    return true;
}

bool AudioPlayout::decodeAndResample(Base::ByteView packet, std::uint64_t depthMicros) {
    const Platform::PlanarSamples* decoded = decode(packet);
    if (decoded == nullptr) {
        return false;
    }
    resampler_.process(*decoded, drift_.update(depthMicros, jitter_.targetMicros()), output_);
    // If the resampler yields nothing, the decoded sound is used uncorrected, so the turn is not
    // empty.
    if (output_.front().empty()) {
        output_ = *decoded;
    }
    return true;
}

const Platform::PlanarSamples* AudioPlayout::decode(Base::ByteView packet) {
    try {
        const Platform::PlanarSamples& decoded = decoder_->decode(packet);
        // The pointer refers to the decoder's own buffer, so callers use or copy it before
        // decoding again. Null stands for both an error and an empty result.
        return decoded.front().empty() ? nullptr : &decoded;
    } catch (const std::runtime_error& error) {
        logger.error("Opus decode: {}", error.what());
        return nullptr;
    }
}

void AudioPlayout::stopSounding() {
    sounding_ = false;
    resampler_.reset();
}

} // namespace Cavuno
