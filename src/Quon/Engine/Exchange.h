#pragma once

#include "Quon/Engine/ConnectionState.h"
#include "Quon/Quic/QuicSession.h"

#include <map>

namespace Quon {

/// Moves streams and datagrams between a QUIC session and the state that the connection's handles see. Owned by the
/// `ConnectionDriver`, on the network thread.
class Exchange final : public QuicSession::Listener {
public:
    Exchange(ConnectionState& state, bool isDialler);

    /// Passes on what the handles have asked for. A request to close is left to the caller.
    std::optional<Requests::Close> obeyRequests(QuicSession& session);
    /// Lets the peer open streams in place of those that have ended.
    void renewStreamCredit(QuicSession& session);
    /// Tells the handles what has changed in the session.
    void publish(QuicSession& session);

    void streamOpened(StreamId id) override;
    void streamReceived(StreamId id, Base::ByteView bytes, bool isLast) override;
    void streamAcknowledged(StreamId id, std::size_t count) override;
    void streamReset(StreamId id) override;
    void streamClosed(StreamId id) override;
    void datagramReceived(Base::ByteView datagram) override;

private:
    void changeStream(StreamId id, auto change);
    void handleDatagramsWith(Connection::DatagramHandler handler);

    ConnectionState& state_;
    const bool isDialler_;
    std::map<StreamId, std::shared_ptr<StreamData>> streams_;
    std::uint64_t openedStreams_ = 0;
    /// The streams that the peer may have open at once, and those that it has open or may still open.
    std::uint64_t peerStreamLimit_ = 1;
    std::uint64_t peerStreamCredit_ = 1;
    Connection::DatagramHandler datagramHandler_;
};

} // namespace Quon
