#pragma once

#include "GlissarkNet/MessageChannel.h"

namespace Cavuno {

/// The executor's wall clock as messages carry it.
[[nodiscard]] std::uint64_t wallClockMicros(const Base::Executor& executor);

/// One connection of a client session, with the queue and the writer that keep its messages in order.
/// Destroying it closes the connection. Main thread only.
class HostLink {
public:
    HostLink(Base::Executor& executor, std::shared_ptr<GlissarkNet::MessageChannel> channel);
    ~HostLink();

    [[nodiscard]] const GlissarkNet::MessageChannel& channel() const { return *channel_; }

    /// Never waits. A ping is stamped as it leaves, so that the queue does not count as round trip.
    /// It aborts the connection of a host that has long stopped reading.
    void send(WimbraKit::Message message);

    /// Ends the channel's incoming messages, and remembers why.
    void abort(std::string reason);
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

    void noteReceived() { lastReceived_ = executor_.now(); }
    [[nodiscard]] Base::Duration silence() const { return executor_.now() - lastReceived_; }

private:
    Base::Task<> write();

    Base::Executor& executor_;
    const std::shared_ptr<GlissarkNet::MessageChannel> channel_;
    Base::AsyncStream<WimbraKit::Message> outgoing_;
    std::optional<std::string> failure_;
    Base::Instant lastReceived_;
    Base::TaskHandle writer_;
};

} // namespace Cavuno
