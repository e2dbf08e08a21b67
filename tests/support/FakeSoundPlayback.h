#pragma once

#include "Platform/SoundPlayback.h"

#include <atomic>
#include <stdexcept>

namespace Testing {

/// Speakers for one stream at a time, which play only when the test pulls.
class FakeSoundPlayback final : public Platform::SoundPlayback {
public:
    bool available = true;
    std::chrono::microseconds latency{30'000};
    std::atomic<int> streamsOpened = 0;

    [[nodiscard]] std::unique_ptr<Platform::SoundStream> play(Source& source) override {
        if (!available) {
            throw std::runtime_error("no speakers");
        }
        ++streamsOpened;
        source_ = &source;
        return std::make_unique<Stream>(source_);
    }

    [[nodiscard]] bool isPlaying() const { return source_ != nullptr; }

    /// The source of the open stream.
    [[nodiscard]] Source& source() const {
        if (!isPlaying()) {
            throw std::logic_error("nothing is playing");
        }
        return *source_;
    }

    /// Plays one buffer.
    Platform::PlanarSamples pull() { return source().nextBuffer(latency); }

private:
    class Stream final : public Platform::SoundStream {
    public:
        explicit Stream(std::atomic<Source*>& slot) : slot_(slot), source_(slot) {}

        // A later stream may have taken the slot.
        ~Stream() override { slot_.compare_exchange_strong(source_, nullptr); }

    private:
        std::atomic<Source*>& slot_;
        Source* source_;
    };

    std::atomic<Source*> source_ = nullptr;
};

} // namespace Testing
