#pragma once

#include "Platform/Sound.h"

#include <functional>
#include <memory>

namespace Platform {

/// Records what the computer plays: never a microphone, never this application's own playback, and whether or not
/// the speakers are muted. Main thread only; outlives its streams.
class SoundCapture {
public:
    /// Called on the sound thread with chunks of varying length, about 10 ms each. Must not block.
    using Handler = std::function<void(const PlanarSamples& chunk)>;

    virtual ~SoundCapture() = default;

    /// Records until the result is destroyed, which also happens on the main thread. A missing sound server is no
    /// failure: chunks come whenever there is one.
    [[nodiscard]] virtual std::unique_ptr<SoundStream> start(Handler handler) = 0;

    /// False while there is no sound server to record from.
    [[nodiscard]] virtual bool isAvailable() const = 0;
};

} // namespace Platform
