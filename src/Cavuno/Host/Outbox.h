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

    /// Never waits for the network, and never fails.
    void send(WimbraKit::Message message);

    /// Ends the sender; what is still queued is never sent.
    void finish() { wakeups_.finish(); }

    /// The sender task. It calls `onDrained` when video was shed and there is room again for the keyframe that must
    /// follow. A failure to send ends the channel.
    static Base::Task<> runSender(std::shared_ptr<Outbox> outbox, std::shared_ptr<GlissarkNet::MessageChannel> channel,
                                  std::function<void()> onDrained);

private:
    template <typename Operation>
    auto withQueue(Operation operation);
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
    std::deque<TimedFrame> timedFrames_;
};

} // namespace Cavuno
