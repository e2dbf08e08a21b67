#pragma once

#include "Base/Function.h"
#include "Platform/Linux/Sound/HeldBackSound.h"
#include "Platform/Linux/Sound/MixedStream.h"
#include "Platform/SoundCapture.h"
#include "Platform/SoundPlayback.h"

#include <map>
#include <string>

struct pa_context;
struct pa_stream;

// The two directions in which sound crosses a `PulseConnection`. Both are owned by `PulseSound`, which holds the
// connection's lock whenever it makes, uses or destroys one.
namespace Platform {

void closePulseStream(pa_stream* stream);
using PulseStream = Base::CHandle<pa_stream, closePulseStream>;

/// Hands what a source plays to a handler, with what some applications' streams play mixed in. The source sets the
/// pace; each stream's sound waits for its next chunk.
class PulseRecording {
public:
    explicit PulseRecording(SoundCapture::Handler handler) : handler_(std::move(handler)) {}
    PulseRecording(const PulseRecording&) = delete;
    PulseRecording& operator=(const PulseRecording&) = delete;

    /// Starts recording `source`, unless an earlier recording still runs; it ends when its source goes away. Records
    /// the streams of these numbers too, and no longer those that are not named.
    void keepRecording(pa_context* context, const std::string& source, const std::vector<std::uint32_t>& streams = {});

private:
    /// An application's stream, and what it has played that is not mixed in yet. One no longer recorded stays until
    /// that is mixed in.
    struct Stray {
        PulseStream stream;
        MixedStream sound;
    };

    void read();
    void mixStrays();

    SoundCapture::Handler handler_;
    PlanarSamples chunk_;
    PulseStream stream_;
    HeldBackSound heldBack_;
    std::map<std::uint32_t, Stray> strays_;
};

/// Keeps a sink supplied from a source of buffers.
class PulsePlayback {
public:
    /// Throws `std::runtime_error`.
    PulsePlayback(pa_context* context, const std::string& sink, SoundPlayback::Source& source);
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    void reportOutputChange() { source_.outputChanged(); }

private:
    void write();
    [[nodiscard]] std::chrono::microseconds latency() const;

    SoundPlayback::Source& source_;
    std::vector<float> interleaved_;
    PulseStream stream_;
};

} // namespace Platform
