#pragma once

#include "GlissarkNet/Node.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "support/App/Driver.h"

#include <list>

namespace Platform {
class NetworkInterfaces;
}

namespace Testing {

/// One connection to a host, on which the test says what it likes. It speaks over any channel: a memory channel of
/// `HostRig`, or real QUIC from a `ViewerDevice`. Destroying it closes the connection.
///
/// What the host sends is kept until the test takes it. Waits that come to nothing throw.
class ScriptedViewer {
public:
    ScriptedViewer(Driver driver, std::shared_ptr<GlissarkNet::MessageChannel> channel, std::string nodeID);
    ScriptedViewer(const ScriptedViewer&) = delete;
    ScriptedViewer& operator=(const ScriptedViewer&) = delete;
    ~ScriptedViewer();

    [[nodiscard]] const std::string& nodeID() const { return nodeID_; }
    [[nodiscard]] GlissarkNet::MessageChannel& channel() { return *channel_; }

    /// Sends in order, and lets the executor settle. What a closed channel refuses is lost.
    void send(WimbraKit::Message message);
    void close();

    /// Waits for the oldest message of that kind that has not been taken, and takes it.
    template <typename Case>
    Case expect() {
        return std::get<Case>(takeNext(WimbraKit::Message(Case{}).type()));
    }

    /// Takes all of that kind that have arrived.
    template <typename Case>
    std::vector<Case> take() {
        std::vector<Case> taken;
        while (has(WimbraKit::Message(Case{}).type())) {
            taken.push_back(expect<Case>());
        }
        return taken;
    }

    /// The kind of every message so far, taken or not.
    [[nodiscard]] const std::vector<WimbraKit::MessageType>& history() const { return history_; }
    [[nodiscard]] bool isClosed() const { return isClosed_; }
    void waitUntilClosed();

    void hello(std::string name = "Tablet", std::uint16_t version = WimbraKit::WimbraProtocol::version);
    /// Says hello as an approved device, and gives the displays that it is offered.
    std::vector<WimbraKit::DisplayInfo> enter(std::string name = "Tablet");
    /// After the hello: redeems an invite's token.
    void pair(std::string token);
    /// After the hello: runs the handshake up to the host's prompt, and gives the code to compare.
    std::string requestPairing();
    /// Selects a display, and takes video up to its first keyframe.
    WimbraKit::Messages::VideoFrame watch(std::uint32_t displayID);
    /// Returns once the host has handled everything sent so far, and its replies have arrived.
    void synchronize();

private:
    [[nodiscard]] bool has(WimbraKit::MessageType type) const;
    WimbraKit::Message takeNext(WimbraKit::MessageType type);
    Base::Task<> read();
    Base::Task<> write();

    Driver driver_;
    std::shared_ptr<GlissarkNet::MessageChannel> channel_;
    std::string nodeID_;
    std::list<WimbraKit::Message> inbox_;
    std::vector<WimbraKit::MessageType> history_;
    bool isClosed_ = false;
    std::uint64_t lastPing_ = 0;
    Base::AsyncStream<WimbraKit::Message> outgoing_;
    Base::TaskHandle reader_;
    Base::TaskHandle writer_;
};

/// A device with an identity and a real node of its own, in the network namespace of the thread that makes it.
class ViewerDevice {
public:
    /// `interfaces` outlives the tasks of `loop`.
    ViewerDevice(Base::EventLoop& loop, const Platform::NetworkInterfaces& interfaces);

    [[nodiscard]] std::string nodeID() const { return node_->nodeID(); }
    /// Video frames that a host sent and that did not arrive whole, over all connections.
    [[nodiscard]] std::int64_t lostFrames() const { return *lostFrames_; }

    /// `hints` are addresses such as "127.0.0.1:51820". Throws when the host does not take the connection.
    [[nodiscard]] std::unique_ptr<ScriptedViewer> connect(std::string ticket, std::vector<std::string> hints = {});

private:
    Base::EventLoop& loop_;
    std::shared_ptr<GlissarkNet::Node> node_;
    std::shared_ptr<std::atomic<std::int64_t>> lostFrames_ = std::make_shared<std::atomic<std::int64_t>>();
};

/// A well-formed message of any type, which would have an effect if a host obeyed it.
[[nodiscard]] WimbraKit::Message sampleMessage(WimbraKit::MessageType type, std::uint32_t displayID = 1);

} // namespace Testing
