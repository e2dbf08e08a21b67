/*
 * Runs a session's connections with two tasks on one executor. `run` repeats `attempt`, which
 * dials, checks the node, opens the channel and reads messages until the connection ends; the
 * outcome decides between failing, closing and dialling again. `tick` goes on across connections,
 * sending pings, watching for silence and gathering statistics. Sound bypasses the message loop
 * through the shared audio intake, which also counts as a sign of life. Whatever ends a connection
 * goes through `closeChannel`, and a failed lifecycle calls `didFail`, which cancels `run`.
 */
#include "Cavuno/Viewer/ClientSession.h"

#include "Cavuno/Viewer/ClientLog.h"
#include "Cavuno/Viewer/ClientProfile.h"
#include "WimbraKit/Pairing/PairRequestHandshake.h"
#include "WimbraKit/Session/SessionSilence.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;
using namespace ConnectFailures;

namespace {

constexpr auto tickInterval = 1s;
/// Each tick's ping is answered, so a working connection is never quiet for much longer than that.
constexpr auto longestUsualSilence = tickInterval + 500ms;

} // namespace

ClientSession::ClientSession(const ClientEnvironment& environment, ClientProfile& profile, Options options)
    : executor_(environment.executor),
      profile_(profile),
      pin_(std::move(options.pin)),
      dial_(std::move(options.dial)),
      onPaired_(std::move(options.onPaired)),
      onUpdate_(std::move(options.onUpdate)),
      hostName_(std::move(options.hostName)),
      hostPlatform_(options.hostPlatform),
      selectedDisplayID_(options.selectedDisplayID),
      pairing_(std::move(options.pairing)),
      pairRequester_(std::move(options.pairRequester)),
      lifecycle_(executor_, [this] { didFail(); }),
      video_(executor_, environment.videoDecoding, [this] { post(Messages::RequestKeyframe{}); }),
      audio_(environment.soundPlayback, environment.soundCodec, executor_) {
    clientSessionLog.notice("Connecting to {}", Base::Private{*hostName_});
    // The latch's messages go through `send`, so they are dropped unless the session is streaming.
    latch_.transport = [this](Message message) { send(std::move(message)); };
    connectionTask_ = Base::spawn(executor_, run());
    ticker_ = Base::spawn(executor_, tick());
}

// The intake is shared with the channel's audio handler and may outlive the session, but it was
// made with `audio_`, which goes away with it.
ClientSession::~ClientSession() {
    audioIntake_->close();
}

void ClientSession::retry() {
    if (isStopped_ || !state().as<SessionStates::Failed>()) {
        return;
    }
    clientSessionLog.notice("Retrying");
    // Makes this count as a first connection again: `attempt` restarts the progress, and a failure
    // before admission is final.
    wasAdmitted_ = false;
    notice_.set("");
    connectionTask_ = Base::spawn(executor_, run());
}

// `isStopped_` bars a later `retry`. The tasks are cancelled before the channel closes, so that
// `run` doesn't take the closing for a loss and dial again.
void ClientSession::stop() {
    isStopped_ = true;
    connectionTask_.cancel();
    ticker_.cancel();
    lifecycle_.stop();
    closeChannel();
    video_.layer().flushAndRemoveImage();
}

void ClientSession::send(Message message) {
    if (!state().as<SessionStates::Streaming>()) {
        return;
    }
    // These two actions are carried out here, as a display selection, and are not passed on to the
    // host.
    if (message == Message(Messages::Action{RemoteAction::nextDisplay})) {
        cycleDisplay(1);
    } else if (message == Message(Messages::Action{RemoteAction::previousDisplay})) {
        cycleDisplay(-1);
    } else {
        post(std::move(message));
    }
}

std::optional<Base::Size> ClientSession::videoSize() const {
    const auto shown = std::ranges::find(*displays_, *selectedDisplayID_, &DisplayInfo::id);
    if (shown == displays_->end()) {
        return std::nullopt;
    }
    return Base::Size{static_cast<double>(shown->pixelWidth), static_cast<double>(shown->pixelHeight)};
}

bool ClientSession::canShow(std::uint32_t displayID) const {
    return std::ranges::find(*displays_, displayID, &DisplayInfo::id) != displays_->end();
}

void ClientSession::select(std::uint32_t displayID) {
    // `set` reports whether the value changed, so selecting the current display again does
    // nothing.
    if (!canShow(displayID) || !selectedDisplayID_.set(displayID)) {
        return;
    }
    isSwitchingDisplay_ = true;
    video_.restart();
    // A key that was merely forgotten would repeat on the host for ever.
    latch_.releaseAll();
    audio_.flush();
    // The latch has let go of its keys by now, so their releases are posted ahead of the switch.
    post(Messages::SelectDisplay{displayID});
    post(Messages::RequestKeyframe{});
    clientSessionLog.notice("Selecting display {}", displayID);
}

