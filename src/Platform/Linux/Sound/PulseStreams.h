#pragma once

#include "Base/Function.h"
#include "Platform/SoundCapture.h"
#include "Platform/SoundPlayback.h"

#include <string>

struct pa_context;
struct pa_stream;

// The two directions in which sound crosses a `PulseConnection`. Both are owned by `PulseSound`, which holds the
// connection's lock whenever it makes, uses or destroys one.
namespace Platform {

void closePulseStream(pa_stream* stream);
using PulseStream = Base::CHandle<pa_stream, closePulseStream>;

/// Hands what a source plays to a handler.
class PulseRecording {
public:
    explicit PulseRecording(SoundCapture::Handler handler) : handler_(std::move(handler)) {}
    PulseRecording(const PulseRecording&) = delete;
    PulseRecording& operator=(const PulseRecording&) = delete;

    /// Starts recording `source`, unless an earlier recording still runs. It ends when its source goes away.
    void keepRecording(pa_context* context, const std::string& source);

private:
    void read();

    SoundCapture::Handler handler_;
    PlanarSamples chunk_;
    PulseStream stream_;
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
