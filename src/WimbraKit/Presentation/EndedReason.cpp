/*
 * Picks one localized sentence for a failed session by testing the failure against a ladder of
 * cases, where the first match wins. The host's own reason comes before all others, then failed
 * pairing, then timeouts and the failures that call for the same advice. Specific cases must stay
 * above the general ones that would also match them.
 */
#include "WimbraKit/Presentation/EndedReason.h"

#include "Base/Strings.h"
#include "WimbraKit/Presentation/NameInSentence.h"

namespace WimbraKit {

using namespace ConnectFailures;
using Base::localized;

std::string endedReason(const ConnectFailure& failure, std::string_view hostName, bool byCode) {
    // Compares the whole failure, so a timeout matches only at the step given.
    const auto timedOutAt = [&](ConnectStep step) { return failure == ConnectFailure(Timeout{step}); };

    if (std::optional<std::string> reason = failure.hostsReason()) {
        // `reason` is a local copy, so its text can be moved out.
        return std::move(*reason);
    }
    // Stands above the approval timeout and the bad code, so whatever failsPairing accepts never
    // reaches their advice about a new link.
    if (failure.failsPairing(byCode)) {
        return localized("“{}” didn’t allow this Mac, or the time to allow it ran out.", hostName);
    }
    if (timedOutAt(ConnectStep::reach) || failure.as<Unreachable>()) {
        return localized("“{}” isn’t responding on this network. Make sure it’s awake and Cavuno is open on it.",
                         hostName);
    }
    if (timedOutAt(ConnectStep::secure) || failure.as<VersionMismatch>()) {
        return localized("Update Cavuno on both computers, then try again.");
    }
    if (timedOutAt(ConnectStep::approve) || failure.as<BadCode>()) {
        return localized("Pairing didn’t finish. Copy a new link from Cavuno on “{}” and add it again.", hostName);
    }
    if (timedOutAt(ConnectStep::video)) {
        return localized("“{}” isn’t sending video. On that computer, make sure Cavuno can record the screen.",
                         hostName);
    }
    if (failure.as<Untrusted>() || failure.as<Refused>()) {
        return localized("“{}” didn’t accept this Mac. Forget it in the Connect tab, then pair again with a new link.",
                         hostName);
    }
    if (const auto* takenOver = failure.as<TakenOver>()) {
        return localized("Another device ({}) took control of “{}”.", nameInSentence(takenOver->by), hostName);
    }
    // A host that still lists this viewer admits it without a code, which the viewer must not trust.
    if (byCode && failure == ConnectFailure(Lost{outOfOrderWhilePairing})) {
        // Must precede the general Lost case below, which would otherwise report a mere lost
        // connection. Without `byCode` the same failure does fall through to it.
        return localized("“{}” didn’t show a code. If it still lists this computer, remove it there and try again, or "
                         "pair with a link.",
                         hostName);
    }
    if (failure.as<Lost>()) {
        return localized("The connection to “{}” was lost.", hostName);
    }
    // Whatever matched nothing above ends here, so a new kind of failure gets this sentence until
    // it has a case of its own.
    return localized("“{}” closed the connection.", hostName);
}

} // namespace WimbraKit
