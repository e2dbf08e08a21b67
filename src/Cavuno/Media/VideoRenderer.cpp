/*
 * Decodes samples on a thread of its own and keeps the newest decoded picture until it is taken.
 * `enqueue` queues a sample and posts `decodeNext`, which decodes one sample and then draws it
 * unless newer ones wait. The mutex guards the queue, the epoch, the failure and the newest
 * picture, and is let go during the slow decoding and drawing. After a failure no sample is
 * accepted until `flush`.
 */
#include "Cavuno/Media/VideoRenderer.h"

#include "WimbraKit/Media/AnnexB.h"
#include "WimbraKit/Media/VideoEncoder.h"

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "display"};

// Two seconds of video: further behind than that, a fresh keyframe is the quicker way to the present.
constexpr std::size_t longestBacklog = 120;
// A decoder that never catches up still shows something.
constexpr int mostFramesNotDrawn = 4;

} // namespace

/// Pictures come back here when the last holder lets go, so that a running stream allocates none.
class VideoRenderer::PicturePool : public std::enable_shared_from_this<PicturePool> {
public:
    // The deleter holds the pool itself, so a picture may outlive the renderer, or a pool that
    // `decode` has replaced, and still has a place to return to.
    std::shared_ptr<Platform::Picture> take() {
        return {takeSpare().release(), [pool = shared_from_this()](Platform::Picture* picture) {
                    const std::lock_guard lock(pool->mutex_);
                    pool->spare_.emplace_back(picture);
                }};
    }

private:
    std::unique_ptr<Platform::Picture> takeSpare() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty()) {
            return std::make_unique<Platform::Picture>();
        }
        std::unique_ptr<Platform::Picture> picture = std::move(spare_.back());
        spare_.pop_back();
        return picture;
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Platform::Picture>> spare_;
};

VideoRenderer::VideoRenderer(Platform::VideoDecoding& decoding, std::function<void()> onNewest)
    : decoding_(decoding), onNewest_(std::move(onNewest)) {}

// With the queue emptied, calls still posted return at once. `thread_` is declared last and so
// destroyed first, while the members that its work uses still exist.
VideoRenderer::~VideoRenderer() {
    flush();
}

void VideoRenderer::enqueue(SampleBuffer sample) {
    {
        const std::lock_guard lock(mutex_);
        if (failure_) {
            return;
        }
        // Nothing before a keyframe is needed to decode it, so the backlog goes. A waiting
        // keyframe is therefore always at the front, which `decodeNext` relies on.
        if (sample.isKeyframe) {
            waiting_.clear();
        } else if (waiting_.size() >= longestBacklog) {
            fail("the decoder cannot keep up");
            return;
        }
        waiting_.push_back(std::move(sample));
    }
    // One call for each accepted sample. Those whose sample was cleared meanwhile find the queue
    // empty, or take a later sample early.
    thread_.post([this] { decodeNext(); });
}

void VideoRenderer::flush() {
    const std::lock_guard lock(mutex_);
    // The decoder belongs to the decoding thread and is not touched here. `decode` sees the new
    // epoch and makes another.
    ++epoch_;
    waiting_.clear();
    failure_.reset();
    newest_ = {};
}

std::optional<std::string> VideoRenderer::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

VideoRenderer::Result VideoRenderer::takeNewest() {
    const std::lock_guard lock(mutex_);
    return std::exchange(newest_, {});
}

void VideoRenderer::decodeNext() {
    std::unique_lock lock(mutex_);
    if (waiting_.empty()) {
        return;
    }
    SampleBuffer sample = std::move(waiting_.front());
    waiting_.pop_front();
    const std::uint64_t epoch = epoch_;
    lock.unlock();

    try {
        decode(sample, epoch);
        const double decoding = sample.stages.lap();
        draw(epoch, sample.ptsMicros);
        if (sample.stages.isRunning()) {
            logger.debug("Stages of frame {}: decoding {:.2f} ms, drawing {:.2f} ms", sample.ptsMicros, decoding,
                         sample.stages.lap());
        }
    } catch (const std::exception& error) {
        // The next sample gets a new decoder. The failure is kept to the log of no one if a
        // keyframe waits, since decoding can start afresh there, or if a flush has already ended
        // the stream that it concerns.
        decoder_.reset();
        lock.lock();
        const bool isMendedByWaitingKeyframe = !waiting_.empty() && waiting_.front().isKeyframe;
        if (epoch == epoch_ && !isMendedByWaitingKeyframe) {
            fail(error.what());
        }
    }
}

void VideoRenderer::decode(const SampleBuffer& sample, std::uint64_t epoch) {
    if (!decoder_ || epoch != decoderEpoch_ || sample.format->codec != decoderFormat_->codec) {
        decoder_ = decoding_.makeDecoder(WimbraKit::standardOf(sample.format->codec));
        pictures_ = std::make_shared<PicturePool>();
        // Makes the comparison below fail, so that a new decoder is given the parameter sets with
        // its first sample. Later samples carry them only when the format object changes.
        decoderFormat_ = nullptr;
        decoderEpoch_ = epoch;
    }
    std::span<const Base::Bytes> parameterSets;
    if (sample.format != decoderFormat_) {
        decoderFormat_ = sample.format;
        parameterSets = sample.format->parameterSets;
    }
    decoder_->decode(WimbraKit::AnnexB::fromAVCC(sample.avcc, parameterSets));
}

void VideoRenderer::draw(std::uint64_t epoch, std::int64_t ptsMicros) {
    std::unique_lock lock(mutex_);
    // While samples keep waiting, the count runs 1, 2, 3, 4 without drawing, and the fifth frame
    // is drawn: one in five.
    if (!waiting_.empty() && ++framesNotDrawn_ <= mostFramesNotDrawn) {
        return;
    }
    framesNotDrawn_ = 0;
    lock.unlock();

    std::shared_ptr<Platform::Picture> picture = pictures_->take();
    const Platform::RowRange changedRows = decoder_->draw(*picture);

    lock.lock();
    if (epoch != epoch_ || changedRows.isEmpty()) {
        return;
    }
    // A picture not yet taken is replaced, and its changed rows are added to the new one's, since
    // the taker never saw them. It was announced already, so `onNewest_` is called only when
    // nothing was pending, and without the lock, so that it may call `takeNewest`.
    const bool wasTaken = !newest_.picture;
    newest_ = {std::move(picture), changedRows.united(newest_.changedRows), ptsMicros, {}};
    lock.unlock();
    if (wasTaken) {
        onNewest_();
    }
}

/// The caller holds the lock.
void VideoRenderer::fail(std::string reason) {
    failure_ = std::move(reason);
    waiting_.clear();
}

} // namespace Cavuno
