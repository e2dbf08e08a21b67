#pragma once

#include "Cavuno/Host/Admission.h"
#include "WimbraKit/Pairing/PairRequestGate.h"

namespace Cavuno {

/// The host's half of both ways to pair: an invite's one-time token, and a code that two users compare.
/// A viewer is never told why it was refused.
class HostPairing {
public:
    using Outcome = WimbraKit::PairRequestGate::Outcome;

    HostPairing(HostContext host, Admission& admission) : host_(host), admission_(admission) {}

    /// Whether a peer that is not approved has any way to pair just now.
    [[nodiscard]] bool isOpenTo(const Session& session) const;

    // For a session that has said hello. Each answers whether it may go on.
    [[nodiscard]] bool pair(Session& session, std::string_view token);
    [[nodiscard]] bool receivePairRequest(Session& session, Base::ByteView commitment);
    [[nodiscard]] bool receivePairNonce(Session& session, Base::ByteView nonce);

    void resolvePairPrompt(Base::UUID id, Outcome outcome);
    void cancelPromptedSession();
    /// For a session that is ending: frees the gate if it holds it.
    void withdraw(Session& session);
    /// The device has paired, or has been forgotten: what was said of its going away before it was allowed is over.
    void settled(std::string_view nodeID);

private:
    void showPrompt(Session& session, std::string code);
    void finishPairRequest(Session& session, Outcome outcome);
    void tellGoneBeforeAllow(const Session& session);
    /// When the device could not be saved, both users are told, and the viewer is let go. Saving waits for the
    /// keyring, and the session goes on meanwhile. The first device to pair by request opens the connected window.
    Base::Task<> completePairing(Session& session, std::string ticket, bool opensWindow);
    [[nodiscard]] Base::Task<bool> approve(Session& session);

    HostContext host_;
    Admission& admission_;
    WimbraKit::PairRequestGate pairGate_;
    Session* promptedSession_ = nullptr;
    Base::Hold pairPromptTimer_;

    struct GoneBeforeAllow {
        std::string nodeID;
        std::string told;
    };
    std::optional<GoneBeforeAllow> goneBeforeAllow_;
};

} // namespace Cavuno
