/*
 * Builds the parts of the host, joins them and hands the user's requests on to them. The parts
 * stand in one structure in order of dependence, so they are built from the top down and destroyed
 * from the bottom up. The constructor sets reactions and callbacks before it starts the presence,
 * which passes incoming channels to the session runner, and asks for the trust list last. Observed
 * state lives in the HostState base, and assigning some of its fields runs a reaction that reaches
 * the parts.
 */
#include "Cavuno/Host/HostModel.h"

#include "Base/Strings.h"
#include "Cavuno/Host/DisplayChanges.h"
#include "Cavuno/Host/HostPresence.h"
#include "Cavuno/Host/SessionRunner.h"
#include "Cavuno/Media/DisplayAwakeHold.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "WimbraKit/Support/DiagnosticReports.h"

namespace Cavuno {
namespace {

using namespace WimbraKit;
using KeychainItem = GlissarkNet::SecretKeyStore::Item;

constexpr std::string_view wallpaperNoticeAnsweredKey = "wallpaperNoticeAnswered";
constexpr int keptDiagnosticReports = 20;

/// Earlier versions kept the list in these places, and it is not carried over.
void removeObsoleteTrustLists(const HostServices& services) {
    services.defaults.remove("approvedDevices");
    services.defaults.remove("approvedNodeIDs");
    // Nobody waits for it, and the windows are not to wait with a keyring that is slow to answer.
    services.keyring.post([&secrets = services.secrets] {
        // Caught inside the task, which has no caller to take a failure. The host works without
        // this removal, so a log line is enough.
        try {
            KeychainItem obsolete(secrets, std::string(Base::hostSubsystem), "approvedDevices");
            // Not worth a prompt for the keyring's password of its own: a start on an unlocked keyring removes it.
            if (!obsolete.isLocked()) {
                obsolete.remove();
            }
        } catch (const std::exception& failure) {
            sessionLogger.error("Removing the obsolete list of approved devices failed: {}", failure.what());
        }
    });
}

} // namespace

/// Each uses only those above it.
struct HostModel::Collaborators {
    const HostServices& services;
    HostState& state;

    HostLog log{services.executor, services.folders};
    DiagnosticReports diagnostics{DiagnosticReports::defaultDirectory(services.folders), keptDiagnosticReports};
    HostControl control{services};
    DisplayAwakeHold awake{services.displayAwake};
    SessionList sessions;
    TrustListRepair trustList{services, state};
    // Holds references only, so a collaborator that keeps a copy still works on the same state,
    // control and sessions. Everything it names must stand above it.
    HostContext host{services, state, control, sessions, log, trustList};

