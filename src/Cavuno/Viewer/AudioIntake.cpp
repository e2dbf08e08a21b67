#include "Cavuno/Viewer/AudioIntake.h"

namespace Cavuno {

GlissarkNet::AudioHandler AudioIntake::connect(const std::shared_ptr<AudioIntake>& self, Base::Duration longGap,
                                               std::function<void()> afterLongGap) {
    const std::lock_guard lock(self->mutex_);
    self->isOpen_ = false;
    return [self, connection = ++self->connection_, longGap,
            afterLongGap = std::move(afterLongGap)](WimbraKit::Messages::AudioFrame frame) {
        if (self->take(connection, std::move(frame)) > longGap) {
            afterLongGap();
        }
    };
}

void AudioIntake::open() {
    const std::lock_guard lock(mutex_);
    isOpen_ = true;
}

void AudioIntake::close() {
    const std::lock_guard lock(mutex_);
    isOpen_ = false;
}

Base::Duration AudioIntake::take(std::uint64_t connection, WimbraKit::Messages::AudioFrame frame) {
    const Base::Instant now = executor_.now();
    const Base::Duration gap = now - lastArrival_.exchange(now);
    // Held while the player takes the frame, so that `close` cannot slip in between the check and the start of sound.
    const std::lock_guard lock(mutex_);
    if (isOpen_ && connection == connection_) {
        player_.enqueue(std::move(frame));
    }
    return gap;
}

} // namespace Cavuno
