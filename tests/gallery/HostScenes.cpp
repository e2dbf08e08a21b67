/*
 * Stages the windows of the sharing computer, from the panel and pairing to permissions and
 * settings. Every scene but the pressure test builds a ShellRig on the studio's executor, changes
 * its model or its fakes, and captures after a change. A picture therefore shows what all the
 * steps before it have left behind, and moving a step changes the later pictures. The panel and
 * the share page run through the same sequence, captureHostStates, which keeps their pictures
 * comparable.
 */
#include "Cavuno/Views/Pairing/PairRequestView.h"
#include "Cavuno/Views/Pairing/PairingView.h"
#include "Cavuno/Views/Sharing/HostPanel.h"
#include "Cavuno/Views/Sharing/HostSettingsView.h"
#include "Cavuno/Views/Sharing/PermissionsView.h"
#include "Cavuno/Views/Sharing/PressureTestView.h"
#include "Cavuno/Views/Sharing/ShareView.h"
#include "Cavuno/Views/Sharing/SharingIndicator.h"
#include "Gallery.h"
#include "support/Views/Inspection.h"
#include "support/Views/ShellRig.h"

#include <QTest>

namespace Cavuno {
namespace {

using Gallery::Studio;
using Testing::ShellRig;

// Long enough to strain a layout, with markup, an ampersand and a placeholder that should all
// appear as typed.
const std::string longName = "Maximiliane’s other workstation, the one under the stairs <b>x</b> & %1";

/// Shows a window of the host as it goes from new, to busy, to troubled.
void captureHostStates(Studio& studio, ShellRig& rig, QWidget& window) {
    rig.model().needsWallpaperNotice = true;
    studio.capture("new", window);

    rig.model().answerWallpaperNotice(true);
    rig.approve("Ada’s iPhone", studio.executor.date() - 3h);
    rig.approve(longName);
    rig.share("Office laptop");
    studio.capture("sharing", window);

    Testing::perform(window, "More Options for Office laptop");
    studio.captureFrontmost("device-menu");

    // The first star reads the model's value and the second the optional inside it, so a client
    // must still be connected here.
    rig.model().disconnect(**rig.model().clientNodeID);
    rig.setPermissions(false, false);
    rig.model().lastError = "Remote Access: the keyring is locked.";
    studio.capture("troubled", window);

    rig.model().lastError = std::nullopt;
    // The permissions are still missing in this picture; they come back below, before the hosting
    // trouble is set.
    rig.model().unreadableTrustList = "it isn’t a list of devices";
    studio.capture("unreadable-devices", window);
    rig.model().unreadableTrustList = std::nullopt;
    rig.setPermissions(true, true);
    rig.model().hostingTrouble = WimbraKit::HostingTrouble{.text = "Unlock the keyring, and Cavuno goes on by itself."};
    studio.capture("not-accepting", window);
    rig.model().lastError = std::nullopt;
    // Replaces the trouble above, which left its reach at the default.
    rig.model().hostingTrouble = WimbraKit::HostingTrouble{
        WimbraKit::HostingTrouble::Reach::thisNetwork,
        "“htps://relay.example” isn’t a relay address, so only this network can connect. Correct it in Cavuno’s "
        "application.json and open Cavuno again."};
    studio.capture("this-network-only", window);
}

const Gallery::Scene panel("panel", [](Studio& studio) {
    ShellRig rig(studio.executor);
    HostPanel window(rig.context(), std::nullopt);
    captureHostStates(studio, rig, window);
});

const Gallery::Scene share("share", [](Studio& studio) {
    ShellRig rig(studio.executor);
    Style::Window window;
    window.setContent(shareView(rig.context()));
    window.resize(720, 510);
    captureHostStates(studio, rig, window);
});

const Gallery::Scene pairing("pairing", [](Studio& studio) {
    ShellRig rig(studio.executor);
    {
        // The block ends this window's life before the second PairingView is made, which has to
        // open with one device already paired.
        PairingView window(rig.context());
        rig.model().ticketIsOnline = true;
        studio.capture("code", window);
        // These 130 seconds and the 50 further down add up to three minutes, by which time the
        // picture is the expired one.
        studio.executor.advance(130s);
        rig.model().ticketIsOnline = false;
        studio.capture("urgent-offline", window);
        // Kept as a copy because the model's ticket is emptied next. The same ticket goes back
        // before a device pairs by link.
        const std::optional<std::string> ticket = *rig.model().ticket;
        rig.model().ticket = std::nullopt;
        studio.capture("preparing", window);
        studio.executor.advance(50s);
        studio.capture("expired", window);
        rig.model().ticket = ticket;
        rig.pairByLink("Ada’s iPhone");
        studio.capture("first-device", window);
        window.close();
    }
    PairingView window(rig.context());
    studio.stage.settle();
    rig.pairByLink("Office laptop");
    studio.capture("paired", window);
});

const Gallery::Scene sharingIndicator("sharing-indicator", [](Studio& studio) {
    ShellRig rig(studio.executor);
    // Set before the window is built, so the indicator starts out without a tray.
    rig.hasTray = false;
    rig.share("Office laptop");
    SharingIndicator window(rig.context(), [] {});
    studio.capture("sharing", window);
    rig.share(longName);
    studio.capture("long-name", window);
    rig.setPermissions(true, false);
    studio.capture("missing-permission", window);
});

const Gallery::Scene pairRequest("pair-request", [](Studio& studio) {
    ShellRig rig(studio.executor);
    // Made first, so the view finds the request in the model when it is built.
    rig.requestPairing("Office laptop");
    PairRequestView window(rig.model());
    studio.executor.advance(1s);
    studio.capture("ready", window);
    // Written straight into the model in place of the first prompt, so no second request has to be
    // played through.
    rig.model().pairPrompt = PairPrompt{Base::UUID::random(), longName, "042917", true};
    studio.capture("nuisance", window);
});

const Gallery::Scene permissions("permissions", [](Studio& studio) {
    ShellRig rig(studio.executor);
    PermissionsView window(rig.model());
    studio.capture("allowed", window);
    rig.setPermissions(false, false);
    // Empty rather than false: whether the local network is allowed is not known.
    rig.model().localNetworkAllowed = std::nullopt;
    rig.model().permissionRecovery = WimbraKit::PermissionRecovery{.relaunchedToApply = true};
    studio.capture("missing", window);
    // The explanation opens as a window of its own, which is why the frontmost one is captured
    // next.
    explainPermission(WimbraKit::HostPermission::screenRecording);
    studio.captureFrontmost("explanation");
});

const Gallery::Scene settings("settings", [](Studio& studio) {
    ShellRig rig(studio.executor);
    rig.diagnosticPayloads = {{Base::toBytes("{}"), studio.executor.date()}};
    HostSettingsView window(rig.context());
    studio.capture("new", window);
    rig.model().answerWallpaperNotice(true);
    // The fault is set up before the control is pressed, here and for the defaults below; the
    // other way round, the press would have nothing to fail on.
    rig.loginItem.failures = 1;
    Testing::perform(window, "Open at Login");
    studio.capture("login-failed", window);
    rig.defaults.failure = "Writing ~/.config/cavuno/defaults.json: No space left on device";
    Testing::perform(window, "Share Clipboard");
    studio.capture("unsaved", window);
});

const Gallery::Scene pressureTest("pressure-test", [](Studio& studio) {
    PressureTestView window;
    studio.stage.show(window);
    // childAt goes by geometry, so the window is shown and laid out first. It returns null where
    // no child lies under the point.
    QWidget* canvas = window.childAt(200, 120);
    QTest::mouseClick(canvas, Qt::LeftButton);
    studio.capture("clicked", window);
    window.resize(480, 720);
    // The clicks run from x 0 to 119 along y 20. The single click above names no point and so
    // lands in the middle of the canvas; {0, 20} is not a null point, so even the first of these
    // is taken as given.
    for (int click = 0; click < 120; ++click) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, {click, 20});
    }
    studio.capture("full", window);
});

} // namespace
} // namespace Cavuno
