#pragma once

#include "Base/EventLoop.h"
#include "Cavuno/Media/SampleBufferAssembler.h"
#include "Platform/VideoDecoding.h"

#include <deque>

namespace Cavuno {

/// The decoding thread of a `DisplayLayer`, which owns it. Every sample is decoded, since later ones build on it; only
/// the newest becomes a picture. Its members may be called from any thread.
class VideoRenderer {
public:
    struct Result {
        /// Null when there is nothing new.
        std::shared_ptr<const Platform::Picture> picture;
        /// Since the picture taken before.
        Platform::RowRange changedRows;
        /// The frame's, and the time since it was drawn, for the debug log.
        std::int64_t ptsMicros = 0;
        Base::StageClock stages;
    };

    /// `onNewest` is called on the decoding thread when there comes to be something to take.
    VideoRenderer(Platform::VideoDecoding& decoding, std::function<void()> onNewest);
    ~VideoRenderer();

    void enqueue(SampleBuffer sample);
    void flush();
    [[nodiscard]] std::optional<std::string> failure() const;
    [[nodiscard]] Result takeNewest();

private:
    class PicturePool;

    void decodeNext();
    void decode(const SampleBuffer& sample, std::uint64_t epoch);
    void draw(std::uint64_t epoch, std::int64_t ptsMicros);
    void fail(std::string reason);

    Platform::VideoDecoding& decoding_;
    const std::function<void()> onNewest_;

    mutable std::mutex mutex_;
    std::deque<SampleBuffer> waiting_;
    /// Counts flushes, so that what was being decoded during one is not shown after it.
    std::uint64_t epoch_ = 0;
    std::optional<std::string> failure_;
    Result newest_;

    // For the decoding thread alone.
    std::unique_ptr<Platform::VideoDecoder> decoder_;
    std::shared_ptr<PicturePool> pictures_;
    std::shared_ptr<const VideoFormat> decoderFormat_;
    std::uint64_t decoderEpoch_ = 0;
    int framesNotDrawn_ = 0;

    Base::EventThread thread_{"wimbra.decode"};
};

} // namespace Cavuno
