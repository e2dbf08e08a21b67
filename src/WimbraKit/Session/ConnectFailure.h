#pragma once

#include "WimbraKit/Pairing/HostPin.h"
#include "WimbraKit/Session/ConnectStep.h"

#include <variant>
#include <vector>

namespace WimbraKit {

namespace ConnectFailures {

struct Timeout {
    ConnectStep step = ConnectStep::reach;
    bool operator==(const Timeout&) const = default;
};

/// The dial failed.
struct Unreachable {
    std::string reason;
    bool operator==(const Unreachable&) const = default;
};

/// The peer is not the pinned host.
struct Untrusted {
    HostPin::Violation::Kind violation = HostPin::Violation::otherNode;
    bool operator==(const Untrusted&) const = default;
};

struct VersionMismatch {
    std::uint16_t hostVersion = 0;
    bool operator==(const VersionMismatch&) const = default;
};

struct TakenOver {
    std::string by;
    bool operator==(const TakenOver&) const = default;
};

struct Lost {
    std::string reason;
    bool operator==(const Lost&) const = default;
};

/// The reason of the `Lost` that ends a code comparison which the host does not follow.
constexpr const char* outOfOrderWhilePairing = "out of order while pairing";

/// The host closed the connection without admitting the viewer.
struct Refused {
    /// Why, when the host said so in a notice before it closed.
    std::string hostSaid = {};
    bool operator==(const Refused&) const = default;
};

/// The same, while pairing by invite.
struct BadCode {
    bool operator==(const BadCode&) const = default;
};

/// The host closed the connection after admitting the viewer.
struct Closed {
    bool operator==(const Closed&) const = default;
};

using Any = std::variant<Timeout, Unreachable, Untrusted, VersionMismatch, TakenOver, Lost, Refused, BadCode, Closed>;

} // namespace ConnectFailures

enum class ConnectAction { retry, tryInternet, diagnostics, scanAgain, retakeControl, backToHosts };

struct ConnectTip {
    /// The name of a symbol image.
    std::string symbol;
    std::string text;

    bool operator==(const ConnectTip&) const = default;
};

/// Why a connection ended without video, and what to tell the user about it. Throughout, `byCode` says that the attempt
/// was a pairing by code comparison.
struct ConnectFailure : ConnectFailures::Any {
    using ConnectFailures::Any::Any;

    /// The payload if it is a `Case`, else null.
    template <typename Case>
    [[nodiscard]] const Case* as() const {
        return std::get_if<Case>(this);
    }

    [[nodiscard]] static std::string title(std::string_view hostName);

    /// The host's user did not allow the device.
    [[nodiscard]] bool failsPairing(bool byCode) const;
    /// What the host said of the refusal, if anything.
    [[nodiscard]] std::optional<std::string> hostsReason() const;

    [[nodiscard]] std::string cause(std::string_view hostName, Transport route, bool byCode,
                                    std::optional<PlatformName> platform) const;
    [[nodiscard]] std::vector<ConnectTip> tips(Transport route, bool byCode, std::optional<PlatformName> host) const;
    /// Always ends with `backToHosts`.
    [[nodiscard]] std::vector<ConnectAction> actions(Transport route, bool remoteAccess, bool byCode) const;

    /// For logs and diagnostics: `lost("no data for 20 seconds")`.
    [[nodiscard]] std::string description() const;

    bool operator==(const ConnectFailure&) const = default;
};

namespace ConnectDiagnostics {

/// Four lines for the user to pass on, with whatever looks like a key or a ticket left out.
[[nodiscard]] std::string text(Transport route, ConnectStep step, const ConnectFailure& failure, Base::Date at);

} // namespace ConnectDiagnostics

} // namespace WimbraKit
