#pragma once

#include "Base/Executor.h"
#include "Base/Watchers.h"
#include "Cavuno/Media/SampleBufferAssembler.h"
#include "Platform/VideoDecoding.h"

namespace Cavuno {

class VideoRenderer;

/// The remote picture of one client session. It decodes sample buffers on a thread of its own, keeps only the newest
/// picture and tells the view that paints it.
///
/// The client session owns it; every member is for the main thread.
class DisplayLayer {
public:
    /// Takes the rows of the picture that differ from the one before. The range is empty when the picture was removed.
    using OnPicture = std::function<void(Platform::RowRange changedRows)>;

    DisplayLayer(Base::Executor& main, Platform::VideoDecoding& decoding);
    ~DisplayLayer();

    void enqueue(SampleBuffer sample);

    /// Why decoding has stopped: a frame was corrupt, or frames came faster than they could be decoded. Until `flush`,
    /// samples are dropped and the last good picture stays.
    [[nodiscard]] std::optional<std::string> failure() const;

    /// Drops the samples not yet shown and forgets a failure. Decoding goes on from the next keyframe.
    void flush();
    void flushAndRemoveImage();

    /// Null before the first. Its pixels never change while it is held; let go of it after painting, so that its memory
    /// is used again.
    [[nodiscard]] std::shared_ptr<const Platform::Picture> picture() const { return shown_; }

    /// Calls `onPicture` each time `picture` has changed, while the hold lasts. The hold may outlive the layer.
    Base::Hold watch(OnPicture onPicture) { return watchers_.add(std::move(onPicture)); }

private:
    void showNewest();

    std::shared_ptr<const Platform::Picture> shown_;
    Base::Watchers<Platform::RowRange> watchers_;
    std::shared_ptr<DisplayLayer*> lifeline_ = std::make_shared<DisplayLayer*>(this);
    std::unique_ptr<VideoRenderer> renderer_;
};

} // namespace Cavuno
