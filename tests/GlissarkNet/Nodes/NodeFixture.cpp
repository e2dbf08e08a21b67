#include "NodeFixture.h"

#include "WimbraKit/Protocol/MessageCodec.h"

#include <malloc.h>

// Present under the sanitizers, which replace the allocator.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

namespace GlissarkNet {
namespace {

const WimbraKit::Message firstWord = WimbraKit::Messages::Ping{};

} // namespace

bool NodeFixture::runUntil(const std::function<bool()>& condition) {
    return Testing::eventually([&] {
        executor.runUntilIdle();
        return condition();
    });
}

std::shared_ptr<GlissarkNode> NodeFixture::bindNode(GlissarkNetwork network) {
    return computer.inside([&] { return GlissarkNode::bind(executor, interfaces, std::nullopt, network); });
}

NodeFixture::Pair NodeFixture::connect(GlissarkNode& from, FrameLossHandler onFrameLoss) {
    const Channel dialled =
        await(from.connect(GlissarkNode::ticketForNodeID(host->nodeID()), {hostAddress.text()}, false, onFrameLoss));
    await(dialled->send(firstWord));
    const Channel taken = await(accepted->next()).value();
    EXPECT_EQ(await(taken->incoming().next()), firstWord);
    return {taken, dialled};
}

Quon::Endpoint NodeFixture::bindRaw(const std::string& ip, std::optional<Base::Bytes> secretKey) {
    const Base::Hold visit = computer.enter();
    return Quon::Endpoint::bind({.bindAddress = Quon::SocketAddress::fromText(ip + ":0"), .secretKey = secretKey});
}

Base::Task<Quon::Connection> NodeFixture::dial(const Quon::Endpoint& from) const {
    return from.connect({Quon::NodeId::fromText(host->nodeID()), {}, {hostAddress}}, Base::toBytes("glissark/0"));
}

NodeFixture::RawPeer NodeFixture::connectRaw(const std::string& ip, std::optional<Base::Bytes> secretKey) {
    const Quon::Endpoint endpoint = bindRaw(ip, std::move(secretKey));
    return {endpoint, await(dial(endpoint))};
}

std::pair<Quon::SendStream, NodeFixture::Channel> NodeFixture::openStream(const RawPeer& peer) {
    const Quon::SendStream stream = await(peer.connection.openBidirectionalStream()).sendSide();
    await(stream.writeAll(WimbraKit::MessageCodec::encode(firstWord)));
    const Channel channel = await(accepted->next()).value();
    EXPECT_EQ(await(channel->incoming().next()), firstWord);
    return {stream, channel};
}

bool NodeFixture::slotsReach(const std::string& key, int count) {
    return runUntil([&] { return slots()[key] == count; });
}

bool NodeFixture::allSlotsComeBack() {
    return runUntil([&] { return slots().empty(); });
}

std::int64_t NodeFixture::heapBytes() {
    if (__sanitizer_get_current_allocated_bytes) {
        return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
    }
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
}

} // namespace GlissarkNet
