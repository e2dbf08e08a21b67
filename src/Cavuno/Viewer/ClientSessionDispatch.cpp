/*
 * Takes the host's messages and turns them into session state, replies and lifecycle steps. While
 * a pair request is undecided, messages pass through `handlePairing`, which may deliver, answer or
 * refuse them; otherwise they go straight to `handle`, which picks a handler by type. The handlers
 * depend on an order: a Hello that matches the pin and the version range marks the connection as
 * greeted, a display list then admits the session, and host info, wallpapers and frames count only
 * after that. What belongs to one connection, such as the greeting, the audio route and the last
 * video request, is kept on `connection_`.
 */
#include "Cavuno/Viewer/ClientLog.h"
#include "Cavuno/Viewer/ClientProfile.h"
#include "Cavuno/Viewer/ClientSession.h"
#include "GlissarkNet/GlissarkNode.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;

namespace {

// The declared format is not enough: the data must also begin with JPEG's start marker, so an
// empty picture fails.
bool isJPEGThumbnail(const Messages::Wallpaper& wallpaper) {
    return wallpaper.format == WimbraProtocol::wallpaperFormatJPEG &&
           wallpaper.data.size() <= WimbraProtocol::maxWallpaperLength &&
           Base::asText(wallpaper.data).starts_with("\xFF\xD8");
}

/// The display shown so far, else the main one, else the first.
std::optional<std::uint32_t> chooseDisplay(const std::vector<DisplayInfo>& displays,
                                           std::optional<std::uint32_t> shown) {
    // An empty `shown` equals no id and falls through. With displays 3 and 5, of which 5 is the
    // main one, a shown 3 stays 3, while a shown 7 or none gives 5.
    if (std::ranges::find(displays, shown, &DisplayInfo::id) != displays.end()) {
        return shown;
    }
    if (const auto main = std::ranges::find_if(displays, &DisplayInfo::isMain); main != displays.end()) {
        return main->id;
    }
    return displays.empty() ? std::nullopt : std::optional(displays.front().id);
}

} // namespace

std::optional<PairRequestClient::Step> ClientSession::pairStep() const {
    // `pairRequest_` does not report its own reads and changes, so getters call `didRead` and
    // whatever alters the request calls `didChange`. A new accessor has to do the same, or
    // observers miss updates.
    pairRequestChanges_.didRead();
    return pairRequest_ ? std::optional(pairRequest_->step()) : std::nullopt;
}

std::optional<std::string> ClientSession::pairCode() const {
    pairRequestChanges_.didRead();
    return pairRequest_ ? pairRequest_->code() : std::nullopt;
}

void ClientSession::confirmPairCode() {
    // A host can start a comparison while the session reconnects, but no window shows that code.
    const auto* connecting = state().as<SessionStates::Connecting>();
    if (!connecting || connecting->step != ConnectStep::approve || !pairRequest_) {
        return;
    }
    // Confirming yields the messages held back during the comparison. Without a result nothing has
    // changed, and so observers are not told.
    auto held = pairRequest_->confirm();
    if (!held) {
        return;
    }
    pairRequestChanges_.didChange();
    // The time that the user took is no silence of the host's.
    connection_->link.noteReceived();
    for (Message& message : *held) {
        // Handling one held message can fail the session, so the connection is tested again before
        // the next.
        if (connection_) {
            handle(std::move(message));
        }
    }
}

