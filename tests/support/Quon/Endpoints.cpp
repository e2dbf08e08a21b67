/*
 * Binds endpoints for tests, joins two of them into a session with one open stream, and feeds
 * numbered datagrams through such a session. Both special binders go through the one that adds the
 * test protocol name, which the viewer asks for when it connects. Opening a session blocks its
 * caller on the loop while the host accepts in a task there, and the feed's sender is such a task
 * too.
 */
#include "support/Quon/Endpoints.h"

#include "Base/Future.h"
#include "Quon/Wire.h"
#include "support/Await.h"

namespace Testing {

Quon::Endpoint bindEndpoint(Quon::EndpointOptions options) {
    options.alpns.push_back(testAlpn);
    return Quon::Endpoint::bind(options);
}

Quon::Endpoint bindOnLoopback(const std::string& address) {
    return bindEndpoint({.bindAddress = Quon::SocketAddress::fromText(address)});
}

Quon::Endpoint bindOn(const NetworkNamespace& computer, const std::vector<std::string>& relayUrls,
                      Quon::EndpointOptions options) {
    options.relayMode = Quon::RelayMode::custom(relayUrls);
    // A socket stays in the network namespace in which it was created, so the binding itself has
    // to happen inside.
    return computer.inside([&] { return bindEndpoint(options); });
}

Base::Task<Quon::Connection> acceptOne(Quon::Endpoint endpoint) {
    while (true) {
        const Quon::Incoming attempt = (co_await endpoint.acceptNext()).value();
        // Only a direct address is asked to prove itself; an attempt by any other route goes
        // straight to the handshake.
        if (std::holds_alternative<Quon::SocketAddress>(attempt.remoteAddress()) &&
            !attempt.isRemoteAddressValidated()) {
            attempt.retry();
            continue;
        }
        try {
            co_return co_await attempt.accept();
        } catch (const Quon::Error&) {
            continue;
        }
    }
}

Session openSession(Base::EventLoop& loop, const Quon::Endpoint& viewer, const Quon::Endpoint& host,
                    std::optional<Quon::EndpointAddress> address) {
    const Base::Future<Quon::Connection> accepted;
    const Base::TaskHandle accepting =
        Base::spawn(loop, [=]() -> Base::Task<> { accepted.resolve(co_await acceptOne(host)); });
    const Quon::Connection viewerEnd = await(loop, viewer.connect(address.value_or(host.address()), testAlpn));
    const Quon::Connection hostEnd = await(loop, accepted.take());

    const Quon::BidirectionalStream viewerStream = await(loop, viewerEnd.openBidirectionalStream());
    // The peer learns of a stream only from what is sent on it, so without this byte the host
    // would wait for the stream in vain. The host reads it away below, and tests start with an
    // empty stream.
    await(loop, viewerStream.sendSide().writeAll({0}));
    const Quon::BidirectionalStream hostStream = await(loop, hostEnd.acceptBidirectionalStream());
    await(loop, hostStream.receiveSide().read(1));
    return {viewerEnd, hostEnd, viewerStream, hostStream};
}

std::optional<Quon::Error::Kind> failureOf(const std::function<void()>& work) {
    try {
        work();
        return std::nullopt;
    } catch (const Quon::Error& error) {
        return error.kind();
    }
}

Quon::PathSnapshot selectedPath(const Quon::Connection& connection) {
    for (const Quon::PathSnapshot& path : connection.paths()) {
        if (path.isSelected) {
            return path;
        }
    }
    return {};
}

VideoFeed::VideoFeed(Base::EventLoop& loop, const Session& session, std::size_t datagramsPerFrame) : loop_(loop) {
    // The handler shares ownership of the counters and not `this`, so a late datagram does no harm
    // after the feed is gone.
    session.viewer.setDatagramHandler([received = received_](Base::ByteView datagram) {
        ++received->count;
        received->newestFrame = Quon::WireReader(datagram).integer<std::uint32_t>();
    });
    sender_ = Base::spawn(loop, send(session.host, datagramsPerFrame));
}

bool VideoFeed::flows() {
    // Frames already under way do not count: with 120 sent at the call, only number 121 or a later
    // one will do.
    return loop_.runUntil([this, former = sentFrames_] { return received_->newestFrame > former; });
}

Base::Task<> VideoFeed::send(Quon::Connection host, std::size_t datagramsPerFrame) {
    // Taken before anything is sent, so that the difference from it is what still waits. At 10
    // datagrams of 1100 bytes a frame adds 11,000, so by payload alone sending pauses once ten
    // frames are queued.
    const std::uint64_t emptyBuffer = host.datagramSendBufferSpace();
    for (Base::Instant due = loop_.now();; due += 16'667us) {
        co_await Base::sleepUntil(due);
        // Like the real sender, it skips frames while the link takes nothing.
        if (emptyBuffer - host.datagramSendBufferSpace() < 100'000) {
            Base::Bytes datagram;
            Quon::appendInteger(datagram, ++sentFrames_);
            datagram.resize(1100);
            co_await host.sendDatagrams(std::vector(datagramsPerFrame, datagram));
        }
    }
}

} // namespace Testing
