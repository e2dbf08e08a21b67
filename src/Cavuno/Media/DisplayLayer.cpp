#include "Cavuno/Media/DisplayLayer.h"

#include "Cavuno/Media/VideoRenderer.h"

namespace Cavuno {

DisplayLayer::DisplayLayer(Base::Executor& main, Platform::VideoDecoding& decoding)
    : renderer_(std::make_unique<VideoRenderer>(decoding, [&main, lifeline = std::weak_ptr(lifeline_)] {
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
    if (std::exchange(shown_, nullptr)) {
        notify({});
    }
}

Base::Hold DisplayLayer::watch(OnPicture onPicture) {
    const std::uint64_t key = nextWatcher_++;
    watchers_->emplace(key, std::move(onPicture));
    return Base::Hold([watchers = watchers_, key] { watchers->erase(key); });
}

void DisplayLayer::showNewest() {
    VideoRenderer::Result newest = renderer_->takeNewest();
    if (newest.picture) {
        shown_ = std::move(newest.picture);
        notify(newest.changedRows);
    }
}

void DisplayLayer::notify(Platform::RowRange changedRows) {
    // A watcher may release any hold, or destroy the layer.
    const std::shared_ptr<Watchers> watchers = watchers_;
    for (auto next = watchers->begin(); next != watchers->end();) {
        const auto [key, onPicture] = *next;
        onPicture(changedRows);
        next = watchers->upper_bound(key);
    }
}

} // namespace Cavuno
