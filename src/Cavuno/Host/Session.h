#pragma once

#include "Base/TaskScope.h"
#include "Cavuno/Host/Outbox.h"
#include "Cavuno/Input/InputInjector.h"
#include "WimbraKit/Media/CaptureStops.h"
#include "WimbraKit/Pairing/PairRequestHandshake.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "WimbraKit/Session/Transport.h"

#include <map>

namespace Cavuno {

class AudioEncoder;
class DisplayAwakeHold;
class DisplayStreamer;
struct HostServices;

/// The host's record of one connection, from its arrival to its end. `SessionList` owns it; main thread only.
///
/// Every task that works on a session is one of its own and ends with it, so they all hold it by plain reference.
class Session {
public:
    enum class Access {
        waiting,
        /// It may see and control the computer.
        open,
        /// It has lost control, for good.
        replaced,
    };

    /// Starts the sender.
    Session(const HostServices& services, DisplayAwakeHold& awake, std::shared_ptr<GlissarkNet::MessageChannel> channel,
            std::uint64_t connection, bool nodeUsesRelays);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    const std::shared_ptr<GlissarkNet::MessageChannel> channel;
    const std::uint64_t connection;
    const std::string nodeID;
    const WimbraKit::Transport transport;
    const bool isRelayed;
    const std::shared_ptr<Outbox> outbox;
    InputInjector input;

    /// Set by the hello, and already made fit to show: the viewer's own name, or where it gave none that can be shown,
    /// the start of its node ID.
    std::optional<std::string> name;
    /// Whether `name` is the viewer's own.
    bool isNamed = false;
    std::uint16_t protocolVersion = WimbraKit::WimbraProtocol::version;
    bool isApproved = false;
    Access access = Access::waiting;
    Base::Instant lastReceived;

    std::optional<WimbraKit::PairRequestHandshake> pairRequest;
    bool holdsPairGate = false;
    /// Its pairing was accepted, and the trust list that approves it is being saved.
    bool isSavingPairing = false;

    // What the viewer has asked for.
    std::optional<std::string> keyboardLayout;
    WimbraKit::AudioRoute audioRoute = WimbraKit::AudioRoute::mac;
    std::optional<WimbraKit::VideoRequest> videoRequest;

    /// The display being shared. It is kept across a pause.
    std::optional<std::uint32_t> displayID;
    std::optional<std::string> captureProblem;
    /// Why the viewer's last action did nothing.
    std::optional<std::string> actionProblem;
    WimbraKit::CaptureStops captureStops{3, 30s};

    /// The text that the viewer was last sent.
    std::string notice;
    /// The revision last sent, by display. Nothing until the viewer has been sent the host's information.
    std::optional<std::map<std::uint32_t, std::uint32_t>> sentWallpapers;

    /// Runs for as long as the viewer has paused.
    Base::Hold pauseExpiry;

    [[nodiscard]] std::string_view shortID() const { return std::string_view(nodeID).substr(0, 10); }
    [[nodiscard]] std::string_view loggedName() const { return name ? std::string_view(*name) : "client"; }
    /// Empty where the viewer gave no name, and nothing before its hello.
    [[nodiscard]] std::optional<std::string> ownName() const { return isNamed || !name ? name : std::string(); }
    [[nodiscard]] bool isPaused() const { return static_cast<bool>(pauseExpiry); }
    [[nodiscard]] bool isActive() const { return isApproved && access == Access::open && !isPaused(); }
    [[nodiscard]] bool isCancelled() const { return isCancelled_; }
    [[nodiscard]] bool isClosed() const { return isClosed_; }

    void send(WimbraKit::Message message) const { outbox->send(std::move(message)); }

    /// Runs a task that ends with the session at the latest.
    void spawn(Base::Task<> task) { tasks_.spawn(std::move(task)); }

    /// Work that starts, changes or stops the capture runs one piece at a time, in the order queued.
    void enqueueSelection(Base::Task<> work) const { selections_.push(std::move(work)); }
    /// The same from any thread, for as long as the result is kept. Work that comes after the session's end is dropped.
    [[nodiscard]] std::function<void(Base::Task<>)> selectionInlet() const;

    /// Made on first use, and null for good if that fails.
    [[nodiscard]] AudioEncoder* audioEncoder();

    [[nodiscard]] const std::shared_ptr<DisplayStreamer>& streamer() const { return streamer_; }
    /// The display stays awake exactly while there is a streamer.
    void setStreamer(std::shared_ptr<DisplayStreamer> streamer);
    Base::Task<> stopStreamer();

    /// Through a relay keyframes are dear: requests within a second of the last keyframe become one at its end.
    void requestKeyframe();
    /// A new capture opens with a keyframe, which counts.
    void resetKeyframeThrottle();

    /// Another viewer has taken control, or the host's user has.
    void markReplaced();

    /// The way to end a session: its receive loop takes no further message, and closes it.
    void cancel();
    /// Leaves the viewer time to read why.
    void cancelAfterGrace();
    /// Whether the session is to end once the viewer has had that time.
    [[nodiscard]] bool isLeaving() const { return static_cast<bool>(graceTimer_); }

    /// Releases input, lets the selection in progress finish, stops the capture and ends the channel.
    Base::Task<> close();
    /// The same without waiting, for a session that is destroyed next.
    void closeNow();

private:
    Base::Task<> runSelections();
    Base::Task<> serveKeyframeWishes();
    void forceKeyframe();
    void beginClosing();

    const HostServices& services_;
    DisplayAwakeHold& awake_;
    bool isCancelled_ = false;
    bool isClosed_ = false;

    std::optional<std::unique_ptr<AudioEncoder>> audioEncoder_;
    std::shared_ptr<DisplayStreamer> streamer_;

    std::optional<Base::Instant> lastKeyframeRequest_;
    Base::Hold deferredKeyframe_;
    Base::Hold graceTimer_;

    Base::AsyncStream<std::monostate> keyframeWishes_{1};
    Base::AsyncStream<Base::Task<>> selections_;
    Base::TaskHandle selection_;
    Base::TaskHandle sender_;
    Base::TaskScope tasks_;
};

} // namespace Cavuno
