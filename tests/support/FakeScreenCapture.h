#pragma once

#include "Platform/ScreenCapture.h"

#include <list>

namespace Testing {

/// A screen that changes when the test says so. Its "capture thread" is the executor it is given, so that a test on a
/// `ManualExecutor` has no other thread. It outlives its streams.
class FakeScreenCapture final : public Platform::ScreenCapture {
public:
    /// When set, `open` or `start` throws a `std::runtime_error` with this text.
    std::optional<std::string> openFailure;
    std::optional<std::string> startFailure;
    int openCount = 0;
    int grabCount = 0;

    explicit FakeScreenCapture(Base::Executor& executor) : executor_(executor) {}

    [[nodiscard]] std::unique_ptr<Platform::ScreenStream> open(std::uint32_t display, Base::PixelSize size) override {
        if (openFailure) {
            throw std::runtime_error(*openFailure);
        }
        ++openCount;
        return std::make_unique<Stream>(*this, display, size);
    }

    /// The displays being captured, oldest first.
    [[nodiscard]] std::vector<std::uint32_t> capturedDisplays() const {
        std::vector<std::uint32_t> displays;
        for (const Stream* stream : running_) {
            displays.push_back(stream->display);
        }
        return displays;
    }

    /// Draws something new on every display.
    void change() {
        ++shade_;
        for (Stream* stream : running_) {
            stream->post([](const Handlers& handlers) { handlers.onChange(); });
        }
    }

    /// From now on every display shows `image`, which has the streams' size and outlives them.
    void show(const Platform::VideoImage& image) {
        shown_ = &image;
        change();
    }

    /// Ends every running capture from the system's side.
    void stop(const std::derived_from<std::exception> auto& error) {
        for (Stream* stream : running_) {
            stream->post([error](const Handlers& handlers) { handlers.onStop(std::make_exception_ptr(error)); });
        }
    }

private:
    using Handlers = Platform::ScreenStream::Handlers;

    class Stream final : public Platform::ScreenStream {
    public:
        Stream(FakeScreenCapture& owner, std::uint32_t display, Base::PixelSize size)
            : display(display), owner_(owner), image_(size.width, size.height) {}
        ~Stream() override { close(); }

        [[nodiscard]] Base::Executor& executor() override { return owner_.executor_; }

        void start(Handlers handlers) override {
            if (owner_.startFailure) {
                throw std::runtime_error(*owner_.startFailure);
            }
            handlers_ = std::make_shared<Handlers>(std::move(handlers));
            owner_.running_.push_back(this);
            post([](const Handlers& started) { started.onChange(); });
        }

        [[nodiscard]] const Platform::VideoImage* grab() override {
            ++owner_.grabCount;
            if (owner_.shown_) {
                image_ = *owner_.shown_;
            } else {
                *image_.luma(0) = owner_.shade_;
            }
            return &image_;
        }

        void close() override {
            handlers_.reset();
            owner_.running_.remove(this);
        }

        void post(std::function<void(const Handlers&)> call) {
            executor().post([weakHandlers = std::weak_ptr(handlers_), call = std::move(call)] {
                if (const auto handlers = weakHandlers.lock()) {
                    call(*handlers);
                }
            });
        }

        const std::uint32_t display;

    private:
        FakeScreenCapture& owner_;
        Platform::VideoImage image_;
        std::shared_ptr<Handlers> handlers_;
    };

    Base::Executor& executor_;
    std::list<Stream*> running_;
    std::uint8_t shade_ = 0;
    const Platform::VideoImage* shown_ = nullptr;
};

} // namespace Testing
