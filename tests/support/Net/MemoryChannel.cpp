/*
 * Connects two in-process channel ends by calling straight from one into the other. Ordinary
 * messages are encoded and fed to the peer's parser, while audio and video become datagrams for
 * the peer's reader; both routes lead to the peer's incoming stream. Ending either end also ends
 * the other, and later sends throw. The mutex guards the parser, the reader and the stall, and it
 * is released before a call crosses to the peer.
 */
#include "support/Net/MemoryChannel.h"

#include "GlissarkNet/DatagramReader.h"
#include "GlissarkNet/DatagramWriter.h"
#include "Quon/Error.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "support/Net/FakeNode.h"

namespace Testing {

using WimbraKit::Message;
namespace Protocol = WimbraKit::WimbraProtocol;

MemoryChannel::Pair MemoryChannel::makePair(Options options) {
    const auto orMadeUp = [](const std::string& nodeID) { return nodeID.empty() ? makeNodeID() : nodeID; };
    // The IDs cross over: each end is given the ID of the other one. The host starts with the
    // smaller payload limit, which authenticate() raises.
    auto host =
        std::make_shared<MemoryChannel>(orMadeUp(options.viewerNodeID), Protocol::maxUnauthenticatedPayloadLength);
    auto viewer = std::make_shared<MemoryChannel>(orMadeUp(options.hostNodeID), Protocol::maxPayloadLength);
    // The links are weak, so the ends do not keep each other alive, and dropping one lets its
    // destructor end the other.
    host->peer_ = viewer;
    viewer->peer_ = host;
    viewer->datagramReader_ = std::make_unique<GlissarkNet::DatagramReader>(
        viewer->incoming_, options.onFrameLoss ? std::move(options.onFrameLoss) : [](std::int64_t) {});
    return {host, viewer};
}

MemoryChannel::MemoryChannel(std::string remoteNodeID, std::size_t payloadLimit)
    : remoteNodeID_(std::move(remoteNodeID)),
      datagramWriter_(std::make_unique<GlissarkNet::DatagramWriter>()),
      parser_(payloadLimit) {}

MemoryChannel::~MemoryChannel() {
    end(nullptr, nullptr);
}

Base::Task<> MemoryChannel::send(Message message) {
    co_await waitWhileStalled();
    sendNow(message);
}

bool MemoryChannel::sendAudioAtOnce(const WimbraKit::Messages::AudioFrame& frame) {
    std::unique_lock lock(mutex_);
    if (stallEnd_ && !stallEnd_->isSettled()) {
        return false;
    }
    // Sending takes the peer's lock. If both ends sent at once while holding their own, they would
    // deadlock.
    lock.unlock();
    try {
        sendNow(frame);
        // True means that the channel was neither stalled nor ended. The frame may still have been
        // lost or too large for a datagram.
        return true;
    } catch (const Quon::Error&) {
        return false;
    }
}

std::vector<Base::Bytes> MemoryChannel::videoFragments(const Message& frame) {
    return datagramWriter_->videoFragments(frame, maxDatagramSize);
}

Base::Task<bool> MemoryChannel::sendVideoFragment(Base::Bytes fragment) {
    co_await waitWhileStalled();
    co_return sendDatagram(fragment);
}

void MemoryChannel::authenticate() {
    const std::lock_guard lock(mutex_);
    parser_.maxPayloadLength = Protocol::maxPayloadLength;
    isAuthenticated_ = true;
}

void MemoryChannel::divertAudio(GlissarkNet::AudioHandler handler) {
    const std::lock_guard lock(mutex_);
    if (datagramReader_) {
        datagramReader_->divertAudio(std::move(handler));
    }
}

void MemoryChannel::sendNow(const Message& message) {
    if (const auto* audio = message.as<WimbraKit::Messages::AudioFrame>()) {
        if (const auto forms = GlissarkNet::DatagramWriter::audioDatagrams(*audio, maxDatagramSize); !forms.empty()) {
            sendDatagram(forms.front());
        }
    } else if (message.as<WimbraKit::Messages::VideoFrame>()) {
        for (const Base::Bytes& fragment : videoFragments(message)) {
            sendDatagram(fragment);
        }
    } else {
        openPeer()->receiveBytes(WimbraKit::MessageCodec::encode(message));
    }
}

void MemoryChannel::receiveBytes(Base::ByteView bytes) {
    try {
        const std::lock_guard lock(mutex_);
        for (Message& message : parser_.append(bytes)) {
            incoming_.push(std::move(message));
        }
    } catch (const WimbraKit::MessageCodecError&) {
        // The guard's scope is the try block, so the lock is already released here, before end()
        // calls the peer. Only this end sees the codec error; the peer's stream finishes without
        // one.
        end(std::current_exception(), nullptr);
    }
}

void MemoryChannel::receiveDatagram(Base::ByteView datagram) {
    const std::lock_guard lock(mutex_);
    if (datagramReader_ && !hasEnded_) {
        datagramReader_->receive(datagram);
    }
}

Base::Hold MemoryChannel::stall() {
    const std::lock_guard lock(mutex_);
    stallEnd_.emplace();
    // The hold has its own copy of the future, so releasing it does not touch the channel.
    return Base::Hold([stallEnd = *stallEnd_] { stallEnd.resolve(); });
}

void MemoryChannel::fail(const std::string& text) {
    const auto failure = std::make_exception_ptr(Quon::Error(Quon::Error::Kind::timedOut, text));
    end(failure, failure);
}

Base::Task<> MemoryChannel::waitWhileStalled() {
    std::unique_lock lock(mutex_);
    const std::optional<Base::Future<>> stallEnd = stallEnd_;
    // A coroutine may resume on another thread, and a mutex must be unlocked by the thread that
    // locked it, so it is not held across the wait.
    lock.unlock();
    if (stallEnd && !stallEnd->isSettled()) {
        co_await stallEnd->value();
    }
}

std::shared_ptr<MemoryChannel> MemoryChannel::openPeer() const {
    auto peer = peer_.lock();
    if (hasEnded_ || !peer) {
        throw Quon::Error(Quon::Error::Kind::closedLocally, "connection closed");
    }
    return peer;
}

bool MemoryChannel::sendDatagram(Base::ByteView datagram) {
    const auto peer = openPeer();
    // An empty maxDatagramSize compares as less than any size, so without datagram support
    // everything is refused. With 1150, a datagram of 1150 bytes passes and one of 1151 does not.
    if (datagram.size() > maxDatagramSize) {
        return false;
    }
    if (!losesDatagram || !losesDatagram(datagram)) {
        peer->receiveDatagram(datagram);
    }
    // A datagram lost on the way still counts as sent, since a real sender would not notice
    // either.
    return true;
}

void MemoryChannel::end(const std::exception_ptr& failure, const std::exception_ptr& peerFailure) {
    // The exchange lets only the first call through. It also stops the recursion, because the
    // peer's end() calls back into this one.
    if (hasEnded_.exchange(true)) {
        return;
    }
    incoming_.finish(failure);
    if (const auto peer = peer_.lock()) {
        peer->end(peerFailure, nullptr);
    }
    // Sends that wait out the stall wake up, find the channel ended and throw, instead of hanging.
    const std::lock_guard lock(mutex_);
    if (stallEnd_) {
        stallEnd_->resolve();
    }
}

} // namespace Testing
