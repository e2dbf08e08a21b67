/*
 * Samples pass to the renderer, whose callback only posts a job to the main executor; there
 * `showNewest` takes the newest picture, keeps it in `shown_` and tells the watchers which rows
 * changed.
 */
#include "Cavuno/Media/DisplayLayer.h"

#include "Cavuno/Media/VideoRenderer.h"

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "display"};

} // namespace

DisplayLayer::DisplayLayer(Base::Executor& main, Platform::VideoDecoding& decoding)
    : renderer_(std::make_unique<VideoRenderer>(decoding, [&main, lifeline = std::weak_ptr(lifeline_)] {
          // The job may run after the layer is gone. The weak pointer then no longer locks, and
          // nothing is touched.
          main.post([lifeline] {
              if (const auto layer = lifeline.lock()) {
                  (*layer)->showNewest();
              }
          });
      })) {}

DisplayLayer::~DisplayLayer() = default;

void DisplayLayer::enqueue(SampleBuffer sample) {
    renderer_->enqueue(std::move(sample));
}

std::optional<std::string> DisplayLayer::failure() const {
    return renderer_->failure();
}

void DisplayLayer::flush() {
    renderer_->flush();
}

void DisplayLayer::flushAndRemoveImage() {
    flush();
    // The watchers hear of a removal only if a picture was on show, so a second call is silent.
    if (std::exchange(shown_, nullptr)) {
        watchers_.notify({});
    }
}

void DisplayLayer::showNewest() {
    VideoRenderer::Result newest = renderer_->takeNewest();
    // A job that finds no picture leaves the one on show.
    if (newest.picture) {
        shown_ = std::move(newest.picture);
        watchers_.notify(newest.changedRows);
        if (newest.stages.isRunning()) {
            logger.debug("Stages of frame {}: painting {:.2f} ms", newest.ptsMicros, newest.stages.lap());
        }
    }
}

} // namespace Cavuno
