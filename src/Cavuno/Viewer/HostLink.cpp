#include "Cavuno/Viewer/HostLink.h"

#include "Quon/Error.h"

namespace Cavuno {
namespace {

/// More than a fast mouse queues in the longest silence. Every ping is answered, so without a limit a host that sends
/// them and reads nothing would fill the memory.
constexpr std::size_t longestBacklog = 65'536;

} // namespace

std::uint64_t wallClockMicros(const Base::Executor& executor) {
    return static_cast<std::uint64_t>(executor.date().time_since_epoch() / 1us);
}

HostLink::HostLink(Base::Executor& executor, std::shared_ptr<GlissarkNet::MessageChannel> channel)
    : executor_(executor),
      channel_(std::move(channel)),
      lastReceived_(executor.now()),
      writer_(Base::spawn(executor, write())) {}

HostLink::~HostLink() {
    channel_->cancel();
}

void HostLink::send(WimbraKit::Message message) {
    if (outgoing_.size() >= longestBacklog) {
        abort("the host has stopped reading");
        return;
    }
    outgoing_.push(std::move(message));
}

void HostLink::abort(std::string reason) {
    if (!failure_) {
        failure_ = std::move(reason);
    }
    channel_->cancel();
}

Base::Task<> HostLink::write() {
    const auto channel = channel_; // A send under way outlives this link.
    try {
        while (auto message = co_await outgoing_.next()) {
            if (auto* ping = message->as<WimbraKit::Messages::Ping>()) {
                ping->sentMicros = wallClockMicros(executor_);
            }
            co_await channel->send(std::move(*message));
        }
    } catch (const Quon::Error& error) {
        // When the connection is closed already, the reader is about to hear the host's last words and how it ended.
        // Calling that a loss would dial a host again that has sent this viewer away.
        if (error.kind() != Quon::Error::Kind::closedByPeer && error.kind() != Quon::Error::Kind::closedLocally) {
            abort(error.what());
        }
    } catch (const std::exception& error) {
        abort(error.what());
    }
}

} // namespace Cavuno