void ClientSession::cycleDisplay(int offset) {
    const std::vector<DisplayInfo>& displays = *displays_;
    const auto shown = std::ranges::find(displays, *selectedDisplayID_, &DisplayInfo::id);
    if (shown != displays.end()) {
        const std::ptrdiff_t count = std::ssize(displays);
        // Adding `count` keeps the index from going negative, since `%` keeps the sign of its left
        // side. With three displays, the first shown and an offset of -1, it is (0 - 1 + 3) % 3 =
        // 2, the last one.
        select(displays.begin()[(shown - displays.begin() + offset % count + count) % count].id);
    }
}

// A failure cancels this task, so that it never runs on in a session that has failed.
Base::Task<> ClientSession::run() {
    while (true) {
        Outcome failure = co_await attempt();
        // `stop` and `didFail` cancel this task; without the check, the connection they ended
        // would be judged below as a fresh outcome.
        co_await Base::throwIfCancelled();
        // A quiet close normally ends the session. During a reconnection it counts as a loss
        // instead, so that dialling goes on.
        if (!failure && state().as<SessionStates::Reconnecting>()) {
            failure = Lost{"closed while reconnecting"};
        }

        if (!wasAdmitted_) {
            // Before admission there is no second try. A quiet close here means that the host
            // turned this viewer away, and `refusal` works out how.
            lifecycle_.fail(failure.value_or(refusal()));
            co_return;
        }
        if (!failure) {
            // A host that knew this device already admits it before the pairing ends, and may then say why that failed.
            const bool isPairing = pairing_ || *pairRequester_;
            lifecycle_.fail(isPairing && !notice_->empty() ? ConnectFailure(Refused{*notice_}) : Closed{});
            co_return;
        }
        // `reconnect` takes the reason for the loss and gives the wait before the next dial.
        co_await Base::sleepFor(lifecycle_.reconnect(std::move(*failure)));
    }
}

/// One connection, from the dial to its end. Gives nothing when the host has closed it quietly.
Base::Task<ClientSession::Outcome> ClientSession::attempt() {
    // A redial after admission skips this and so stays in the reconnecting state.
    if (!wasAdmitted_) {
        lifecycle_.begin(pairing_ || *pairRequester_);
    }

    Dial::Result dialed;
    // Tells `didFail` whether the session failed while the dial was still unanswered, so it is
    // cleared on both ways out.
    isDialing_ = true;
    try {
        dialed = co_await dial_.connect(dialListener());
        isDialing_ = false;
    } catch (const std::exception& error) {
        isDialing_ = false;
        co_return Unreachable{error.what()};
    }
    transport_.set(dialed.transport);
    dialedLocalOnly_ = dialed.localOnly;

    // Checked before `open`, so that another node gets neither the greeting with the device ID nor
    // the pairing token.
    if (dialed.channel->remoteNodeID() != pin_.nodeID) {
        dialed.channel->cancel();
        refuse(HostPin::Violation(HostPin::Violation::otherNode));
        co_return std::nullopt;
    }
    if (const auto& requester = *pairRequester_) {
        // Made anew for each connection, with its own nonce, and before `open`, which posts its
        // request.
        pairRequest_ = PairRequestClient::make(*requester, pin_.nodeID, PairRequestHandshake::randomNonce());
        pairRequestChanges_.didChange();
        if (!pairRequest_) {
            dialed.channel->cancel();
            co_return Lost{"not a node ID"};
        }
    }
    open(std::move(dialed.channel));
    co_return co_await receive();
}

Dial::Listener ClientSession::dialListener() {
    // The lifeline is looked up only once the report runs on the executor. If the session is gone
    // by then, the lock fails and the report is dropped.
    const auto reportLoss = [lifeline = std::weak_ptr(lifeline_)](std::int64_t count) {
        if (const auto session = lifeline.lock()) {
            (*session)->meter_.addLostFrames(count);
            (*session)->video_.requestKeyframe();
        }
    };
    return {
        .onRouteChosen = [this](Transport route) { lifecycle_.advance(ConnectEvents::RouteChosen{route}); },
        .onFrameLoss = [&executor = executor_,
                        reportLoss](std::int64_t count) { executor.post([=] { reportLoss(count); }); },
    };
}

void ClientSession::open(std::shared_ptr<GlissarkNet::MessageChannel> channel) {
    // The sound's own gap was long; the stream's tells whether the host was silent altogether.
    const auto noteLongGap = [&executor = executor_, lifeline = std::weak_ptr(lifeline_)] {
        // The gap is noticed outside the executor, and by the time this runs the session or its
        // connection may be gone, so both are checked.
        executor.post([lifeline] {
            if (const auto session = lifeline.lock(); session && (*session)->connection_) {
                (*session)->noteArrival((*session)->connection_->link.silence());
            }
        });
    };
    channel->divertAudio(AudioIntake::connect(audioIntake_, longestUsualSilence, noteLongGap));
    path_.set(channel->path());
    lifecycle_.advance(ConnectEvents::ChannelOpened{});
    connection_.emplace(executor_, std::move(channel));
    latch_.desktop.reset();

    // The greeting goes first, followed by the invite's token or the code comparison's request, if
    // there is one.
    post(profile_.hello());
    if (pairing_) {
        post(*pairing_);
    }
    if (pairRequest_) {
        post(pairRequest_->request());
    }
}

