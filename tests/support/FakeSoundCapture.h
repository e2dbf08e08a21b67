/*
 * Hands sound chunks from the test to each capture that is running. A capture runs as long as its
 * stream object lives: the constructor adds its handler to a shared list and the destructor takes
 * it out, both under one mutex.
 */
#pragma once

#include "Platform/SoundCapture.h"

#include <list>
#include <mutex>

namespace Testing {

/// `length` samples of stereo sound, all at one level.
[[nodiscard]] inline Platform::PlanarSamples constantSound(float level, std::size_t length = 960) {
    return Platform::PlanarSamples(Platform::soundChannels, std::vector<float>(length, level));
}

/// A computer that plays what the test tells it to.
class FakeSoundCapture final : public Platform::SoundCapture {
public:
    bool available = true;

    [[nodiscard]] std::unique_ptr<Platform::SoundStream> start(Handler handler) override {
        return std::make_unique<Stream>(*this, std::move(handler));
    }

    [[nodiscard]] bool isAvailable() const override { return available; }

    [[nodiscard]] bool isCapturing() const {
        const std::lock_guard lock(mutex_);
        return !handlers_.empty();
    }

    /// Hands `chunk` to every running capture, on the calling thread.
    void deliver(const Platform::PlanarSamples& chunk = constantSound(0.5F)) {
        // Held while the handlers run, so a handler must not start or destroy a stream or ask
        // `isCapturing`: the mutex is not recursive.
        const std::lock_guard lock(mutex_);
        for (const auto& handler : handlers_) {
            handler(chunk);
        }
    }

private:
    class Stream final : public Platform::SoundStream {
    public:
        Stream(FakeSoundCapture& owner, Handler handler) : owner_(owner) {
            const std::lock_guard lock(owner_.mutex_);
            entry_ = owner_.handlers_.insert(owner_.handlers_.end(), std::move(handler));
        }

        ~Stream() override {
            // Waits for a running `deliver`, so the handler is not called once the stream is gone.
            const std::lock_guard lock(owner_.mutex_);
            owner_.handlers_.erase(entry_);
        }

    private:
        FakeSoundCapture& owner_;
        // List iterators stay valid while other streams come and go, so each stream can erase its
        // own entry.
        std::list<Handler>::iterator entry_;
    };

    mutable std::mutex mutex_;
    std::list<Handler> handlers_;
};

} // namespace Testing
