#include "Platform/Linux/Sound/PulseStreams.h"

#include "Base/Clock.h"
#include "Platform/Linux/Sound/Interleaving.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <ranges>
#include <stdexcept>

namespace Platform {
namespace {

constexpr pa_sample_spec format{.format = PA_SAMPLE_FLOAT32NE, .rate = soundSampleRate, .channels = soundChannels};
constexpr auto serverChooses = static_cast<std::uint32_t>(-1);

// Half an encoded frame. The server hands sound over on a beat of its own, which drifts against our frames, so a
// frame's last sample waits for up to a fragment; the viewer takes that changing wait for network jitter. With whole
// frames PulseAudio's made 18 ms of it, and the viewer held a frame more than it needed.
constexpr auto fragmentLength = 10ms;

// What an application's own stream holds back before it is mixed in: PipeWire hands such a stream over a quantum
// (up to 1,024 samples) at a time, and just before or just after the capture's chunk of the same quantum.
constexpr std::size_t strayReserve = 960;

// The server gives the device half of what two requests leave of the whole, here 10 ms. The rest is queued, and covers
// the times when our thread is kept waiting. PipeWire keeps more of it filled than PulseAudio: 50 ms with 15 ms
// requests, which leave the device the same share, made sound 7 ms later on PipeWire and no sooner on PulseAudio.
constexpr auto playbackLatency = 40ms;
constexpr auto requestLength = 10ms;

// A stream that the server could move might end up recording a microphone, or playing into our own capture.
constexpr int commonFlags = PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY;

std::uint32_t bytesIn(std::chrono::microseconds length) {
    return static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(length.count()), &format));
}

bool isAlive(const pa_stream* stream) {
    return stream != nullptr && PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
}

PulseStream recordingStream(pa_context* context) {
    return PulseStream(pa_stream_new(context, "Shared sound", &format, nullptr));
}

void connectRecording(pa_stream* stream, const char* source) {
    const pa_buffer_attr buffering{.maxlength = serverChooses, .fragsize = bytesIn(fragmentLength)};
    pa_stream_connect_record(stream, source, &buffering, static_cast<pa_stream_flags_t>(commonFlags));
}

/// Hands each interleaved stretch that the stream has ready to `use`.
template <typename Use>
void readAll(pa_stream* stream, Use&& use) {
    const void* data = nullptr;
    std::size_t size = 0;
    while (pa_stream_peek(stream, &data, &size) == 0 && size > 0) {
        if (data != nullptr) { // otherwise a hole, which the time stamps will show
            use(std::span(static_cast<const float*>(data), size / sizeof(float)));
        }
        pa_stream_drop(stream);
    }
}

} // namespace

void closePulseStream(pa_stream* stream) {
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);

    // One that the server has not confirmed yet cannot be disconnected, and its context keeps it alive until it can.
    const auto disconnectWhenReady = [](pa_stream* closing, void*) {
        if (pa_stream_get_state(closing) == PA_STREAM_READY) {
            pa_stream_disconnect(closing);
        }
    };
    pa_stream_set_state_callback(stream, disconnectWhenReady, nullptr);
    disconnectWhenReady(stream, nullptr);
    pa_stream_unref(stream);
}

