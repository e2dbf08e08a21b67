/*
 * Runs the viewer's model in the test process but on the far network of a DesktopHost, and on the
 * host's own event loop, so that a single waitFor drives both ends.
 */
#include "DesktopViewer.h"

#include "GlissarkNet/GlissarkNode.h"
#include "support/Bitmap.h"

namespace Testing {

std::vector<Platform::InterfaceAddress> DesktopViewer::Interfaces::addresses() const {
    return network.inside([] { return Platform::SystemNetworkInterfaces().addresses(); });
}

// Members are made in the order of their declaration, so the node finds secrets ready for its key,
// and the model, which uses the others, comes last and is destroyed first.
DesktopViewer::Run::Run(DesktopViewer& viewer)
    : defaults(viewer.home_.folders()),
      discovery(viewer.host_.loop),
      playback(viewer.host_.loop, defaults, viewer.sound.address()),
      node(GlissarkNet::GlissarkNode::bind(viewer.host_.loop, viewer.interfaces_,
                                           secrets.loadOrCreate("llc.hollbet.wimbra.host", "quonSecretKey"),
                                           GlissarkNet::GlissarkNetwork::homeOnly())),
      model({viewer.host_.loop, keyring, discovery, displays, decoding, playback, soundCodec, images, keychain, secrets,
             defaults, preferences, viewer.home_.folders(), "Laptop"},
            [this]() -> Base::Task<std::shared_ptr<GlissarkNet::Node>> { co_return node; }) {}

DesktopViewer::DesktopViewer(DesktopHost& host)
    : host_(host), avahi_(host.viewerNetwork, "laptop"), interfaces_(host.viewerNetwork) {
    // Has to precede restart, whose keychain is given no bus and looks for it through the process.
    bus_.useInThisProcess();
    restart();
}

void DesktopViewer::restart() {
    // The run is built during a visit to the viewer's network, so that its sockets are opened
    // there and not on the host's.
    const Base::Hold visit = host_.viewerNetwork.enter();
    run_.emplace(*this);
    host_.waitFor("the paired computers", [this] { return model().pairedHosts().isRead(); });
}

bool DesktopViewer::shows(std::uint32_t color) {
    const auto picture = session().displayLayer().picture();
    // Before the first decoded picture there is nothing to compare, and the answer is no.
    return picture && colorDistance(picture->at(picture->width / 2, picture->height / 2), color) < 12;
}

} // namespace Testing
