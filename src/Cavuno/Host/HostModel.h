#pragma once

#include "Cavuno/Host/HostControl.h"
#include "Cavuno/Host/HostServices.h"
#include "Cavuno/Host/HostState.h"
#include "Cavuno/Host/TrustListRepair.h"
#include "WimbraKit/Pairing/PairRequestGate.h"

namespace WimbraKit {
class DiagnosticReports;
class FileLog;
} // namespace WimbraKit

namespace Cavuno {

/// The host role: it binds the node, advertises it, pairs and admits viewers, shares the computer with the one in
/// control, and gives back whatever a session changed. The application has one for its whole life. Main thread only.
///
/// Its fields are those of `HostState`. Assigning to one of the four settings saves it and puts it into effect.
class HostModel : public HostState {
public:
    /// Undoes what a crashed run left behind, and starts serving. What fails is told in `lastError`.
    explicit HostModel(HostServices services);
    HostModel(const HostModel&) = delete;
    HostModel& operator=(const HostModel&) = delete;
    ~HostModel();

    /// For quitting: ends every session at once, gives back held input, capture, the awake hold, the keyboard layout,
    /// the mute and the display mode, and takes no more viewers. Destroying the model does the same.
    void shutDown();

    /// The node, which the viewer role shares. Throws why it could not be bound; that is never tried again.
    [[nodiscard]] Base::Task<std::shared_ptr<GlissarkNet::Node>> nodeBinding() const;

    [[nodiscard]] HostControl& control();
    [[nodiscard]] const HostControl& control() const;
    [[nodiscard]] const WimbraKit::DiagnosticReports& diagnostics() const;
    [[nodiscard]] WimbraKit::FileLog& fileLog();
    /// For while `unreadableTrustList` is set.
    [[nodiscard]] TrustListRepair& trustListRepair();
    /// Of any kind, paired or not.
    [[nodiscard]] std::size_t sessionCount() const;

    void answerWallpaperNotice(bool share);

    void refreshPermissions(bool becameActive);
    /// Uses the system's own prompt once, where it has one; otherwise the shell opens the settings.
    void requestPermission(WimbraKit::HostPermission permission);
    /// Quits and starts again, so that a new permission takes effect.
    void relaunch();

    /// Nothing without a ticket or a live offer. Observers are not told when the offer expires.
    [[nodiscard]] std::optional<WimbraKit::PairingInvite> pairingInvite() const;
    void newPairingOffer();
    void pairingWindowAppeared();
    void cancelPairing();
    /// Does nothing unless that prompt is still shown.
    void resolvePairPrompt(Base::UUID id, WimbraKit::PairRequestGate::Outcome outcome);

    /// Closes the device's sessions; it stays approved.
    void disconnect(std::string nodeID);
    /// Cuts the device off at once. `failed` hears afterwards if that could not be stored.
    void forget(const std::string& nodeID, TrustListRepair::Failed failed = {});

private:
    struct Collaborators;

    void loadApprovedDevices();
    void reactToSettings();
    void hostEnvironmentChanged();

    const HostServices services_;
    std::unique_ptr<Collaborators> parts_;
};

} // namespace Cavuno
