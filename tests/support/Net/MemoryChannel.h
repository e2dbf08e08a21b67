#pragma once

#include "Base/Future.h"
#include "GlissarkNet/MessageChannel.h"
#include "WimbraKit/Protocol/FrameParser.h"

namespace GlissarkNet {
class DatagramReader;
class DatagramWriter;
} // namespace GlissarkNet

namespace Testing {

/// One end of a connection without a network or a clock. What is sent goes through the real codec, payload limit,
/// fragmenter and reassembler, and is in the other end's `incoming` when the send returns. Thread-safe, apart from the
/// public fields.
class MemoryChannel final : public GlissarkNet::MessageChannel {
public:
    struct Options {
        /// Made up when empty.
        std::string hostNodeID = {};
        std::string viewerNodeID = {};
        GlissarkNet::FrameLossHandler onFrameLoss = {};
    };

    struct Pair {
        /// As the node accepts it: it takes small payloads until authenticated, and no datagrams.
        std::shared_ptr<MemoryChannel> host;
        std::shared_ptr<MemoryChannel> viewer;
    };

    [[nodiscard]] static Pair makePair(Options options);
    [[nodiscard]] static Pair makePair() { return makePair({}); }

    MemoryChannel(std::string remoteNodeID, std::size_t payloadLimit);
    ~MemoryChannel() override;

    const Base::AsyncStream<WimbraKit::Message>& incoming() const override { return incoming_; }
    Base::Task<> send(WimbraKit::Message message) override;
    bool sendAudioAtOnce(const WimbraKit::Messages::AudioFrame& frame) override;
    std::vector<Base::Bytes> videoFragments(const WimbraKit::Message& frame) override;
    Base::Task<bool> sendVideoFragment(Base::Bytes fragment) override;
    void authenticate() override;
    void holdForPrompt() override { isHeld_ = true; }
    void divertAudio(GlissarkNet::AudioHandler handler) override;
    void cancel() override { end(nullptr, nullptr); }
    GlissarkNet::PathKind path() const override { return pathKind; }
    WimbraKit::NetworkScope scope() const override { return networkScope; }
    std::optional<std::string> remoteIP() const override { return remoteAddress; }
    std::optional<std::string> directAddress() const override { return reachedAt; }
    std::string pathReport() const override { return "memory"; }
    std::optional<std::uint64_t> rttMillis() const override { return 1; }
    bool isPeerHeard() const override { return !hasEnded_ && !isPeerSilent_; }
    std::string remoteNodeID() const override { return remoteNodeID_; }

    /// Sends without a task, and whether or not this end is stalled.
    void sendNow(const WimbraKit::Message& message);

    /// As if the peer had written these bytes to the stream, or sent this datagram.
    void receiveBytes(Base::ByteView bytes);
    void receiveDatagram(Base::ByteView datagram);

    /// Sends of this end wait while the hold lasts, as on a congested link.
    Base::Hold stall();

    /// The connection breaks: `incoming` ends with a failure on both ends.
    void fail(const std::string& text = "connection lost");
    /// The peer goes without a word, as a killed process does: this end is still open, but hears nothing more.
    void losePeer() { isPeerSilent_ = true; }

    [[nodiscard]] bool isAuthenticated() const { return isAuthenticated_; }
    [[nodiscard]] bool isHeld() const { return isHeld_; }
    [[nodiscard]] bool hasEnded() const { return hasEnded_; }

    GlissarkNet::PathKind pathKind = GlissarkNet::PathKind::direct;
    WimbraKit::NetworkScope networkScope = WimbraKit::NetworkScope::lan;
    std::optional<std::string> remoteAddress = "192.168.1.7";
    /// Nothing for a connection that only relays carry.
    std::optional<std::string> reachedAt = "192.168.1.7:51820";
    /// Nothing for a connection without datagrams.
    std::optional<std::uint64_t> maxDatagramSize = 1150;
    /// Asked about each datagram that this end sends; true loses it on the way.
    std::function<bool(Base::ByteView)> losesDatagram;

private:
    Base::Task<> waitWhileStalled();
    [[nodiscard]] std::shared_ptr<MemoryChannel> openPeer() const;
    bool sendDatagram(Base::ByteView datagram);
    void end(const std::exception_ptr& failure, const std::exception_ptr& peerFailure);

    const std::string remoteNodeID_;
    std::weak_ptr<MemoryChannel> peer_;
    Base::AsyncStream<WimbraKit::Message> incoming_;
    std::unique_ptr<GlissarkNet::DatagramWriter> datagramWriter_;
    std::atomic<bool> isAuthenticated_ = false;
    std::atomic<bool> isHeld_ = false;
    std::atomic<bool> hasEnded_ = false;
    std::atomic<bool> isPeerSilent_ = false;

    std::recursive_mutex mutex_;
    WimbraKit::FrameParser parser_;
    std::unique_ptr<GlissarkNet::DatagramReader> datagramReader_;
    std::optional<Base::Future<>> stallEnd_;
};

} // namespace Testing