Base::Task<ClientSession::Outcome> ClientSession::receive() {
    // A message that fails the session takes the connection away, and the next wait then throws `Cancelled`.
    const auto incoming = connection_->link.channel().incoming();
    std::optional<std::string> failure;
    try {
        while (auto message = co_await incoming.next()) {
            // The silence is measured before `noteArrival` tells the link of this message, as it
            // would be close to zero afterwards.
            noteArrival(silence());
            handlePairing(std::move(*message));
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The link's own reason takes precedence over the exception's text, and it also turns a quiet
    // end into a loss. It has to be read before `closeChannel` destroys the link.
    if (connection_ && connection_->link.failure()) {
        failure = connection_->link.failure();
    }
    closeChannel();
    co_return failure ? Outcome(Lost{*failure}) : std::nullopt;
}

// Without a connection the message is dropped, not queued.
void ClientSession::post(Message message) {
    if (connection_) {
        connection_->link.send(std::move(message));
    }
}

Base::Duration ClientSession::silence() const {
    // The more recent arrival counts: if the link has been quiet for 3 s but sound came 0.2 s ago,
    // the silence is 0.2 s. A connection must exist.
    return std::min(connection_->link.silence(), executor_.now() - audioIntake_->lastArrival());
}

void ClientSession::noteArrival(Base::Duration silence) {
    // After a long silence, video may have been lost without a sign.
    if (*isAdmitted_ && silence > longestUsualSilence) {
        // The limit is the 1 s tick plus 500 ms, so a gap of 1.4 s passes and one of 1.6 s gets
        // here.
        video_.suspectLoss();
    }
    connection_->link.noteReceived();
}

ConnectFailure ClientSession::refusal() const {
    // Such as a pairing that the host could not save: that is no code the host's user turned down.
    if (!notice_->empty()) {
        return Refused{*notice_};
    }
    // Without a notice, a refused invite is put down to its code; a code comparison or plain
    // connection gives a refusal without a reason.
    return pairing_ ? ConnectFailure(BadCode{}) : Refused{};
}

void ClientSession::refuse(const std::exception& error) {
    clientSessionLog.error("Refusing {}: {}", Base::Private{*hostName_}, error.what());
    // A broken pin makes the host untrusted. Other exceptions become a loss that carries their
    // text.
    const auto* violation = dynamic_cast<const HostPin::Violation*>(&error);
    lifecycle_.fail(violation ? ConnectFailure(Untrusted{violation->kind()}) : Lost{error.what()});
}

void ClientSession::didFail() {
    connectionTask_.cancel();
    // The exchange clears the flag as it is read, so that one dial is reported as unanswered at
    // most once.
    if (std::exchange(isDialing_, false)) {
        dial_.onUnanswered();
    }
    closeChannel();
}

// May be called when nothing is open, as `stop`, `didFail` and `receive` can each get here for the
// same connection. The connection goes last, so that the latch's key releases can still be posted
// if the session is streaming.
void ClientSession::closeChannel() {
    isAdmitted_ = false;
    pairRequest_.reset();
    pairRequestChanges_.didChange();
    latch_.releaseAll();
    audioIntake_->close();
    audio_.stop();
    connection_.reset();
}

Base::Task<> ClientSession::tick() {
    // The nonce counts on across connections; a ping that falls between two of them is dropped by
    // `post`.
    for (std::uint64_t nonce = 1;; ++nonce) {
        // A host that is comparing codes takes no other message.
        if (!*pairRequester_) {
            post(Messages::Ping{.nonce = nonce});
        }
        co_await Base::sleepFor(tickInterval);
        checkConnection();
        video_.remind();
        stats_ = meter_.endSecond(audio_.takeStats(), route(), video_.isChroma444());
    }
}

void ClientSession::checkConnection() {
    if (!connection_) {
        return;
    }
    HostLink& link = connection_->link;
    // Only an admitted session is held to the limit, which depends on whether the dial was local
    // only. Sound alone keeps it alive, as `silence` counts it.
    if (*isAdmitted_ && SessionSilence::isLost(silence(), *dialedLocalOnly_)) {
        const std::string limit = fmt::format("{} seconds", SessionSilence::limit(*dialedLocalOnly_).count());
        clientSessionLog.notice("No data for {}", limit);
        link.abort("no data for " + limit);
    }
    path_.set(link.channel().path());
}

} // namespace Cavuno
