#include "Quon/Engine/Exchange.h"

namespace Quon {

Exchange::Exchange(ConnectionState& state, bool isDialler) : state_(state), isDialler_(isDialler) {
    state_.update([&](ConnectionData& data) { data.nextStreamId = isDialler ? 0 : 1; });
}

std::optional<Requests::Close> Exchange::obeyRequests(QuicSession& session) {
    std::optional<Requests::Close> close;
    const Base::Overloaded obey{
        [&](Requests::OpenStream& open) {
            session.openStream();
            ++openedStreams_;
            streams_.emplace(open.stream->id, open.stream);
        },
        [&](Requests::Write& write) { session.outgoing().queue(write.stream, std::move(write.bytes)); },
        [&](Requests::Finish& finish) { session.outgoing().finish(finish.stream); },
        [&](Requests::MarkRead& read) { session.markRead(read.stream, read.count); },
        [&](Requests::LimitStreams& limit) { peerStreamLimit_ = limit.count; },
        [&](Requests::SendDatagram& datagram) { session.outgoing().queueDatagram(std::move(datagram.bytes)); },
        [&](Requests::HandleDatagrams& handling) { handleDatagramsWith(std::move(handling.handler)); },
        [&](Requests::Close& request) { close = std::move(request); },
    };
    for (Request& request : state_.update([](ConnectionData& data) { return std::exchange(data.requests, {}); })) {
        std::visit(obey, request);
    }
    return close;
}

void Exchange::renewStreamCredit(QuicSession& session) {
    // Streams that nobody has taken hold their place, or a peer could pile them up by opening and ending them.
    const auto isCaughtUp = [](const ConnectionData& data) { return data.unacceptedStreams.empty(); };
    if (peerStreamCredit_ < peerStreamLimit_ && state_.read(isCaughtUp)) {
        session.allowMoreStreams(peerStreamLimit_ - peerStreamCredit_);
        peerStreamCredit_ = peerStreamLimit_;
    }
}

void Exchange::publish(QuicSession& session) {
    state_.update([&](ConnectionData& data) {
        data.peer = session.tls().peer();
        data.maxDatagramSize = session.maxDatagramSize();
        data.roundTripTime = session.roundTripTime();
        data.allowedStreams = openedStreams_ + session.streamsLeft();
        data.datagramBacklog -= session.outgoing().takeSentDatagramBytes();
    });
}

void Exchange::changeStream(StreamId id, auto change) {
    if (const auto found = streams_.find(id); found != streams_.end()) {
        state_.update([&](ConnectionData&) { change(*found->second); });
    }
}

void Exchange::streamOpened(StreamId id) {
    const auto stream = streams_[id] = std::make_shared<StreamData>(id);
    state_.update([&](ConnectionData& data) { data.unacceptedStreams.push_back(stream); });
}

void Exchange::streamReceived(StreamId id, Base::ByteView bytes, bool isLast) {
    changeStream(id, [&](StreamData& stream) {
        Base::append(stream.unread, bytes);
        stream.isFinishedByPeer |= isLast;
    });
}

void Exchange::streamAcknowledged(StreamId id, std::size_t count) {
    if (count > 0) {
        changeStream(id, [&](StreamData& stream) { stream.unacknowledged -= count; });
    }
}

void Exchange::streamReset(StreamId id) {
    changeStream(id, [](StreamData& stream) { stream.isResetByPeer = true; });
}

void Exchange::streamClosed(StreamId id) {
    changeStream(id, [](StreamData& stream) { stream.isWritable = false; });
    streams_.erase(id);
    const bool isOpenedByDialler = id % 2 == 0;
    if (isOpenedByDialler != isDialler_) {
        --peerStreamCredit_;
    }
}

void Exchange::datagramReceived(Base::ByteView datagram) {
    if (datagramHandler_) {
        datagramHandler_(datagram);
    } else {
        state_.update([&](ConnectionData& data) { data.unreadDatagrams.add(datagram); });
    }
}

void Exchange::handleDatagramsWith(Connection::DatagramHandler handler) {
    datagramHandler_ = std::move(handler);
    UnreadDatagrams unread =
        state_.update([](ConnectionData& data) { return std::exchange(data.unreadDatagrams, {}); });
    while (!unread.isEmpty()) {
        datagramReceived(unread.take());
    }
}

} // namespace Quon
