#pragma once

#include "Base/Geometry.h"
#include "Cavuno/Media/AudioPlayer.h"
#include "Cavuno/Viewer/AudioIntake.h"
#include "Cavuno/Viewer/ClientEnvironment.h"
#include "Cavuno/Viewer/Dial.h"
#include "Cavuno/Viewer/HostLink.h"
#include "Cavuno/Viewer/HostUpdate.h"
#include "Cavuno/Viewer/LatencyMeter.h"
#include "Cavuno/Viewer/SessionLifecycle.h"
#include "Cavuno/Viewer/VideoReceiver.h"
#include "WimbraKit/Input/ModifierLatch.h"
#include "WimbraKit/Pairing/PairRequestClient.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

namespace Cavuno {

class ClientProfile;

/// The viewer's side of a session with one host, through as many connections as it takes. A first connection is tried
/// once; after the host has admitted the session, one that drops is dialled again for fifteen seconds.
///
/// The viewer's model makes and stops it, and a window may hold on to a stopped one. Main thread only. What the getters
/// give is observed, unless it never changes.
class ClientSession {
public:
    using State = SessionState;

    struct Options {
        /// The only host that the session will talk to.
        WimbraKit::HostPin pin;
        std::string hostName;
        std::optional<WimbraKit::PlatformName> hostPlatform;
        /// Nothing for the host's main display.
        std::optional<std::uint32_t> selectedDisplayID;
        Dial dial;
        /// To pair by invite: its token and this viewer's node ID.
        std::optional<WimbraKit::Messages::Pair> pairing;
        /// To pair by code comparison: this viewer's node ID.
        std::optional<std::string> pairRequester;
        /// Throws to have the host refused.
        std::function<void(const std::string& hostName, const std::string& ticket)> onPaired;
        std::function<void(const HostUpdate&)> onUpdate;
    };

    /// It starts to connect once the caller has returned to the executor.
    ClientSession(const ClientEnvironment& environment, ClientProfile& profile, Options options);
    ~ClientSession();

    [[nodiscard]] const WimbraKit::HostPin& pin() const { return pin_; }
    [[nodiscard]] const std::string& hostName() const { return *hostName_; }
    [[nodiscard]] std::optional<WimbraKit::PlatformName> hostPlatform() const { return *hostPlatform_; }
    /// The host's last line for the user; empty without one.
    [[nodiscard]] const std::string& notice() const { return *notice_; }

    [[nodiscard]] const State& state() const { return lifecycle_.state(); }
    [[nodiscard]] const std::optional<WimbraKit::ConnectProgress>& progress() const { return lifecycle_.progress(); }
    [[nodiscard]] std::optional<Base::Date> failedAt() const { return lifecycle_.failedAt(); }
    [[nodiscard]] bool isAdmitted() const { return *isAdmitted_; }
    [[nodiscard]] std::uint16_t negotiatedVersion() const { return *negotiatedVersion_; }

    /// Of the latest connection; nothing before the first.
    [[nodiscard]] std::optional<WimbraKit::Transport> transport() const { return *transport_; }
    [[nodiscard]] std::optional<GlissarkNet::PathKind> path() const { return *path_; }
    [[nodiscard]] std::optional<SessionRoute> route() const { return sessionRoute(*transport_, *path_); }
    [[nodiscard]] bool dialedLocalOnly() const { return *dialedLocalOnly_; }
    [[nodiscard]] const LatencyStats& stats() const { return *stats_; }

    /// Present until a pairing by code comparison has completed.
    [[nodiscard]] const std::optional<std::string>& pairRequester() const { return *pairRequester_; }
    /// The step of the current connection's code comparison.
    [[nodiscard]] std::optional<WimbraKit::PairRequestClient::Step> pairStep() const;
    /// The six digits, while they are to be shown.
    [[nodiscard]] std::optional<std::string> pairCode() const;
    /// The user found that both screens show the same code.
    void confirmPairCode();

    [[nodiscard]] const std::vector<WimbraKit::DisplayInfo>& displays() const { return *displays_; }
    [[nodiscard]] std::optional<std::uint32_t> selectedDisplayID() const { return *selectedDisplayID_; }
    [[nodiscard]] bool isSwitchingDisplay() const { return *isSwitchingDisplay_; }
    /// The selected display's size in pixels.
    [[nodiscard]] std::optional<Base::Size> videoSize() const;
    [[nodiscard]] bool canShow(std::uint32_t displayID) const;
    void select(std::uint32_t displayID);
    void cycleDisplay(int offset);

    [[nodiscard]] DisplayLayer& displayLayer() { return video_.layer(); }
    [[nodiscard]] WimbraKit::ModifierLatch& latch() { return latch_; }

