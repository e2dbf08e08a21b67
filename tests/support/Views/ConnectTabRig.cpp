/*
 * Puts the computer list and the session windows on a stage and drives them through scripted hosts
 * and faked discovery. `open` shows the list, `advertise` changes what the network offers, and
 * `stream` plays the host's side of a session until a picture is there. Each settles the stage, so
 * that queued work has reached the views.
 */
#include "support/Views/ConnectTabRig.h"

#include "support/Await.h"

namespace Testing {

using namespace Cavuno;

// The node callback reads `isNodeBound` anew on each call, so a test can change the flag after
// construction.
ConnectTabRig::ConnectTabRig(ManualExecutor& executor, ViewStage& stage, Base::Executor* keyring)
    : stage(stage),
      system(executor, keyring),
      viewer({.deviceID = deviceID,
              .nodeID = [this] { return isNodeBound ? std::optional(system.node->nodeID()) : std::nullopt; },
              .node = system.bindNode()},
             system.environment()) {}

void ConnectTabRig::open(QSize size) {
    QWidget* toolbar = Style::row({.padding = {20, 12}}, {Style::spacer(), HostsView::addButton(viewer)});
    window.setContent(Style::column({.spacing = 0}, {toolbar, new HostsView(viewer, sessionWindows, openedLink)}));
    window.resize(size);
    stage.show(window);
}

void ConnectTabRig::advertise(std::vector<Platform::DiscoveredService> services) {
    for (const Platform::DiscoveredService& service : services) {
        // `try_emplace` keeps an address that a test has already set for that name.
        system.discovery.addresses.try_emplace(service.endpoint.name, "192.168.1.20:51820");
    }
    system.discovery.setServices(std::move(services));
    stage.settle();
}

SessionWindow& ConnectTabRig::sessionWindow(const ScriptedHost& host) {
    stage.settle();
    SessionWindow* found = sessionWindows.window(host.id);
    if (!found) {
        throw std::runtime_error(host.name + " has no session window");
    }
    return *found;
}

SessionWindow& ConnectTabRig::stream(ScriptedHost& host, std::uint8_t shade) {
    stage.settle();
    host.answer();
    host.greet();
    host.admit();
    host.sendFrame(true, shade, model().session()->selectedDisplayID());
    // The picture may not be there once the jobs have run, so each try runs the executor again
    // before it looks.
    const bool isShown = eventually([this] {
        system.executor.runUntilIdle();
        return model().session()->displayLayer().picture() != nullptr;
    });
    if (!isShown) {
        throw std::runtime_error("the frame was not decoded");
    }
    stage.show(sessionWindow(host));
    host.received();
    return sessionWindow(host);
}

} // namespace Testing
