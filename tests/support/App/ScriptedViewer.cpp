/*
 * Lets a test speak to a host as a viewer, over any message channel. Two coroutines carry the
 * traffic: the writer sends what send() queues, in order, and the reader files arrivals in
 * `inbox_` and `history_` until the channel ends. The calls that expect a reply go through
 * takeNext(), which runs the driver until a message of the wanted type is there, and leaves other
 * types in the inbox for later. ViewerDevice makes such viewers over a real node.
 */
#include "support/App/ScriptedViewer.h"

#include "Base/Crypto.h"
#include "GlissarkNet/GlissarkNode.h"
#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Pairing/PairRequestClient.h"
#include "support/Await.h"

#include <algorithm>

namespace Testing {

using namespace WimbraKit;

// The tasks use the other members, which are declared before them and so are ready when they
// start.
ScriptedViewer::ScriptedViewer(Driver driver, std::shared_ptr<GlissarkNet::MessageChannel> channel, std::string nodeID)
    : driver_(driver),
      channel_(std::move(channel)),
      nodeID_(std::move(nodeID)),
      reader_(Base::spawn(driver.executor(), read())),
      writer_(Base::spawn(driver.executor(), write())) {}

ScriptedViewer::~ScriptedViewer() {
    channel_->cancel();
}

Base::Task<> ScriptedViewer::read() {
    try {
        while (auto message = co_await channel_->incoming().next()) {
            // The type is noted before the message is moved into the inbox. Taking a message later
            // leaves the history whole.
            history_.push_back(message->type());
            inbox_.push_back(std::move(*message));
        }
    } catch (const std::exception&) {
        // To a script, a broken connection is a closed one.
    }
    isClosed_ = true;
}

Base::Task<> ScriptedViewer::write() {
    // This copy lives in the coroutine's frame, so a send that is still suspended keeps the
    // channel alive even if the viewer has let go of it.
    const std::shared_ptr channel = channel_;
    try {
        while (auto message = co_await outgoing_.next()) {
            co_await channel->send(std::move(*message));
        }
    } catch (const std::exception&) {
        // The reader tells of the end.
    }
}

void ScriptedViewer::send(Message message) {
    outgoing_.push(std::move(message));
    driver_.settle();
}

void ScriptedViewer::close() {
    channel_->cancel();
    driver_.settle();
}

bool ScriptedViewer::has(MessageType type) const {
    return std::ranges::find(inbox_, type, &Message::type) != inbox_.end();
}

Message ScriptedViewer::takeNext(MessageType type) {
    // Closing ends the wait as well, so a lost connection is reported at once and not after the
    // timeout. The inbox is searched either way: a message that arrived before the close can still
    // be taken.
    driver_.waitFor(name(type), [&] { return has(type) || isClosed_; });
    const auto found = std::ranges::find(inbox_, type, &Message::type);
    if (found == inbox_.end()) {
        throw std::runtime_error("the connection closed before " + std::string(name(type)));
    }
    Message message = std::move(*found);
    inbox_.erase(found);
    return message;
}

void ScriptedViewer::waitUntilClosed() {
    driver_.waitFor("the connection to close", [this] { return isClosed_; });
}

void ScriptedViewer::hello(std::string name, std::uint16_t version) {
    send(Messages::Hello{Base::UUID::random(), std::move(name), version, Role::client});
}

std::vector<DisplayInfo> ScriptedViewer::enter(std::string name) {
    hello(std::move(name));
    return expect<Messages::DisplayList>().displays;
}

void ScriptedViewer::pair(std::string token) {
    send(Messages::Pair{std::move(token), nodeID_});
}

std::string ScriptedViewer::requestPairing() {
    // The code depends on both node IDs and fresh random bytes. The order is fixed: the request
    // goes out, the host's nonce comes back, and the reply to it must be sent before the code is
    // read. std::get throws if the client answers the nonce with anything but a reply.
    auto client =
        PairRequestClient::make(nodeID_, channel_->remoteNodeID(), Base::randomBytes(PairCode::length)).value();
    send(client.request());
    send(std::get<PairRequestClient::Reply>(client.receive(expect<Messages::PairNonce>())).message);
    return client.code().value();
}

Messages::VideoFrame ScriptedViewer::watch(std::uint32_t displayID) {
    // Frames already here are dropped, or an old keyframe of the same display could pass for the
    // answer to this selection.
    take<Messages::VideoFrame>();
    send(Messages::SelectDisplay{displayID});
    while (true) {
        // Frames that do not fit are used up. After selecting display 2, a keyframe of display 1
        // and a dependent frame of display 2 are both skipped, and the next keyframe of display 2
        // is returned.
        if (auto frame = expect<Messages::VideoFrame>();
            frame.header.isKeyframe && frame.header.displayID == displayID) {
            return frame;
        }
    }
}

void ScriptedViewer::synchronize() {
    send(Messages::Ping{++lastPing_, wallClockMicros()});
    // Pongs to earlier pings are passed over: with `lastPing_` at 3, a leftover pong 2 is taken
    // and dropped, and pong 3 ends the loop.
    while (expect<Messages::Pong>().nonce != lastPing_) {
    }
}

ViewerDevice::ViewerDevice(Base::EventLoop& loop, const Platform::NetworkInterfaces& interfaces)
    : loop_(loop),
      node_(GlissarkNet::GlissarkNode::bind(loop, interfaces, std::nullopt, GlissarkNet::GlissarkNetwork::homeOnly())) {
}

std::unique_ptr<ScriptedViewer> ViewerDevice::connect(std::string ticket, std::vector<std::string> hints) {
    // The callback shares ownership of the counter, so it may still be called after the device is
    // gone.
    const auto countLoss = [total = lostFrames_](std::int64_t frames) { *total += frames; };
    auto channel = await(loop_, node_->connect(std::move(ticket), std::move(hints), false, countLoss));
    return std::make_unique<ScriptedViewer>(loop_, std::move(channel), nodeID());
}

Message sampleMessage(MessageType type, std::uint32_t displayID) {
    const Base::Bytes nonce(PairCode::length, 7);
    const Message samples[] = {
        Messages::Hello{Base::UUID{}, "Tablet", WimbraProtocol::version, Role::client},
        Messages::DisplayList{{DisplayInfo{displayID, "Display", 640, 480}}},
        Messages::SelectDisplay{displayID},
        Messages::Ping{1, 2},
        Messages::Pong{1, 2, 3},
        Messages::Notice{"notice"},
        Messages::Pair{"not the token", "not a node"},
        Messages::Paired{"ticket"},
        Messages::HostInfo{},
        Messages::Wallpaper{displayID, 1, WimbraProtocol::wallpaperFormatJPEG, {1}},
        Messages::ControlTakenOver{"Tablet"},
        Messages::PairRequest{nonce},
        Messages::PairNonce{nonce},
        Messages::VideoFrame{{.displayID = displayID, .isKeyframe = true}, {1}},
        Messages::RequestKeyframe{},
        Messages::Pause{},
        Messages::Resume{},
        Messages::AudioFrame{{}, {1}},
        Messages::AudioRoute{AudioRoute::iPad},
        Messages::VideoRequest{{VideoCodecs::all, 1280, 800}},
        Messages::PointerMove{0.25F, 0.75F},
        Messages::PointerButton{MouseButton::left, true},
        Messages::Scroll{{.dy = 120}},
        Messages::Key{4, true},
        Messages::Text{"typed"},
        Messages::Pen{{.x = 0.75F, .y = 0.25F, .pressure = 1, .phase = PenPhase::began}},
        Messages::Action{RemoteAction::showDesktop},
        Messages::KeyboardLayout{"com.apple.keylayout.German"},
        Messages::Clipboard{"pasted"},
    };
    // A new message type without a sample stops the build here. The search below relies on finding
    // its type, so list each type exactly once: the count cannot tell a doubled sample from a
    // missing one.
    static_assert(std::size(samples) == std::variant_size_v<Messages::Any>);
    return *std::ranges::find(samples, type, &Message::type);
}

} // namespace Testing
