#pragma once

#include "GlissarkNet/DatagramWriter.h"
#include "GlissarkNet/MessageChannel.h"
#include "Quon/Connection.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

namespace GlissarkNet {

class DatagramReader;

/// The message channel over one connection of the connectivity layer. The node makes it, and a session owns it.
class QuonMessageChannel final : public MessageChannel {
public:
    struct Options {
        std::size_t payloadLimit = WimbraKit::WimbraProtocol::maxPayloadLength;
        /// Datagrams are read only when this is given, so a host spends nothing on those of its peers.
        FrameLossHandler onFrameLoss = {};
        /// Run by `authenticate`, by `holdForPrompt` and at the end: on any thread, and more than once.
        std::function<void()> settle = {};
    };

    /// The stream is read on `executor`.
    QuonMessageChannel(Base::Executor& executor, const Platform::NetworkInterfaces& interfaces,
                       Quon::Connection connection, Quon::BidirectionalStream stream, Options options);
    ~QuonMessageChannel() override;

    [[nodiscard]] const Base::AsyncStream<WimbraKit::Message>& incoming() const override;
    Base::Task<> send(WimbraKit::Message message) override;
    bool sendAudioAtOnce(const WimbraKit::Messages::AudioFrame& frame) override;
    [[nodiscard]] std::vector<Base::Bytes> videoFragments(const WimbraKit::Message& frame) override;
    Base::Task<bool> sendVideoFragment(Base::Bytes fragment) override;
    void authenticate() override;
    void holdForPrompt() override;
    void divertAudio(AudioHandler handler) override;
    void cancel() override;
    [[nodiscard]] PathKind path() const override;
    [[nodiscard]] WimbraKit::NetworkScope scope() const override;
    [[nodiscard]] std::optional<std::string> remoteIP() const override;
    [[nodiscard]] std::optional<std::string> directAddress() const override;
    [[nodiscard]] std::string pathReport() const override;
    [[nodiscard]] std::optional<std::uint64_t> rttMillis() const override;
    [[nodiscard]] bool isPeerHeard() const override;
    [[nodiscard]] std::string remoteNodeID() const override;

    [[nodiscard]] const Quon::Connection& connection() const { return connection_; }

private:
    struct Inbox;

    static Base::Task<> readStream(std::shared_ptr<Inbox> inbox, Quon::ReceiveStream stream);
    Base::Task<> sendAudio(WimbraKit::Messages::AudioFrame frame);
    Base::Task<bool> sendDatagram(Base::Bytes datagram);

    const Platform::NetworkInterfaces& interfaces_;
    const Quon::Connection connection_;
    const Quon::BidirectionalStream stream_;
    const std::uint64_t datagramCapacity_;
    DatagramWriter datagramWriter_;
    const std::shared_ptr<Inbox> inbox_;
    /// Nothing when datagrams are not read.
    std::shared_ptr<DatagramReader> datagramReader_;
    Base::TaskHandle streamReader_;
};

} // namespace GlissarkNet
