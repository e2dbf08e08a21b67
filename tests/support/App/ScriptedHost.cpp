/*
 * Plays the host's side of a connection that a real viewer dials on its fake node. answer()
 * settles the latest dial with one end of a memory channel and keeps both ends in `ends`, which
 * the sending, closing and receiving calls then use, so it has to come first. Each step runs the
 * executor until idle, which lets the viewer react before the test goes on.
 */
#include "support/App/ScriptedHost.h"

#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/LANHint.h"
#include "WimbraKit/Pairing/PairRequestHandshake.h"
#include "support/Await.h"
#include "support/FakeVideoCodecs.h"

namespace Testing {

using namespace WimbraKit;

ScriptedHost::ScriptedHost(ManualExecutor& executor, FakeNode& viewerNode, std::string name)
    : name(std::move(name)), executor_(executor), viewerNode_(viewerNode) {}

std::string ScriptedHost::ticket() const {
    return GlissarkNet::GlissarkNode::ticketForNodeID(nodeID);
}

PairedHost ScriptedHost::record() const {
    return {.id = id, .name = name, .nodeID = nodeID, .ticket = ticket(), .remoteAccess = true};
}

PairingInvite ScriptedHost::invite() const {
    return {ticket(), id, name, "0123456789abcdef0123456789abcdef"};
}

Platform::DiscoveredService ScriptedHost::service(bool acceptsPairRequests) const {
    Platform::TXTRecord txt{{"node", nodeID}, {"id", id.text()}};
    if (acceptsPairRequests) {
        txt["pair"] = "1";
    }
    return {{name, std::string(GlissarkNet::LANHint::serviceType)}, txt};
}

const FakeNode::Dial& ScriptedHost::latestDial() const {
    // Running first lets a dial that the viewer has only just posted appear. Just the last dial
    // counts, and once it is answered or failed, another call throws until the viewer dials again.
    executor_.runUntilIdle();
    if (viewerNode_.dials.empty() || viewerNode_.dials.back().outcome.isSettled()) {
        throw std::logic_error("the viewer is not dialling");
    }
    return viewerNode_.dials.back();
}

void ScriptedHost::answer() {
    const FakeNode::Dial& dial = latestDial();
    ends = MemoryChannel::makePair({nodeID, viewerNode_.id, dial.onFrameLoss});
    // The path and address are set before the dial resolves, so the viewer finds them in place
    // when it gets the channel.
    ends.viewer->pathKind = path;
    ends.viewer->reachedAt = path == GlissarkNet::PathKind::direct ? std::optional(address) : std::nullopt;
    dial.outcome.resolve(ends.viewer);
    executor_.runUntilIdle();
}

void ScriptedHost::failDial(const std::string& reason) {
    latestDial().outcome.reject(std::make_exception_ptr(std::runtime_error(reason)));
    executor_.runUntilIdle();
}

std::string ScriptedHost::compareCodes() {
    auto handshake = PairRequestHandshake::make(viewerNode_.id, nodeID).value();
    // The request has to be the second message, pings aside, since the last read. That read
    // empties the queue, so the viewer's nonce is then the first of the next batch. Any other
    // order throws from at() or std::get.
    const auto request = std::get<Messages::PairRequest>(received().at(1));
    send(
        Messages::PairNonce{handshake.receiveRequest(request.commitment, PairRequestHandshake::randomNonce()).value()});
    return handshake.receiveNonce(std::get<Messages::PairNonce>(received().at(0)).nonce).value();
}

void ScriptedHost::greet() {
    send(Messages::Hello{id, name, version, Role::host});
}

void ScriptedHost::sendPaired() {
    send(Messages::Paired{ticket()});
}

void ScriptedHost::admit() {
    send(Messages::DisplayList{displays});
    send(Messages::HostInfo{info});
}

void ScriptedHost::sendFrame(bool isKeyframe, std::uint8_t shade, std::optional<std::uint32_t> displayID) {
    // `displays` must not be empty even when an ID is given, as the argument of value_or is
    // evaluated either way. The sequence runs on across connections, and frames sent without
    // moving the clock share a timestamp.
    const VideoFrameHeader header{
        .displayID = displayID.value_or(displays.at(0).id),
        .sequence = sequence_++,
        .ptsMicros = static_cast<std::uint64_t>(executor_.date().time_since_epoch() / 1us),
        .isKeyframe = isKeyframe,
    };
    send(Messages::VideoFrame{header, fakeVideoData(isKeyframe, shade)});
}

void ScriptedHost::stream() {
    answer();
    greet();
    admit();
    sendFrame();
}

void ScriptedHost::send(const Message& message) {
    ends.host->sendNow(message);
    executor_.runUntilIdle();
}

void ScriptedHost::close() {
    ends.host->cancel();
    executor_.runUntilIdle();
}

void ScriptedHost::drop() {
    ends.host->fail();
    executor_.runUntilIdle();
}

std::vector<Message> ScriptedHost::received() {
    std::vector<Message> messages = receivedWithPings();
    // Pings would shift the positions that compareCodes() counts on.
    std::erase_if(messages, [](const Message& message) { return message.type() == MessageType::ping; });
    return messages;
}

std::vector<Message> ScriptedHost::receivedWithPings() {
    executor_.runUntilIdle();
    std::vector<Message> messages;
    // The size is checked first, so that next() is asked only for what is already there and does
    // not wait on an open, empty channel.
    while (ends.host->incoming().size() > 0) {
        messages.push_back(*await(executor_, ends.host->incoming().next()));
    }
    return messages;
}

} // namespace Testing
