/*
 * Maps the stages of a first connection to their fixed data: diagnostic name, time limit, title
 * and help text. The functions keep no state, so a result depends on the arguments and, for titles
 * and help, on what `localized` returns. Only the limit of `reach` looks at the route, and only
 * the help of `video` looks at the host.
 */
#include "WimbraKit/Session/ConnectStep.h"

#include "Base/Strings.h"

#include <utility>

namespace WimbraKit {

using Base::localized;

std::optional<ConnectStep> connectStep(int rawValue) {
    // `std::cmp_less` compares the signed value with the unsigned size without a wrapping
    // conversion. With four steps, 3 gives `video`, while 4 and -1 give nothing.
    const bool isKnown = rawValue >= 0 && std::cmp_less(rawValue, allConnectSteps.size());
    return isKnown ? std::optional(static_cast<ConnectStep>(rawValue)) : std::nullopt;
}

std::string_view name(ConnectStep step) {
    // Indexed by the enumerator's value, so the order here must stay that of `ConnectStep`.
    constexpr std::string_view names[] = {"reach", "secure", "approve", "video"};
    return names[static_cast<int>(step)];
}

std::chrono::seconds timeout(ConnectStep step, Transport route) {
    switch (step) {
    case ConnectStep::reach: return route == Transport::lan ? 6s : 10s;
    case ConnectStep::secure: return 4s;
    case ConnectStep::approve: return 10s;
    case ConnectStep::video: break;
    }
    return 5s;
}

std::string title(ConnectStep step) {
    switch (step) {
    case ConnectStep::reach: return localized("Finding the computer");
    case ConnectStep::secure: return localized("Secure connection");
    case ConnectStep::approve: return localized("Pairing with the computer");
    case ConnectStep::video: break;
    }
    return localized("Receiving video");
}

std::string help(ConnectStep step, std::optional<PlatformName> host) {
    switch (step) {
    case ConnectStep::reach: return localized("Make sure the computer is on and Cavuno is open on it.");
    case ConnectStep::secure: return localized("The computer answered and is checking the connection.");
    case ConnectStep::approve: return localized("Keep the Pair window open on the computer.");
    case ConnectStep::video: break;
    }
    // An unknown host gets the general wording, as Windows and Linux do.
    return host == PlatformName::mac
               ? localized("If no video arrives, check the Screen Recording permission on the Mac.")
               : localized("If no video arrives, make sure Cavuno is still open on the computer.");
}

} // namespace WimbraKit
