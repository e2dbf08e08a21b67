#pragma once

#include "Cavuno/Host/HostPairing.h"
#include "Cavuno/Host/SessionInput.h"

namespace Cavuno {

/// Decides what each message may do in its session, and hands it to the collaborator that does it.
///
/// A peer that is not approved may say hello and pair; anything else ends its session. From an approved viewer, what is
/// out of place is dropped.
class SessionDispatch {
public:
    SessionDispatch(HostContext host, HostPairing& pairing, Admission& admission, SessionControls& controls,
                    SessionInput& input, ClipboardSharing& clipboard)
        : host_(host),
          pairing_(pairing),
          admission_(admission),
          controls_(controls),
          input_(input),
          clipboard_(clipboard) {}

    /// Answers whether the session goes on.
    [[nodiscard]] bool handle(Session& session, WimbraKit::Message message);

private:
    [[nodiscard]] bool handleStranger(Session& session, const WimbraKit::Message& message);
    [[nodiscard]] bool handleApproved(Session& session, WimbraKit::Message message);
    void handleActive(Session& session, WimbraKit::Message message);
    [[nodiscard]] bool negotiate(Session& session, const WimbraKit::Messages::Hello& hello);

    HostContext host_;
    HostPairing& pairing_;
    Admission& admission_;
    SessionControls& controls_;
    SessionInput& input_;
    ClipboardSharing& clipboard_;
};

} // namespace Cavuno
