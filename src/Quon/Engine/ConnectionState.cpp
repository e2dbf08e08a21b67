#include "Quon/Engine/ConnectionState.h"

namespace Quon {
namespace {

// Counted for each datagram beside its bytes, or empty ones would be free.
constexpr std::size_t bookkeepingSize = 64;

} // namespace

void UnreadDatagrams::add(Base::ByteView datagram) {
    datagrams_.push_back(Base::toBytes(datagram));
    size_ += datagram.size() + bookkeepingSize;
    while (size_ > capacity_) {
        take();
    }
}

Base::Bytes UnreadDatagrams::take() {
    Base::Bytes datagram = std::move(datagrams_.front());
    datagrams_.pop_front();
    size_ -= datagram.size() + bookkeepingSize;
    return datagram;
}

void ConnectionData::throwIfEnded() const {
    if (end) {
        throw cause();
    }
}

Base::Task<Connection>
ConnectionState::establish(std::shared_ptr<Mailbox> mailbox,
                           std::function<void(Engine&, std::shared_ptr<ConnectionState>)> start) {
    const auto state = std::make_shared<ConnectionState>(mailbox);
    if (!mailbox->post([state, start = std::move(start)](Engine& engine) { start(engine, state); })) {
        throw endpointClosed();
    }
    // Handles count their references apart from the driver's, so that the last of them can close the connection.
    const std::shared_ptr<ConnectionState> lease(state.get(), [state](ConnectionState*) { state->close(0, {}); });
    co_await state->when([](const ConnectionData& data) { return data.peer || data.end; },
                         [](ConnectionData& data) {
                             if (!data.peer) {
                                 data.throwIfEnded();
                             }
                         });
    co_return Connection(lease);
}

void ConnectionState::request(ConnectionData& data, Request request) {
    data.requests.push_back(std::move(request));
    if (data.requests.size() == 1) {
        mailbox_->post([self = shared_from_this()](Engine&) {
            if (const auto onRequests = self->onRequests) {
                onRequests();
            }
        });
    }
}

void ConnectionState::close(std::uint64_t errorCode, Base::ByteView reason) {
    update([&](ConnectionData& data) {
        if (!data.end) {
            data.end = Error(Error::Kind::closedLocally, "the connection is closed");
            request(data, Requests::Close{errorCode, Base::toBytes(reason)});
        }
    });
}

void ConnectionState::end(const Error& cause) {
    // Released outside the lock, because a handler among them may own a handle of this very connection.
    const std::vector<Request> unanswered = update([&](ConnectionData& data) {
        if (!data.end) {
            data.end = Error(cause.kind(), cause.what(), cause.closeCode());
        }
        return std::exchange(data.requests, {});
    });
}

} // namespace Quon