    /// Sends the user's input, or drops it unless the session is streaming. It changes display for the two actions that
    /// ask for that.
    void send(WimbraKit::Message message);

    /// Starts a failed session again.
    void retry();
    /// Ends the session for good and removes its picture. The state stays as it is.
    void stop();

private:
    /// What holds for one connection only.
    struct Connection {
        Connection(Base::Executor& executor, std::shared_ptr<GlissarkNet::MessageChannel> channel)
            : link(executor, std::move(channel)) {}

        HostLink link;
        /// The host has shown the pinned UUID and a version that this viewer speaks.
        bool hasGreeted = false;
        /// As last received.
        std::optional<WimbraKit::Messages::HostInfo> hostInfo;
        /// As last sent.
        std::optional<WimbraKit::AudioRoute> audioRoute;
        std::optional<WimbraKit::VideoRequest> videoRequest;
    };

    using Outcome = std::optional<WimbraKit::ConnectFailure>;

    // ClientSession.cpp: connections and the ticker.
    Base::Task<> run();
    Base::Task<Outcome> attempt();
    Base::Task<Outcome> receive();
    [[nodiscard]] Dial::Listener dialListener();
    void open(std::shared_ptr<GlissarkNet::MessageChannel> channel);
    void post(WimbraKit::Message message);
    /// Since anything last came from the host, sound included.
    [[nodiscard]] Base::Duration silence() const;
    /// Something has come after `silence`.
    void noteArrival(Base::Duration silence);
    void refuse(const std::exception& error);
    /// How a host that closed the connection before admitting this viewer turned it away.
    [[nodiscard]] WimbraKit::ConnectFailure refusal() const;
    void didFail();
    void closeChannel();
    Base::Task<> tick();
    void checkConnection();

    // ClientSessionDispatch.cpp: what the host says.
    void handlePairing(WimbraKit::Message message);
    void handle(WimbraKit::Message message);
    void handleHello(const WimbraKit::Messages::Hello& hello);
    void handleDisplayList(const WimbraKit::Messages::DisplayList& list);
    void handlePaired(const WimbraKit::Messages::Paired& paired);
    void handleHostInfo(const WimbraKit::Messages::HostInfo& message);
    void handleWallpaper(const WimbraKit::Messages::Wallpaper& wallpaper);
    void showFrame(const WimbraKit::Messages::VideoFrame& frame);
    void sendAudioRoute();
    void sendVideoRequest();

    Base::Executor& executor_;
    ClientProfile& profile_;
    const WimbraKit::HostPin pin_;
    const Dial dial_;
    const decltype(Options::onPaired) onPaired_;
    const decltype(Options::onUpdate) onUpdate_;

    Base::Observed<std::string> hostName_;
    Base::Observed<std::optional<WimbraKit::PlatformName>> hostPlatform_;
    Base::Observed<std::string> notice_;
    Base::Observed<std::vector<WimbraKit::DisplayInfo>> displays_;
    Base::Observed<std::optional<std::uint32_t>> selectedDisplayID_;
    Base::Observed<bool> isSwitchingDisplay_;

    Base::Observed<std::optional<WimbraKit::Transport>> transport_;
    Base::Observed<std::optional<GlissarkNet::PathKind>> path_;
    Base::Observed<bool> dialedLocalOnly_;
    Base::Observed<std::uint16_t> negotiatedVersion_{WimbraKit::WimbraProtocol::oldestVersion};
    Base::Observed<bool> isAdmitted_;
    Base::Observed<LatencyStats> stats_;

    std::optional<WimbraKit::Messages::Pair> pairing_;
    Base::Observed<std::optional<std::string>> pairRequester_;
    /// Changed in place, since it may hold megabytes of messages.
    std::optional<WimbraKit::PairRequestClient> pairRequest_;
    Base::Observable pairRequestChanges_;

    SessionLifecycle lifecycle_;
    VideoReceiver video_;
    AudioPlayer audio_;
    const std::shared_ptr<AudioIntake> audioIntake_ = std::make_shared<AudioIntake>(audio_, executor_);
    LatencyMeter meter_;
    WimbraKit::ModifierLatch latch_;

    std::optional<Connection> connection_;
    bool isDialing_ = false;
    bool wasAdmitted_ = false;
    bool isStopped_ = false;

    /// Lets a report from the network thread find out whether the session still exists.
    const std::shared_ptr<ClientSession*> lifeline_ = std::make_shared<ClientSession*>(this);
    Base::TaskHandle connectionTask_;
    Base::TaskHandle ticker_;
};

} // namespace Cavuno
