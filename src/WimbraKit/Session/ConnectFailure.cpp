/*
 * Turns the reason a connection failed into what the user reads and can do next, and into a
 * compact form for logs. The cause, the tips and the actions each reduce the failure to one
 * situation first, so they agree with each other as long as the caller passes the same `byCode` to
 * all three. The log form skips that step and prints the failure's own case with its payload. The
 * diagnostics text builds on the log form and strips long key-like runs from it.
 */
#include "WimbraKit/Session/ConnectFailure.h"

#include "Base/Function.h"
#include "Base/Strings.h"
#include "Base/Text.h"

#include <fmt/format.h>

namespace WimbraKit {
namespace {

using Base::localized;
using namespace ConnectFailures;

/// The cases that read differently to the user.
enum class Situation {
    notReached,
    notSecured,
    notAllowed,
    notPaired,
    noVideo,
    untrusted,
    otherVersion,
    takenOver,
    lost,
    refused,
    /// The host closed it and said why.
    explained,
    badCode,
    closed,
};

// Reasons given by the host and failed code comparisons are picked out before the plain mapping by
// case. Without that, a silent refusal during a code comparison would read as `refused`, and an
// approval that ran out as `notPaired`, instead of `notAllowed` for both.
Situation situation(const ConnectFailure& failure, bool byCode) {
    using enum Situation;
    if (failure.hostsReason()) {
        return explained;
    }
    if (failure.failsPairing(byCode)) {
        return notAllowed;
    }
    // Indexed by the numeric value of `ConnectStep`, so the entries must keep the order of its
    // enumerators, and a new step needs an entry here.
    constexpr Situation byStep[] = {notReached, notSecured, notPaired, noVideo};
    // There is no catch-all, so a case added to the variant does not compile until it is given a
    // situation.
    return std::visit(Base::Overloaded{
                          [&](const Timeout& timeout) { return byStep[static_cast<int>(timeout.step)]; },
                          [](const Unreachable&) { return notReached; },
                          [](const Untrusted&) { return untrusted; },
                          [](const VersionMismatch&) { return otherVersion; },
                          [](const TakenOver&) { return takenOver; },
                          [](const Lost&) { return lost; },
                          [](const Refused&) { return refused; },
                          [](const BadCode&) { return badCode; },
                          [](const Closed&) { return closed; },
                      },
                      failure);
}

// Serves both a host that was not reached and a connection that was lost. Any route other than
// `lan` gets the internet tips.
std::vector<ConnectTip> reachTips(Transport route) {
    if (route == Transport::lan) {
        return {{"moon", localized("Wake the computer.")},
                {"menubar.rectangle", localized("Open Cavuno on the computer.")},
                {"wifi", localized("Make sure both devices are on the same Wi‑Fi network.")}};
    }
    return {{"power", localized("Make sure the computer is on and not asleep.")},
            {"network", localized("Check the internet connection on both devices.")}};
}

// The permission hint needs a host known to be a Mac. An unknown platform gets the general tip.
ConnectTip videoTip(std::optional<PlatformName> host) {
    if (host == PlatformName::mac) {
        return {"rectangle.dashed.badge.record",
                localized("On the Mac, open System Settings > Privacy & Security > Screen Recording and turn on Cavuno "
                          "(or Glissark Host).")};
    }
    return {"menubar.rectangle", localized("Make sure Cavuno is open on the computer, then try again.")};
}

/// Replaces each long run of the characters that keys, tokens and tickets are written in.
std::string redacted(std::string_view text) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=_-";
    // A run of 24 characters or more is replaced as a whole, and one of 23 stays. A hyphenated
    // UUID, at 36 characters, is therefore replaced too.
    constexpr std::size_t shortestSecret = 24;
    std::string result;
    while (!text.empty()) {
        // A character outside the alphabet gives a position of 0, which is raised to 1 so that the
        // loop moves on. If there is none, the position is `npos` and the run takes the rest of
        // the text.
        const std::string_view run = text.substr(0, std::max<std::size_t>(1, text.find_first_not_of(alphabet)));
        result += run.size() >= shortestSecret ? "[…]" : run;
        text.remove_prefix(run.size());
    }
    return result;
}

} // namespace

std::string ConnectFailure::title(std::string_view hostName) {
    return localized("Couldn’t connect to “{}”", hostName);
}

bool ConnectFailure::failsPairing(bool byCode) const {
    // Two outcomes count: a refusal without words, and the approval step timing out. A refusal
    // with a reason is left to `hostsReason`, so the two never both apply.
    return byCode && ((as<Refused>() && !hostsReason()) || *this == ConnectFailure(Timeout{ConnectStep::approve}));
}

std::optional<std::string> ConnectFailure::hostsReason() const {
    const auto* refused = as<Refused>();
    // An empty text counts as no reason, so callers need to test only the optional.
    return refused && !refused->hostSaid.empty() ? std::optional(refused->hostSaid) : std::nullopt;
}

