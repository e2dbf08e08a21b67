/*
 * Reads the system's permissions into the host state, asks the user for missing ones, and resumes
 * a viewer that was waiting for screen recording. A request shows the system's prompt the first
 * time and opens the settings after that, which is remembered in the user defaults across runs. A
 * grant of screen recording can arrive as the answer to a prompt or through polling; both end in
 * `screenRecordingGranted`, which decides whether a viewer needs a new display list.
 */
#include "Cavuno/Host/PermissionKeeper.h"

#include "Base/Strings.h"
#include "Platform/Permissions.h"

namespace Cavuno {
namespace {

using WimbraKit::HostPermission;
using WimbraKit::PermissionRecovery;
using Kind = Platform::Permissions::Kind;

constexpr std::string_view askedForScreenRecordingKey = "askedForScreenRecording";
constexpr std::string_view askedForAccessibilityKey = "askedForAccessibility";
// Serves both as the pause between polls for screen recording and as the time for which a refusal
// of input control is believed.
constexpr auto recheckInterval = 2s;

} // namespace

// The check time starts now because the body asks for input control at once.
PermissionKeeper::PermissionKeeper(HostContext host, ViewerBriefing& briefing)
    : host_(host), briefing_(briefing), accessibilityCheckedAt_(host.services.executor.uptime()) {
    host_.state.canRecordScreen = host_.services.permissions.isGranted(Kind::screenRecording);
    host_.state.canInjectInput = host_.services.permissions.isGranted(Kind::inputControl);
    host_.state.askedForScreenRecording = host_.services.defaults.get<bool>(askedForScreenRecordingKey).value_or(false);
}

void PermissionKeeper::refreshPermissions(bool becameActive) {
    HostState& state = host_.state;
    // Both grants are read before the recovery is updated, since `state.permissions()` is built
    // from these fields.
    state.canInjectInput = host_.services.permissions.isGranted(Kind::inputControl);
    state.canRecordScreen = host_.services.permissions.isGranted(Kind::screenRecording);
    state.permissionRecovery.update([&](PermissionRecovery& recovery) {
        if (becameActive) {
            recovery.becameActive();
        }
        recovery.update(state.permissions(), host_.services.defaults);
    });
}

void PermissionKeeper::requestPermission(HostPermission permission) {
    // Noted for every request, whether a prompt or the settings follow.
    host_.state.permissionRecovery.update([&](PermissionRecovery& recovery) { recovery.openedSettings(permission); });

    // A system shows its prompt only once.
    bool didPrompt = false;
    // The first request for screen recording prompts; a second finds the flag set and opens the
    // settings. A permission that matches neither branch goes straight to the settings.
    if (permission == HostPermission::screenRecording && !*host_.state.askedForScreenRecording) {
        didPrompt = requestScreenRecording();
    } else if (permission == HostPermission::accessibility &&
               !host_.services.defaults.get<bool>(askedForAccessibilityKey).value_or(false)) {
        didPrompt = requestAccessibility();
    }
    if (!didPrompt) {
        host_.services.shell.openSettings(permission);
    }
}

bool PermissionKeeper::requestScreenRecording() {
    host_.state.askedForScreenRecording = true;
    // Stored before the system is asked, so any later request goes to the settings, whatever the
    // answer is.
    host_.services.defaults.set(askedForScreenRecordingKey, true);
    const std::optional<bool> isGranted = host_.services.permissions.request(Kind::screenRecording);
    if (isGranted) {
        host_.state.canRecordScreen = *isGranted;
        // Called after a refusal too, as it checks `canRecordScreen` itself.
        screenRecordingGranted();
    }
    // An empty answer means that no prompt was shown, which makes the caller open the settings
    // instead.
    return isGranted.has_value();
}

bool PermissionKeeper::requestAccessibility() {
    host_.services.defaults.set(askedForAccessibilityKey, true);
    const std::optional<bool> isGranted = host_.services.permissions.request(Kind::inputControl);
    if (isGranted) {
        host_.state.canInjectInput = *isGranted;
    }
    return isGranted.has_value();
}

void PermissionKeeper::relaunch() {
    try {
        // This comes first because it may throw: the application then stays open, and no relaunch
        // is recorded.
        host_.services.shell.prepareRelaunch();
    } catch (const std::exception& failure) {
        host_.state.lastError = Base::localized("Couldn’t reopen: {}", failure.what());
        return;
    }
    // Must precede quitting, so that the mark is in the defaults for the next start.
    PermissionRecovery::markRelaunched(host_.services.defaults);
    host_.services.shell.quit();
}

bool PermissionKeeper::checkScreenRecording() {
    host_.state.canRecordScreen = host_.services.permissions.isGranted(Kind::screenRecording);
    return *host_.state.canRecordScreen;
}

bool PermissionKeeper::checkInputControl() {
    const Base::Uptime now = host_.services.executor.uptime();
    // After a refusal read at 10.0 s, an event at 11.5 s gets the stored answer and one at 12.1 s
    // asks the system again. A grant is not asked about again here; `refreshPermissions` is what
    // notices its withdrawal.
    if (!*host_.state.canInjectInput && now - accessibilityCheckedAt_ > recheckInterval) {
        accessibilityCheckedAt_ = now;
        host_.state.canInjectInput = host_.services.permissions.isGranted(Kind::inputControl);
    }
    return *host_.state.canInjectInput;
}

void PermissionKeeper::waitForScreenRecording() {
    // However often this is called, at most one poll runs.
    if (!screenRecordingWaiter_.isActive()) {
        screenRecordingWaiter_ = Base::spawn(host_.services.executor, pollScreenRecording());
    }
}

Base::Task<> PermissionKeeper::pollScreenRecording() {
    // The system is asked before the first sleep, so a grant that is already there is acted on
    // without delay.
    while (!checkScreenRecording() && host_.sessions.controlling()) {
        co_await Base::sleepFor(recheckInterval);
    }
    // Also reached when the viewer has left; the call then finds no session and does nothing.
    screenRecordingGranted();
}

void PermissionKeeper::screenRecordingGranted() {
    Session* session = host_.sessions.controlling();
    // A session that already has a display needs no new list, and a paused or replaced one must
    // not be started by a grant.
    if (!*host_.state.canRecordScreen || !session || !session->isActive() || session->displayID) {
        return;
    }
    sessionLogger.notice("Screen Recording granted, resending displays");
    briefing_.sendPermissionNotices(*session);
    // The viewer answers a list with its choice, which starts the capture.
    session->enqueueSelection(briefing_.resendDisplayList(*session));
}

} // namespace Cavuno
