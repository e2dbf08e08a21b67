#pragma once

#include "Base/EventLoop.h"
#include "Quon/Endpoint.h"
#include "support/NetworkNamespace.h"

#include <atomic>

// Real endpoints of the connectivity layer, for its tests and benchmarks.
namespace Testing {

inline const Base::Bytes testAlpn = Base::toBytes("test/0");

/// `options` with the test protocol name added.
Quon::Endpoint bindEndpoint(Quon::EndpointOptions options = {});
Quon::Endpoint bindOnLoopback(const std::string& address = "127.0.0.1:0");
/// On another computer, with these relays.
Quon::Endpoint bindOn(const NetworkNamespace& computer, const std::vector<std::string>& relayUrls = {},
                      Quon::EndpointOptions options = {.portMapping = false});

/// Takes attempts as a host does, with a retry for each unproved direct one, until a handshake succeeds.
Base::Task<Quon::Connection> acceptOne(Quon::Endpoint endpoint);

/// Both ends of a connection and of a stream on it.
struct Session {
    Quon::Connection viewer;
    Quon::Connection host;
    Quon::BidirectionalStream viewerStream;
    Quon::BidirectionalStream hostStream;
};

Session openSession(Base::EventLoop& loop, const Quon::Endpoint& viewer, const Quon::Endpoint& host,
                    std::optional<Quon::EndpointAddress> address = std::nullopt);

/// The kind of the `Quon::Error` that `work` throws, or nothing.
std::optional<Quon::Error::Kind> failureOf(const std::function<void()>& work);

/// The selected path, or an empty one once the connection has ended.
Quon::PathSnapshot selectedPath(const Quon::Connection& connection);

/// Sends a session's viewer 60 frames of datagrams a second, for as long as `loop` runs.
class VideoFeed {
public:
    VideoFeed(Base::EventLoop& loop, const Session& session, std::size_t datagramsPerFrame = 10);

    /// Waits until a frame that is sent from now on arrives, and answers false if none does for 20 seconds.
    [[nodiscard]] bool flows();
    [[nodiscard]] std::uint64_t receivedDatagrams() const { return received_->count; }

private:
    struct Received {
        std::atomic<std::uint64_t> count = 0;
        std::atomic<std::uint32_t> newestFrame = 0;
    };

    Base::Task<> send(Quon::Connection host, std::size_t datagramsPerFrame);

    Base::EventLoop& loop_;
    std::shared_ptr<Received> received_ = std::make_shared<Received>();
    std::uint32_t sentFrames_ = 0;
    Base::TaskHandle sender_;
};

} // namespace Testing
