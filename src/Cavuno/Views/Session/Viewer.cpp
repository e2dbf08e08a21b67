/*
 * Makes the client model on demand and answers for its one current session, which callers pick out
 * by host ID. Pasted links and the nearby list both go through `isThisComputer`, so that this
 * computer is not offered to itself. Each window's tracker adds its share to `windowCount_`, from
 * which the activation policy follows.
 */
#include "Cavuno/Views/Session/Viewer.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "Cavuno/Host/HostModel.h"
#include "GlissarkNet/Node.h"

#include <QEvent>
#include <QWidget>

namespace Cavuno {

using Base::localized;

namespace {

// Both functions keep a reference to `host`, so it must outlive the viewer. The node ID is looked
// up on each call, since the node may be bound later.
Viewer::LocalHost localHost(HostModel& host) {
    const auto nodeID = [&host] {
        const std::shared_ptr<GlissarkNet::Node> node = host.node.get();
        return node ? std::optional(node->nodeID()) : std::nullopt;
    };
    return {host.deviceID, nodeID, [&host] { return host.nodeBinding(); }};
}

} // namespace

Viewer::Viewer(HostModel& host, ClientEnvironment environment) : Viewer(localHost(host), std::move(environment)) {}

Viewer::Viewer(LocalHost host, ClientEnvironment environment)
    : host_(std::move(host)), environment_(std::move(environment)) {}

Viewer::~Viewer() = default;

ClientModel& Viewer::model() {
    if (!made_.get()) {
        Base::Observer::ignoring([this] { made_ = std::make_shared<ClientModel>(environment_, host_.node); });
    }
    return *made_.get();
}

PendingInvite Viewer::invite(std::string_view text) const {
    const std::optional<WimbraKit::PairingInvite> link = WimbraKit::PairingInvite::parse(Base::trimmed(text));
    // Text that doesn't parse and a link that `make` turns down end in the same error.
    const std::optional<PendingInvite> pending = link ? PendingInvite::make(*link) : std::nullopt;
    if (!pending) {
        throw ConnectError(
            localized("This isn’t a Cavuno pairing link. Choose Copy Link in Cavuno’s Pair window on the "
                      "other computer, then paste it here."));
    }
    if (isThisComputer(pending->pin)) {
        throw ConnectError(
            localized("This link is for this Mac. Copy the link from Cavuno on the computer you want to connect to."));
    }
    return *pending;
}

std::vector<DiscoveredHost> Viewer::nearbyHosts() {
    std::vector<DiscoveredHost> hosts = model().unpairedHosts();
    std::erase_if(hosts, [this](const DiscoveredHost& host) { return isThisComputer(host.pin); });
    return hosts;
}

std::shared_ptr<ClientSession> Viewer::currentSession() const {
    return made_.get() ? made_.get()->session() : nullptr;
}

std::shared_ptr<ClientSession> Viewer::session(const std::optional<Base::UUID>& hostID) const {
    const std::shared_ptr<ClientSession> current = currentSession();
    // An empty `hostID` equals no computer's ID, so it gives null even during a session.
    return current && current->pin().hostID == hostID ? current : nullptr;
}

void Viewer::close(const Base::UUID& hostID) {
    // A window may close after another computer's session has taken over, which must go on. The
    // check also keeps `model()` from making a model just to end nothing.
    if (session(hostID)) {
        model().endSession();
    }
}

Viewer::ActivationPolicy Viewer::activationPolicy() const {
    return windowCount_.get() > 0 ? ActivationPolicy::regular : ActivationPolicy::accessory;
}

bool Viewer::isThisComputer(const WimbraKit::HostPin& pin) const {
    return pin.isSameComputer(host_.nodeID(), host_.deviceID);
}

ViewerWindowTracker::ViewerWindowTracker(QWidget& window, Viewer& viewer, bool inDock)
    : QObject(&window), viewer_(viewer) {
    window.installEventFilter(this);
    update(window.isVisible(), inDock);
}

ViewerWindowTracker::~ViewerWindowTracker() {
    // Takes back what this window still adds to the count, so the viewer must outlive its windows.
    update(false, false);
}

void ViewerWindowTracker::setInDock(bool inDock) {
    update(isOpen_, inDock);
}

bool ViewerWindowTracker::eventFilter(QObject*, QEvent* event) {
    // Spontaneous ones come from minimising, which leaves the window open.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous()) {
        update(event->type() == QEvent::Show, inDock_);
    }
    return false;
}

void ViewerWindowTracker::update(bool isOpen, bool inDock) {
    // Compares with the old flags, so it must come before they are overwritten. An open window put
    // in the dock gives 1 - 0 = 1, hiding it then gives 0 - 1 = -1, and repeating a call gives 0.
    const int change = int{isOpen && inDock} - int{isOpen_ && inDock_};
    isOpen_ = isOpen;
    inDock_ = inDock;
    Base::Observer::ignoring([&] { viewer_.windowCount_ = viewer_.windowCount_.get() + change; });
}

} // namespace Cavuno
