/*
 * Carries the messages of one peer over a QUIC connection: audio and video go out as datagrams,
 * the rest is encoded onto the stream. Incoming data takes two routes into one queue: a spawned
 * task parses the stream, and a datagram handler, installed only if frame loss is to be reported,
 * feeds the `DatagramReader`. Both work without the channel object itself, so it can be destroyed
 * while they run. Every ending, whether by the reader, `cancel` or the destructor, goes through
 * `Inbox::terminate`.
 */
#include "GlissarkNet/QuonMessageChannel.h"

#include "GlissarkNet/CloseCode.h"
#include "GlissarkNet/ConnectionPaths.h"
#include "GlissarkNet/DatagramReader.h"
#include "WimbraKit/Protocol/FrameParser.h"
#include "WimbraKit/Protocol/MessageCodec.h"

namespace GlissarkNet {
namespace {

using WimbraKit::Message;

constexpr std::size_t streamReadSize = 65'536;

// Video waits in the session's queue, where audio can overtake it and it can be shed, and not in the connection's.
constexpr std::uint64_t maxDatagramBacklog = 24'576;

// One read can hold thousands of tiny messages. Pausing leaves the rest to flow control, so that a peer who talks
// faster than the session listens cannot fill the memory.
constexpr std::size_t maxUnreadMessages = 256;
constexpr auto unreadMessagesPause = 2ms;

} // namespace

/// The receiving half, shared with the stream reader because the channel may be destroyed on another thread.
struct QuonMessageChannel::Inbox {
    // A missing `settle` becomes a function that does nothing, since calling an empty
    // `std::function` would throw.
    Inbox(Quon::Connection connection, std::size_t payloadLimit, std::function<void()> settle)
        : connection(std::move(connection)), payloadLimit(payloadLimit), settle(settle ? std::move(settle) : [] {}) {}

    // Reader, `cancel` and destructor can get here at the same time; the exchange lets only the
    // first through, and its failure is the one that `incoming` reports. `settle` may have run
    // before, from `authenticate` or `holdForPrompt`, so it must bear being called repeatedly.
    void terminate(std::exception_ptr failure = nullptr) {
        if (!isTerminated.exchange(true)) {
            // The slots are free before either side can learn of the end and dial again.
            settle();
            incoming.finish(std::move(failure));
            connection.close(CloseCode::normal);
        }
    }

