#pragma once

#include "Platform/Sound.h"

#include <chrono>
#include <memory>

namespace Platform {

/// Plays sound on the computer's speakers, pulling it from a source. Any thread; outlives its streams.
class SoundPlayback {
public:
    /// Where a stream's sound comes from. Called on the sound thread, so nothing here may block or destroy the stream.
    class Source {
    public:
        /// The next buffer, never empty, which will begin to be heard after `latency`. Valid until the next call.
        virtual const PlanarSamples& nextBuffer(std::chrono::microseconds latency) = 0;

        /// The output ran dry before the next buffer reached it.
        virtual void outputRanDry() = 0;

        /// The output went away or another one became the default: the stream should be replaced by a new one.
        virtual void outputChanged() = 0;

    protected:
        ~Source() = default;
    };

    virtual ~SoundPlayback() = default;

    /// Plays until the result is destroyed; `source` must live as long. Does not wait for the output.
    /// Throws `std::runtime_error` when there is nothing to play on.
    [[nodiscard]] virtual std::unique_ptr<SoundStream> play(Source& source) = 0;
};

} // namespace Platform
