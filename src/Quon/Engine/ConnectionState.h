#pragma once

#include "Base/Clock.h"
#include "Quon/Connection.h"
#include "Quon/Engine/Mailbox.h"
#include "Quon/Engine/Monitor.h"

#include <deque>
#include <variant>

namespace Quon {

/// Guarded by the lock of its connection.
struct StreamData {
    std::int64_t id = 0;
    Base::Bytes unread = {};
    std::size_t unacknowledged = 0;
    bool isFinishedByPeer = false;
    bool isResetByPeer = false;
    bool isWritable = true;
};

/// What handles ask of a connection's driver, which obeys in order.
namespace Requests {

struct OpenStream {
    std::shared_ptr<StreamData> stream;
};
struct Write {
    std::int64_t stream;
    Base::Bytes bytes;
};
struct Finish {
    std::int64_t stream;
};
struct MarkRead {
    std::int64_t stream;
    std::size_t count;
};
struct LimitStreams {
    std::uint64_t count;
};
struct SendDatagram {
    Base::Bytes bytes;
};
struct HandleDatagrams {
    Connection::DatagramHandler handler;
};
struct Close {
    std::uint64_t errorCode;
    Base::Bytes reason;
};

} // namespace Requests

using Request =
    std::variant<Requests::OpenStream, Requests::Write, Requests::Finish, Requests::MarkRead, Requests::LimitStreams,
                 Requests::SendDatagram, Requests::HandleDatagrams, Requests::Close>;

/// Received datagrams that nobody has taken. The oldest make room, so a peer cannot grow it.
class UnreadDatagrams {
public:
    void add(Base::ByteView datagram);
    Base::Bytes take();
    [[nodiscard]] bool isEmpty() const { return datagrams_.empty(); }

    /// Makes room for a few large frames, now that someone is known to read.
    void expectReader() { capacity_ = 2 << 20; }

private:
    std::deque<Base::Bytes> datagrams_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 64 << 10;
};

struct ConnectionData {
    /// A copy of `end` that shares nothing with it, and so can go to another thread.
    [[nodiscard]] Error cause() const { return {end->kind(), end->what(), end->closeCode()}; }
    void throwIfEnded() const;
    /// What had arrived can still be read after any other end.
    [[nodiscard]] bool isClosedLocally() const { return end && end->kind() == Error::Kind::closedLocally; }

    /// Set when the handshake is over.
    std::optional<NodeId> peer;
    std::optional<Error> end;
    std::vector<PathSnapshot> paths;
    std::optional<Base::Duration> roundTripTime;
    /// When the peer last proved that it is there: set when the handshake is over, and renewed by each of its probes.
    std::optional<Base::Uptime> lastHeard;

    std::int64_t nextStreamId = 0;
    /// The streams that this side has opened, and may open, over the whole life of the connection.
    std::uint64_t openedStreams = 0;
    std::uint64_t allowedStreams = 0;
    std::deque<std::shared_ptr<StreamData>> unacceptedStreams;

    std::optional<std::uint64_t> maxDatagramSize;
    std::uint64_t datagramBacklog = 0;
    UnreadDatagrams unreadDatagrams;

    std::vector<Request> requests;
};

/// Where the handles of one connection, on any thread, meet its driver on the network thread.
class ConnectionState : public Monitor<ConnectionData>, public std::enable_shared_from_this<ConnectionState> {
public:
    explicit ConnectionState(std::shared_ptr<Mailbox> mailbox) : mailbox_(std::move(mailbox)) {}

    /// Has the engine `start` a driver for a new state, and waits for the handshake.
    static Base::Task<Connection> establish(std::shared_ptr<Mailbox> mailbox,
                                            std::function<void(Engine&, std::shared_ptr<ConnectionState>)> start);

    /// Call it under the lock. Only the first request that the driver has not yet seen wakes the network thread.
    void request(ConnectionData& data, Request request);
    void close(std::uint64_t errorCode, Base::ByteView reason);
    /// Only the first cause counts.
    void end(const Error& cause);

    /// Set by the driver, and used on the network thread only.
    std::function<void()> onRequests;

private:
    std::shared_ptr<Mailbox> mailbox_;
};

/// What the handles of one stream share.
class StreamState {
public:
    std::shared_ptr<ConnectionState> connection;
    std::shared_ptr<StreamData> data;
};

} // namespace Quon