    const Quon::Connection connection;
    const Base::AsyncStream<Message> incoming{};
    std::atomic<std::size_t> payloadLimit;
    const std::function<void()> settle;
    std::atomic<bool> isTerminated = false;
};

// Members are initialised in the order of their declaration, so the class must declare
// `connection_` before `datagramCapacity_` and `inbox_`, and `stream_` and `inbox_` before
// `streamReader_`. The buffer space is read before this channel sends anything and later serves as
// the measure of an empty buffer.
QuonMessageChannel::QuonMessageChannel(Base::Executor& executor, const Platform::NetworkInterfaces& interfaces,
                                       Quon::Connection connection, Quon::BidirectionalStream stream, Options options)
    : interfaces_(interfaces),
      connection_(std::move(connection)),
      stream_(std::move(stream)),
      datagramCapacity_(connection_.datagramSendBufferSpace()),
      inbox_(std::make_shared<Inbox>(connection_, options.payloadLimit, std::move(options.settle))),
      streamReader_(Base::spawn(executor, readStream(inbox_, stream_.receiveSide()))) {
    if (options.onFrameLoss) {
        datagramReader_ = std::make_shared<DatagramReader>(inbox_->incoming, std::move(options.onFrameLoss));
        // The handler shares ownership of the reader, so a datagram being delivered while the
        // channel is destroyed still finds it.
        connection_.setDatagramHandler(
            [reader = datagramReader_](Base::ByteView datagram) { reader->receive(datagram); });
    }
}

QuonMessageChannel::~QuonMessageChannel() {
    inbox_->terminate();
}

Base::Task<> QuonMessageChannel::readStream(std::shared_ptr<Inbox> inbox, Quon::ReceiveStream stream) {
    WimbraKit::FrameParser parser(inbox->payloadLimit);
    try {
        while (!inbox->isTerminated) {
            // The queue is checked between reads, not between messages: with 256 unread another
            // chunk is still read and all its messages are queued, with 257 the task sleeps and
            // looks again.
            if (inbox->incoming.size() > maxUnreadMessages) {
                co_await Base::sleepFor(unreadMessagesPause);
                continue;
            }
            const Base::Bytes chunk = co_await stream.read(streamReadSize);
            if (chunk.empty()) {
                // An empty chunk is the end of the stream, which ends the channel without a
                // failure.
                break;
            }
            // The limit is copied after the read because `authenticate` may have raised it while
            // the read was waiting.
            parser.maxPayloadLength = inbox->payloadLimit;
            for (Message& message : parser.append(chunk)) {
                inbox->incoming.push(std::move(message));
            }
        }
        inbox->terminate();
    } catch (const Quon::Error& error) {
        // A close with the normal code also arrives as an error; passing no failure makes
        // `incoming` end quietly.
        inbox->terminate(error.closeCode() == CloseCode::normal ? nullptr : std::current_exception());
    } catch (const std::exception&) {
        inbox->terminate(std::current_exception());
    }
}

const Base::AsyncStream<Message>& QuonMessageChannel::incoming() const {
    return inbox_->incoming;
}

Base::Task<> QuonMessageChannel::send(Message message) {
    if (auto* audio = message.as<WimbraKit::Messages::AudioFrame>()) {
        co_await sendAudio(std::move(*audio));
    } else if (message.as<WimbraKit::Messages::VideoFrame>()) {
        for (Base::Bytes& fragment : videoFragments(message)) {
            if (!co_await sendVideoFragment(std::move(fragment))) {
                break;
            }
        }
    } else {
        co_await stream_.sendSide().writeAll(WimbraKit::MessageCodec::encode(message));
    }
}

std::vector<Base::Bytes> QuonMessageChannel::videoFragments(const Message& frame) {
    return datagramWriter_.videoFragments(frame, connection_.maxDatagramSize());
}

Base::Task<bool> QuonMessageChannel::sendVideoFragment(Base::Bytes fragment) {
    // The backlog is the capacity less the free space, compared as a sum so that no unsigned value
    // can wrap. With a capacity of 100,000 and 70,000 free, 94,576 is less than 100,000, so it
    // waits for the backlog of 30,000 to fall to 12,288; with 80,000 free it sends at once.
    if (connection_.datagramSendBufferSpace() + maxDatagramBacklog < datagramCapacity_) {
        // Half, so that the sender wakes for a run of fragments while the connection still has some to send.
        co_await connection_.datagramBacklogAtMost(maxDatagramBacklog / 2);
    }
    co_return co_await sendDatagram(std::move(fragment));
}

Base::Task<> QuonMessageChannel::sendAudio(WimbraKit::Messages::AudioFrame frame) {
    // The datagrams are alternatives for the same frame, not parts of it: the next is tried only
    // when the one before was too large, and the first that goes out ends the loop.
    for (Base::Bytes& datagram : DatagramWriter::audioDatagrams(std::move(frame), connection_.maxDatagramSize())) {
        if (co_await sendDatagram(std::move(datagram))) {
            break;
        }
    }
}

bool QuonMessageChannel::sendAudioAtOnce(const WimbraKit::Messages::AudioFrame& frame) {
    try {
        for (Base::Bytes& datagram : DatagramWriter::audioDatagrams(frame, connection_.maxDatagramSize())) {
            try {
                // A refusal for lack of room is returned at once, without trying the next
                // alternative; only a datagram that is too large leads on to it.
                return connection_.trySendDatagram(datagram);
            } catch (const Quon::Error& error) {
                if (error.kind() != Quon::Error::Kind::datagramTooLarge) {
                    // The outer handler turns this into false, so the caller falls back to `send`,
                    // which can report the failure.
                    throw;
                }
            }
        }
        return true; // It fits no datagram, and is dropped.
    } catch (const std::exception&) {
        return false;
    }
}

// Only an excess of size becomes false; other errors reach the caller. It can occur although the
// datagram was cut to the maximum, as a connection's limit may shrink between cutting and sending.
Base::Task<bool> QuonMessageChannel::sendDatagram(Base::Bytes datagram) {
    try {
        co_await connection_.sendDatagram(std::move(datagram));
        co_return true;
    } catch (const Quon::Error& error) {
        if (error.kind() != Quon::Error::Kind::datagramTooLarge) {
            throw;
        }
        co_return false;
    }
}

void QuonMessageChannel::authenticate() {
    // Only the shared limit is set here. The parser belongs to the reader task, which takes the
    // new value with its next chunk, so no lock is needed.
    inbox_->payloadLimit = WimbraKit::WimbraProtocol::maxPayloadLength;
    inbox_->settle();
}

void QuonMessageChannel::holdForPrompt() {
    inbox_->settle();
}

void QuonMessageChannel::divertAudio(AudioHandler handler) {
    if (datagramReader_) {
        datagramReader_->divertAudio(std::move(handler));
    }
}

void QuonMessageChannel::cancel() {
    inbox_->terminate();
}

PathKind QuonMessageChannel::path() const {
    // This and the other path queries each take a fresh snapshot, so two calls in a row can
    // disagree if the connection changes its path in between.
    return ConnectionPaths(connection_.paths()).kind();
}

WimbraKit::NetworkScope QuonMessageChannel::scope() const {
    return ConnectionPaths(connection_.paths()).scope(interfaces_);
}

std::optional<std::string> QuonMessageChannel::remoteIP() const {
    return ConnectionPaths(connection_.paths()).remoteIP();
}

std::optional<std::string> QuonMessageChannel::directAddress() const {
    return ConnectionPaths(connection_.paths()).directAddress();
}

std::string QuonMessageChannel::pathReport() const {
    return ConnectionPaths(connection_.paths()).report();
}

std::optional<std::uint64_t> QuonMessageChannel::rttMillis() const {
    return connection_.rttMillis();
}

bool QuonMessageChannel::isPeerHeard() const {
    const std::optional<Base::Duration> silence = connection_.silence();
    // When the connection gives no silence value, the peer counts as not heard.
    return silence && *silence <= Quon::Connection::longestLiveSilence;
}

std::string QuonMessageChannel::remoteNodeID() const {
    return connection_.remoteNodeId().text();
}

} // namespace GlissarkNet
