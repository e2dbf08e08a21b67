#pragma once

#include "Base/UUID.h"
#include "Cavuno/Host/HostFields.h"
#include "Platform/SystemInfo.h"
#include "WimbraKit/Pairing/ApprovedDevices.h"
#include "WimbraKit/Pairing/PairingInvite.h"
#include "WimbraKit/Pairing/PairingRegistry.h"
#include "WimbraKit/Presentation/HostPermissions.h"
#include "WimbraKit/Presentation/HostStatusLine.h"
#include "WimbraKit/Presentation/PermissionRecovery.h"
#include "WimbraKit/Protocol/Records.h"
#include "WimbraKit/Session/Transport.h"

namespace GlissarkNet {
class Node;
}

namespace Cavuno {

/// A pair request from the local network that waits for the user's answer.
struct PairPrompt {
    /// New for every prompt, so that a late answer cannot settle a later request.
    Base::UUID id;
    std::string name;
    /// Six digits.
    std::string code;
    /// Requests have been a nuisance of late: offer to turn them off.
    bool offersDisable = false;

    bool operator==(const PairPrompt&) const = default;
};

/// The part of `HostModel` that the windows show and bind to, and that its collaborators keep up to date.
/// Main thread only.
class HostState {
public:
    HostState(Platform::UserDefaults& defaults, const Platform::SystemInfo& system);

    const Base::UUID deviceID;
    /// The computer's name.
    const std::string name;

    /// What the viewer that controls the computer is called where it gave no name: its `clientName` is then empty.
    static constexpr std::string_view unnamedClient = "iPad";

    // The viewer that controls the computer.
    Base::Observed<std::optional<std::string>> clientName;
    Base::Observed<std::optional<std::string>> clientNodeID;
    Base::Observed<std::optional<WimbraKit::Transport>> transport;
    Base::Observed<std::optional<WimbraKit::DisplayInfo>> currentDisplay;
    Base::Observed<bool> isPaused;

    Base::Observed<std::optional<std::string>> lastError;
    /// What could not be read of the settings at start, and what that cost. Unlike `lastError`, which the next capture
    /// clears, it stays for the whole run, so that a viewer that starts at once cannot hide it.
    Base::Observed<std::optional<std::string>> settingsNotice;
    /// A viewer asked for a keyboard layout that this computer lacks.
    Base::Observed<std::optional<std::string>> keyboardLayoutNotice;

    Base::Observed<bool> canRecordScreen;
    Base::Observed<bool> canInjectInput;
    /// Nothing until the network has taken or refused the advertisement.
    Base::Observed<std::optional<bool>> localNetworkAllowed;
    Base::Observed<bool> askedForScreenRecording;
    Base::Observed<WimbraKit::PermissionRecovery> permissionRecovery;

    /// Null until it is bound; binding is tried again while it fails.
    Base::Observed<std::shared_ptr<GlissarkNet::Node>> node;
    /// What keeps viewers out, or all but those on this network; nothing while nothing does.
    Base::Observed<std::optional<WimbraKit::HostingTrouble>> hostingTrouble;
    /// How invited viewers reach the node.
    Base::Observed<std::optional<std::string>> ticket;
    /// The ticket was made after the node came online.
    Base::Observed<bool> ticketIsOnline;

    ObservedInPlace<WimbraKit::ApprovedDevices> approvedDevices;
    /// Why the stored list of approved devices could not be read, while `approvedDevices` is kept in memory instead.
    Base::Observed<std::optional<std::string>> unreadableTrustList;
    /// No keyring could be reached for the list. Nothing that the user does with the list can help then, and it is read
    /// again by itself once the keyring answers.
    Base::Observed<bool> trustListAwaitsKeyring;
    ObservedInPlace<WimbraKit::PairingRegistry> pairing;
    Base::Observed<std::optional<PairPrompt>> pairPrompt;
    /// The name of the device that paired last, and whether no other was approved then.
    Base::Observed<std::optional<std::string>> lastPaired;
    Base::Observed<bool> lastPairedWasFirst;
    Base::Observed<std::optional<std::string>> pairingError;

    // Each rise of a counter asks the shell to open a window: that of the permissions, and that of pairing.
    Base::Observed<int> permissionsWindowRequests;
    Base::Observed<int> connectedWindowRequests;
    /// The pairing window is being opened to show a completed first pairing, and not to invite.
    Base::Observed<bool> opensOnConnected;
    /// For the shell, which opens the permissions window at most once at launch.
    bool openedLaunchPermissions = false;

    /// The one-time question whether to share wallpapers is due; until it is answered none are.
    Base::Observed<bool> needsWallpaperNotice;
    HostSetting sharesWallpaper;
    HostSetting allowsLANPairRequests;
    HostSetting matchesClientResolution;
    HostSetting sharesClipboard;

    [[nodiscard]] WimbraKit::HostPermissions permissions() const;
    [[nodiscard]] WimbraKit::HostStatusLine statusLine() const;
    [[nodiscard]] WimbraKit::MenuBarGlyph menuBarGlyph() const;

    /// The key under which an identity that could not be read is kept, for the user, when it is replaced.
    static constexpr std::string_view unreadableDeviceIDKey = "deviceID.unreadable";

private:
    struct Identity {
        Base::UUID deviceID;
        /// For the user, when the stored identity could not be read or the new one could not be stored.
        std::optional<std::string> notice;
    };

    HostState(Platform::UserDefaults& defaults, const Platform::SystemInfo& system, Identity identity);

    /// The stored identity, made when there is none. It is only ever replaced when it cannot be read.
    [[nodiscard]] static Identity loadIdentity(Platform::UserDefaults& defaults);
};

} // namespace Cavuno
