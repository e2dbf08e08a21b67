#pragma once

#include "Base/Log.h"
#include "GlissarkNet/MessageChannel.h"
#include "WimbraKit/Transport/SendQueue.h"

#include <deque>

namespace Cavuno {

/// Everything that a session sends goes through its outbox, which orders it and sheds video that the connection cannot
/// carry. Shared by the session, the capture pipeline and the one sender task; any thread.
class Outbox {
public:
    /// At most 150 ms of video at `bitRate` may wait.
    explicit Outbox(int bitRate);

    /// Never waits for the network, and never fails. An audio frame before which nothing waits goes to the channel at
    /// once, on the calling thread: sound that comes every 20 ms then spares the sender a wake-up each time.
    void send(WimbraKit::Message message);

    /// Ends the sender; what is still queued is never sent.
    void finish();

    /// The sender task. It calls `onDrained` when video was shed and there is room again for the keyframe that must
    /// follow. A failure to send ends the channel.
    static Base::Task<> runSender(std::shared_ptr<Outbox> outbox, std::shared_ptr<GlissarkNet::MessageChannel> channel,
                                  std::function<void()> onDrained);

private:
    template <typename Operation>
    auto withQueue(Operation operation);
    bool sendAtOnce(const WimbraKit::Messages::AudioFrame& frame);
    Base::Task<> sendAll(GlissarkNet::MessageChannel& channel, const std::function<void()>& onDrained);
    void startFrame(GlissarkNet::MessageChannel& channel, const WimbraKit::Message& frame);

    /// A frame's time in the queue, for the debug log.
    struct TimedFrame {
        WimbraKit::VideoFrameHeader header;
        Base::StageClock clock;
    };

    /// The clock of a frame that the queue gives, and none for those that it shed before it.
    std::optional<Base::StageClock> takeClock(const WimbraKit::Message& frame);

    Base::AsyncStream<std::monostate> wakeups_{1};
    std::mutex mutex_;
    WimbraKit::SendQueue queue_;
    /// The sender's channel while it runs. Not owned: the outbox may outlive the session.
    std::weak_ptr<GlissarkNet::MessageChannel> channel_;
    /// While the sender sends an audio frame, the next one must not overtake it.
    bool isSendingAudio_ = false;
    std::deque<TimedFrame> timedFrames_;
};

} // namespace Cavuno