std::string ConnectFailure::cause(std::string_view hostName, Transport route, bool byCode,
                                  std::optional<PlatformName> platform) const {
    switch (situation(*this, byCode)) {
    case Situation::notReached:
        return route == Transport::lan
                   ? localized("The computer isn’t responding on this network. It may be asleep, or Cavuno may be "
                               "closed on it.")
                   : localized("Can’t find the computer over the internet. Make sure it’s on and connected.");
    case Situation::notSecured:
        return localized("The computer answered but didn’t finish the secure connection. Update Cavuno on both "
                         "devices.");
    case Situation::notAllowed:
        return localized("“{}” didn’t allow this device, or the time to allow it ran out.", hostName);
    case Situation::notPaired: return localized("The computer didn’t finish pairing.");
    case Situation::noVideo:
        return platform == PlatformName::mac
                   ? localized("The Mac isn’t sending video. Check the Screen Recording permission on the Mac.")
                   : localized("The computer isn’t sending video.");
    // The dereference relies on `situation`, which yields `untrusted` only when the failure holds
    // that case. The same goes for `takenOver` below.
    case Situation::untrusted: return HostPin::Violation(as<Untrusted>()->violation).errorDescription();
    case Situation::otherVersion:
        return localized("“{}” uses a different version of Cavuno. Update the app on both devices.", hostName);
    case Situation::takenOver:
        return localized("Another device ({}) took control of the computer.", as<TakenOver>()->by);
    case Situation::lost: return localized("The connection to the computer was lost.");
    case Situation::refused: return localized("The computer refused the connection.");
    // Has a value here, since `situation` tests this very call first. The host's words are shown
    // as they came, without translation.
    case Situation::explained: return *hostsReason();
    case Situation::badCode:
        return localized("The QR code isn’t valid or has expired. Show a new one on the computer.");
    case Situation::closed: break;
    }
    // Reached only by `closed`, the one case that leaves the switch.
    return localized("“{}” closed the connection.", hostName);
}

std::vector<ConnectTip> ConnectFailure::tips(Transport route, bool byCode, std::optional<PlatformName> host) const {
    const auto only = [](std::string symbol, std::string text) {
        return std::vector{ConnectTip{std::move(symbol), std::move(text)}};
    };
    switch (situation(*this, byCode)) {
    case Situation::notReached:
    // A lost connection gets the same advice as a host that was never reached.
    case Situation::lost: return reachTips(route);
    case Situation::notSecured:
    case Situation::otherVersion:
        return only("arrow.down.app", localized("Update Cavuno on this device and on the computer."));
    case Situation::notAllowed:
        return only("macwindow", localized("Open Cavuno on the computer. Press It Matches here only if both show the "
                                           "same code, then Allow there."));
    case Situation::notPaired:
    case Situation::badCode:
        return only("qrcode.viewfinder", localized("On the computer, open Pair and scan the new code."));
    case Situation::noVideo: return {videoTip(host)};
    case Situation::untrusted:
    case Situation::refused:
        return only("arrow.triangle.2.circlepath",
                    localized("If you removed this device on the computer, pair it again."));
    case Situation::takenOver:
        return only("hand.raised", localized("Taking control back disconnects the other device."));
    case Situation::explained:
        return only("arrow.clockwise", localized("Try again once that is put right on the computer."));
    case Situation::closed: break;
    }
    return only("person.2", localized("Another device may have connected to the computer."));
}

std::vector<ConnectAction> ConnectFailure::actions(Transport route, bool remoteAccess, bool byCode) const {
    using enum ConnectAction;
    switch (situation(*this, byCode)) {
    case Situation::notReached:
        // `tryInternet` is not offered on this route, even with remote access on.
        if (route == Transport::quon) {
            return {retry, diagnostics, backToHosts};
        }
        return remoteAccess ? std::vector{retry, tryInternet, backToHosts} : std::vector{retry, backToHosts};
    case Situation::notSecured:
    case Situation::noVideo:
    case Situation::lost: return {retry, diagnostics, backToHosts};
    case Situation::notAllowed:
    case Situation::explained:
    case Situation::closed: return {retry, backToHosts};
    case Situation::notPaired:
    case Situation::badCode: return {scanAgain, backToHosts};
    case Situation::takenOver: return {retakeControl, backToHosts};
    // These three leave the switch without `retry`, so going back is the only action.
    case Situation::untrusted:
    case Situation::otherVersion:
    case Situation::refused: break;
    }
    return {backToHosts};
}

std::string ConnectFailure::description() const {
    // Indexed by the numeric value of the violation's kind, so the names must stay in the order of
    // those enumerators.
    constexpr std::string_view violations[] = {"otherNode", "otherHostID", "storedWithAnotherNode"};
    // The `{:?}` format quotes a string and escapes its control characters, so a reason that
    // contains a line break still prints on one line.
    return std::visit(
        Base::Overloaded{
            [](const Timeout& timeout) { return fmt::format("timeout({})", name(timeout.step)); },
            [](const Unreachable& unreachable) { return fmt::format("unreachable({:?})", unreachable.reason); },
            [&](const Untrusted& untrusted) {
                return fmt::format("untrusted({})", violations[static_cast<int>(untrusted.violation)]);
            },
            [](const VersionMismatch& mismatch) { return fmt::format("versionMismatch({})", mismatch.hostVersion); },
            [](const TakenOver& takenOver) { return fmt::format("takenOver(by: {:?})", takenOver.by); },
            [](const Lost& lost) { return fmt::format("lost({:?})", lost.reason); },
            [](const Refused& refused) {
                // Keeps a silent refusal apart from one with a text: `refused` against
                // `refused("busy")`.
                return refused.hostSaid.empty() ? std::string("refused")
                                                : fmt::format("refused({:?})", refused.hostSaid);
            },
            [](const BadCode&) { return std::string("badCode"); },
            [](const Closed&) { return std::string("closed"); },
        },
        *this);
}

std::string ConnectDiagnostics::text(Transport route, ConnectStep step, const ConnectFailure& failure, Base::Date at) {
    // Only the failure's description is redacted, as it carries free text such as a dial error.
    // The titles and the time go in unchanged.
    const std::string lines[] = {
        localized("Route: {}", routeTitle(route)),
        localized("Step: {}", title(step)),
        localized("Error: {}", redacted(failure.description())),
        localized("Time: {}", Base::formatUTC(at, "%Y-%m-%dT%H:%M:%SZ")),
    };
    return Base::joined(lines, "\n");
}

} // namespace WimbraKit