void PulseRecording::keepRecording(pa_context* context, const std::string& source,
                                   const std::vector<std::uint32_t>& streams) {
    for (auto& [index, stray] : strays_) {
        if (stray.stream && (!isAlive(stray.stream.get()) || std::ranges::find(streams, index) == streams.end())) {
            stray.stream.reset();
            stray.sound.drain();
        }
    }
    for (const std::uint32_t index : streams) {
        if (strays_.contains(index) && strays_.at(index).stream) {
            continue;
        }
        strays_.erase(index);
        Stray& stray = strays_.try_emplace(index, recordingStream(context), MixedStream(strayReserve)).first->second;
        // Its own sound, before its device's volume and mute.
        if (!stray.stream || pa_stream_set_monitor_stream(stray.stream.get(), index) < 0) {
            strays_.erase(index);
            continue;
        }
        const auto onReadable = [](pa_stream* stream, std::size_t, void* sound) {
            readAll(stream, [&](std::span<const float> samples) { static_cast<MixedStream*>(sound)->append(samples); });
        };
        pa_stream_set_read_callback(stray.stream.get(), onReadable, &stray.sound);
        connectRecording(stray.stream.get(), nullptr);
    }

    if (isAlive(stream_.get())) {
        return;
    }
    stream_ = recordingStream(context);
    if (!stream_) {
        return;
    }
    const auto onReadable = [](pa_stream*, std::size_t, void* self) { static_cast<PulseRecording*>(self)->read(); };
    pa_stream_set_read_callback(stream_.get(), onReadable, this);
    connectRecording(stream_.get(), source.c_str());
}

void PulseRecording::read() {
    readAll(stream_.get(), [&](std::span<const float> samples) {
        const Base::Duration length = Base::Duration(1s) * std::ssize(samples) / soundChannels / soundSampleRate;
        // The applications' streams were held back with it: the newest of what they bring is mixed into what follows.
        if (heldBack_.isTooLate(length, Base::UptimeClock::now())) {
            return;
        }
        deinterleave(samples, chunk_);
        mixStrays();
        handler_(chunk_);
        heldBack_.handedOn(Base::UptimeClock::now());
    });
}

void PulseRecording::mixStrays() {
    for (auto& stray : strays_ | std::views::values) {
        stray.sound.mixInto(chunk_);
    }
    std::erase_if(strays_, [](const auto& stray) { return stray.second.sound.isDrained(); });
}

PulsePlayback::PulsePlayback(pa_context* context, const std::string& sink, SoundPlayback::Source& source)
    : source_(source), stream_(pa_stream_new(context, "Remote sound", &format, nullptr)) {
    if (!stream_) {
        throw std::runtime_error(pa_strerror(pa_context_errno(context)));
    }
    const auto onWritable = [](pa_stream*, std::size_t, void* self) { static_cast<PulsePlayback*>(self)->write(); };
    const auto onUnderflow = [](pa_stream*, void* self) { static_cast<PulsePlayback*>(self)->source_.outputRanDry(); };
    const auto onState = [](pa_stream* stream, void* self) {
        if (!isAlive(stream)) {
            static_cast<PulsePlayback*>(self)->reportOutputChange();
        }
    };
    pa_stream_set_write_callback(stream_.get(), onWritable, this);
    pa_stream_set_underflow_callback(stream_.get(), onUnderflow, this);
    pa_stream_set_state_callback(stream_.get(), onState, this);

    const pa_buffer_attr buffering{
        .maxlength = serverChooses,
        .tlength = bytesIn(playbackLatency),
        .prebuf = serverChooses,
        .minreq = bytesIn(requestLength),
    };
    constexpr auto flags =
        static_cast<pa_stream_flags_t>(commonFlags | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_.get(), sink.c_str(), &buffering, flags, nullptr, nullptr) < 0) {
        throw std::runtime_error(pa_strerror(pa_context_errno(context)));
    }
}

void PulsePlayback::write() {
    // Buffers go whole. The server takes what is too much, and asks for that much less the next time.
    while (pa_stream_writable_size(stream_.get()) > 0) {
        interleave(source_.nextBuffer(latency()), interleaved_);
        const std::size_t size = interleaved_.size() * sizeof(float);
        if (pa_stream_write(stream_.get(), interleaved_.data(), size, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            return;
        }
    }
}

std::chrono::microseconds PulsePlayback::latency() const {
    pa_usec_t micros = 0;
    int isNegative = 0;
    const bool isKnown = pa_stream_get_latency(stream_.get(), &micros, &isNegative) == 0 && isNegative == 0;
    return std::chrono::microseconds(isKnown ? micros : 0);
}

} // namespace Platform