    HostInfoProvider hostInfo{services};
    ViewerBriefing briefing{host, hostInfo};
    PermissionKeeper permissions{host, briefing};
    DisplaySharing sharing{host, briefing, permissions};
    DisplayChanges displayChanges{host, briefing, sharing};
    ClipboardSharing clipboard{host};
    SessionControls controls{host, sharing};
    SessionInput input{host, briefing, permissions};
    Admission admission{host, briefing, permissions, controls, clipboard};
    HostPairing pairing{host, admission};
    SessionDispatch dispatch{host, pairing, admission, controls, input, clipboard};
    SessionRunner runner{host, awake, dispatch, pairing, admission, input};
    HostPresence presence{host};
};

// The base is built first and reads `services` before it is moved from. The parts refer to the
// member services_, since the parameter ends with the constructor.
HostModel::HostModel(HostServices services)
    : HostState(services.defaults, services.system),
      services_(std::move(services)),
      parts_(new Collaborators{services_, *this}) {
    parts_->diagnostics.start(services_.diagnostics);
    reactToSettings();
    parts_->hostInfo.onChange = [this] { hostEnvironmentChanged(); };
    // Both callbacks are handed over before or with start(), so that no binding or channel can
    // come without a receiver.
    parts_->presence.onBound = [this] { parts_->trustList.keyringAnswered(); };
    parts_->presence.start([this](auto channel) { parts_->runner.accept(std::move(channel)); });
    // After the binding has asked for the node's key, so that the node is up while the keyring is slow to give the
    // list: whoever comes meanwhile waits for the list.
    loadApprovedDevices();
}

HostModel::~HostModel() {
    shutDown();
}

void HostModel::shutDown() {
    // The order matters: with the presence stopped first, no new session should come while the
    // others are ended, and with the sessions ended, none should change the layout, mute or mode
    // again after restoreAll(). The flush comes last to include what the earlier steps logged. The
    // destructor runs all this again if shutDown() was called before.
    parts_->presence.stop();
    parts_->runner.endAllNow();
    parts_->control.restoreAll();
    parts_->log.file().flush();
}

void HostModel::loadApprovedDevices() {
    parts_->trustList.readAtStart([this] { removeObsoleteTrustLists(services_); },
                                  [this](bool isRead) {
                                      // A list that could not be read may hold devices, so the
                                      // question is then asked as well.
                                      const bool isAnswered =
                                          services_.defaults.get<bool>(wallpaperNoticeAnsweredKey).value_or(false);
                                      // The question is for those who paired a device before wallpapers were shared.
                                      needsWallpaperNotice =
                                          !isAnswered && (!isRead || !approvedDevices->devices().empty());
                                      // Read and empty means that there is nobody to ask, and that
                                      // is stored for good. Otherwise a device paired today would
                                      // bring the question up at the next start. An unread list
                                      // settles nothing.
                                      if (isRead && !isAnswered && !*needsWallpaperNotice) {
                                          services_.defaults.set(wallpaperNoticeAnsweredKey, true);
                                      }
                                  });
}

void HostModel::reactToSettings() {
    approvedDevices.setReaction([this] { parts_->presence.publishApprovedDevices(); });
    sharesWallpaper.setReaction([this] { parts_->briefing.resendHostInfo(); });
    sharesClipboard.setReaction([this] { parts_->clipboard.settingChanged(); });
    // Switching requests off also ends what a prompt was open for, while the advertisement is
    // refreshed for either value.
    allowsLANPairRequests.setReaction([this] {
        if (!*allowsLANPairRequests) {
            parts_->pairing.cancelPromptedSession();
        }
        parts_->presence.refreshAdvertisement();
    });
    // One call serves both directions, as matchResolution() either fits the display or gives its
    // own mode back. Without a controlling session that has a display there is nothing to adjust.
    matchesClientResolution.setReaction([this] {
        if (const Session* session = parts_->sessions.controlling(); session && session->displayID) {
            parts_->sharing.matchResolution(*session, *session->displayID);
        }
    });
}

// Reached from the display watch and the wallpaper watch alike. Displays are reconciled first, so
// that the wallpapers are resent after the sessions have been brought in line with them.
void HostModel::hostEnvironmentChanged() {
    parts_->displayChanges.reconcileDisplays();
    parts_->briefing.resendWallpapers();
}

Base::Task<std::shared_ptr<GlissarkNet::Node>> HostModel::nodeBinding() const {
    return parts_->presence.nodeBinding();
}

HostControl& HostModel::control() {
    return parts_->control;
}

const HostControl& HostModel::control() const {
    return parts_->control;
}

const DiagnosticReports& HostModel::diagnostics() const {
    return parts_->diagnostics;
}

FileLog& HostModel::fileLog() {
    return parts_->log.file();
}

TrustListRepair& HostModel::trustListRepair() {
    return parts_->trustList;
}

std::size_t HostModel::sessionCount() const {
    return parts_->sessions.all().size();
}

void HostModel::answerWallpaperNotice(bool share) {
    // Both are stored before either takes effect: an answer that is not kept leaves the question, and nothing shared.
    try {
        // Written straight to the defaults, because assigning sharesWallpaper would run its
        // reaction and resend the host info before the second key was stored.
        services_.defaults.store(sharesWallpaper.key(), share);
        services_.defaults.store(wallpaperNoticeAnsweredKey, true);
    } catch (const std::exception& failure) {
        lastError = Base::localized("Couldn’t save your answer: {}", failure.what());
        return;
    }
    needsWallpaperNotice = false;
    // Saves the same value once more and then runs the reaction that resends the host info, even
    // if the value is not new.
    sharesWallpaper = share;
}

void HostModel::refreshPermissions(bool becameActive) {
    parts_->permissions.refreshPermissions(becameActive);
}

void HostModel::requestPermission(HostPermission permission) {
    parts_->permissions.requestPermission(permission);
}

void HostModel::relaunch() {
    parts_->permissions.relaunch();
}

std::optional<PairingInvite> HostModel::pairingInvite() const {
    const std::optional<PairingOffer> offer = pairing->offer(services_.executor.date());
    // The first star reads the observed field and the second opens the optional inside. An invite
    // needs both a ticket and an offer that the registry gives for the present time.
    if (!*ticket || !offer) {
        return std::nullopt;
    }
    return PairingInvite{.ticket = **ticket, .hostDeviceID = deviceID, .hostName = name, .token = offer->token};
}

void HostModel::newPairingOffer() {
    // The last result and error go first, so that they are not taken for the outcome of the new
    // offer.
    lastPaired = std::nullopt;
    pairingError = std::nullopt;
    pairing.change([this](PairingRegistry& registry) { registry.issue(services_.executor.date()); });
}

void HostModel::pairingWindowAppeared() {
    // The flag works once: with a paired device to show, it is cleared and no offer is issued, and
    // the next appearance issues one and clears lastPaired. If the flag is set but no device is
    // there, an offer is issued and the flag stays.
    if (*opensOnConnected && *lastPaired) {
        opensOnConnected = false;
    } else {
        newPairingOffer();
    }
}

void HostModel::cancelPairing() {
    pairing.change([](PairingRegistry& registry) { registry.cancel(); });
    lastPaired = std::nullopt;
    opensOnConnected = false;
}

void HostModel::resolvePairPrompt(Base::UUID id, PairRequestGate::Outcome outcome) {
    parts_->pairing.resolvePairPrompt(id, outcome);
}

void HostModel::disconnect(std::string nodeID) {
    // The pause goes as well as the sessions, since a device that is away has no session to cancel
    // but could still come back to its paused display. The loop goes through the whole list, as
    // one node may have several sessions.
    parts_->control.forgetPause(nodeID);
    for (Session& session : parts_->sessions.all()) {
        if (session.nodeID == nodeID) {
            session.cancel();
        }
    }
}

void HostModel::forget(const std::string& nodeID, TrustListRepair::Failed failed) {
    // First, as saving the list may wait for the keyring's password, and video flows on without the main thread.
    for (Session& session : parts_->sessions.all()) {
        if (session.nodeID == nodeID) {
            session.isApproved = false;
        }
    }
    disconnect(nodeID);
    parts_->pairing.settled(nodeID);
    // Saving comes last because it may wait. If it fails, `failed` is handed on to deal with that,
    // and the sessions have been cancelled all the same.
    parts_->trustList.forget(nodeID, std::move(failed));
}

} // namespace Cavuno
