/*
 * Runs a real host model on fakes and connects played viewers to it. Asking for the model starts
 * it: services() hands it the fakes, and the node that it binds through bindNode() is where
 * connect() later plugs in a viewer. The richer calls build on connect(): share() goes through
 * admit(), and both pairing calls begin as a stranger's connection. The steps settle the driver,
 * so that what they posted has run before the test looks at the model.
 */
#include "support/App/HostRig.h"

#include "Quon/SecretKey.h"
#include "WimbraKit/Support/FileLog.h"

namespace Testing {
namespace {

class PendingDiagnostics final : public Platform::DiagnosticSource {
public:
    explicit PendingDiagnostics(std::vector<Platform::DiagnosticPayload>& payloads) : payloads_(payloads) {}

    void deliver(const std::function<bool(const Platform::DiagnosticPayload&)>& keep) override {
        // A payload goes once `keep` returns true for it; a refused one stays for the next
        // delivery. The list is the rig's own, so payloads that a test adds later are seen too.
        std::erase_if(payloads_, keep);
    }

private:
    std::vector<Platform::DiagnosticPayload>& payloads_;
};

} // namespace

HostRig::HostRig(Driver driver)
    : discovery(driver.executor()),
      screen(driver.executor()),
      driver_(driver),
      diagnostics_(std::make_unique<PendingDiagnostics>(diagnosticPayloads)) {}

HostRig::~HostRig() {
    // The model goes first, while the viewers' channels and the fakes still stand. Clearing the
    // connections then cancels the channel of each viewer.
    model_.reset();
    connections_.clear();
    // Background jobs that are still posted use the fakes.
    driver_.settle();
}

Cavuno::HostModel& HostRig::model() {
    return model_ ? *model_ : start();
}

Cavuno::HostModel& HostRig::start(Platform::Keychain& other) {
    // The old model was given the settings file and the secret store, so it must be gone before
    // either is replaced. Without the reset of the file, services() would still prefer it after
    // `usesSettingsFile` is turned off.
    model_.reset();
    settingsFile_.reset();
    if (usesSettingsFile) {
        settingsFile_.emplace(folder.folders());
    }
    secrets_.emplace(other);
    model_.emplace(services());
    driver_.settle();
    return *model_;
}

Cavuno::HostServices HostRig::services() {
    // The main, sending and background roles share one executor, so a single settle runs them all.
    // Setting `keyringThread` takes the keyring's work elsewhere.
    return {
        .executor = driver_.executor(),
        .sending = driver_.executor(),
        .background = driver_.executor(),
        .keyring = keyringThread ? *keyringThread : driver_.executor(),
        .folders = folder.folders(),
        .system = system,
        .defaults = settingsFile_ ? *settingsFile_ : static_cast<Platform::UserDefaults&>(defaults),
        .secrets = *secrets_,
        .diagnostics = *diagnostics_,
        .bindNode = [this](const Base::Bytes& secretKey) { return bindNode(secretKey); },
        .discovery = discovery,
        .displays = displays,
        .displayModes = displays,
        .displayAwake = displayAwake,
        .screenCapture = screen,
        .compression = compression,
        .soundCapture = soundCapture,
        .soundCodec = soundCodec,
        .soundOutputs = soundOutputs,
        .input = input,
        .inputSources = inputSources,
        .clipboard = clipboard,
        .permissions = permissions,
        .notifications = notifications,
        .wallpapers = wallpapers,
        .images = images,
        .shell = shell(),
    };
}

Cavuno::HostShell HostRig::shell() {
    return {
        .openSettings = [this](WimbraKit::HostPermission permission) { openedSettings.push_back(permission); },
        .prepareRelaunch =
            [this] {
                if (relaunchFailure) {
                    throw std::runtime_error(*relaunchFailure);
                }
            },
        .quit = [this] { wasAskedToQuit = true; },
    };
}

std::shared_ptr<GlissarkNet::Node> HostRig::bindNode(const Base::Bytes& secretKey) {
    if (bindFailure) {
        throw std::runtime_error(*bindFailure);
    }
    // This path leaves `node` as it was, so connect(), which accepts through `node`, is for runs
    // on a fake node.
    if (realNodeInterfaces) {
        realNode = GlissarkNet::GlissarkNode::bind(driver_.executor(), *realNodeInterfaces, secretKey, network);
        return realNode;
    }
    node = std::make_shared<FakeNode>(network);
    // Derived from the key, so a restart that finds the same key in its keychain comes back under
    // the same node ID.
    node->id = Quon::SecretKey::fromBytes(secretKey).nodeId().text();
    return node;
}

std::string HostRig::approve(std::string name, std::optional<Base::Date> lastConnected) {
    const WimbraKit::ApprovedDevice device{makeNodeID(), std::move(name), lastConnected};
    model().approvedDevices.change([&device](WimbraKit::ApprovedDevices& devices) { devices.approve(device); });
    driver_.settle();
    return device.nodeID;
}

ScriptedViewer& HostRig::connect(std::string nodeID, Route route) {
    // Asking for the model starts the host if need be, and that start is what fills `node`.
    if (!*model().node) {
        throw std::logic_error("the host has no node");
    }
    if (nodeID.empty()) {
        nodeID = makeNodeID();
    }
    // The last number of the address is the count of earlier connections modulo 250, plus 2: the
    // first viewer gets 2, the 250th gets 251, and the 251st gets 2 again. Restarting the host
    // does not reset the count.
    const MemoryChannel::Pair ends = node->accept(nodeID, [](std::int64_t) {});
    // Each from an address of its own, as the host limits pair requests by address.
    ends.host->remoteAddress = fmt::format("192.168.1.{}", connections_.size() % 250 + 2);
    // An internet route keeps its address and changes the scope alone. A relay passes both checks,
    // so it is remote and has no address either.
    if (route != Route::local) {
        ends.host->networkScope = WimbraKit::NetworkScope::remote;
    }
    if (route == Route::relay) {
        ends.host->pathKind = GlissarkNet::PathKind::relay;
        ends.host->remoteAddress.reset();
    }
    // The viewer lives on the heap, so references handed out earlier survive the growth of the
    // vector.
    connections_.push_back({ends.host, std::make_unique<ScriptedViewer>(driver_, ends.viewer, nodeID)});
    driver_.settle();
    return *connections_.back().viewer;
}

ScriptedViewer& HostRig::admit(std::string name, Route route) {
    ScriptedViewer& viewer = connect(approve(name), route);
    viewer.enter(std::move(name));
    return viewer;
}

ScriptedViewer& HostRig::share(std::string name, Route route) {
    ScriptedViewer& viewer = admit(std::move(name), route);
    viewer.watch(displays.list().at(0).id);
    return viewer;
}

ScriptedViewer& HostRig::pairByLink(std::string name) {
    if (!model().pairingInvite()) {
        model().newPairingOffer();
    }
    ScriptedViewer& viewer = connect();
    viewer.hello(std::move(name));
    viewer.pair(model().pairingInvite().value().token);
    return viewer;
}

ScriptedViewer& HostRig::requestPairing(std::string name) {
    ScriptedViewer& viewer = connect();
    viewer.hello(std::move(name));
    viewer.requestPairing();
    return viewer;
}

MemoryChannel& HostRig::hostEnd(const ScriptedViewer& viewer) {
    for (const Connection& connection : connections_) {
        // Compared by identity, since several connections may carry the same node ID.
        if (connection.viewer.get() == &viewer) {
            return *connection.hostEnd;
        }
    }
    throw std::logic_error("the viewer is not one of this rig's");
}

void HostRig::setPermissions(bool screenRecording, bool inputControl) {
    // The set is built anew: (true, false) after a grant of both leaves screen recording alone. A
    // host that is not running is not started for this.
    permissions.granted.clear();
    if (screenRecording) {
        permissions.granted.insert(Platform::Permissions::Kind::screenRecording);
    }
    if (inputControl) {
        permissions.granted.insert(Platform::Permissions::Kind::inputControl);
    }
    if (model_) {
        model_->refreshPermissions(false);
        driver_.settle();
    }
}

std::string HostRig::fileLogText() {
    model().fileLog().flush();
    return readText(model().fileLog().url());
}

} // namespace Testing
