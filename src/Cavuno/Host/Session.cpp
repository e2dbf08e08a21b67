/*
 * Runs one viewer's connection: it starts the sender, works through capture changes one after
 * another, spaces out keyframes and takes everything down in order. Other threads reach the
 * session through streams, whose loops run on the main executor. `cancel` only marks the session
 * and ends its channel; `close` or `closeNow` does the actual clean-up.
 */
#include "Cavuno/Host/Session.h"

#include "Cavuno/Host/HostLog.h"
#include "Cavuno/Host/HostServices.h"
#include "Cavuno/Media/AudioEncoder.h"
#include "Cavuno/Media/DisplayAwakeHold.h"
#include "Cavuno/Media/DisplayStreamer.h"

namespace Cavuno {
namespace {

using WimbraKit::Transport;

constexpr auto relayedKeyframeSpacing = 1s;
constexpr auto closeGrace = 1s;

} // namespace

// Later members are computed from earlier ones, so their order in the class matters: `nodeID` and
// `transport` need `channel`, and `isRelayed` needs `transport`. The parameter is called
// `accepted` so that `channel` means the member here, and not a pointer already moved from.
Session::Session(const HostServices& services, DisplayAwakeHold& awake,
                 std::shared_ptr<GlissarkNet::MessageChannel> accepted, std::uint64_t connection, bool nodeUsesRelays)
    : channel(std::move(accepted)),
      connection(connection),
      nodeID(channel->remoteNodeID()),
      transport(channel->path() == GlissarkNet::PathKind::direct ? Transport::lan : Transport::quon),
      isRelayed(transport == Transport::quon && nodeUsesRelays),
      outbox(std::make_shared<Outbox>(WimbraKit::defaultBitRate(transport))),
      input(services.executor, services.input),
      lastReceived(services.executor.now()),
      services_(services),
      awake_(awake),
      tasks_(services.executor) {
    // Captures the stream and not the session, because the sender calls it on another executor.
    // `serveKeyframeWishes` picks the wish up on the session's own.
    const auto wishForKeyframe = [wishes = keyframeWishes_] { wishes.push({}); };
    sender_ = Base::spawn(services.sending, Outbox::runSender(outbox, channel, wishForKeyframe));
    selection_ = Base::spawn(services.executor, runSelections());
    spawn(serveKeyframeWishes());
}

// Defined here, where `AudioEncoder` is a complete type, as its `unique_ptr` requires.
Session::~Session() = default;

std::function<void(Base::Task<>)> Session::selectionInlet() const {
    return [selections = selections_](Base::Task<> work) { selections.push(std::move(work)); };
}

Base::Task<> Session::runSelections() {
    while (auto work = co_await selections_.next()) {
        try {
            // Awaiting each piece before taking the next keeps captures from overlapping, and
            // catching its failure lets later work still run.
            co_await std::move(*work);
        } catch (const std::exception& failure) {
            sessionLogger.error("Display selection failed: {}", failure.what());
        }
    }
}

AudioEncoder* Session::audioEncoder() {
    if (!audioEncoder_) {
        try {
            audioEncoder_ = std::make_unique<AudioEncoder>(services_.soundCodec);
        } catch (const AudioEncoder::OpusUnavailable&) {
            // An optional that holds null records the failure, so the codec is not tried again; an
            // empty optional means not tried yet.
            audioEncoder_.emplace(nullptr);
        }
    }
    return audioEncoder_->get();
}

void Session::setStreamer(std::shared_ptr<DisplayStreamer> streamer) {
    const bool wasHeld = streamer_ != nullptr;
    streamer_ = std::move(streamer);
    // Gets the state before and after, so swapping one streamer for another reports true and true.
    awake_.updateDisplayAwake(wasHeld, streamer_ != nullptr);
}

Base::Task<> Session::stopStreamer() {
    if (streamer_) {
        co_await streamer_->stop();
    }
    setStreamer(nullptr);
}

Base::Task<> Session::serveKeyframeWishes() {
    while (co_await keyframeWishes_.next()) {
        requestKeyframe();
    }
}

// With a relay and the last keyframe at 10.0 s, a request at 10.2 s sets a timer for 11.0 s and
// one at 10.7 s finds it pending, so a single keyframe follows at 11.0 s.
void Session::requestKeyframe() {
    if (deferredKeyframe_) {
        return;
    }
    if (isRelayed && lastKeyframeRequest_) {
        const Base::Instant earliest = *lastKeyframeRequest_ + relayedKeyframeSpacing;
        if (services_.executor.now() < earliest) {
            deferredKeyframe_ = services_.executor.postAt(earliest, [this] { forceKeyframe(); });
            return;
        }
    }
    forceKeyframe();
}

void Session::forceKeyframe() {
    resetKeyframeThrottle();
    if (streamer_) {
        streamer_->requestKeyframe();
    }
}

void Session::resetKeyframeThrottle() {
    // Dropping the hold lets the next early request set a timer again, and cancels one that a new
    // capture has made needless.
    deferredKeyframe_.release();
    lastKeyframeRequest_ = services_.executor.now();
}

void Session::markReplaced() {
    access = Access::replaced;
    // This ends the pause as well, since `isPaused` is read from this hold.
    pauseExpiry.release();
    input.releaseAll();
}

void Session::cancel() {
    isCancelled_ = true;
    channel->cancel();
}

void Session::cancelAfterGrace() {
    // Further calls do not extend the time that is already running.
    if (!graceTimer_) {
        graceTimer_ = services_.executor.postAfter(closeGrace, [this] { cancel(); });
    }
}

Base::Task<> Session::close() {
    beginClosing();
    // The selection in progress may still start a streamer, so the streamer is stopped only after
    // that work has ended.
    co_await selection_.finished();
    co_await stopStreamer();
    closeNow();
}

void Session::closeNow() {
    // Does nothing when `close` has already been through it; called directly, `closeNow` needs it
    // to release the input.
    beginClosing();
    selection_.cancel();
    setStreamer(nullptr);
    outbox->finish();
    sender_.cancel();
    cancel();
}

void Session::beginClosing() {
    // The exchange makes these steps run once, whichever way of closing comes first.
    if (!std::exchange(isClosed_, true)) {
        deferredKeyframe_.release();
        input.releaseAll();
        selections_.finish();
    }
}

} // namespace Cavuno
