#pragma once

#include "Cavuno/Media/AudioPlayer.h"
#include "GlissarkNet/MessageChannel.h"

namespace Cavuno {

/// Takes a client session's audio frames on the network thread and hands them to its player while the current
/// connection plays sound here. Going through the main thread would cost each of the fifty frames a second a wake of
/// the user interface.
///
/// Once `close` has returned, no frame reaches the player until the next `open`, and none of an earlier connection
/// ever does: a late frame could otherwise start the sound again after the session has stopped it.
class AudioIntake {
public:
    AudioIntake(AudioPlayer& player, Base::Executor& executor) : player_(player), executor_(executor) {}

    /// The handler for the channel of a new connection. Main thread; it closes the intake. A frame that comes more
    /// than `longGap` after the one before also calls `afterLongGap`, on the network thread.
    [[nodiscard]] static GlissarkNet::AudioHandler connect(const std::shared_ptr<AudioIntake>& self,
                                                           Base::Duration longGap, std::function<void()> afterLongGap);
    /// The current connection's frames reach the player from now on. Main thread.
    void open();
    /// Waits for a frame that is being handed over. Main thread.
    void close();

    /// When a frame last arrived, of any connection.
    [[nodiscard]] Base::Instant lastArrival() const { return lastArrival_; }

private:
    /// Answers how long it has been since the frame before.
    Base::Duration take(std::uint64_t connection, WimbraKit::Messages::AudioFrame frame);

    AudioPlayer& player_;
    Base::Executor& executor_;
    std::atomic<Base::Instant> lastArrival_{};

    std::mutex mutex_;
    std::uint64_t connection_ = 0;
    bool isOpen_ = false;
};

} // namespace Cavuno