void ClientSession::handlePairing(Message message) {
    // Once the request is allowed it no longer filters anything, and messages take the ordinary
    // path.
    if (!pairRequest_ || pairRequest_->step() == PairRequestClient::Step::allowed) {
        handle(std::move(message));
        return;
    }
    // Taken now because the message is moved away on the next line, and the error below still
    // names its type.
    const MessageType type = message.type();
    PairRequestClient::Outcome outcome = pairRequest_->receive(std::move(message));
    pairRequestChanges_.didChange();

    // An outcome that is none of these three needs nothing more here.
    if (auto* delivered = std::get_if<PairRequestClient::Deliver>(&outcome)) {
        handle(std::move(delivered->message));
    } else if (auto* reply = std::get_if<PairRequestClient::Reply>(&outcome)) {
        post(std::move(reply->message));
        lifecycle_.advance(ConnectEvents::PairCodeShown{});
    } else if (std::holds_alternative<PairRequestClient::Close>(outcome)) {
        clientSessionLog.error("{} out of order while pairing", name(type));
        lifecycle_.fail(ConnectFailures::Lost{ConnectFailures::outOfOrderWhilePairing});
    }
}

void ClientSession::handle(Message message) {
    // The generic lambda at the end takes the types without a handler of their own. A specific
    // overload wins over it, so a new message type is silently ignored until it gets one.
    std::visit(Base::Overloaded{
                   [this](Messages::Hello& hello) { handleHello(hello); },
                   [this](Messages::DisplayList& list) { handleDisplayList(list); },
                   [this](Messages::Paired& paired) { handlePaired(paired); },
                   [this](Messages::HostInfo& info) { handleHostInfo(info); },
                   [this](Messages::Wallpaper& wallpaper) { handleWallpaper(wallpaper); },
                   [this](Messages::VideoFrame& frame) { showFrame(frame); },
                   [this](Messages::Ping& ping) {
                       // The nonce and the send time go back unchanged, beside this side's own
                       // clock.
                       post(Messages::Pong{ping.nonce, ping.sentMicros, wallClockMicros(executor_)});
                   },
                   [this](Messages::Pong& pong) { meter_.addPong(pong, wallClockMicros(executor_)); },
                   [this](Messages::Notice& notice) { notice_ = std::move(notice.text); },
                   [this](Messages::ControlTakenOver& takenOver) {
                       clientSessionLog.notice("Control taken over by {}", takenOver.by);
                       lifecycle_.fail(ConnectFailures::TakenOver{takenOver.by});
                   },
                   [](Messages::KeyboardLayout& layout) {
                       clientSessionLog.notice("Keyboard layout {}",
                                               layout.id.empty() ? "unavailable, typing text" : layout.id);
                   },
                   [](auto&) {},
               },
               message);
}

void ClientSession::handleHello(const Messages::Hello& hello) {
    const std::uint16_t version = hello.protocolVersion;
    clientSessionLog.notice("Hello from {} v{}", Base::Private{hello.name}, version);
    // Checked before anything from the greeting is stored, so another host's name never replaces
    // the known one.
    if (hello.deviceID != pin_.hostID) {
        refuse(HostPin::Violation(HostPin::Violation::otherHostID));
        return;
    }
    hostName_ = hello.name;
    if (version < WimbraProtocol::oldestVersion || version > WimbraProtocol::version) {
        lifecycle_.fail(ConnectFailures::VersionMismatch{version});
        return;
    }
    // Set only after identity and version have passed. Display lists and pairing messages are
    // dropped until then.
    connection_->hasGreeted = true;
    negotiatedVersion_ = version;
    lifecycle_.advance(ConnectEvents::HelloReceived{version});
    // Needs `negotiatedVersion_`, which it dereferences.
    sendVideoRequest();
}

void ClientSession::handleDisplayList(const Messages::DisplayList& list) {
    if (!connection_->hasGreeted) {
        return;
    }
    clientSessionLog.notice("Received {} displays", list.displays.size());
    displays_ = list.displays;
    wasAdmitted_ = true;
    // Admission and the audio route hang on what `set` returns; the rest runs for every list after
    // the greeting.
    if (isAdmitted_.set(true)) {
        lifecycle_.admit();
        sendAudioRoute();
    }

    // Every list is answered with a selection, even of the same display: the host captures nothing until then.
    const auto chosen = chooseDisplay(list.displays, *selectedDisplayID_);
    // The choice above depends on the previous selection and so comes before this reset. An empty
    // list chooses nothing, and no display is selected.
    selectedDisplayID_.set(std::nullopt);
    if (chosen) {
        select(*chosen);
    }
    onUpdate_(list);
}

