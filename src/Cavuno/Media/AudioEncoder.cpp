/*
 * Cuts captured sound into frames, encodes each and wraps it in a message with a running number
 * and a copy of the packet before. One mutex guards the rechunker, the encoder, the number and
 * that copy, so numbers follow the order of encoding.
 */
#include "Cavuno/Media/AudioEncoder.h"

#include "WimbraKit/Media/AudioFormat.h"

#include <utility>

namespace Cavuno {

using namespace WimbraKit;

static_assert(AudioFormat::sampleRate == Platform::soundSampleRate && AudioFormat::channels == Platform::soundChannels);

AudioEncoder::AudioEncoder(Platform::SoundCodec& codec)
    : rechunker_(AudioFormat::channels, AudioFormat::samplesPerFrame, AudioFormat::sampleRate) {
    try {
        converter_ = codec.makeEncoder(AudioFormat::opusBitrate);
    } catch (const std::runtime_error& error) {
        throw OpusUnavailable(error.what());
    }
}

std::vector<Message> AudioEncoder::encode(const Platform::PlanarSamples& chunk, std::uint64_t endMicros) {
    // The count is checked first, since `front` and `back` need a channel to exist.
    if (chunk.size() != AudioFormat::channels || chunk.front().size() != chunk.back().size()) {
        return {};
    }
    const std::lock_guard lock(mutex_);
    std::vector<Message> messages;
    for (const auto& frame : rechunker_.append(chunk, endMicros)) {
        if (auto message = encodeFrame(frame)) {
            messages.emplace_back(std::move(*message));
        }
    }
    return messages;
}

void AudioEncoder::reset() {
    const std::lock_guard lock(mutex_);
    rechunker_.reset();
    // `sequence_` is left alone: if the last packet was number 41, the next is 42, with no
    // previous packet.
    previous_.reset();
}

std::optional<Messages::AudioFrame> AudioEncoder::encodeFrame(const AudioRechunker::Frame& frame) {
    Base::Bytes packet;
    try {
        packet = Base::toBytes(converter_->encode(frame.samples));
    } catch (const std::runtime_error&) {
        return std::nullopt; // It takes no number, so the viewer waits for nothing.
    }
    // The packet is copied into `previous_` here, before the message below takes it by move.
    auto previous = std::exchange(previous_, RedundantAudio{.ptsMicros = frame.ptsMicros, .data = packet});
    return Messages::AudioFrame{
        .header = {.sequence = sequence_++, .ptsMicros = frame.ptsMicros, .codec = AudioCodec::opus},
        .data = std::move(packet),
        .previous = std::move(previous),
    };
}

} // namespace Cavuno
