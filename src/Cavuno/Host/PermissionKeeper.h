#pragma once

#include "Cavuno/Host/ViewerBriefing.h"

namespace Cavuno {

/// Keeps the host's knowledge of its permissions fresh, asks for them, and lets a waiting viewer know of a grant.
class PermissionKeeper {
public:
    PermissionKeeper(HostContext host, ViewerBriefing& briefing);

    void refreshPermissions(bool becameActive);
    void requestPermission(WimbraKit::HostPermission permission);
    void relaunch();

    /// Asks the system afresh.
    [[nodiscard]] bool checkScreenRecording();
    /// Cheap enough for every input event: a grant is trusted, and a refusal for two seconds.
    [[nodiscard]] bool checkInputControl();

    /// Looks for the grant until it is there, or no viewer is.
    void waitForScreenRecording();

private:
    // These answer whether the system had a prompt to show.
    bool requestScreenRecording();
    bool requestAccessibility();

    Base::Task<> pollScreenRecording();
    void screenRecordingGranted();

    HostContext host_;
    ViewerBriefing& briefing_;
    Base::Uptime accessibilityCheckedAt_;
    Base::TaskHandle screenRecordingWaiter_;
};

} // namespace Cavuno
