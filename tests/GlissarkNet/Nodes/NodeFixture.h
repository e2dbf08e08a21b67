#pragma once

#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/PreAuthGate.h"
#include "Quon/Endpoint.h"
#include "support/Await.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/NetworkNamespace.h"

#include <gtest/gtest.h>

namespace GlissarkNet {

/// A real host node on a computer of its own. The network runs in real time, but the node's clock stands still until
/// the test moves it, so no deadline passes by accident.
class NodeFixture : public testing::Test {
protected:
    using Channel = std::shared_ptr<MessageChannel>;

    struct Pair {
        Channel host;
        Channel viewer;
    };

    /// A peer that follows no rules.
    struct RawPeer {
        Quon::Endpoint endpoint;
        Quon::Connection connection;
    };

    [[nodiscard]] bool runUntil(const std::function<bool()>& condition);

    template <typename T>
    T await(Base::Task<T> task) {
        Testing::Started started(executor, std::move(task));
        EXPECT_TRUE(runUntil([&] { return started.isDone(); }));
        return started.result();
    }

    std::shared_ptr<GlissarkNode> bindNode(GlissarkNetwork network = GlissarkNetwork::homeOnly());

    /// Dials the host and says a first word, which the host's end has already read.
    Pair connect(GlissarkNode& from, FrameLossHandler onFrameLoss = [](std::int64_t) {});

    Quon::Endpoint bindRaw(const std::string& ip, std::optional<Base::Bytes> secretKey = std::nullopt);
    Base::Task<Quon::Connection> dial(const Quon::Endpoint& from) const;
    RawPeer connectRaw(const std::string& ip, std::optional<Base::Bytes> secretKey = std::nullopt);

    /// Opens the peer's stream, and gives it with the channel that the host gets.
    std::pair<Quon::SendStream, Channel> openStream(const RawPeer& peer);

    std::optional<std::uint64_t> closeCode(const RawPeer& peer) { return await(peer.connection.closed()).closeCode(); }

    [[nodiscard]] SlotCounts::Counts slots() const { return host->gate().slots(); }
    [[nodiscard]] bool slotsReach(const std::string& key, int count);
    [[nodiscard]] bool allSlotsComeBack();

    /// What the whole process has allocated and not freed.
    [[nodiscard]] static std::int64_t heapBytes();

    const Testing::NetworkNamespace computer;
    Testing::FakeNetworkInterfaces interfaces;
    Testing::ManualExecutor executor;
    const std::shared_ptr<GlissarkNode> host = bindNode();
    const std::shared_ptr<GlissarkNode> viewer = bindNode();
    const Quon::SocketAddress hostAddress = Quon::SocketAddress::fromText("127.0.0.1:1").withPort(*host->lanPort());
    std::optional<Subscription<Channel>> accepted = host->connections();
};

} // namespace GlissarkNet