void ClientSession::handlePaired(const Messages::Paired& paired) {
    // Counts only while this session is pairing. Success clears both marks below, so a repeated
    // message is then ignored.
    if (!connection_->hasGreeted || !(pairing_ || *pairRequester_)) {
        return;
    }
    try {
        // The node named in the ticket is checked against the pin before the ticket is handed on.
        // An exception from any of these calls refuses the host and leaves the pairing marks as
        // they were.
        pin_.verifyNodeID(GlissarkNet::GlissarkNode::nodeIDOfTicket(paired.ticket));
        onPaired_(*hostName_, paired.ticket);
    } catch (const std::exception& error) {
        refuse(error);
        return;
    }
    clientSessionLog.notice("Paired with {}", Base::Private{*hostName_});
    pairing_.reset();
    pairRequester_.set(std::nullopt);

    // A host that still knew this viewer has described itself already, when there was no entry to keep that in.
    if (*isAdmitted_) {
        onUpdate_(Messages::DisplayList{*displays_});
    }
    if (connection_->hostInfo) {
        onUpdate_(*connection_->hostInfo);
    }
}

void ClientSession::handleHostInfo(const Messages::HostInfo& message) {
    if (!*isAdmitted_) {
        return;
    }
    // Kept so that `handlePaired` can report it again once there is an entry for the host.
    connection_->hostInfo = message;
    // A host that names no system is treated as a Mac.
    const HostOS os = message.info.os.value_or(HostOS::macOS);
    latch_.desktop.hostOS = os;
    hostPlatform_.set(platformName(os, message.info.modelName));
    onUpdate_(message);
}

void ClientSession::handleWallpaper(const Messages::Wallpaper& wallpaper) {
    if (*isAdmitted_ && isJPEGThumbnail(wallpaper) && canShow(wallpaper.displayID)) {
        onUpdate_(wallpaper);
    }
}

void ClientSession::showFrame(const Messages::VideoFrame& frame) {
    const VideoFrameHeader& header = frame.header;
    // `show` comes last, so frames of a display that is no longer selected never reach the video.
    if (!*isAdmitted_ || *selectedDisplayID_ != header.displayID || !video_.show(frame)) {
        return;
    }
    if (header.isKeyframe) {
        // Only a keyframe of the selected display ends the switch; other frames leave it pending.
        isSwitchingDisplay_ = false;
    }
    if (state().as<SessionStates::Connecting>()) {
        clientSessionLog.notice("First frame from display {}, keyframe {}", header.displayID, header.isKeyframe);
        lifecycle_.advance(ConnectEvents::FirstFrameShown{});
    }
    meter_.addFrame(frame.data.size(), header.ptsMicros, wallClockMicros(executor_));
}

void ClientSession::sendAudioRoute() {
    // Indexed by the enum's value, so the order must match `AudioRoute`, and a new route needs a
    // name here.
    constexpr std::string_view names[] = {"iPad", "mac", "both"};
    const AudioRoute route = connection_->audioRoute.emplace(profile_.audioRoute());
    clientSessionLog.notice("Audio route {}", names[static_cast<int>(route)]);
    // Audio frames come from the network thread, and only from now on.
    if (route != AudioRoute::mac) {
        // Opened before the host is told the route, so that audio sent in response finds the
        // intake open.
        audioIntake_->open();
    }
    post(Messages::AudioRoute{route});
}

void ClientSession::sendVideoRequest() {
    const auto request = profile_.videoRequest(*negotiatedVersion_);
    // The exchange stores the new request and compares it with the previous one. The first request
    // differs from the empty value and is sent; the same one again is not. Without a request the
    // stored one stays.
    if (request && std::exchange(connection_->videoRequest, request) != request) {
        post(Messages::VideoRequest{*request});
    }
}

} // namespace Cavuno
