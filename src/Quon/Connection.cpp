/*
 * Carries the calls on a connection handle to the shared `ConnectionState`. Queries copy a value
 * out through `read`. Changes run inside `update` or `when`, and pass work on as one of the
 * `Requests` in the same step that adjusts the counters which later callers are checked against.
 * Waiting goes through `whenReadyOrEnded`, which the end of the connection also wakes, so each
 * action decides for itself whether to throw, return the cause or still hand out what had arrived.
 */
#include "Quon/Connection.h"

#include "Quon/Engine/ConnectionState.h"

#include <fmt/core.h>

// A task takes the state by value, since it may outlive the handle that made it.
namespace Quon {
namespace {

using State = std::shared_ptr<ConnectionState>;

// A threshold for admission, not a hard limit: a send is let in while the backlog is below it and
// may then pass it. With 1,048,575 bytes waiting, a datagram of 1,200 still goes in and makes
// 1,049,775.
constexpr std::uint64_t sendBufferSize = 1 << 20;
// QUIC numbers the streams of each kind and side in steps of four.
constexpr std::int64_t streamIdStep = 4;

// The end counts as ready, so `act` must check for it before it relies on the condition. `isReady`
// can be captured by reference because it is a parameter, kept in the coroutine's frame until the
// wait is over.
template <typename Condition, typename Act>
auto whenReadyOrEnded(State state, Condition isReady, Act act)
    -> Base::Task<std::invoke_result_t<Act&, ConnectionData&>> {
    co_return co_await state->when([&](const ConnectionData& data) { return data.end || isReady(data); },
                                   std::move(act));
}

BidirectionalStream handleOf(const State& state, std::shared_ptr<StreamData> stream) {
    return BidirectionalStream(std::make_shared<StreamState>(state, std::move(stream)));
}

// Callers run this before they touch the backlog, so a throw leaves nothing counted or queued. A
// datagram of exactly the maximum size passes.
void checkSize(const ConnectionData& data, const Base::Bytes& datagram) {
    if (!data.maxDatagramSize) {
        throw Error(Error::Kind::datagramsUnsupported, "the peer takes no datagrams");
    }
    if (datagram.size() > *data.maxDatagramSize) {
        throw Error(Error::Kind::datagramTooLarge, fmt::format("a datagram of {} bytes is too large", datagram.size()));
    }
}

} // namespace

NodeId Connection::remoteNodeId() const {
    return state_->read([](const ConnectionData& data) { return *data.peer; });
}

std::vector<PathSnapshot> Connection::paths() const {
    return state_->read([](const ConnectionData& data) { return data.end ? std::vector<PathSnapshot>() : data.paths; });
}

std::optional<std::uint64_t> Connection::rttMillis() const {
    const auto time = state_->read([](const ConnectionData& data) { return data.roundTripTime; });
    // Rounds down to whole milliseconds: 1.9 ms gives 1, and a measured time below 1 ms gives 0
    // rather than nothing.
    return time ? std::optional<std::uint64_t>(*time / 1ms) : std::nullopt;
}

std::optional<Base::Duration> Connection::silence() const {
    const auto lastHeard =
        state_->read([](const ConnectionData& data) { return data.end ? std::nullopt : data.lastHeard; });
    return lastHeard ? std::optional(Base::UptimeClock::now() - *lastHeard) : std::nullopt;
}

void Connection::close(std::uint64_t errorCode, Base::ByteView reason) const {
    state_->close(errorCode, reason);
}

Base::Task<Error> Connection::closed() const {
    // The condition never holds, so only the end wakes this. The cause is returned as a value, not
    // thrown.
    return whenReadyOrEnded(
        state_, [](const ConnectionData&) { return false; }, [](ConnectionData& data) { return data.cause(); });
}

Base::Task<BidirectionalStream> Connection::openBidirectionalStream() const {
    const auto isAllowed = [](const ConnectionData& data) { return data.openedStreams < data.allowedStreams; };
    return whenReadyOrEnded(state_, isAllowed, [state = state_](ConnectionData& data) {
        // The wait may have been woken by the end, so this comes before a stream number is used
        // up.
        data.throwIfEnded();
        auto stream = std::make_shared<StreamData>(data.nextStreamId);
        data.nextStreamId += streamIdStep;
        ++data.openedStreams;
        state->request(data, Requests::OpenStream{stream});
        return handleOf(state, std::move(stream));
    });
}

Base::Task<BidirectionalStream> Connection::acceptBidirectionalStream() const {
    const auto hasStream = [](const ConnectionData& data) { return !data.unacceptedStreams.empty(); };
    return whenReadyOrEnded(state_, hasStream, [state = state_](ConnectionData& data) {
        // Streams that arrived before the peer or a failure ended the connection are still handed
        // out; after a local close they are not. An empty queue here means that the end woke the
        // wait, so this throws before `front` is reached.
        if (data.unacceptedStreams.empty() || data.isClosedLocally()) {
            data.throwIfEnded();
        }
        auto stream = std::move(data.unacceptedStreams.front());
        data.unacceptedStreams.pop_front();
        return handleOf(state, std::move(stream));
    });
}

void Connection::setMaxIncomingBidirectionalStreams(std::uint64_t count) const {
    state_->update([&](ConnectionData& data) {
        if (!data.end) {
            state_->request(data, Requests::LimitStreams{count});
        }
    });
}

void Connection::setMaxIncomingUnidirectionalStreams(std::uint64_t count) const {
    if (count != 0) {
        throw Error(Error::Kind::misuse, "there are no unidirectional streams");
    }
}

std::optional<std::uint64_t> Connection::maxDatagramSize() const {
    return state_->read([](const ConnectionData& data) { return data.maxDatagramSize; });
}

std::uint64_t Connection::datagramSendBufferSpace() const {
    // An ended connection holds nothing, so that a sender who waits for space goes on to meet the error.
    const auto backlog = state_->read([](const ConnectionData& data) { return data.end ? 0 : data.datagramBacklog; });
    // The backlog can exceed the buffer size, and without `min` the unsigned subtraction would
    // wrap: 1,049,775 waiting bytes must give 0, not a huge number.
    return sendBufferSize - std::min(backlog, sendBufferSize);
}

Base::Task<> Connection::datagramBacklogAtMost(std::uint64_t bytes) const {
    return whenReadyOrEnded(
        state_, [bytes](const ConnectionData& data) { return data.datagramBacklog <= bytes; },
        [](ConnectionData& data) { data.throwIfEnded(); });
}

Base::Task<> Connection::sendDatagram(Base::Bytes datagram) const {
    std::vector<Base::Bytes> batch;
    // Moved in with `push_back`, since a braced list would copy the bytes.
    batch.push_back(std::move(datagram));
    return sendDatagrams(std::move(batch));
}

Base::Task<> Connection::sendDatagrams(std::vector<Base::Bytes> datagrams) const {
    const auto hasRoom = [](const ConnectionData& data) { return data.datagramBacklog < sendBufferSize; };
    // A plain pointer is enough here: the coroutine that runs this holds the state through its own
    // parameter.
    auto queue = [state = state_.get(), datagrams = std::move(datagrams)](ConnectionData& data) mutable {
        data.throwIfEnded();
        // All sizes are checked before the first datagram is queued, which makes the batch all or
        // nothing. Room for the whole batch is not required, only a backlog below the threshold.
        for (const Base::Bytes& datagram : datagrams) {
            checkSize(data, datagram);
        }
        for (Base::Bytes& datagram : datagrams) {
            // Counted before the move takes the bytes away.
            data.datagramBacklog += datagram.size();
            state->request(data, Requests::SendDatagram{std::move(datagram)});
        }
    };
    return whenReadyOrEnded(state_, hasRoom, std::move(queue));
}

bool Connection::trySendDatagram(Base::Bytes& datagram) const {
    return state_->update([&](ConnectionData& data) {
        // Tested before the size, so an oversized datagram gives false, not an error, while the
        // buffer is full. The caller's bytes are moved only after both checks, and stay intact on
        // false or when `checkSize` throws.
        if (data.end || data.datagramBacklog >= sendBufferSize) {
            return false;
        }
        checkSize(data, datagram);
        data.datagramBacklog += datagram.size();
        state_->request(data, Requests::SendDatagram{std::move(datagram)});
        return true;
    });
}

Base::Task<Base::Bytes> Connection::readDatagram() const {
    // Done during the call itself, before the wait, so that the larger limit for unread datagrams
    // applies from here on.
    state_->update([](ConnectionData& data) { data.unreadDatagrams.expectReader(); });
    const auto hasDatagram = [](const ConnectionData& data) { return !data.unreadDatagrams.isEmpty(); };
    return whenReadyOrEnded(state_, hasDatagram, [](ConnectionData& data) {
        // As with accepted streams, datagrams that came before the end can still be read unless
        // this side closed the connection.
        if (data.unreadDatagrams.isEmpty() || data.isClosedLocally()) {
            data.throwIfEnded();
        }
        return data.unreadDatagrams.take();
    });
}

void Connection::setDatagramHandler(DatagramHandler handler) const {
    state_->update([&](ConnectionData& data) {
        if (!data.end) {
            state_->request(data, Requests::HandleDatagrams{std::move(handler)});
        }
    });
}

} // namespace Quon
