#include "Quon/Stream.h"

#include "Quon/Engine/ConnectionState.h"

// A task takes the state by value, since it may outlive the handle that made it.
namespace Quon {
namespace {

constexpr std::size_t largestUnacknowledged = 1 << 20;

Base::Bytes takeFront(Base::Bytes& bytes, std::size_t limit) {
    if (bytes.size() <= limit) {
        return std::exchange(bytes, {});
    }
    Base::Bytes front = Base::toBytes(Base::ByteView(bytes).first(limit));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit));
    return front;
}

Base::Task<Base::Bytes> readFrom(std::shared_ptr<StreamState> state, std::size_t sizeLimit) {
    if (sizeLimit == 0) {
        throw Error(Error::Kind::misuse, "a read needs room for one byte");
    }
    StreamData& stream = *state->data;
    const auto hasNews = [&] { return !stream.unread.empty() || stream.isFinishedByPeer || stream.isResetByPeer; };
    const auto take = [&](ConnectionData& data) {
        if (!hasNews() || data.isClosedLocally()) {
            data.throwIfEnded();
        }
        if (stream.unread.empty() && !stream.isFinishedByPeer) {
            throw Error(Error::Kind::stream, "the peer has reset the stream");
        }
        Base::Bytes bytes = takeFront(stream.unread, sizeLimit);
        if (!bytes.empty() && !data.end) {
            state->connection->request(data, Requests::MarkRead{stream.id, bytes.size()});
        }
        return bytes;
    };
    co_return co_await state->connection->when([&](const ConnectionData& data) { return data.end || hasNews(); }, take);
}

Base::Task<> writeTo(std::shared_ptr<StreamState> state, Base::Bytes bytes) {
    StreamData& stream = *state->data;
    const auto isReady = [&](const ConnectionData& data) {
        return data.end || !stream.isWritable || stream.unacknowledged < largestUnacknowledged;
    };
    co_await state->connection->when(isReady, [&](ConnectionData& data) {
        data.throwIfEnded();
        if (!stream.isWritable) {
            throw Error(Error::Kind::stream, "the stream takes no more data");
        }
        stream.unacknowledged += bytes.size();
        state->connection->request(data, Requests::Write{stream.id, std::move(bytes)});
    });
}

} // namespace

Base::Task<Base::Bytes> ReceiveStream::read(std::size_t sizeLimit) const {
    return readFrom(state_, sizeLimit);
}

Base::Task<> SendStream::writeAll(Base::Bytes bytes) const {
    return writeTo(state_, std::move(bytes));
}

void SendStream::finish() const {
    state_->connection->update([this](ConnectionData& data) {
        if (std::exchange(state_->data->isWritable, false) && !data.end) {
            state_->connection->request(data, Requests::Finish{state_->data->id});
        }
    });
}

} // namespace Quon
